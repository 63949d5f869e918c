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
    for (const QFileInfo& entry : entries) {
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
