#include "PointsInternal/DisplayCacheRAM.h"

#include <cstring>

void DisplayCacheRAM::loadColorsInto(unsigned char* colors, int pointsCount)
{
    if (pointsCount <= 0)
        return;
    std::memcpy(colors, pointStorage.constData() + pointsRead, size_t(pointsCount) * sizeof(SRGBA));
    pointsRead += pointsCount;
}

void DisplayCacheRAM::saveColorsFrom(const unsigned char* colors, int pointsCount)
{
    if (pointsCount <= 0)
        return;
    pointStorage.resize(pointsTotal + pointsCount);
    std::memcpy(pointStorage.data() + pointsTotal, colors, size_t(pointsCount) * sizeof(SRGBA));
    pointsTotal += pointsCount;
}

void DisplayCacheRAM::resetCounter()
{
    if (clearRequest.exchange(false)) {
        pointStorage = QVector<SRGBA>();
        pointsTotal = 0;
    }
    pointsRead = 0;
}
