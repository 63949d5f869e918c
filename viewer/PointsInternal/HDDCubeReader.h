#pragma once
// Reads one cube file for a cube points provider, one 32768-point portion at a time into a
// pooled source buffer, only the arrays the pass needs, proving each portion by its cube's
// proof as it first reads it. Any fault it finds makes the whole cache damaged
// (HDDPointsCache::reportDamage); the cube then ends, as every cube of a damaged cache does.
// The file comes from the reading thread's open-file pool. Reading thread only.
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/CubeReader.h"
#include "PointsInternal/HDDPointsCache.h"

class HDDCubeReader : public CubeReader {
public:
    // Reads the file's header (box, origin, point count); throws when the file is broken,
    // after reporting the damage to `cache`, which must outlive the reader.
    HDDCubeReader(const HDDCube& cube, HDDPointsCache& cache);
    bool containsIds() override { return fileIds; }
    bool containsLasts() override { return fileLasts; }

protected:
    void rewind() override;
    void prepareNextBuffer(bool containsCoords, bool containsColors, bool containsIntens,
                           bool containsClasses, bool containsIds, bool containsLasts) override;

private:
    CacheFileReader cacheFileReader;
    HDDPointsCache& cache;
    bool fileIds = false;
    bool fileLasts = false;
};
