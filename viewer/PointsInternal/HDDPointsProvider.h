#pragma once
// The cube points provider over a cloud's disk cube cache. Copies share the cache; each has
// its own readers, built at its first reset. The cloud-wide getters take the cache's summary,
// read once (thread-safe).
#include "PointsInternal/CubePointsProvider.h"
#include "PointsInternal/HDDPointsCache.h"

class HDDPointsProvider : public CubePointsProvider {
public:
    explicit HDDPointsProvider(HDDPointsCachePtr cache);
    HDDPointsProvider(const HDDPointsProvider& other);

    QString getSourceName() const override { return pointsCache->getSourceName(); }
    qint64 getPointsCount() const override;
    SDoubleBBox getBoundBox(const SVector3d& origin) const override;
    QSet<quint16> getClasses() const override { return pointsCache->getClasses(); }
    PointsProviderPtr getCopy() const override;

    HDDPointsCachePtr getCache() const { return pointsCache; }

protected:
    QList<CubeReader*> prepareCubeReaders() override;

private:
    HDDPointsCachePtr pointsCache;
};
