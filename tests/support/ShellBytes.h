#pragma once
// Arguments of any bytes for a program a test starts: QProcess hands its arguments over in
// UTF-8 only, so a name in another encoding (a de_DE.ISO-8859-1 desktop's "\xd6l\xe7\xfcm") is
// handed to the shell escaped, and its printf %b gives the bytes back:
//
//     sh -c 'exec "$0" "$(printf %b "$1")"' program "$(shellEscaped(name))"
#include <QByteArray>
#include <QString>

namespace vxtest {

inline QString shellEscaped(const QByteArray& bytes)
{
    QString text;
    for (char c : bytes)
        text += (uchar(c) >= 0x80 || c == '\\' || c == '\'')
                    ? QStringLiteral("\\0%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'))
                    : QString(QLatin1Char(c));
    return text;
}

} // namespace vxtest
