#include "PointsInternal/CacheManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool CacheManager::removeDir(const QString& dirName, const QString& suffix)
{
    bool result = true;
    const QDir dir(dirName);
    if (!dir.exists())
        return true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::NoDotAndDotDot | QDir::System | QDir::Hidden | QDir::AllDirs | QDir::Files,
                          QDir::DirsFirst);
    // Header copies before everything else of a folder: a cache without its .hdr is never
    // taken for whole, so a removal stopped half way leaves none that looks valid.
    const auto isHeaderCopy = [&](const QFileInfo& entry) {
        return (!entry.isDir() || entry.isSymLink()) && entry.suffix() == QLatin1String("hdr")
               && (suffix.isEmpty() || suffix == QLatin1String("hdr"));
    };
    for (const QFileInfo& entry : entries) {
        if (isHeaderCopy(entry) && !QFile::remove(entry.absoluteFilePath()))
            return false;
    }
    for (const QFileInfo& entry : entries) {
        if (isHeaderCopy(entry))
            continue; // removed above
        if (entry.isDir() && !entry.isSymLink()) {
            result = removeDir(entry.absoluteFilePath(), suffix);
        } else if (suffix.isEmpty() || entry.fileName().section('.', -1) == suffix) {
            // A link, to a file or a directory, is unlinked itself.
            result = QFile::remove(entry.absoluteFilePath());
        }
        if (!result)
            return false;
    }
    if (suffix.isEmpty())
        result = QDir().rmdir(dirName);
    return result;
}
