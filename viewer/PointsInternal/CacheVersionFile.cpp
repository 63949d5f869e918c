#include "PointsInternal/CacheVersionFile.h"
#include "Common/FileReplace.h"

#include "PointsInternal/cacheTools.h"

#include "Common/DirectoryTools.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

bool CacheVersionFile::cacheVerIsActual(const QString& cacheRoot)
{
    return QFile::exists(cacheRoot + "/" + kFileName);
}

bool CacheVersionFile::cacheVerIsActual()
{
    return cacheVerIsActual(cacheTools::cacheRoot());
}

bool CacheVersionFile::createCacheVerFile(const QString& cacheRoot)
{
    const QString path = cacheRoot + "/" + kFileName;
    if (QFile::exists(path))
        return true;
    QDir().mkdir(cacheRoot);
    FileReplace::Output file(path);
    const QByteArray text(kVersionText);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text) != text.size()
        || !file.commit()) {
        qCDebug(lcCache) << "could not write cache ver file";
        return false;
    }
    return true;
}

bool CacheVersionFile::createCacheVerFile()
{
    return createCacheVerFile(cacheTools::cacheRoot());
}

bool CacheVersionFile::clearOutdatedCache(const QString& cacheRoot)
{
    if (cacheVerIsActual(cacheRoot))
        return false;
    removeCaches(cacheRoot);
    createCacheVerFile(cacheRoot);
    return true;
}

bool CacheVersionFile::removeCaches(const QString& cacheRoot)
{
    static const QRegularExpression cacheFolder(QRegularExpression::anchoredPattern("[0-9a-f]{4}"));
    static const QStringList named{"VexalServerCache", "ModelsCache", "DelaunayCache", "DisplayCache"};
    const QDir root(cacheRoot);
    bool removed = true;
    for (const QFileInfo& entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName();
        if (!cacheFolder.match(name).hasMatch() && !named.contains(name))
            continue;
        if (entry.isSymLink() ? !QFile::remove(entry.filePath())
                              : !DirectoryTools::removeDirectory(entry.filePath())) {
            qWarning() << "CacheVersionFile::removeCaches - cannot remove" << entry.filePath();
            removed = false;
        }
    }
    return removed;
}
