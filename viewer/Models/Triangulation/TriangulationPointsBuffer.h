#pragma once
// The points of one triangulation run with their colours, and their x-order: a point's
// identifier is its rank by (X, Y), so that a range of identifiers is a vertical strip of
// the set. Duplicated (X, Y) positions keep one identifier. Filled and ordered by its
// owner's thread; read without locks by every triangulation thread while a run lasts, and
// not changed until the run has ended or been stopped.
#include "Common/GeometryStructs.h"
#include "Models/Triangulation/LargePages.h"
#include "VelkorGeometry/CVector3d.h"


class TriangulationPointsBuffer {
public:
    // The arrays grow by this many slots when full; clear() keeps them.
    static constexpr int kGrowStep = 10000;

    TriangulationPointsBuffer() = default;

    // Drops the order and the count; the stored points stay as spare capacity.
    void clear();
    // Duplicates are accepted here and merged by createXOrder.
    void addPoint(const CVector3d& coords, const SRGBA& color);
    // Points added since the last clear.
    int addedCount() const { return pointCount; }
    // Slots of the point arrays (a multiple of kGrowStep).
    int slotCount() const { return int(coords.size()); }

    // Identifiers are valid from 0 to pointsCount() - 1; 0 before createXOrder.
    int pointsCount() const { return int(order.size()); }
    // Sorts the points by X, then Y, and keeps the first of each run of equal positions.
    void createXOrder();

    // No bounds check: callers pass valid identifiers.
    const CVector3d* getCoords(const int& pointId) const { return &coords[size_t(order[size_t(pointId)])]; }
    const SRGBA* getColor(const int& pointId) const { return &colors[size_t(order[size_t(pointId)])]; }
    // X and Y of an identifier, as two consecutive doubles in x-order (the triangulation's
    // hot path reads these instead of going through the order).
    const double* getXY(const int& pointId) const { return &sortedXY[2 * size_t(pointId)]; }
    double getX(const int& pointId) const { return sortedXY[2 * size_t(pointId)]; }

    // Snaps every added coordinate to the single-precision grid at magnitude 450000 (1/32
    // near the origin). Not reversible; used before createXOrder so that points that
    // collapse onto one position are merged.
    void setLowPrecision();

private:
    template <class T>
    using Array = largepages::Array<T>; // slots unset until written

    int pointCount = 0;
    Array<CVector3d> coords;
    Array<SRGBA> colors;
    Array<int> order;
    Array<double> sortedXY;
};
