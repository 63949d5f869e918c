#pragma once
// Points on their way to the cube builder, in the arrays it takes (ParallelCubeBuilder::queue),
// and the one way records of a LAS file stored plainly are read into them in parallel: on the
// builder's indexing threads, by the step that takes the chunk (its `prepare`), while the thread
// that feeds the builder only hands out which records each chunk takes. The converter and the
// window's conversion both read their records so. A chunk is the step's from its queue until
// the builder's wait for its ticket has returned, and the feeding thread's otherwise. Reused
// from step to step and never zeroed: every entry is written before it is read, and the arrays'
// memory is first touched on the indexing threads.
#include "fileio/ClassCode.h"
#include "PointsInternal/ParallelCubeBuilder.h"
#include "PointsInternal/PointCacheBoxIndex.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class LasReader;
struct LasPoint;
struct LasPointBlock;

struct SBuildChunk {
    // Records read and decoded at once: few enough that the decoded points are still in the
    // processor's cache when they are prepared, and that a chunk's block takes little memory.
    static constexpr int kRecordBlock = 2048;

    // With idsAndLasts, room for the record ids and last-return flags the window's caches keep.
    SBuildChunk(int capacity, bool idsAndLasts);
    ~SBuildChunk();
    SBuildChunk(SBuildChunk&&) noexcept;
    SBuildChunk& operator=(SBuildChunk&&) noexcept;

    // Room for n points in the arrays; only while the chunk is the feeding thread's.
    void reserve(int n);

    // What a step makes of m decoded records, the first of them the chunk's point `at`.
    using TakeRecords = std::function<void(const LasPoint* points, std::size_t m, std::size_t at)>;
    // Reads the n records of `records` from `first` on where they lie, a block at a time, and
    // hands each block to `take`. On an indexing thread; throws what the reader throws for
    // records it cannot read.
    void readRecords(const LasReader& records, std::uint64_t first, std::size_t n, const TakeRecords& take);

    struct Release {
        void operator()(PointCacheBoxIndex* p) const { ::operator delete[](p); }
    };
    std::unique_ptr<float[]> coords; // x, y, z relative to the build's origin
    std::unique_ptr<SRGBA[]> colours;
    std::unique_ptr<float[]> intensities;
    std::unique_ptr<ClassCode[]> classes;
    std::unique_ptr<int[]> ids;    // with idsAndLasts only
    std::unique_ptr<bool[]> lasts; // likewise
    std::unique_ptr<PointCacheBoxIndex, Release> cubes; // where the builder finds the cube of each point
    std::unique_ptr<quint8[]> owners;                    // and its build thread
    int capacity = 0;
    std::unique_ptr<LasPointBlock> records; // the block readRecords decodes into
    ParallelCubeBuilder::Ticket written = 0; // the build step that takes the points (0: none)
};
