#pragma once
// The key under which a server login's password is kept in the secret store: the host
// (letter case aside), the port and the user. A project that names another host can never
// reach the password of this one. Any thread.
#include <QString>

inline QString serverSecretKey(const QString& host, const QString& port, const QString& user)
{
    return QStringLiteral("server:%1:%2:%3").arg(host.trimmed().toLower(), port.trimmed(), user);
}
