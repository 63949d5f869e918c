#include "PointsInternal/HDDPointsProvider.h"

#include "PointsInternal/BBoxFileReader.h"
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
    auto reader = pointsCache->getBBoxFileReader();
    if (!reader->read()) {
        qCDebug(lcCache) << "PointsCacheHDD::getPointsCount() eception - cannot read bbox file";
        return 0;
    }
    // The whole 64-bit count: clouds above 2^31 points keep their size here.
    return reader->getPointsCount64();
}

SDoubleBBox HDDPointsProvider::getBoundBox(const SVector3d& origin) const
{
    auto reader = pointsCache->getBBoxFileReader();
    if (!reader->read()) {
        qCDebug(lcCache) << "PointsCacheHDD::getBoundBox() eception - cannot read bbox file";
        return SDoubleBBox();
    }
    return GeometricProc::getBBoxRelativeTo(reader->getBBox(), origin);
}

PointsProviderPtr HDDPointsProvider::getCopy() const
{
    return PointsProviderPtr(new HDDPointsProvider(*this));
}

QList<CubeReader*> HDDPointsProvider::prepareCubeReaders()
{
    QList<CubeReader*> readers;
    // A damaged cache gives no cube: nothing of it is drawn.
    if (pointsCache->isDamaged())
        return readers;
    try {
        for (const HDDCube& cube : pointsCache->cubes)
            readers.append(new HDDCubeReader(cube, *pointsCache));
    } catch (const std::runtime_error&) {
        qDeleteAll(readers); // the reader reported the damage
        return {};
    } catch (...) {
        qDeleteAll(readers);
        throw;
    }
    return readers;
}
