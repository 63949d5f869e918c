#include "PointsInternal/RAMPointsProvider.h"

#include "PointsInternal/RAMCubeReader.h"

SDoubleBBox RAMPointsProvider::getBoundBox() const
{
    return toViewCoordinates(pointsCache->bbox);
}

QList<CubeReader*> RAMPointsProvider::prepareCubeReaders()
{
    QList<CubeReader*> readers;
    for (const RAMCube& cube : pointsCache->cubes)
        readers.append(new RAMCubeReader(pointsCache, &cube));
    return readers;
}
