#include "PointsInternal/RAMCubeReader.h"

RAMCubeReader::RAMCubeReader(RAMPointsCachePtr c, const RAMCube* ramCube) : cache(std::move(c)), cube(ramCube)
{
    pointsCount = cube->pointsCount;
    pointsOrigin = cube->origin;
    bbox = cube->bbox;
}

void RAMCubeReader::rewind()
{
    CubeReader::rewind();
    currentBufferId = 0;
}

bool RAMCubeReader::containsIds()
{
    return cube->pointsCount > 0 && !cube->buffers.isEmpty() && cube->buffers.first()->containsIds;
}

bool RAMCubeReader::containsLasts()
{
    return cube->pointsCount > 0 && !cube->buffers.isEmpty() && cube->buffers.first()->containsLasts;
}

void RAMCubeReader::prepareNextBuffer(bool, bool, bool, bool, bool, bool)
{
    if (currentBufferId < cube->buffers.size()) {
        sourceBuffer = cube->buffers[currentBufferId++];
        sourceBufferLeft = sourceBuffer->pointsCount;
    } else {
        sourceBufferLeft = 0;
    }
    sourceBufferPos = 0;
}
