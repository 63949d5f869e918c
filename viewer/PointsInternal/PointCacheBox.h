#pragma once
// The buffered writer of one cube file while a cache is built: collects up to a portion of
// points (kBuildPortionPoints unless told otherwise) and writes them as one portion. Its buffers start small and grow
// to a portion as points arrive (never zeroed: what is copied in is all they hold), so that the
// many nearly empty cubes at a cloud's edges cost little memory; a full portion's buffers come
// from the builder's PortionSlabs when given.
// Whether the file holds ids and last-return flags is fixed when its first portion is written,
// from whether its first points came with them. One thread at a time.
#include "fileio/ClassCode.h"
#include "PointsInternal/CacheFileWriter.h"

#include <QSharedPointer>

#include <memory>
#include <vector>

// Room for the full-portion buffers of many cubes, taken from a few large blocks and given
// back all at once: one allocation, and one return of memory to the system, per block
// instead of several per cube (each a costly unmapping for a process with many threads). The
// blocks ask the system for large pages, so that filling them takes one page fault per 2 MiB
// rather than per 4 KiB. One thread at a time.
class PortionSlabs {
public:
    // Bytes of a full portion's coordinates, colours, intensities and classes; of its ids and
    // last-return flags (taken only by the cubes that hold them), for portions of that many points.
    static std::size_t baseBytes(int portionPoints);
    static std::size_t extraBytes(int portionPoints);

    explicit PortionSlabs(std::size_t slabBytes) : m_slabBytes(slabBytes) {}
    ~PortionSlabs() { release(); }
    PortionSlabs(const PortionSlabs&) = delete;
    PortionSlabs& operator=(const PortionSlabs&) = delete;

    // A slab, valid until release.
    char* take();
    // Gives back every block; the slabs taken are invalid from now on.
    void release();
    // release, and slabs of `slabBytes` from now on.
    void resize(std::size_t slabBytes);

private:
    static constexpr int kSlabsPerBlock = 32;
    std::size_t m_slabBytes;
    std::vector<char*> m_blocks; // aligned to large pages, given back by release
    int m_usedInLast = kSlabsPerBlock;
};

class PointCacheBox {
public:
    // Points of a portion of a cube file being built, by default. Every built cube is shuffled
    // next, which reads it portion by portion in order and writes it anew in full portions, so
    // this size changes no byte of a finished cache, but for points that come with ids or
    // last-return flags only after a cube's first portion is written (they are not kept: the
    // file holds them or not from its first portion on). It sets the memory each cube holds
    // (about 180 KiB, a quarter of a full portion): a survey of many cubes takes that much
    // fresh memory per cube, and fresh memory costs more than the few more writes of smaller
    // portions.
    static constexpr int kBuildPortionPoints = 8192;

    // `slabs` and `extraSlabs` (of baseBytes and extraBytes of `portionPoints`): where a full
    // portion's buffers come from (null: allocated by the cube); they must outlive the cube.
    PointCacheBox(QString fileName, SVector3d origin, SDoubleBBox bbox, PortionSlabs* slabs = nullptr,
                  PortionSlabs* extraSlabs = nullptr, int portionPoints = kBuildPortionPoints);

    void writePoint(const float* point, const SRGBA* color, const float* inten, const ClassCode* cla,
                    const int* id = nullptr, const bool* isLast = nullptr);
    // n points at once, as n calls of writePoint would store them (ids and isLasts: one per
    // point, or null).
    void writePoints(int n, const float* points, const SRGBA* colors, const float* intens, const ClassCode* clas,
                     const int* ids = nullptr, const bool* isLasts = nullptr);
    // Writes the buffered points and finishes the file (flushed); throws on a write error.
    void flush();
    QString getFileName() const { return cacheFileWriter.getFileName(); }
    int bufferedPoints() const { return numberOfPointsInBuffers; }

private:
    void writeBuffersToFile();
    void grow();
    // Points the arrays into `block` and the ids and last-return flags into `extra` (null: not
    // placed yet), laid out for `capacity` points.
    void placeArrays(char* block, char* extra, int capacity, bool withIds, bool withLasts);
    // Room for ids and last-return flags, from the extra slabs when the cube has none yet.
    void makeExtraRoom();

    CacheFileWriter cacheFileWriter;
    PortionSlabs* slabs = nullptr;
    PortionSlabs* extraSlabs = nullptr;
    std::unique_ptr<char[]> ownBlock; // the arrays, unless they are in a slab
    float* pointBuffer = nullptr;
    SRGBA* colorBuffer = nullptr;
    float* intenBuffer = nullptr;
    ClassCode* clasBuffer = nullptr;
    int* idBuffer = nullptr;        // set at the first point with an id
    bool* isLastBuffer = nullptr;   // set at the first point with a last flag
    int* idRoom = nullptr;          // where the ids go once there are any
    bool* isLastRoom = nullptr;
    int numberOfPointsInBuffers = 0;
    int capacity = 0;
    int portion = kBuildPortionPoints; // points of a full portion
};

using PointCacheBoxPtr = QSharedPointer<PointCacheBox>;
