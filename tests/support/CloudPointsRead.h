#pragma once
// Every point of a cloud's cache as the views read it, through the cloud's provider against a
// global origin, made absolute again: what a view draws, to the float.
#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"

#include <QString>

#include <array>
#include <vector>

namespace cloudread {

inline std::vector<std::array<double, 3>> pointsAsDrawn(const QString& cloud, const SVector3d& global)
{
    HDDPointsProvider provider(HDDPointsCachePtr(new HDDPointsCache(cloud)));
    provider.reset(DT_COORDS, Planes(), PointsReadContext{global, {}});
    std::vector<std::array<double, 3>> points;
    for (PointsBufferPtr b = provider.readPoints(4096); b && b->pointsCount > 0; b = provider.readPoints(4096))
        for (int i = 0; i < b->pointsCount; ++i)
            points.push_back({global.x + b->coords[3 * i], global.y + b->coords[3 * i + 1],
                              global.z + b->coords[3 * i + 2]});
    return points;
}

} // namespace cloudread
