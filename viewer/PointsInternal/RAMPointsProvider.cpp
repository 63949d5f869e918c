#include "PointsInternal/RAMPointsProvider.h"

#include "PointsInternal/RAMCubeReader.h"
#include "Settings/ViewerState.h"

SDoubleBBox RAMPointsProvider::getBoundBox() const
{
    SDoubleBBox b = pointsCache->bbox;
    const SVector3d g = appstate.coordInfo.GetOrigin();
    b.m_XMin -= g.x;
    b.m_XMax -= g.x;
    b.m_YMin -= g.y;
    b.m_YMax -= g.y;
    b.m_ZMin -= g.z;
    b.m_ZMax -= g.z;
    return b;
}

QList<CubeReader*> RAMPointsProvider::prepareCubeReaders()
{
    QList<CubeReader*> readers;
    for (const RAMCube& cube : pointsCache->cubes)
        readers.append(new RAMCubeReader(pointsCache, &cube));
    return readers;
}
