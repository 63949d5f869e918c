#pragma once
// Where one triangulation worker's records live, and the base cases of the recursion (an
// edge, a collinear triple, a triangle) with the edge that joins two hulls. Records are
// handed out by address, so a chunk is filled only up to the room reserved for it and
// then followed by a new one: no record ever moves. The chunk list is the run's result.
// A chunk's records are zeroed a block at a time just ahead of use, so that its memory is
// mapped in one sweep (in large pages where the system has them) and is still in the cache
// when the records are written. Used by the one thread that runs its worker (and by its
// parent after it has ended).
#include "Models/Triangulation/TriangleData.h"

class TriangulationPointsBuffer;

class TrianglesFactory {
public:
    explicit TrianglesFactory(const TriangulationPointsBuffer* pointsBuffer) : pb(pointsBuffer) {}

    // A first chunk with room for trianglesCount records; later chunks get a fifth of that
    // (one record at least).
    void reserve(long trianglesCount);
    // Maps the memory of the next trianglesCount records (at most the last chunk's room) at
    // once, before they are handed out (largepages::populate).
    void populate(long trianglesCount);
    TriangleData* newTriangle(int p1, int p2, int p3)
    {
        if (nextFree == filledEnd)
            extend();
        TriangleData* t = nextFree++;
        t->v1 = p1;
        t->v2 = p2;
        t->v3 = p3;
        return t;
    }

    // Base cases; each returns the base ghost of its triangulation, the one that arrives
    // at its lowest point. p1, p2 (, p3) are in x-order.
    TriangleData* createEdge(int p1, int p2);
    TriangleData* create2Edges(int p1, int p2, int p3); // collinear
    TriangleData* createTriangle(int p1, int p2, int p3);
    // The two ghosts of the edge between the lowest points of two hulls; returns the lower
    // one, which faces outwards.
    TriangleData* createConnectionEdge(TriangleData* lowLeft, TriangleData* lowRight);

    // The records handed out so far, every one of them set.
    const TriangleChunks& getAllTriangles() const;
    void deleteAllTriangles();

private:
    void startChunk(long size);
    // Zeroes the next block of the last chunk, or starts a new chunk when it is full.
    void extend();
    double y(int p) const;

    // Mutable: getAllTriangles drops the zeroed records not handed out yet from the last chunk.
    mutable TriangleChunks inUseTriangles;
    mutable TriangleData* nextFree = nullptr;  // in the last chunk
    mutable TriangleData* filledEnd = nullptr; // end of the last chunk's zeroed records
    long lastChunkRoom = 0; // records the last chunk was reserved for
    long allocationStepSize = 1;
    const TriangulationPointsBuffer* pb;
};
