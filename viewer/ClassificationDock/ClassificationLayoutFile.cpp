/*
 * Builds the sectioned text of a layout file and takes such text apart again into lines, states
 * and class ids. The order of the sections is fixed, with the result class last, because the
 * loading code takes the final line for it. Class labels are the keys that tie a file to the
 * dock's lists, so writing and reading must build them from the same class names.
 */
#include "ClassificationDock/ClassificationLayoutFile.h"

namespace ClassificationLayoutFile {

namespace {
const QString kSeparator = QStringLiteral(" :: ");

void line(QByteArray& out, const QString& text)
{
    out += text.toLocal8Bit();
    out += "\r\n";
}
} // namespace

QString classLabel(int id, const QStringList& classNames)
{
    return (id >= 0 && id < 10 ? QStringLiteral(" ") : QString()) + QString::number(id) + kSeparator
           + classNames.value(id);
}

ClassCode classIdOfLabel(const QString& label)
{
    const qsizetype at = label.indexOf(kSeparator);
    bool ok = false;
    // " 6 :: Roof" is cut to " 6" and gives 6; text that is no number, or one above 65535 such as
    // "70000", gives 0.
    const ClassCode id = (at < 0 ? label : label.left(at)).trimmed().toUShort(&ok, 10);
    return ok ? id : ClassCode(0);
}

QByteArray write(const Settings& s, const QStringList& classNames)
{
    QByteArray out;
    line(out, QStringLiteral("**Class"));
    for (int i = 0; i < classNames.size(); ++i) {
        const QString label = classLabel(i, classNames);
        line(out, label + (s.checkedClasses.contains(label) ? QStringLiteral("|1") : QStringLiteral("|0")));
    }
    line(out, QStringLiteral("**Intensity"));
    for (const auto& range : s.ranges)
        line(out, range.first + QLatin1Char('|') + range.second);
    line(out, QStringLiteral("**ActiveZ"));
    // The offset is rounded to two decimals with a point in any language: 1.239 is written as
    // "1.24".
    line(out, s.activeZMode + QLatin1Char('|') + QString::number(s.activeZOffset, 'f', 2));
    for (int i = 0; i < classNames.size(); ++i) {
        const QString label = classLabel(i, classNames);
        line(out, label + (s.checkedActiveZClasses.contains(label) ? QStringLiteral("|1") : QStringLiteral("|0")));
    }
    line(out, QStringLiteral("**ResultClass"));
    line(out, s.resultClass);
    return out;
}

QByteArray writeDefault(const QStringList& classNames)
{
    QByteArray out;
    line(out, QStringLiteral("**Class"));
    for (int i = 0; i < classNames.size(); ++i)
        line(out, classLabel(i, classNames) + QStringLiteral("|1"));
    line(out, QStringLiteral("**Intensity"));
    line(out, QStringLiteral("**ActiveZ"));
    line(out, QStringLiteral("None|0.0"));
    for (int i = 0; i < classNames.size(); ++i)
        line(out, classLabel(i, classNames) + QStringLiteral("|1"));
    line(out, QStringLiteral("**ResultClass"));
    line(out, classNames.isEmpty() ? QString() : classLabel(0, classNames));
    return out;
}

QStringList lines(const QByteArray& bytes)
{
    QStringList result = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    // "a", CR LF, "b", CR LF splits into three pieces, the last one empty; dropping it leaves two
    // lines. Empty input ends as no lines.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    for (QString& l : result)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return result;
}

bool isChecked(const QString& line)
{
    // The last bar is the one that counts, so a class name may hold bars itself: " 2 :: A|B|1" is
    // checked.
    const qsizetype bar = line.lastIndexOf(QLatin1Char('|'));
    bool ok = false;
    const int value = line.mid(bar + 1).toInt(&ok, 10);
    return ok && value != 0;
}

} // namespace ClassificationLayoutFile
