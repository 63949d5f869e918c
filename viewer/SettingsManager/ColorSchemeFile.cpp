#include "SettingsManager/ColorSchemeFile.h"

#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

namespace ColorSchemeFile {

namespace {
// A colour number: decimal, as the palette editor writes it ("010" is ten, not an octal
// eight), low eight bits kept, 0 when it is no number.
int colorByte(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    return ok ? int(v & 0xff) : 0;
}
} // namespace

bool parseLine(const QString& rawLine, colorEntry& entry, bool& conversionError)
{
    QString line = rawLine;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QStringList f = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (f.size() < 5)
        return false;

    const bool visible = !(f.size() > 5 && (f[5] == QLatin1String("x") || f[5] == QLatin1String("X")));
    double value = 0.0;
    if (f.size() > 6) {
        bool ok = false;
        const float v = QLocale::c().toFloat(f[6], &ok);
        if (ok) {
            value = double(v);
        } else {
            qDebug() << "Error while converting text to number" << f[6];
            conversionError = true;
        }
    }
    entry = colorEntry(f[0], rgba8(colorByte(f[2]), colorByte(f[3]), colorByte(f[4]), 255), visible,
                       value);
    return true;
}

ReadResult read(const QString& path)
{
    ReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.opened = true;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        colorEntry entry;
        if (parseLine(line, entry, result.conversionError))
            result.entries.Add(entry);
    }
    return result;
}

} // namespace ColorSchemeFile
