#pragma once
// Where one triangulation worker's records live, and the base cases of the recursion (an
// edge, a collinear triple, a triangle) with the edge that joins two hulls. Records are
// handed out by address, so a chunk is filled only up to the room reserved for it and
// then followed by a new one: no record ever moves. The chunk list is the run's result.
// Used by the one thread that runs its worker (and by its parent after it has ended).
#include "Models/Triangulation/TriangleData.h"

class TriangulationPointsBuffer;

class TrianglesFactory {
public:
    explicit TrianglesFactory(const TriangulationPointsBuffer* pointsBuffer) : pb(pointsBuffer) {}

    // A first chunk with room for trianglesCount records; later chunks get a fifth of that
    // (one record at least).
    void reserve(long trianglesCount);
    TriangleData* newTriangle(int p1, int p2, int p3);

    // Base cases; each returns the base ghost of its triangulation, the one that arrives
    // at its lowest point. p1, p2 (, p3) are in x-order.
    TriangleData* createEdge(int p1, int p2);
    TriangleData* create2Edges(int p1, int p2, int p3); // collinear
    TriangleData* createTriangle(int p1, int p2, int p3);
    // The two ghosts of the edge between the lowest points of two hulls; returns the lower
    // one, which faces outwards.
    TriangleData* createConnectionEdge(TriangleData* lowLeft, TriangleData* lowRight);

    const TriangleChunks& getAllTriangles() const { return inUseTriangles; }
    void deleteAllTriangles();

private:
    double y(int p) const;

    TriangleChunks inUseTriangles;
    long reservedSize = 0;
    long allocationStepSize = 1;
    const TriangulationPointsBuffer* pb;
};
