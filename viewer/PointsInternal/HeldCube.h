#pragma once
// A cube kept in memory while a cache is built, so that it is written once, shuffled, instead
// of written by the build and then read back and written again by the shuffle. Its points are
// whole records (as the shuffle holds them) in blocks from a pool shared by the build's
// threads and the shuffling threads: the pool holds at most a set number of bytes, and a block
// given back is taken again by the next cube, so that the build touches no fresh memory once
// the pool is full (and fresh memory comes in large pages). A cube is held only when the pool
// can promise room for all the points counted for it; the others are written as they are
// built. A held cube that cannot stay held after all (it gets points with ids, or never gets
// all its points) goes on as a file of its own: the builder hands its points to a file writer
// in the order they came, which gives the same file.
#include "fileio/ClassCode.h"
#include "Common/GeometryStructs.h"
#include "PointsInternal/PointCacheBox.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// One whole point. A cube is shuffled as records, so that each random access touches one
// place in memory instead of one per attribute array.
struct CubeRecord {
    float xyz[3];
    SRGBA color;
    float inten;
    int id;
    ClassCode cls;
    bool last;
};
static_assert(sizeof(CubeRecord) == 28);

class HeldRecordPool {
public:
    static constexpr int kBlockShift = 12;
    static constexpr int kBlockRecords = 1 << kBlockShift;

    // At most `maxBytes` of blocks (at least one block).
    explicit HeldRecordPool(qint64 maxBytes);
    ~HeldRecordPool();
    HeldRecordPool(const HeldRecordPool&) = delete;
    HeldRecordPool& operator=(const HeldRecordPool&) = delete;

    // Blocks for a cube of `records` records, set aside for it until unreserve: false when
    // the pool cannot promise them besides those promised already (the cube is then not held,
    // rather than given up half way). Any thread.
    bool reserve(qint64 records);
    void unreserve(qint64 records);
    // `n` blocks of kBlockRecords records appended to `to`, out of those reserved (more throws
    // std::logic_error). Any thread.
    void take(std::size_t n, std::vector<CubeRecord*>& to);
    // Blocks taken before; any thread.
    void give(const std::vector<CubeRecord*>& blocks);

    static std::size_t blocksFor(qint64 records) { return std::size_t((records + kBlockRecords - 1) / kBlockRecords); }

private:
    mutable std::mutex m_mutex;
    std::size_t m_maxBlocks;
    std::size_t m_reserved = 0; // blocks promised to cubes
    std::vector<CubeRecord*> m_free;
    std::size_t m_made = 0; // blocks made, free or taken
    PortionSlabs m_slabs; // the blocks, in large pages
};

struct SHeldCube {
    // A cube of `records` records, the pool's blocks for which are reserved (and given back
    // with its blocks by release).
    SHeldCube(QString path, SVector3d origin, SDoubleBBox box, std::shared_ptr<HeldRecordPool> pool,
              qint64 records);
    ~SHeldCube();
    SHeldCube(const SHeldCube&) = delete;
    SHeldCube& operator=(const SHeldCube&) = delete;

    // Appends n points (x, y, z relative to the origin): no more in all than were reserved.
    void append(int n, const float* points, const SRGBA* colors, const float* intens, const ClassCode* clas);
    // The record at i (0 .. count() - 1), in the order they came.
    CubeRecord& at(qint64 i) { return m_blocks[std::size_t(i >> kBlockShift)][i & (kBlock - 1)]; }
    // The records from `first` on that lie in one array: where they are and how many (up to m).
    std::pair<const CubeRecord*, qint64> run(qint64 first, qint64 m) const
    {
        return {m_blocks[std::size_t(first >> kBlockShift)] + (first & (kBlock - 1)),
                std::min(m, kBlock - (first & (kBlock - 1)))};
    }
    // The points as arrays, `n` from point `first` on (room for n each).
    void copyTo(qint64 first, int n, float* points, SRGBA* colors, float* intens, ClassCode* clas) const;
    qint64 count() const { return m_count; }
    // Gives the blocks back to the pool; the cube holds no points afterwards.
    void release();

    const QString path; // the cube file's
    const SVector3d origin;
    const SDoubleBBox box;

private:
    static constexpr int kBlockShift = HeldRecordPool::kBlockShift;
    static constexpr qint64 kBlock = HeldRecordPool::kBlockRecords;
    std::shared_ptr<HeldRecordPool> m_pool;
    qint64 m_reserved; // records whose blocks are reserved, until release
    std::vector<CubeRecord*> m_blocks;
    qint64 m_count = 0;
};

using HeldCubePtr = std::unique_ptr<SHeldCube>;
