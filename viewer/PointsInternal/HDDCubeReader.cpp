#include "PointsInternal/HDDCubeReader.h"

#include "PointsInternal/CubePointsProvider.h"
#include "PointsInternal/PointsBufferPool.h"

#include <climits>

HDDCubeReader::HDDCubeReader(const QString& cubeFileName) : cacheFileReader(cubeFileName)
{
    cacheFileReader.begin();
    bbox = cacheFileReader.getBoundingBox();
    pointsOrigin = cacheFileReader.getOrigin();
    const qint64 count = cacheFileReader.getNumberOfPointsInFile();
    pointsCount = int(std::min<qint64>(count, INT_MAX));
    fileIds = cacheFileReader.getContainsIds();
    fileLasts = cacheFileReader.getContainsLasts();
    cacheFileReader.finish();
}

void HDDCubeReader::rewind()
{
    CubeReader::rewind();
    if (cacheFileReader.hasBegin())
        cacheFileReader.finish(); // the next pass reads from the first portion again
}

void HDDCubeReader::prepareNextBuffer(bool coords, bool colors, bool intens, bool classes, bool ids,
                                      bool lasts)
{
    if (!sourceBuffer)
        sourceBuffer = CubePointsProvider::bufferPool()->getBuffer(CacheFile::getBufferSize());
    if (!cacheFileReader.hasBegin())
        cacheFileReader.begin();
    PointsBuffer& b = *sourceBuffer;
    const uint n = cacheFileReader.readBuffers(
        coords ? b.coords : nullptr, colors ? reinterpret_cast<SRGBA*>(b.colors) : nullptr,
        intens ? b.intensities : nullptr, classes ? b.classes : nullptr,
        ids ? reinterpret_cast<int*>(b.ids) : nullptr, lasts ? b.isLasts : nullptr);
    b.pointsCount = int(n);
    sourceBufferLeft = int(n);
    sourceBufferPos = 0;
}
