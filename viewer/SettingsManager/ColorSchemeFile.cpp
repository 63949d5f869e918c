#include "SettingsManager/ColorSchemeFile.h"

#include "Common/FileReplace.h"
#include "Common/StartupFile.h"

#include <QDebug>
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
        // The C form without digit groups: "1,500" written under a decimal comma is no number
        // here (and said), never the C locale's grouped 1500.
        const float v = f[6].toFloat(&ok);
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
    const StartupFile::Content content = StartupFile::read(path, kMaxSchemeFileBytes);
    result.outcome = content.outcome;
    result.problem = content.problem;
    if (content.outcome != StartupFile::Outcome::Read)
        return result;
    result.opened = true;
    QTextStream in(content.bytes);
    QString line;
    while (in.readLineInto(&line)) {
        colorEntry entry;
        if (parseLine(line, entry, result.conversionError))
            result.entries.Add(entry);
    }
    return result;
}

QString formatLine(const colorEntry& entry, int index)
{
    QString name = entry.getName();
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    const rgba8& c = entry.getColor();
    // One substitution step: a "%" inside the name is written as it stands.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
        .arg(name, QString::number(index), QString::number(c.getR()), QString::number(c.getG()),
             QString::number(c.getB()), entry.getVisible() ? QStringLiteral("V") : QStringLiteral("X"),
             QLocale::c().toString(entry.getValue(), 'g', 6));
}

bool write(const QString& path, const colorEntries& entries, QString& error, const QVector<int>& indexFields)
{
    QByteArray bytes;
    for (int i = 0; i < entries.size(); ++i)
        bytes += formatLine(entries.data().at(i), i < indexFields.size() ? indexFields.at(i) : i).toUtf8();
    QString why;
    if (!FileReplace::writeBytes(path, bytes, &why)) {
        error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace ColorSchemeFile
