/*
 * Formats and parses numbers, edits path strings, and counts, removes or copies files on disk. The
 * number routines depend on their arguments alone, while some of the path routines also ask the
 * file system what exists. CountFiles and RemoveDir walk a tree by recursion over treeEntries.
 * RemoveDir and CopyFiles announce their steps through reportStatus, which uses g_notifier, the
 * one piece of shared state, so setNotifier has to come before them whenever they report.
 */
#include "Common/StringUtils.h"

#include "Common/LocalPath.h"
#include "Common/FileReplace.h"
#include "Common/INotifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

INotifier* g_notifier = nullptr;

// The listing of CountFiles and RemoveDir: matching entries, hidden and system ones too,
// every sub-directory whatever the filters, directories first.
QFileInfoList treeEntries(const QString& path, const QStringList& nameFilters)
{
    const QDir dir(path);
    return dir.entryInfoList(nameFilters,
                             QDir::AllEntries | QDir::AllDirs | QDir::Hidden | QDir::System
                                 | QDir::NoDotAndDotDot,
                             QDir::DirsFirst);
}

} // namespace

StringUtils::StringUtils(QObject* parent)
    : QObject(parent)
{
}

void StringUtils::setNotifier(INotifier* notifier)
{
    g_notifier = notifier;
}

void StringUtils::reportStatus(const QString& text)
{
    if (!g_notifier)
        throw std::logic_error("StringUtils::reportStatus - no notifier installed (StringUtils::setNotifier)");
    g_notifier->showStatus(text, mlInfo);
}

QString StringUtils::IntToMilions(qint64 number)
{
    // Zero and negative numbers show as "0". Otherwise the first non-zero group is written bare
    // and the later ones padded: 1000005 gives m = 1, t = 0, u = 5 and so "1 000 005", where
    // unpadded groups would read "1 0 5".
    if (number < 1)
        return QStringLiteral("0");
    const qint64 b = number / 1000000000;
    number -= b * 1000000000;
    const qint64 m = number / 1000000;
    number -= m * 1000000;
    const qint64 t = number / 1000;
    const qint64 u = number - t * 1000;
    const auto padded = [](qint64 v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); };
    if (b != 0)
        return QStringLiteral("%1 %2 %3 %4").arg(b).arg(padded(m), padded(t), padded(u));
    if (m != 0)
        return QStringLiteral("%1 %2 %3").arg(m).arg(padded(t), padded(u));
    if (t != 0)
        return QStringLiteral("%1 %2").arg(t).arg(padded(u));
    return QString::number(u);
}

QString StringUtils::DoubleToMilions(double numberD, int prec)
{
    QString text = QString::number(numberD, 'f', prec);
    const bool negative = text.contains(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);

    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype w = point < 0 ? text.size() : point;
    if (w != 3) {
        // One space before every complete group of three integer digits counted from the
        // point, never at the start; p already counts the spaces inserted before it.
        const qsizetype g = w / 3;
        // For 1234567.89, w = 7, g = 2 and r = 1, so spaces go in at 1 and 5: "1 234 567.89". For
        // 123456, r = 0 and the first position is skipped as the start; the text then holds one
        // space fewer, so the next goes in at 4 - 1 = 3: "123 456".
        const qsizetype r = w % 3;
        for (qsizetype i = 0; i < g; ++i) {
            const qsizetype p = r + 4 * i;
            if (p == 0)
                continue;
            text.insert(r != 0 ? p : p - 1, QLatin1Char(' '));
        }
    }
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

std::optional<QVector<double>> StringUtils::machineNumbers(const QStringList& fields, int first, int count)
{
    if (first < 0 || count < 0 || first + count > fields.size())
        return std::nullopt;
    QVector<double> values(count);
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        values[i] = fields[first + i].trimmed().toDouble(&ok);  // Qt's C form, whatever the locale
        if (!ok || !std::isfinite(values[i]))
            return std::nullopt;
    }
    return values;
}

double StringUtils::RoundDouble(double val, int prec)
{
    return QString::number(val, 'f', prec).toDouble();
}

QString StringUtils::ChangeExtension(const QString& fName, const QString& newExt)
{
    const QString suffix = QFileInfo(fName).suffix();
    // Only what follows the last dot is cut and the dot stays, so newExt comes without one:
    // "a.tar.gz" with "zip" gives "a.tar.zip".
    return fName.chopped(suffix.size()) + newExt;
}

