#include "PointsInternal/CloudCacheManager.h"

#include "PointsInternal/cacheTools.h"

#include "Common/TempFilePool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

CloudCacheManager::CloudCacheManager(QString root, Loader load, LoadedSources loaded)
    : cacheRoot(std::move(root))
    , loader(std::move(load))
    , loadedSources(std::move(loaded))
{
}

QString CloudCacheManager::inUseMessage(const QString& path)
{
    return QCoreApplication::translate("CloudCacheManager", "Cannot remove '") + path
           + QCoreApplication::translate("CloudCacheManager", "' because file is being used");
}

QStringList CloudCacheManager::cacheFolders() const
{
    QStringList folders;
    for (const QString& parent : {cacheRoot, cacheRoot + "/VexalServerCache/Downloaded"}) {
        const QDir dir(parent);
        for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QFileInfo info(dir.filePath(entry));
            if (!info.isSymLink())
                folders.append(info.absoluteFilePath());
        }
    }
    return folders;
}

QStringList CloudCacheManager::getNames()
{
    QStringList names;
    for (const QString& folder : cacheFolders()) {
        if (!QDir(folder).entryList({"*.edit"}, QDir::Files).isEmpty())
            continue;
        if (const std::optional<QString> origin = cacheTools::readOriginFile(folder))
            names.append(*origin);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void CloudCacheManager::loadFiles(QStringList fileNames)
{
    if (loader)
        loader(fileNames);
}

bool CloudCacheManager::holdsLoadedCache(const QString& folder, const QStringList& loadedCacheNames) const
{
    const QDir dir(folder);
    for (const QString& cacheName : loadedCacheNames) {
        if (!dir.entryList({cacheName + "*"}, QDir::Files | QDir::System).isEmpty())
            return true;
    }
    return false;
}

QStringList CloudCacheManager::deleteFiles(QStringList fileNames)
{
    TempFilePool::getInstance().closeAll();
    QStringList loadedCacheNames;
    if (loadedSources) {
        for (const QString& source : loadedSources())
            loadedCacheNames.append(cacheTools::getEncryptedFileName(source));
    }
    QStringList refusals;
    for (const QString& folder : cacheFolders()) {
        const std::optional<QString> origin = cacheTools::readOriginFile(folder);
        if (!origin)
            continue;
        const bool chosen = std::any_of(fileNames.begin(), fileNames.end(), [&](const QString& n) {
            return n.compare(*origin, Qt::CaseInsensitive) == 0;
        });
        if (!chosen)
            continue;
        // Linux lets an open file be deleted: the views of a loaded cloud would lose their
        // cubes, so the folder of a loaded cloud's cache stays whole.
        if (holdsLoadedCache(folder, loadedCacheNames) || !removeDir(folder, "cache")) {
            refusals.append(inUseMessage(*origin));
            continue;
        }
        if (!removeDir(folder))
            refusals.append(inUseMessage(*origin));
    }
    return refusals;
}
