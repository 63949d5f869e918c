#pragma once
// The cube points provider over a cloud held in memory. Copies share the cache's buffers and
// only read them. The cloud-wide getters are thread-safe.
#include "PointsInternal/CubePointsProvider.h"
#include "PointsInternal/RAMPointsCache.h"

class RAMPointsProvider : public CubePointsProvider {
public:
    explicit RAMPointsProvider(RAMPointsCachePtr cache) : pointsCache(std::move(cache)) {}
    RAMPointsProvider(const RAMPointsProvider& other)
        : CubePointsProvider(other), pointsCache(other.pointsCache)
    {
    }

    QString getSourceName() const override { return pointsCache->getSourceName(); }
    qint64 getPointsCount() const override { return pointsCache->pointsCount; }
    SDoubleBBox getBoundBox(const SVector3d& origin) const override;
    QSet<quint16> getClasses() const override { return pointsCache->getClasses(); }
    PointsProviderPtr getCopy() const override
    {
        return PointsProviderPtr(new RAMPointsProvider(*this));
    }

    RAMPointsCachePtr getCache() const { return pointsCache; }

protected:
    QList<CubeReader*> prepareCubeReaders() override;

private:
    RAMPointsCachePtr pointsCache;
};
