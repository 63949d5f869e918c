#pragma once
// Reads one in-memory cube for a cube points provider: its buffers serve directly as source
// buffers (shared, no copy). Reading thread only.
#include "PointsInternal/CubeReader.h"
#include "PointsInternal/RAMPointsCache.h"

class RAMCubeReader : public CubeReader {
public:
    // `cube` belongs to `cache`, which the reader keeps alive.
    RAMCubeReader(RAMPointsCachePtr cache, const RAMCube* cube);
    bool containsIds() override;
    bool containsLasts() override;

protected:
    void rewind() override;
    void prepareNextBuffer(bool containsCoords, bool containsColors, bool containsIntens,
                           bool containsClasses, bool containsIds, bool containsLasts) override;
    QReadWriteLock* sourceLock() override { return &cache->lock; }

private:
    RAMPointsCachePtr cache;
    const RAMCube* cube;
    int currentBufferId = 0;
};