QString StringUtils::ChangeDirInFilePath(const QString& filePath, const QString& destDir)
{
    const QFileInfo destInfo(destDir);
    // A destDir that names an existing file stands for the folder holding it; one that does not
    // exist is taken as a folder.
    QString dir = destInfo.isFile() ? destInfo.path() : destDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QFileInfo(filePath).fileName();
}

QString StringUtils::SweepSignatureExtension(const QString& fName)
{
    if (QFileInfo(fName).suffix() == QLatin1String("sgc"))
        return fName.chopped(4);
    return fName;
}

QString StringUtils::FitExtension(const QString& fName, const QStringList& extList)
{
    QString name = fName;
    name.replace(QLatin1String("//"), QLatin1String("/"));
    name = name.trimmed();
    // A name with a suffix must exist as it stands. extList is tried only on a name without one,
    // in list order, and the first file found wins; an empty string means none was.
    if (QFileInfo(name).suffix().isEmpty()) {
        for (const QString& ext : extList) {
            const QString candidate = name + QLatin1Char('.') + ext;
            if (LocalPath::exists(candidate))
                return candidate;
        }
    } else if (LocalPath::exists(name)) {
        return name;
    }
    return QString();
}

int StringUtils::CountFiles(const QString& path, const QStringList& nameFilters, bool countDirs)
{
    const QFileInfo info(path);
    if (!LocalPath::exists(path) || !info.isDir())
        return 0;
    int count = 0;
    for (const QFileInfo& entry : treeEntries(path, nameFilters)) {
        // Links are tested first, since isDir and isFile look at the target; a dangling link is
        // neither and adds nothing.
        if (entry.isSymLink()) {
            // Counted as what it points to, never descended: a link may lead out of the
            // tree or back into it.
            if (entry.isDir())
                count += countDirs ? 1 : 0;
            else if (entry.isFile())
                ++count;
        } else if (entry.isDir()) {
            // The folder passed in is not counted itself: one file beside a sub-folder of two
            // files gives 3, or 4 with countDirs.
            count += (countDirs ? 1 : 0) + CountFiles(entry.filePath(), nameFilters, countDirs);
        } else if (entry.isFile()) {
            ++count;
        }
    }
    return count;
}

bool StringUtils::RemoveDir(const QString& dirName, bool doMessage, const QStringList& nameFilters)
{
    // A link is removed as the link itself, never descended: what it points to may be
    // anything of the user's. This holds for dirName too.
    if (QFileInfo(dirName).isSymLink())
        return QFile::remove(dirName);
    // A folder already gone counts as success. The link test has to precede this one: exists
    // follows links, so a dangling link would look gone and stay on disk.
    if (!QDir(dirName).exists())
        return true;
    if (doMessage)
        reportStatus(tr("Removing ") + dirName);

    // Contents go first, since rmdir takes only an empty folder. The first failure ends the walk,
    // and what was removed until then stays removed.
    for (const QFileInfo& entry : treeEntries(dirName, nameFilters)) {
        const bool removed = (entry.isDir() && !entry.isSymLink())
                                 ? RemoveDir(entry.filePath(), doMessage, nameFilters)
                                 : QFile::remove(entry.filePath());
        if (!removed)
            return false;
    }
    // Where nameFilters left a file out, the folder is not empty, so rmdir fails and the result is
    // false.
    return QDir().rmdir(dirName);
}

bool StringUtils::RemoveDir(const QString& dirName, bool doMessage)
{
    return RemoveDir(dirName, doMessage, QStringList{QStringLiteral("*.*")});
}

int StringUtils::CopyFiles(const QString& srcDir, const QString& destDir, const QStringList& extensions)
{
    if (!QDir(destDir).exists())
        QDir().mkpath(destDir);
    int copied = 0;
    const QStringList names = QDir(srcDir).entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : names) {
        const QString suffix = QFileInfo(name).suffix();
        const bool wanted = extensions.isEmpty()
            || std::any_of(extensions.begin(), extensions.end(), [&](const QString& ext) {
                   return suffix.compare(ext, Qt::CaseInsensitive) == 0;
               });
        if (!wanted)
            continue;
        const QString source = srcDir + QLatin1Char('/') + name;
        const QString destination = ChangeDirInFilePath(source, destDir);
        reportStatus(tr("Copying %1 to %2").arg(source, destination));
        // A copy that does not succeed is left out of the count and the loop goes on, unlike
        // RemoveDir, which stops.
        if (FileReplace::copyFile(source, destination, nullptr, FileReplace::Existing::Keep))
            ++copied;
    }
    return copied;
}
