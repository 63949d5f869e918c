#pragma once
// The buffered writer of one cube file: collects up to 32768 points and writes them as one
// portion. Its buffers start small and grow to a portion as points arrive (never zeroed: what
// is copied in is all they hold), so that the many nearly empty cubes at a cloud's edges cost
// little memory; a full portion's buffers come from the builder's PortionSlabs when given.
// Whether the file holds ids and last-return flags is fixed when its first portion is written,
// from whether its first points came with them. One thread at a time.
#include "PointsInternal/CacheFileWriter.h"

#include <QSharedPointer>

#include <memory>
#include <vector>

// Room for the full-portion buffers of many cubes, taken from a few large blocks and given
// back all at once: one allocation, and one return of memory to the system, per block
// instead of several per cube (each a costly unmapping for a process with many threads).
// One thread at a time.
class PortionSlabs {
public:
    // Bytes of one slab: every array of a full portion, ids and last-return flags included.
    static std::size_t slabBytes();
    // A slab, valid until release.
    char* take();
    // Gives back every block; the slabs taken are invalid from now on.
    void release();

private:
    static constexpr int kSlabsPerBlock = 32;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    int m_usedInLast = kSlabsPerBlock;
};

class PointCacheBox {
public:
    // `slabs`: where a full portion's buffers come from (null: allocated by the cube); it must
    // outlive the cube.
    PointCacheBox(QString fileName, SVector3d origin, SDoubleBBox bbox, PortionSlabs* slabs = nullptr);

    void writePoint(const float* point, const SRGBA* color, const float* inten, const short* cla,
                    const int* id = nullptr, const bool* isLast = nullptr);
    // n points at once, as n calls of writePoint would store them (ids and isLasts: one per
    // point, or null).
    void writePoints(int n, const float* points, const SRGBA* colors, const float* intens, const short* clas,
                     const int* ids = nullptr, const bool* isLasts = nullptr);
    // Writes the buffered points and finishes the file (flushed); throws on a write error.
    void flush();
    QString getFileName() const { return cacheFileWriter.getFileName(); }
    int bufferedPoints() const { return numberOfPointsInBuffers; }

private:
    void writeBuffersToFile();
    void grow();
    // Points the arrays into `block`, laid out for `capacity` points.
    void placeArrays(char* block, int capacity, bool withIds, bool withLasts);

    CacheFileWriter cacheFileWriter;
    PortionSlabs* slabs = nullptr;
    std::unique_ptr<char[]> ownBlock; // the arrays, unless they are in a slab
    float* pointBuffer = nullptr;
    SRGBA* colorBuffer = nullptr;
    float* intenBuffer = nullptr;
    short* clasBuffer = nullptr;
    int* idBuffer = nullptr;        // set at the first point with an id
    bool* isLastBuffer = nullptr;   // set at the first point with a last flag
    int* idRoom = nullptr;          // where the ids go once there are any
    bool* isLastRoom = nullptr;
    int numberOfPointsInBuffers = 0;
    int capacity = 0;
};

using PointCacheBoxPtr = QSharedPointer<PointCacheBox>;
