#include "cindrel/cacheStore.h"

#include "cindrel/cloudReader.h"
#include "cindrel/readFactory.h"
#include "las/LasReader.h"
#include "pointread/CacheOrigin.h"
#include "PointsInternal/PointCacheRandomizer.h"
#include "Common/ErrorText.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kBlockSize = 8192; // points of a reader's block, as the LAS decoder's are
// A chunk of points handed to the builder holds this many reader blocks: fewer, larger steps
// wake its threads less often.
constexpr int kBlocksPerChunk = 8;
constexpr int kChunkPoints = kBlocksPerChunk * kBlockSize;
// Chunks handed to the builder and not yet built, at most: enough to keep its indexing and build
// threads busy while this thread waits for the oldest.
constexpr int kChunksInFlight = 8;
// Points of the portions the cubes are built in. The converter's points carry no ids or
// last-return flags, so this changes no byte of the cache; smaller portions than the builder's
// own take a survey of many cubes less fresh memory (each cube holds one), at the cost of more,
// smaller writes.
constexpr int kBuildPortionPoints = 2048;
// Memory for the points of the cubes held while they are built (28 bytes a point); a cube it
// cannot promise room for is written as it is built, and shuffled from its file.
constexpr qint64 kHeldCubeBytes = qint64(256) << 20;

