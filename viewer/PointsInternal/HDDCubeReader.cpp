#include "PointsInternal/HDDCubeReader.h"

#include "PointsInternal/CubePointsProvider.h"
#include "PointsInternal/PointsBufferPool.h"

#include <climits>
#include <stdexcept>

HDDCubeReader::HDDCubeReader(const HDDCube& cube, HDDPointsCache& owner)
    : cacheFileReader(cube.getCacheFileName()), cache(owner)
{
    cacheFileReader.proveBy(cube.getProof());
    try {
        cacheFileReader.begin();
    } catch (const std::runtime_error& e) {
        cache.reportDamage(QString::fromStdString(e.what()));
        throw;
    }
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
    PointsBuffer& b = *sourceBuffer;
    uint n = 0;
    try {
        if (!cache.isDamaged()) {
            if (!cacheFileReader.hasBegin())
                cacheFileReader.begin();
            n = cacheFileReader.readBuffers(
                coords ? b.coords : nullptr, colors ? reinterpret_cast<SRGBA*>(b.colors) : nullptr,
                intens ? b.intensities : nullptr, classes ? b.classes : nullptr,
                ids ? reinterpret_cast<int*>(b.ids) : nullptr, lasts ? b.isLasts : nullptr);
        }
    } catch (const std::runtime_error& e) {
        cache.reportDamage(QString::fromStdString(e.what()));
        if (cacheFileReader.hasBegin())
            cacheFileReader.finish();
        n = 0;
    }
    b.pointsCount = int(n);
    sourceBufferLeft = int(n);
    sourceBufferPos = 0;
}
