#include "PointsInternal/CubeCounter.h"

#include "pointread/CacheOrigin.h"

#include "PointsInternal/cacheTools.h"

#include "fileio/ParallelLoop.h"
#include "las/LasReader.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>

namespace {

// Records decoded at once: few enough that the decoded points are still in the processor's
// cache when they are counted.
constexpr std::size_t kBlockPoints = 2048;

using Colours = std::array<std::uint16_t, 3>;

// The records of every input, a step at a time: step s is of the input whose steps begin at or
// before it. Taken in turn, never listed (a header may claim more records than its file holds:
// reading them says so).
struct InputSteps {
    const LasReader* records;
    std::uint64_t firstStep;
};

// What one thread of the count found: the points of each cube, each input's colour maxima,
// and its buffers (sized by the thread itself, so that their fresh pages are taken on every
// thread at once rather than one after another by the caller).
struct ThreadCount {
    PointCacheBuilder::CubeCounts cubes;
    std::vector<Colours> colours;
    LasPointBlock block;
    std::vector<float> xyz;
    std::vector<PointCacheBoxIndex> indices;
};

// Counts the m points of `block` into `mine` as the build finds their cubes.
void countBlock(const LasPointBlock& block, std::size_t m, const PointCacheDivider& grid, const SVector3d& origin,
                ThreadCount& mine, Colours& most)
{
    if (mine.indices.size() < m) {
        mine.xyz.resize(3 * m);
        mine.indices.resize(m);
    }
    for (std::size_t j = 0; j < m; ++j) {
        const LasPoint& p = block.points[j];
        mine.xyz[3 * j] = float(p.x - origin.x);
        mine.xyz[3 * j + 1] = float(p.y - origin.y);
        mine.xyz[3 * j + 2] = float(p.z - origin.z);
        most[0] = std::max(most[0], p.red);
        most[1] = std::max(most[1], p.green);
        most[2] = std::max(most[2], p.blue);
    }
    grid.getBoxIndices(mine.xyz.data(), qint64(m), origin, mine.indices.data());
    // A survey's points come in runs through one cube: one look-up a run.
    for (std::size_t i = 0; i < m;) {
        std::size_t end = i + 1;
        while (end < m && mine.indices[end] == mine.indices[i])
            ++end;
        mine.cubes[mine.indices[i]] += qint64(end - i);
        i = end;
    }
    if (mine.cubes.size() > PointCacheBuilder::kMaxOccupiedCubes)
        throw CubeLimitExceeded("CubeCounter::count - too many cubes"); // the build says so
}

} // namespace

SVector3d CubeCounter::originOf(const LasReader& records)
{
    return originOf(std::vector<const LasReader*>{&records});
}

SVector3d CubeCounter::originOf(const std::vector<const LasReader*>& inputs)
{
    CacheOrigin::Sample sample;
    for (const LasReader* records : inputs) {
        sample.share(CacheOrigin::Sample::shareOf(inputs.size()));
        sampleFirstRecords(*records, sample);
    }
    return sample.origin();
}

void CubeCounter::sampleFirstRecords(const LasReader& records, CacheOrigin::Sample& sample)
{
    LasPointBlock first;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(records.pointCount(), CacheOrigin::kSampleRecords));
    readRecords(records, 0, n, first);
    for (std::size_t i = 0; i < n && sample.add({first.points[i].x, first.points[i].y, first.points[i].z}); ++i) {
    }
}

void CubeCounter::readRecords(const LasReader& records, std::uint64_t first, std::size_t m, LasPointBlock& block)
{
    const std::size_t length = records.recordLength();
    if (block.raw.size() < m * length)
        block.raw.resize(m * length);
    if (block.points.size() < m)
        block.points.resize(m);
    records.readRawRecordsAt(first, block.raw.data(), m);
    records.decodeRecords(block.raw.data(), m, block.points.data());
}

std::unique_ptr<SCountedCubes> CubeCounter::count(const std::vector<const LasReader*>& inputs, double cubeSize,
                                                  const QString& base, int threads)
{
    std::vector<InputSteps> steps;
    std::uint64_t stepCount = 0;
    bool anyPoint = false;
    for (const LasReader* records : inputs) {
        if (!records || !records->readsRecordsAt())
            return nullptr;
        steps.push_back({records, stepCount});
        stepCount += (records->pointCount() + kChunkPoints - 1) / kChunkPoints;
        anyPoint = anyPoint || records->pointCount() > 0;
    }
    if (!anyPoint)
        return nullptr;
    auto counted = std::make_unique<SCountedCubes>();
    try {
        counted->origin = originOf(inputs);
    } catch (const std::exception&) {
        return nullptr;
    }
    const SVector3d origin = counted->origin;
    const PointCacheDivider grid(cubeSize);
    std::vector<ThreadCount> found(std::size_t(ParallelLoop::threadsFor(stepCount, threads)));
    for (ThreadCount& mine : found)
        mine.colours.assign(inputs.size(), Colours{});
    try {
        ParallelLoop::run(stepCount, int(found.size()), [&](std::size_t s, int thread) {
            const auto in = std::prev(std::upper_bound(steps.begin(), steps.end(), std::uint64_t(s),
                                                       [](std::uint64_t at, const InputSteps& i) { return at < i.firstStep; }));
            const LasReader& records = *in->records;
            const std::uint64_t firstRecord = (s - in->firstStep) * std::uint64_t(kChunkPoints);
            const std::size_t n = std::size_t(std::min<std::uint64_t>(kChunkPoints, records.pointCount() - firstRecord));
            ThreadCount& mine = found[std::size_t(thread)];
            Colours& most = mine.colours[std::size_t(in - steps.begin())];
            for (std::size_t at = 0; at < n; at += kBlockPoints) {
                const std::size_t m = std::min(kBlockPoints, n - at);
                readRecords(records, firstRecord + at, m, mine.block);
                countBlock(mine.block, m, grid, origin, mine, most);
            }
        });
    } catch (const std::exception&) {
        return nullptr; // records that cannot be read, a point without a cube: the build says so
    }
    auto counts = std::make_shared<PointCacheBuilder::CubeCounts>(std::move(found.front().cubes));
    counted->colourMaxima = std::move(found.front().colours);
    for (std::size_t t = 1; t < found.size(); ++t) {
        for (auto it = found[t].cubes.cbegin(); it != found[t].cubes.cend(); ++it)
            (*counts)[it.key()] += it.value();
        for (std::size_t i = 0; i < inputs.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c)
                counted->colourMaxima[i][c] = std::max(counted->colourMaxima[i][c], found[t].colours[i][c]);
    }
    if (counts->size() > PointCacheBuilder::kMaxOccupiedCubes)
        return nullptr;
    for (auto it = counts->cbegin(); it != counts->cend(); ++it)
        counted->names.append(
            QFileInfo(cacheTools::cubeFileName(base, it.key().getX(), it.key().getY(), it.key().getZ())).fileName());
    // As the cache's listing orders them (by name).
    std::sort(counted->names.begin(), counted->names.end());
    counted->counts = std::move(counts);
    return counted;
}