// Records of input `input` that an indexing thread could not read (a file cut short, a failing
// disk), on their way to the thread that reads the inputs, which reports them as a reader's
// failure is reported.
class RecordsNotRead : public std::runtime_error {
public:
    explicit RecordsNotRead(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace

// Cubes held in memory until they are whole (the counts known) cost their build threads little
// beside preparing their points, while the cubes finished are shuffled on threads of their own
// meanwhile (earlyShuffleThreads): fewer build and indexing threads then leave those a core
// each, where more threads than cores keep the one the build waits for from running.
bool cacheWriter::Store::holds(const cacheWriter& writer, const SCountedCubes* counted, const PointCacheRandomizer* early)
{
    return counted && early && writer.m_holdingCubes;
}

int cacheWriter::Store::buildThreads(bool held)
{
    return held ? std::max(1, machineThreads() / 4) : ParallelCubeBuilder::defaultThreads();
}

int cacheWriter::Store::indexThreads(bool held)
{
    return held ? std::max(1, machineThreads() - 1) : machineThreads();
}

// Points on their way to the cube builder (SBuildChunk), beside the points they are made from: a
// block as the reader handed it out, kept until the builder has prepared it.
struct BuilderChunk : SBuildChunk {
    explicit BuilderChunk(int capacity) : SBuildChunk(capacity, false) {}
    // The points of a LAS reader, as decoded (records read on the indexing threads are decoded
    // into the chunk's own block).
    LasPointBlock las[kBlocksPerChunk];
    std::size_t taken[kBlocksPerChunk] = {}; // the points of each that are stored
    int blocks = 0;                         // blocks of LAS points held
    std::vector<CCPoint> copied;            // or those of another reader
    ParallelCubeBuilder::Ticket written = 0; // the build step that takes them
    // Found while preparing: the classes counted, and the extremes of the points of input
    // `input` while the headers' guess is checked. Gathered by the reading thread once the
    // step is done.
    ClassCounts classCounts;
    qint64 channelsDropped = 0; // points whose scanner channel the cache does not hold
    float intensityLo = std::numeric_limits<float>::max(); // of the points prepared
    float intensityHi = std::numeric_limits<float>::lowest();
    qint64 counted = 0; // points whose classes are in classCounts
    cacheWriter::InputExtremes seen;
    qsizetype input = -1;
};

namespace {

// Fills the chunk's arrays from `n` points, from its point `at` on, and counts their classes; runs
// on an indexing thread.
template <typename Point>
void preparePoints(const Point* points, std::size_t n, const PointRules& rules, BuilderChunk& chunk, std::size_t at)
{
    float* xyz = chunk.coords.get() + 3 * at;
    SRGBA* rgba = chunk.colours.get() + at;
    float* intensity = chunk.intensities.get() + at;
    ClassCode* cls = chunk.classes.get() + at;
    const double x0 = rules.x0, y0 = rules.y0, z0 = rules.z0;
    const PointColours::Depth colours = rules.colours;
    // Classes come in long runs of one: four counts taken in turn, so that no count waits for
    // the one before it. Codes beyond a byte (text clouds only) are counted one by one.
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    std::size_t channels = 0; // scanner channels dropped, for the account
    // A text's intensities are reals beyond a record's range: the summary spans them.
    float intensityLo = chunk.intensityLo, intensityHi = chunk.intensityHi;
    for (std::size_t j = 0; j < n; ++j) {
        const CacheFields p = LasPointValues::cached(points[j]);
        xyz[3 * j] = float(p.x - x0);
        xyz[3 * j + 1] = float(p.y - y0);
        xyz[3 * j + 2] = float(p.z - z0);
        intensity[j] = p.intensity;
        intensityLo = std::min(intensityLo, p.intensity);
        intensityHi = std::max(intensityHi, p.intensity);
        cls[j] = p.cls;
        channels += p.channelDropped;
        if (p.cls < 256) [[likely]]
            ++counts[j & 3][p.cls];
        else
            chunk.classCounts.add(p.cls, 1);
        const PointColours::SCached colour = PointColours::cached(p.red, p.green, p.blue, colours);
        rgba[j] = SRGBA(colour.red, colour.green, colour.blue, 255);
    }
    for (int c = 0; c < 256; ++c)
        chunk.classCounts.narrow[std::size_t(c)] += counts[0][c] + counts[1][c] + counts[2][c] + counts[3][c];
    chunk.channelsDropped += qint64(channels);
    chunk.intensityLo = intensityLo;
    chunk.intensityHi = intensityHi;
}

// Reads and decodes the records [first, first + n) of `records` into the chunk, and prepares their
// points into the chunk's arrays; runs on an indexing thread. A record that cannot be read throws
// RecordsNotRead, naming input `inputName`.
void readAndPrepare(const LasReader& records, std::uint64_t first, std::size_t n, const PointRules& rules,
                    bool guessing, BuilderChunk& chunk, const QString& inputName)
{
    try {
        chunk.readRecords(records, first, n, [&](const LasPoint* points, std::size_t m, std::size_t at) {
            if (guessing)
                chunk.seen.take(points, m);
            preparePoints(points, m, rules, chunk, at);
        });
    } catch (const std::exception& e) {
        throw RecordsNotRead(userErrorText(e, inputName));
    }
}

// Prepares the points a reader decoded into the chunk: its LAS blocks, or the points it copied.
void prepareDecoded(BuilderChunk& chunk, bool las, std::size_t n, const PointRules& rules, bool guessing)
{
    if (las) {
        std::size_t at = 0;
        for (int b = 0; b < chunk.blocks; ++b) {
            const LasPoint* points = chunk.las[b].points.data();
            if (guessing)
                chunk.seen.take(points, chunk.taken[b]);
            preparePoints(points, chunk.taken[b], rules, chunk, at);
            at += chunk.taken[b];
        }
    } else {
        if (guessing)
            chunk.seen.take(chunk.copied.data(), n);
        preparePoints(chunk.copied.data(), n, rules, chunk, 0);
    }
}

} // namespace

cacheWriter::Store::Store(cacheWriter& writer, const QString& base, const SCountedCubes* counted,
                          PointCacheRandomizer* early)
    : m_writer(writer)
    , m_base(base)
    , m_counted(counted)
    , m_early(early)
    , m_coloured(writer.coloured())
    , m_limit(writer.m_guessing ? std::numeric_limits<qint64>::max() : writer.m_count)
    // The cubes are built on threads of their own, shared out by cube; the points of each chunk
    // are prepared on the builder's indexing threads.
    , m_builder(writer.m_buildThreads > 0 ? writer.m_buildThreads
                                          : threadsFor(writer.m_count, buildThreads(holds(writer, counted, early))),
                writer.m_buildThreads > 0 ? 0 : threadsFor(writer.m_count, indexThreads(holds(writer, counted, early))))
    , m_extremes(writer.m_guessing ? std::size_t(writer.inFilesList.size()) : 0)
{
    m_chunks.reserve(kChunksInFlight);
    for (int c = 0; c < kChunksInFlight; ++c)
        m_chunks.emplace_back(kChunkPoints);
    m_builder.setBuildPortionPoints(kBuildPortionPoints);
    m_writer.m_stored = 0;
    m_writer.m_allInputsRead = true;
}

cacheWriter::Store::~Store()
{
    if (m_closed)
        return;
    m_builder.setEndFlag(true);
    try {
        m_builder.discard();
    } catch (const std::exception& e) {
        qWarning() << "cacheWriter::storePoints -" << e.what();
    }
}

BuilderChunk& cacheWriter::Store::nextChunk()
{
    BuilderChunk& chunk = m_chunks[m_current];
    gather(chunk);
    return chunk;
}

void cacheWriter::Store::gather(BuilderChunk& chunk)
{
    try {
        m_builder.wait(chunk.written);
    } catch (const RecordsNotRead& e) {
        // The steps queued until now are skipped: the run of the input ends here.
        if (m_recordsNotRead.isEmpty())
            m_recordsNotRead = e.text();
    }
    chunk.written = 0;
    if (chunk.counted > 0)
        m_classCounts.takeFrom(chunk.classCounts);
    m_channelsDropped += std::exchange(chunk.channelsDropped, 0);
    m_realIntensityLo = std::min(m_realIntensityLo, std::exchange(chunk.intensityLo, std::numeric_limits<float>::max()));
    m_realIntensityHi = std::max(m_realIntensityHi, std::exchange(chunk.intensityHi, std::numeric_limits<float>::lowest()));
    chunk.counted = 0;
    if (chunk.input >= 0 && m_writer.m_guessing)
        m_extremes[std::size_t(chunk.input)].merge(std::exchange(chunk.seen, InputExtremes{}));
    chunk.input = -1;
}

void cacheWriter::Store::begin(const SVector3d& origin)
{
    m_writer.m_origin = origin;
    m_begun = true;
    m_builder.begin(m_base, m_writer.m_cubeSize, origin);
    // The counts hold for the grid they were made on: this edge and this origin.
    const SVector3d& o = m_counted ? m_counted->origin : SVector3d{};
    if (m_counted && m_early && o.x == origin.x && o.y == origin.y && o.z == origin.z) {
        PointCacheRandomizer* early = m_early;
        m_builder.expectCounts(m_counted->counts, [early](const QString& cube) { early->shuffleFinished(cube); });
        // Cubes are held in memory until they hold all their points, then shuffled and
        // written once.
        m_builder.holdCubes(std::make_shared<HeldRecordPool>(kHeldCubeBytes), early->earlyPointsInMemory(),
                            [early](HeldCubePtr cube) { early->shuffleFinished(std::move(cube)); });
    }
}

PointRules cacheWriter::Store::rules(int colourShift) const
{
    const SVector3d& o = m_writer.m_origin;
    // An input without colours among coloured ones keeps its records' colours (0, black), as an
    // 8-bit input would; grey is for an output without colours.
    const PointColours::Depth colours = !m_coloured ? PointColours::Depth::None
                                        : colourShift == PointColours::shiftOf(PointColours::Depth::Bits16)
                                            ? PointColours::Depth::Bits16
                                            : PointColours::Depth::Bits8;
    return PointRules{o.x, o.y, o.z, colours};
}

void cacheWriter::Store::queue(BuilderChunk& chunk, std::size_t n, qsizetype input, std::function<void()> prepare)
{
    chunk.counted = qint64(n);
    chunk.input = m_writer.m_guessing ? input : -1;
    chunk.written = m_builder.queue(int(n), chunk.coords.get(), chunk.colours.get(), chunk.intensities.get(),
                                    chunk.classes.get(), nullptr, nullptr, chunk.cubes.get(), chunk.owners.get(),
                                    std::move(prepare));
    m_writer.m_stored += qint64(n);
    m_current = (m_current + 1) % m_chunks.size();
}

void cacheWriter::Store::storeRecords(const LasReader& records, qsizetype input, const QString& name,
                                      int colourShift)
{
    // A chunk of records at a time. No more than counted: a surplus is dropped.
    const std::uint64_t total = records.pointCount();
    qint64& stored = m_writer.m_stored;
    for (std::uint64_t next = 0; next < total && stored < m_limit && m_recordsNotRead.isEmpty();) {
        BuilderChunk& chunk = nextChunk();
        if (!m_recordsNotRead.isEmpty())
            break;
        const std::size_t n = std::size_t(
            std::min<std::uint64_t>({std::uint64_t(kChunkPoints), total - next, std::uint64_t(m_limit - stored)}));
        if (!m_begun) {
            // Where the first records lie, as the count before the build found it.
            SVector3d origin;
            try {
                origin = CubeCounter::originOf(records);
            } catch (const std::exception& e) {
                m_recordsNotRead = userErrorText(e, name);
                break;
            }
            begin(origin);
        }
        queue(chunk, n, input, [&chunk, &records, next, n, r = rules(colourShift), guessing = m_writer.m_guessing, name] {
            readAndPrepare(records, next, n, r, guessing, chunk, name);
        });
        next += n;
    }
}

void cacheWriter::Store::storeDecoded(cloudReader& reader, qsizetype input, int colourShift)
{
    qint64& stored = m_writer.m_stored;
    bool more = true;
    while (more && stored < m_limit) {
        // A few blocks of the reader a chunk, taken into the chunk whose step is done. LAS points
        // are taken as the reader decoded them; other readers copy theirs. No more than
        // counted: a surplus is dropped.
        BuilderChunk& chunk = nextChunk();
        std::size_t n = 0;
        chunk.blocks = 0;
        bool las = true;
        while (more && chunk.blocks < kBlocksPerChunk && stored + qint64(n) < m_limit) {
            const std::ptrdiff_t decoded = reader.lasBlock(chunk.las[chunk.blocks]);
            if (decoded < 0) {
                las = false;
                break;
            }
            more = decoded > 0;
            const std::size_t take = std::size_t(std::min<qint64>(decoded, m_limit - stored - qint64(n)));
            chunk.taken[chunk.blocks++] = take;
            n += take;
        }
        if (!las) {
            more = reader.blockRead(kBlockSize, chunk.copied);
            n = std::size_t(std::min<qint64>(qint64(chunk.copied.size()), m_limit - stored));
        }
        if (n == 0)
            continue;
        chunk.reserve(int(n));
        if (!m_begun) {
            // Where the first points of the chunk lie (CacheOrigin), in the order read.
            CacheOrigin::Sample first;
            if (las) {
                for (int b = 0; b < chunk.blocks && first.wants(); ++b)
                    for (std::size_t i = 0; i < chunk.taken[b] && first.wants(); ++i) {
                        const CacheFields f = LasPointValues::cached(chunk.las[b][i]);
                        first.add({f.x, f.y, f.z});
                    }
            } else {
                for (std::size_t i = 0; i < n && first.wants(); ++i)
                    first.add({chunk.copied[i].X, chunk.copied[i].Y, chunk.copied[i].Z});
            }
            begin(first.origin());
        }
        queue(chunk, n, input, [&chunk, las, n, r = rules(colourShift), guessing = m_writer.m_guessing] {
            prepareDecoded(chunk, las, n, r, guessing);
        });
    }
}

void cacheWriter::Store::beginMerge()
{
    const QStringList& inputs = m_writer.inFilesList;
    CacheOrigin::Sample sample;
    for (const QString& input : inputs) {
        sample.share(CacheOrigin::Sample::shareOf(std::size_t(inputs.size())));
        // An input that cannot be opened or read gives nothing here: its store says why.
        std::unique_ptr<cloudReader> reader(m_writer.factory->getReader(input));
        if (!reader)
            continue;
        try {
            if (reader->openFile(input)) {
                if (const LasReader* records = reader->recordsAt()) {
                    CubeCounter::sampleFirstRecords(*records, sample);
                } else {
                    LasPointBlock block;
                    std::ptrdiff_t decoded = 0;
                    while (sample.wants() && (decoded = reader->lasBlock(block)) > 0)
                        for (std::ptrdiff_t i = 0; i < decoded && sample.wants(); ++i) {
                            const CacheFields f = LasPointValues::cached(block[std::size_t(i)]);
                            sample.add({f.x, f.y, f.z});
                        }
                    std::vector<CCPoint> points;
                    for (bool more = decoded < 0; more && sample.wants();) {
                        more = reader->blockRead(kBlockSize, points);
                        for (std::size_t i = 0; i < points.size() && sample.wants(); ++i)
                            sample.add({points[i].X, points[i].Y, points[i].Z});
                    }
                }
            }
        } catch (const std::exception&) {
        }
        reader->closeFile();
    }
    begin(sample.origin());
}

void cacheWriter::Store::storeInput(qsizetype input, cloudReader& reader)
{
    const QString& name = m_writer.inFilesList.at(input);
    if (m_writer.m_guessing) {
        InputExtremes& e = m_extremes[std::size_t(input)];
        e.read = true;
        QVector<double> v;
        reader.getMinMax(v);
        for (int k = 0; k < 6 && k < v.size(); ++k)
            e.header[k] = v[k];
    }
    const int colourShift = m_writer.m_colourShifts[std::size_t(input)];
    m_recordsNotRead.clear();
    if (const LasReader* records = reader.recordsAt())
        storeRecords(*records, input, name, colourShift);
    else
        storeDecoded(reader, input, colourShift);
    // The input's points all prepared before what they hold is judged.
    for (BuilderChunk& chunk : m_chunks)
        gather(chunk);
    if (!m_recordsNotRead.isEmpty()) {
        m_writer.m_allInputsRead = false;
        m_writer.notRead(name);
        m_writer.reportError(name, m_recordsNotRead);
    }
    if (!reader.errorText().isEmpty())
        m_writer.m_allInputsRead = false;
    if (m_writer.m_guessing) {
        InputExtremes& e = m_extremes[std::size_t(input)];
        e.disagreements = reader.headerDisagreements(e.count, e.lo, e.hi);
    }
}

cacheWriter::Stored cacheWriter::Store::finish()
{
    for (int c = 0; c < 256; ++c)
        if (m_classCounts.narrow[std::size_t(c)] > 0)
            m_writer.m_classes[c] += m_classCounts.narrow[std::size_t(c)];
    for (const auto& [code, n] : m_classCounts.wide)
        m_writer.m_classes[int(code)] += n;
    m_writer.countChanged(CCPoint::kScannerChannelDropped, m_channelsDropped);
    // The summary spans the intensities the cubes hold, as the viewer's does: never a first
    // pass's 16-bit extremes or a reader's default beside them, which no point may hold.
    const bool anyIntensity = m_realIntensityLo <= m_realIntensityHi;
    m_writer.m_iMin = anyIntensity ? double(m_realIntensityLo) : 0.0;
    m_writer.m_iMax = anyIntensity ? double(m_realIntensityHi) : 0.0;
    if (!m_begun)
        return Stored::NothingRead;
    // A run that failed to read an input is dropped whatever its extremes.
    if (m_writer.m_guessing && m_writer.m_allInputsRead && !m_writer.acceptGuess(m_extremes))
        return Stored::HeadersWrong;
    // Every chunk written (a failure of one is thrown by the waits above), then the cubes finished.
    m_builder.close();
    m_closed = true;
    return Stored::Done;
}
