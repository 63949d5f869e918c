#pragma once
// Builds an in-memory cache by reading a cloud once through a points provider, on the
// calling thread. One build at a time; cancel() is thread-safe and for good: the build under
// way stops after its current portion and throws, and so does every later one.
#include "PointsInternal/PointCacheBoxIndex.h"
#include "PointsInternal/PointsProvider.h"
#include "PointsInternal/RAMPointsCache.h"

#include <QHash>

#include <atomic>
#include <memory>

class PointCacheDivider;

class RAMPointsCacheBuilder {
public:
    RAMPointsCacheBuilder();
    ~RAMPointsCacheBuilder();

    // The whole build, reading the provider in one plain pass with `context`: the cache's
    // cubes keep their points relative to the context's origin. Throws std::bad_alloc when the
    // pool runs out of memory and std::runtime_error when cancelled or when the provider fails.
    RAMPointsCachePtr buildCacheFromProvider(PointsProviderPtr pointsProvider, const PointsReadContext& context);
    void cancel() { cancelled.store(true); }

    // The cube edge for a provider's cloud: a quarter of the smallest power of two (at least
    // 2) not below the edge of a cube of 128^3 points at the mean density; never below 2.
    // Doubled further while the box spans more than max(64, points / 4096) cubes (a flat or
    // thin cloud); 2 and the same growth for a cloud without points. The box is taken
    // relative to `origin`.
    static double getCubeSize(const PointsProviderPtr& pointsProvider, const SVector3d& origin);

private:
    void prepareCubes(const PointsProviderPtr& pointsProvider, const PointsReadContext& context);
    void appendPortion(const PointsBuffer& portion);
    RAMCube* getSurroundingCube(const float* coords);

    RAMPointsCachePtr producedCache;
    SVector3d origin;
    std::unique_ptr<PointCacheDivider> divider;
    QHash<PointCacheBoxIndex, RAMCube*> cubes;
    std::atomic<bool> cancelled{false};
};
