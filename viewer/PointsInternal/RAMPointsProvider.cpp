#include "PointsInternal/RAMPointsProvider.h"

#include "PointsInternal/RAMCubeReader.h"
#include "VelkorGeometry/GeometricProc.h"

SDoubleBBox RAMPointsProvider::getBoundBox(const SVector3d& origin) const
{
    return GeometricProc::getBBoxRelativeTo(pointsCache->bbox, origin);
}

QList<CubeReader*> RAMPointsProvider::prepareCubeReaders()
{
    QList<CubeReader*> readers;
    for (const RAMCube& cube : pointsCache->cubes)
        readers.append(new RAMCubeReader(pointsCache, &cube));
    return readers;
}
