// The first pass of the conversion job over the records of a LAS file stored plainly, every one
// kept: the converter's parallel read (SBuildChunk), with the job's progress, stop and summary.
#include "PointsConversion/CloudFileConverter.h"

#include "PointsConversion/detail/ConversionFailure.h"
#include "PointsConversion/detail/PointPass.h"
#include "PointsConversion/detail/PointSource.h"

#include "PointsInternal/BuildChunk.h"
#include "PointsInternal/CubeCacheWriter.h"
#include "PointsInternal/CubeCounter.h"

#include "las/LasPointBlock.h"
#include "las/LasReader.h"
#include "pointread/LasPointValues.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Chunks queued to the builder and not yet gathered: enough to keep its indexing and build
// threads busy while this thread gathers the oldest.
constexpr int kChunksInFlight = 8;

// Records that could not be read (a file cut short, a failing disk), told apart from a failure to
// write the cache on their way from an indexing thread: the job reports them as the source's.
class RecordsNotRead : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A chunk of records on its way to the builder, with what the summary takes from them: their raw
// heights (the height bins, counted in record order on the job's thread) and their extremes.
struct RecordChunk : SBuildChunk {
    RecordChunk()
        : SBuildChunk(CubeCounter::kChunkPoints, true)
        , zKeys(std::make_unique_for_overwrite<std::int32_t[]>(std::size_t(capacity)))
    {
    }
    // Before the chunk is queued again.
    void clear(std::uint64_t firstRecord, int points)
    {
        first = firstRecord;
        count = points;
        minX = minY = minZ = std::numeric_limits<double>::max();
        maxX = maxY = maxZ = -std::numeric_limits<double>::max();
        minI = 32767.0f;
        maxI = -32768.0f;
        colourMax = {0, 0, 0};
        channelsDropped = 0;
        for (int a = 0; a < 3; ++a) {
            rawMin[a] = std::numeric_limits<std::int32_t>::max();
            rawMax[a] = std::numeric_limits<std::int32_t>::min();
        }
    }

    std::unique_ptr<std::int32_t[]> zKeys;
    std::uint64_t first = 0; // the record index of the first point: the ids
    int count = 0;
    double minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    float minI = 0, maxI = 0;
    std::array<quint16, 3> colourMax{0, 0, 0};
    std::uint64_t channelsDropped = 0; // records whose scanner channel the cache does not hold
    std::int32_t rawMin[3] = {0, 0, 0};
    std::int32_t rawMax[3] = {0, 0, 0};
};

// On an indexing thread: m decoded records into the chunk from its point `at` on, as the block
// pass takes them (takePoints).
void prepareRecords(RecordChunk& chunk, const LasPoint* points, std::size_t m, std::size_t at, const SVector3d& origin,
                    ConversionRules::ColorDepth depth)
{
    float* xyz = chunk.coords.get() + 3 * at;
    for (std::size_t j = 0; j < m; ++j) {
        const LasPoint& p = points[j];
        const LasPointValues::SCached v = LasPointValues::cached(p);
        const std::size_t i = at + j;
        xyz[3 * j] = float(v.x - origin.x);
        xyz[3 * j + 1] = float(v.y - origin.y);
        xyz[3 * j + 2] = float(v.z - origin.z);
        chunk.colours[i] = cachedColor(v.red, v.green, v.blue, depth);
        chunk.colourMax[0] = std::max(chunk.colourMax[0], v.red);
        chunk.colourMax[1] = std::max(chunk.colourMax[1], v.green);
        chunk.colourMax[2] = std::max(chunk.colourMax[2], v.blue);
        chunk.intensities[i] = v.intensity;
        chunk.classes[i] = v.cls;
        chunk.ids[i] = int(chunk.first + i);
        chunk.lasts[i] = v.isLast;
        chunk.channelsDropped += v.channelDropped;
        chunk.zKeys[i] = p.rawZ; // the height bins are counted on the file's own grid
        chunk.minX = std::min(chunk.minX, v.x);
        chunk.maxX = std::max(chunk.maxX, v.x);
        chunk.minY = std::min(chunk.minY, v.y);
        chunk.maxY = std::max(chunk.maxY, v.y);
        chunk.minZ = std::min(chunk.minZ, v.z);
        chunk.maxZ = std::max(chunk.maxZ, v.z);
        chunk.minI = std::min(chunk.minI, v.intensity);
        chunk.maxI = std::max(chunk.maxI, v.intensity);
        chunk.rawMin[0] = std::min(chunk.rawMin[0], p.rawX);
        chunk.rawMax[0] = std::max(chunk.rawMax[0], p.rawX);
        chunk.rawMin[1] = std::min(chunk.rawMin[1], p.rawY);
        chunk.rawMax[1] = std::max(chunk.rawMax[1], p.rawY);
        chunk.rawMin[2] = std::min(chunk.rawMin[2], p.rawZ);
        chunk.rawMax[2] = std::max(chunk.rawMax[2], p.rawZ);
    }
}

