#include "Common/DirectoryTools.h"

#include "Common/LocalPath.h"
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat(): the entry itself, never the target of a link.
bool entryStat(const QString& path, struct stat& st)
{
    return ::lstat(LocalPath::toBytes(path).constData(), &st) == 0;
}

bool ownedByUs(const struct stat& st)
{
    return st.st_uid == ::geteuid();
}

bool removeOwnedEntry(const QString& path)
{
    struct stat st{};
    if (!entryStat(path, st))
        return true; // already gone
    if (!ownedByUs(st))
        return false;
    if (S_ISDIR(st.st_mode)) {
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::NoDotAndDotDot | QDir::System | QDir::Hidden | QDir::AllDirs | QDir::Files);
        bool allRemoved = true;
        for (const QFileInfo& e : entries)
            allRemoved = removeOwnedEntry(e.filePath()) && allRemoved;
        return allRemoved && QDir().rmdir(path);
    }
    // A file, or a link of ours: unlink it without looking at its target.
    return ::unlink(LocalPath::toBytes(path).constData()) == 0;
}

} // namespace

namespace DirectoryTools {

void clearDirectory(const QString& dir)
{
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.*")}, QDir::Files);
    for (const QFileInfo& f : files)
        QFile::remove(f.filePath());
}

bool removeDirectory(const QString& dirName)
{
    // A link given as the directory goes the same way as a link met inside it: what it
    // points to may be the user's own data.
    if (QFileInfo(dirName).isSymLink())
        return QFile::remove(dirName);
    QDir dir(dirName);
    if (!dir.exists())
        return false;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::NoDotAndDotDot | QDir::System | QDir::Hidden | QDir::AllDirs | QDir::Files,
        QDir::DirsFirst);
    for (const QFileInfo& e : entries) {
        const bool ok = (e.isDir() && !e.isSymLink()) ? removeDirectory(e.filePath())
                                                       : QFile::remove(e.filePath());
        if (!ok)
            return false;
    }
    return dir.rmdir(dir.absolutePath());
}

QStringList scanDirForFiles(const QDir& dir, const QString& fileName)
{
    QStringList found;
    const QString wanted = fileName.toUpper();
    QDirIterator it(dir.absolutePath(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().toUpper() == wanted)
            found << it.filePath();
    }
    return found;
}

bool removeOwnedTree(const QString& path)
{
    struct stat st{};
    if (!entryStat(path, st))
        return true;
    if (S_ISLNK(st.st_mode))
        return false; // someone placed a link where our folder belongs: leave it
    removeOwnedEntry(path);
    return !entryStat(path, st);
}

} // namespace DirectoryTools
