#pragma once
// The regular grid of cubes that the cube builders split a cloud into, anchored in absolute
// coordinates so that a point lands in the same cube whatever the cache origin, and the rule
// that chooses the cube edge for a cloud. Plain value: one thread at a time uses an object.
#include "PointsInternal/PointCacheBoxIndex.h"

#include "Common/GeometryStructs.h"

#include <QSharedPointer>
#include <QtGlobal>

class PointCacheDivider {
public:
    // Most grid cells a cloud's box may span under getCubeSize: every occupied cube holds
    // its portion buffers until the build closes, so this bounds the builder's memory.
    static constexpr qint64 kMaxCubes = 4096;
    static constexpr double kMinCubeEdge = 4.0;

    // Throws std::invalid_argument unless boxSize is positive and finite.
    explicit PointCacheDivider(double boxSize);

    double getBoxSize() const { return boxSize; }
    // The cube of a point given relative to `origin`. Throws std::range_error for a point
    // whose index does not fit an int (a non-finite or absurdly distant coordinate).
    PointCacheBoxIndex getBoxIndex(const float* point, const SVector3d& origin) const;
    // getBoxIndex for `count` points (x, y, z each) into `cubes`, the same cubes at a fraction
    // of the cost; throws as getBoxIndex does for the first point without one.
    void getBoxIndices(const float* points, qint64 count, const SVector3d& origin, PointCacheBoxIndex* cubes) const;
    // The cube's cell in absolute coordinates.
    SDoubleBBox getBoxBoundingBox(PointCacheBoxIndex index, const SVector3d& origin) const;

    // The cube edge for a cloud of totalPts points spanning the given extents: the smallest
    // minEdge * 2^k whose cube holds at most 128^3 points at the cloud's mean density (each
    // extent counted as at least one edge, so a flat cloud still has a volume) or spans the
    // largest extent, and whose grid over the extents has at most kMaxCubes cells. No points
    // give the smallest edge within the cap; extents that are not finite give minEdge.
    static double getCubeSize(double dimX, double dimY, double dimZ, qint64 totalPts,
                              double minEdge = kMinCubeEdge);
    // Grid cells an interval of each extent can touch with this edge, multiplied.
    static double cellsSpanned(double dimX, double dimY, double dimZ, double edge);

private:
    void anchorAt(const SVector3d& origin) const;

    double boxSize;
    // trunc(origin / edge) per axis for the origin last asked about: builders ask with one
    // origin for every point.
    mutable SVector3d anchorOrigin;
    mutable double anchor[3] = {0, 0, 0};
    mutable bool hasAnchor = false;
};

using PointCacheDividerPtr = QSharedPointer<PointCacheDivider>;
