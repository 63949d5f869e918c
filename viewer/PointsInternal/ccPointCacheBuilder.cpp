/*
 * Hands points on to a wrapped PointCacheBuilder and keeps the construction origin, so that every
 * later base name set through setData is built on the same origin.
 */
#include "PointsInternal/ccPointCacheBuilder.h"

// The builder gets no base name until setData is called, and that call passes on the
// default-constructed origin.
ccPointCacheBuilder::ccPointCacheBuilder() = default;

ccPointCacheBuilder::ccPointCacheBuilder(QString fileName, double edge, SVector3d cacheOrigin)
    : origin(cacheOrigin)
    , cubeSize(edge)
{
    builder.setData(std::move(fileName), edge, cacheOrigin);
}

void ccPointCacheBuilder::setData(QString fileName, double edge)
{
    builder.setData(std::move(fileName), edge, origin);
}

void ccPointCacheBuilder::writePoints(int count, const float* points, const SRGBA* colors,
                                      const float* intens, const ClassCode* clas,
                                      const PointCacheBoxIndex* cubes)
{
    // The two nulls are the ids and last-return flags, which these points lack.
    builder.writePoints(count, points, colors, intens, clas, nullptr, nullptr, cubes);
}
