#pragma once
// The cubes a build will make and the points of each, counted before the build from the
// records of LAS files stored plainly (read where they lie, on all cores), with the grid the
// build uses: the cube edge, the origin where the first input's first points lie
// (CacheOrigin), and each point's coordinates relative
// to it in floats, exactly as the build computes them. With these counts the builder finishes
// each cube as soon as it holds all its points, and the shuffle takes it while the rest is
// built. Any thread; the readers are only read.
#include "PointsInternal/PointCacheBuilder.h"

#include "Common/GeometryStructs.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class LasReader;
namespace CacheOrigin {
class Sample;
}
struct LasPointBlock;

struct SCountedCubes {
    std::shared_ptr<const PointCacheBuilder::CubeCounts> counts;
    SVector3d origin;  // originOf the inputs
    QStringList names; // the cube files' names, without their folder, in name order
    // Each input's colour maxima, found on the way (a scan of its records would take as long).
    std::vector<std::array<std::uint16_t, 3>> colourMaxima;
};

class CubeCounter {
public:
    // Points of a step of the count (and of a chunk of the converter's build).
    static constexpr int kChunkPoints = 8 * 8192;

    // The cubes of a build of the inputs' points in turn, with edge `cubeSize`, whose files are
    // named after `base` (folder + "/" + cache name). Null when an input holds no plainly stored
    // records, when no input holds a point, when a record cannot be read, or when the points
    // need more cubes than a build may hold: the build itself then finds and says what is wrong.
    // `threads`: at most this many (the caller's among them).
    static std::unique_ptr<SCountedCubes> count(const std::vector<const LasReader*>& inputs, double cubeSize,
                                                const QString& base, int threads);

    // The cache origin of a build that starts with these records: where their first points lie
    // (CacheOrigin::Sample). Throws what the reader throws for records it cannot read.
    static SVector3d originOf(const LasReader& records);
    // The cache origin of a build of the inputs' records merged: each gives its share of the
    // sample (CacheOrigin::Sample::share), in turn.
    static SVector3d originOf(const std::vector<const LasReader*>& inputs);
    // Gives the sample the first records of `records`, as many as it wants of them.
    static void sampleFirstRecords(const LasReader& records, CacheOrigin::Sample& sample);

    // The m records of `records` from `first` on, read where they lie and decoded into the
    // block's points. The block's buffers only grow: a block reused is never cleared before it
    // is overwritten. Throws what the reader throws for records it cannot read.
    static void readRecords(const LasReader& records, std::uint64_t first, std::size_t m, LasPointBlock& block);
};
