#pragma once
// The cache manager of point-cloud caches: a cache folder is listed by the source path in
// its OriginFile.info (folders with an edit marker hold unsaved class changes and are left
// out), loaded through the project panel, and deleted whole. A folder that holds the cache
// of a cloud still loaded is never deleted: the views read its cube files. GUI thread only.
#include "PointsInternal/CacheManager.h"

#include <functional>

class CloudCacheManager : public CacheManager {
public:
    // Receives the source paths to load from their caches (the project panel).
    using Loader = std::function<void(const QStringList& sourcePaths)>;
    // The source paths of the clouds loaded now.
    using LoadedSources = std::function<QStringList()>;

    explicit CloudCacheManager(QString cacheRoot, Loader loader = {}, LoadedSources loaded = {});

    QStringList getNames() override;
    void loadFiles(QStringList fileNames) override;
    QStringList deleteFiles(QStringList fileNames) override;

    // "Cannot remove '<path>' because file is being used", translated piece by piece.
    static QString inUseMessage(const QString& path);

private:
    QStringList cacheFolders() const;
    bool holdsLoadedCache(const QString& folder, const QStringList& loadedCacheNames) const;

    QString cacheRoot;
    Loader loader;
    LoadedSources loadedSources;
};
