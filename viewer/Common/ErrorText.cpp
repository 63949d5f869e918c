#include "Common/ErrorText.h"

#include <QRegularExpression>

QString userErrorText(const QString& text, const QString& fileNamed)
{
    // An identifier, optionally qualified ("cacheWriter", "LasHeader::parse"), then " - ".
    static const QRegularExpression kWhere(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_~][A-Za-z0-9_]*)* - "));
    QString rest = text.trimmed();
    for (QRegularExpressionMatch m = kWhere.match(rest); m.hasMatch(); m = kWhere.match(rest))
        rest = rest.mid(m.capturedLength());
    if (!fileNamed.isEmpty() && rest.startsWith(fileNamed + QLatin1String(": ")))
        rest = rest.mid(fileNamed.size() + 2);
    return rest;
}

QString userErrorText(const std::exception& e, const QString& fileNamed)
{
    return userErrorText(QString::fromLocal8Bit(e.what()), fileNamed);
}
