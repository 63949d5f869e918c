#include "Shortcuts/HotKeyLayoutFile.h"

#include "fileio/NumberText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace HotKeyLayoutFile {

QByteArray encodeText(const QString& text)
{
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

QString decodeText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::System);
    return decoder.decode(bytes);
}

QByteArray format(const QList<HotKeyLine>& lines)
{
    QString text;
    for (const HotKeyLine& line : lines)
        text += line.key + QLatin1Char('|') + QString::number(line.index) + QLatin1Char('|') + line.parameter
                + QLatin1String("\r\n");
    return encodeText(text);
}

QList<HotKeyLine> parse(const QByteArray& bytes, int catalogueSize)
{
    QList<HotKeyLine> lines;
    QString text = decodeText(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList rows = text.split(QLatin1Char('\n'));
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();  // the end of the last line, not a line of its own
    for (const QString& row : rows) {
        const QStringList fields = row.split(QLatin1Char('|'));
        if (fields.size() < 3)
            continue;
        // A line whose index is no command of the catalogue binds nothing (a word read as 0
        // would bind the first command).
        const auto index = NumberText::wholeNumber(fields[1].toStdString(), 0, catalogueSize - 1LL);
        if (!index)
            continue;
        lines.append({fields[0], int(*index), fields[2]});
    }
    return lines;
}

} // namespace HotKeyLayoutFile