// On the job's thread, in record order: what the summary takes from a chunk built.
void gatherStats(const RecordChunk& chunk, SPassStats& s)
{
    const bool countIntensities = !s.intensities.empty();
    for (int i = 0; i < chunk.count; ++i) {
        s.zKeys.add(chunk.zKeys[std::size_t(i)]);
        if (countIntensities)
            ++s.intensities[quint16(chunk.intensities[std::size_t(i)])];
        ++s.classes[chunk.classes[std::size_t(i)]];
    }
    for (int c = 0; c < 3; ++c)
        s.colourMax[std::size_t(c)] = std::max(s.colourMax[std::size_t(c)], chunk.colourMax[std::size_t(c)]);
    s.minI = std::min(s.minI, chunk.minI);
    s.maxI = std::max(s.maxI, chunk.maxI);
    s.minX = std::min(s.minX, chunk.minX);
    s.maxX = std::max(s.maxX, chunk.maxX);
    s.minY = std::min(s.minY, chunk.minY);
    s.maxY = std::max(s.maxY, chunk.maxY);
    s.minZ = std::min(s.minZ, chunk.minZ);
    s.maxZ = std::max(s.maxZ, chunk.maxZ);
    s.channelsDropped += chunk.channelsDropped;
    s.kept += quint64(chunk.count);
}

} // namespace

bool CloudFileConverter::firstPassOfRecords(PointSource& source, const LasReader& records, CubeCacheWriter& writer,
                                            SPassStats& stats, SVector3d& origin)
{
    source.startRecordsPass();
    const std::uint64_t total = records.pointCount();
    if (total == 0 || stopped())
        return finishFirstPass(writer, nullptr, false, stopped());
    // Where the first records lie is the cache's origin, as the count before the build finds it.
    origin = CubeCounter::originOf(records);
    // Reading and decoding the records is the larger part of the work: every core reads, as
    // the converter's do; the cubes are built on the builder's own threads.
    const int machine = int(std::max(1u, std::thread::hardware_concurrency()));
    // A file of few chunks is cut into smaller ones, so that every indexing thread reads some and
    // the progress moves (a stop is looked at as each chunk is gathered).
    const std::uint64_t chunkPoints = std::clamp<std::uint64_t>((total + kChunksInFlight - 1) / kChunksInFlight,
                                                                SBuildChunk::kRecordBlock, CubeCounter::kChunkPoints);
    const std::uint64_t chunkCount = (total + chunkPoints - 1) / chunkPoints;
    asCacheWrite([&] {
        writer.setBuildThreads(ParallelCubeBuilder::defaultThreads(),
                               int(std::min<std::uint64_t>(chunkCount, std::uint64_t(machine))));
        writer.begin(source.cubeEdge(), origin);
    });
    countCubes(source, writer);

    std::vector<std::unique_ptr<RecordChunk>> chunks;
    for (int c = 0; c < kChunksInFlight; ++c)
        chunks.push_back(std::make_unique<RecordChunk>());
    ParallelCubeBuilder::Ticket lastQueued = 0;
    // However the pass ends, the builder is done with the chunks before they go.
    const auto settle = qScopeGuard([&] {
        try {
            writer.waitWritten(lastQueued);
        } catch (const std::exception&) {
            // Already thrown by the wait that ends the pass, or ending it now.
        }
    });
    int lastPercent = -1;
    // The chunk's step waited for, and what it holds gathered; throws what the step failed with.
    const auto gather = [&](RecordChunk& chunk) {
        if (chunk.written == 0)
            return;
        std::exception_ptr notRead;
        asCacheWrite([&] {
            try {
                writer.waitWritten(std::exchange(chunk.written, 0));
            } catch (const RecordsNotRead&) {
                notRead = std::current_exception();
            }
        });
        if (notRead)
            std::rethrow_exception(notRead);
        source.takeRecordsExtent(std::uint64_t(chunk.count), chunk.rawMin, chunk.rawMax);
        gatherStats(chunk, stats);
        m_ptsNum.store(stats.kept);
        const std::optional<int> percent = source.percentDone(nullptr, stats.kept);
        if (percent && *percent != lastPercent) {
            lastPercent = *percent;
            setPrec(*percent);
            emit progressChanged(QString("[1/2 - %1%]").arg(*percent), m_fileToConvert);
        }
    };
    const ConversionRules::ColorDepth depth = source.colorDepth();
    bool stoppedInPass = false;
    std::size_t current = 0;
    for (std::uint64_t next = 0; next < total;) {
        RecordChunk& chunk = *chunks[current];
        gather(chunk);
        if (stopped()) {
            stoppedInPass = true;
            break;
        }
        chunk.clear(next, int(std::min(chunkPoints, total - next)));
        chunk.written = lastQueued = writer.queuePoints(
            chunk.count, chunk.coords.get(), chunk.colours.get(), chunk.intensities.get(), chunk.classes.get(),
            chunk.ids.get(), chunk.lasts.get(), chunk.cubes.get(), chunk.owners.get(), [&chunk, &records, origin, depth] {
                try {
                    chunk.readRecords(records, chunk.first, std::size_t(chunk.count),
                                      [&](const LasPoint* points, std::size_t m, std::size_t at) {
                                          prepareRecords(chunk, points, m, at, origin, depth);
                                      });
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (const std::exception& e) {
                    throw RecordsNotRead(e.what());
                }
            });
        next += std::uint64_t(chunk.count);
        current = (current + 1) % chunks.size();
    }
    // The rest in record order, oldest first.
    for (std::size_t k = 0; k < chunks.size() && !stoppedInPass; ++k) {
        gather(*chunks[(current + k) % chunks.size()]);
        stoppedInPass = stopped();
    }
    return finishFirstPass(writer, nullptr, true, stoppedInPass);
}
