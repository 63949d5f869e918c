#pragma once
// Reads one cube file for a cube points provider, one 32768-point portion at a time into a
// pooled source buffer, only the arrays the pass needs. The file comes from the reading
// thread's open-file pool. Reading thread only.
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/CubeReader.h"

class HDDCubeReader : public CubeReader {
public:
    // Reads the file's header (box, origin, point count); throws when the file is broken.
    explicit HDDCubeReader(const QString& cubeFileName);
    bool containsIds() override { return fileIds; }
    bool containsLasts() override { return fileLasts; }

protected:
    void rewind() override;
    void prepareNextBuffer(bool containsCoords, bool containsColors, bool containsIntens,
                           bool containsClasses, bool containsIds, bool containsLasts) override;

private:
    CacheFileReader cacheFileReader;
    bool fileIds = false;
    bool fileLasts = false;
};
