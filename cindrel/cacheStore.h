#pragma once
// One store of every input's points into the cube builder, for cacheWriter::storePoints: the
// chunks of points in flight, the builder, and what the steps found (the classes and, while the
// headers' guess is checked, each input's extremes). Records stored plainly in their file are
// read and decoded on the builder's indexing threads, while this thread only hands out which
// records each chunk takes; other readers' points are taken from the readers here, as they
// decode them. The points reach the builder in the order read, however they are cut into
// chunks, so the files are the same either way. Used inside cindrel, by the writer's thread.
#include "cindrel/cacheWriter.h"

#include "pointread/CCPoint.h"
#include "pointread/LasPointValues.h"
#include "las/LasPointBlock.h"
#include "PointsInternal/BuildChunk.h"
#include "PointsInternal/CubeCounter.h"
#include "PointsInternal/ParallelCubeBuilder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class LasReader;

// What the cache takes of a point, from either kind a reader hands out: as the viewer's
// conversion takes it.
using CacheFields = LasPointValues::SCached;

struct cacheWriter::InputExtremes {
    bool read = false;
    qint64 count = 0;
    double header[6] = {0, 0, 0, 0, 0, 0}; // x, y, z maxima and minima as the header claims
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::lowest()};
    std::uint16_t colourMax[3] = {0, 0, 0};
    QStringList disagreements;

    template <typename Point>
    void take(const Point* points, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            const CacheFields p = LasPointValues::cached(points[i]);
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
            lo[2] = std::min(lo[2], p.z);
            hi[0] = std::max(hi[0], p.x);
            hi[1] = std::max(hi[1], p.y);
            hi[2] = std::max(hi[2], p.z);
            colourMax[0] = std::max(colourMax[0], p.red);
            colourMax[1] = std::max(colourMax[1], p.green);
            colourMax[2] = std::max(colourMax[2], p.blue);
        }
        count += qint64(n);
    }

    // What `other` took, as if this one had taken it too.
    void merge(const InputExtremes& other)
    {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], other.lo[a]);
            hi[a] = std::max(hi[a], other.hi[a]);
            colourMax[a] = std::max(colourMax[a], other.colourMax[a]);
        }
        count += other.count;
    }
};

struct BuilderChunk;

// Points per class code: the codes a LAS class byte holds counted in place, the rarer wider
// codes of text clouds (256 to 65535) by code.
struct ClassCounts {
    std::array<qint64, 256> narrow{};
    std::map<std::uint16_t, qint64> wide;

    void add(std::uint16_t code, qint64 n)
    {
        if (code < narrow.size())
            narrow[code] += n;
        else
            wide[code] += n;
    }
    // Adds the counts of `other`, which is left empty.
    void takeFrom(ClassCounts& other)
    {
        for (std::size_t c = 0; c < narrow.size(); ++c)
            narrow[c] += std::exchange(other.narrow[c], 0);
        for (const auto& [code, n] : other.wide)
            wide[code] += n;
        other.wide.clear();
    }
};

// How a chunk's points become the cache's: coordinates relative to the first point, colours as
// the cache keeps them (PointColours::cached of the input's depth; grey when the clouds carry
// none).
struct PointRules {
    double x0, y0, z0;
    PointColours::Depth colours;
};

class cacheWriter::Store {
public:
    // The store of `writer`'s inputs into the cubes at `base`; with `counted` (for this store's
    // edge), each cube finished is handed to `early`.
    Store(cacheWriter& writer, const QString& base, const SCountedCubes* counted, PointCacheRandomizer* early);
    // A build that did not end: its buffered points are dropped, its files closed.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The points of input `input`, read by `reader`, up to the store's limit; then whether they
    // were all read, and with the guess what they hold.
    void storeInput(qsizetype input, cloudReader& reader);
    // A merge's build begins before any point is stored, its origin where the merged survey
    // lies: each input opened to give its share of the first points (CacheOrigin::Sample::share),
    // so that strays heading the first input take no more of the sample than their share.
    void beginMerge();
    // After the last input: the classes counted, the guess judged, the cubes finished.
    Stored finish();

private:
    // What the step of a chunk found, once it is done (a failed step is thrown here, but for
    // records not read, which end the reading of their input).
    void gather(BuilderChunk& chunk);
    // The build begins at the first points stored, its origin where they lie (CacheOrigin).
    void begin(const SVector3d& origin);
    // Queues the chunk's n points, which `prepare` puts into its arrays on an indexing thread.
    void queue(BuilderChunk& chunk, std::size_t n, qsizetype input, std::function<void()> prepare);
    // The records of an uncompressed LAS file, read where they lie by the indexing threads.
    void storeRecords(const LasReader& records, qsizetype input, const QString& name, int colourShift);
    // The points a reader decodes, a few of its blocks a chunk.
    void storeDecoded(cloudReader& reader, qsizetype input, int colourShift);
    // The chunk to fill next, once its step is done.
    BuilderChunk& nextChunk();
    // How the points of an input with colour shift `colourShift` are prepared (once begun).
    PointRules rules(int colourShift) const;
    // The threads that build the cubes, and those that prepare the points, of a store whose
    // cubes are `held` in memory until they are whole or not.
    static bool holds(const cacheWriter& writer, const SCountedCubes* counted, const PointCacheRandomizer* early);
    static int buildThreads(bool held);
    static int indexThreads(bool held);

    cacheWriter& m_writer;
    QString m_base;
    const SCountedCubes* m_counted;
    PointCacheRandomizer* m_early;
    const bool m_coloured; // the inputs together carry colour (cacheWriter::coloured)
    // With the headers' guess every point is read: the count is checked at the end.
    const qint64 m_limit;
    std::vector<BuilderChunk> m_chunks; // before the builder: its queued steps use them
    std::size_t m_current = 0;
    ParallelCubeBuilder m_builder;
    bool m_begun = false;
    bool m_closed = false;
    std::vector<InputExtremes> m_extremes;
    ClassCounts m_classCounts;
    qint64 m_channelsDropped = 0;
    // The intensities of the points stored, as reals (a text's beyond a record's range), to widen
    // the summary's range.
    float m_realIntensityLo = std::numeric_limits<float>::max();
    float m_realIntensityHi = std::numeric_limits<float>::lowest();
    // Why the records of the input being read could not be read, when they could not.
    QString m_recordsNotRead;
};
