#pragma once
// One source format of the conversion job, as its first pass and summary see it: what the
// pass must know before it starts, the points in blocks, the progress to report, and the
// format's rules for the summary's height and intensity ranges. A format supplies fill() and
// its rules; the job runs one pass over it. Used only inside this folder, by the job's thread;
// a source that reads ahead fills its blocks on a prefetching thread, and must call finish()
// in its destructor, before the members that fill() uses go.
#include "PointsConversion/CloudFileConverter.h"
#include "PointsConversion/detail/BlockPrefetcher.h"
#include "PointsConversion/detail/PointPass.h"

#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CubeDigest.h"

#include <QString>

class LasReader;

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

// Thrown by next() when the points lie beyond the extent the source declared, so far that the
// cube edge taken from it no longer holds: the pass must run again (see measureCubeEdge).
class ExtentBeyondDeclared : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PointSource {
public:
    virtual ~PointSource();

    double cubeEdge() const { return m_cubeEdge; }
    // The colour depth the pass caches colours by: first from a sample of the source, then, when
    // a whole pass's points say otherwise, from all of them (the pass then runs again).
    ConversionRules::ColorDepth colorDepth() const { return m_colorDepth; }
    void takeColorDepth(ConversionRules::ColorDepth depth) { m_colorDepth = depth; }
    // Record ids and last-return flags go into the cache.
    virtual bool hasIdsAndLasts() const = 0;
    // The highest class code the format may hold: any other in the cache is damage.
    virtual quint16 highestClass() const = 0;
    // The summary's intensity range comes from a histogram of the pass (SPassStats).
    virtual bool countsIntensities() const = 0;
    // Points the source declares it holds; none when it declares none.
    virtual std::optional<quint64> declaredPoints() const = 0;
    // The source's records, when they lie plainly in a LAS file (read where they lie, from
    // any thread): the cubes of the build can then be counted before it. Null otherwise.
    virtual const LasReader* recordsAt() const { return nullptr; }

    // For a pass that reads recordsAt() itself instead of taking blocks: its start (instead of
    // start()), then the raw bounds of each run of `count` records it read, in record order,
    // which throws ExtentBeyondDeclared as next() does.
    virtual void startRecordsPass() {}
    virtual void takeRecordsExtent(std::uint64_t /*count*/, const std::int32_t* /*rawMin*/,
                                   const std::int32_t* /*rawMax*/)
    {
    }

    // Starts handing out blocks from the first point.
    virtual void start();
    // The next block in source order, null at the end; valid until the next call. Throws what
    // reading the source throws.
    const SSourceBlock* next();
    // Ends the reading of the pass: the prefetching thread stops and its blocks are freed.
    void finish();
    // The percentage of the pass to report before `next` (null at the end) is taken, after
    // `kept` points; none when nothing is to be reported.
    virtual std::optional<int> percentDone(const SSourceBlock* next, quint64 kept) const = 0;

    // After a whole pass: whether the cube edge the pass built with is the one the points
    // themselves give. When not, their edge replaces it and the pass must run again.
    virtual bool keepsCubeEdge() { return true; }
    // When the cube edge was taken from what the source declares: the points are measured for
    // their own edge, which replaces it; true when it differs (the pass must run again).
    virtual bool measureCubeEdge() { return false; }

    // The step the source's coordinates are written to (x, y, z): what the cache's floats must
    // hold its points to.
    virtual std::array<double, 3> coordinateStep() const = 0;

    // After a pass, converted or not: what the user should know of it, said once in the status
    // line before the cloud is reported converted (a text file's lines that gave no point);
    // empty when nothing.
    virtual QString passNotice() const { return {}; }

    // Sets the summary's height and intensity ranges (box, minZ, maxZ, intensities) from what
    // the pass gathered; false with the reason when they make no summary.
    virtual bool summarise(const SPassStats& stats, const SConversionSettings& settings, SCacheBox& box,
                           QString& error) const = 0;

protected:
    // readAhead: blocks are filled a few blocks ahead on a thread of their own, so that
    // reading and decoding overlap the cube build; otherwise next() fills on the caller's
    // thread.
    explicit PointSource(bool readAhead);
    // The next block in source order into `block`; false at the end. Runs on the prefetching
    // thread when the source reads ahead.
    virtual bool fill(SSourceBlock& block) = 0;

    double m_cubeEdge = 256.0;
    ConversionRules::ColorDepth m_colorDepth = ConversionRules::ColorDepth::Bits8;

private:
    const bool m_readAhead;
    bool m_reading = false; // between start() and finish()
    std::unique_ptr<BlockPrefetcher> m_prefetcher;
    SSourceBlock m_block; // the block filled on the caller's thread
};
