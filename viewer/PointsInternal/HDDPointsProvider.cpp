/*
 * Answers a cloud's point count and box from its cache's summary and builds a cube reader per
 * cached cube for drawing. When the summary cannot be read, the getters log it and return 0 or a
 * default box, so a caller cannot tell that from an empty cloud.
 */
#include "PointsInternal/HDDPointsProvider.h"

#include "PointsInternal/HDDCubeReader.h"
#include "VelkorGeometry/GeometricProc.h"
#include "Common/LogCategories.h"

#include <QDebug>

HDDPointsProvider::HDDPointsProvider(HDDPointsCachePtr cache) : pointsCache(std::move(cache)) {}

HDDPointsProvider::HDDPointsProvider(const HDDPointsProvider& other)
    : CubePointsProvider(other), pointsCache(other.pointsCache)
{
}

qint64 HDDPointsProvider::getPointsCount() const
{
    const std::optional<SCacheBox> summary = pointsCache->summary();
    if (!summary) {
        qCDebug(lcCache) << "HDDPointsProvider::getPointsCount - cannot read the box file";
        return 0;
    }
    // The whole 64-bit count: clouds above 2^31 points keep their size here.
    return summary->pointsCount;
}

SDoubleBBox HDDPointsProvider::getBoundBox(const SVector3d& origin) const
{
    const std::optional<SCacheBox> summary = pointsCache->summary();
    if (!summary) {
        qCDebug(lcCache) << "HDDPointsProvider::getBoundBox - cannot read the box file";
        return SDoubleBBox();
    }
    return GeometricProc::getBBoxRelativeTo(summary->bbox, origin);
}

PointsProviderPtr HDDPointsProvider::getCopy() const
{
    return PointsProviderPtr(new HDDPointsProvider(*this));
}

QList<CubeReader*> HDDPointsProvider::prepareCubeReaders()
{
    // The list holds plain pointers, so until it is returned this method must delete the readers
    // itself when a later cube's constructor throws.
    QList<CubeReader*> readers;
    // A damaged cache gives no cube: nothing of it is drawn.
    if (pointsCache->isDamaged())
        return readers;
    try {
        for (const HDDCube& cube : pointsCache->cubes)
            readers.append(new HDDCubeReader(cube, *pointsCache));
    } catch (const std::runtime_error&) {
        qDeleteAll(readers); // the reader reported the damage
        // One failing cube drops them all: the caller gets the same empty list as for a damaged
        // cache, not a partial cloud.
        return {};
    } catch (...) {
        // Other exceptions, such as std::bad_alloc, reach the caller after the same cleanup.
        qDeleteAll(readers);
        throw;
    }
    return readers;
}
