#include "cindrel/cacheWriter.h"

#include "cindrel/cloudReader.h"
#include "cindrel/readFactory.h"
#include "las/LasReader.h"
#include "Common/TempFilePool.h"
#include "fileio/SafeFileWriter.h"
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/ClassesFile.h"
#include "PointsInternal/ParallelCubeBuilder.h"
#include "PointsInternal/PointCacheRandomizer.h"
#include "PointsInternal/cacheTools.h"
#include "Common/ErrorText.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr int kBlockSize = 8192;     // points of a reader's block, as the LAS decoder's are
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
constexpr int kHeaderCopySize = 512;
constexpr std::uint8_t kGreyWithoutColour = 126;

// Threads worth giving a cloud of `points`: one per 256 Ki points, up to the machine's share,
// so that a small cloud does not pay for threads and buffers it cannot use. The files are the
// same for any count; the shuffle's memory per thread decides how a cube is shuffled only for
// cubes above 2 M points, whose clouds get the full share.
int threadsFor(qint64 points, int machineShare)
{
    constexpr qint64 kPointsPerThread = 262144;
    return int(std::clamp<qint64>((points + kPointsPerThread - 1) / kPointsPerThread, 1, std::max(machineShare, 1)));
}

// What the cache takes of a point, from either kind a reader hands out.
struct CacheFields {
    double x, y, z;
    std::uint16_t intensity, r, g, b;
    std::uint8_t cls;
};
inline CacheFields fieldsOf(const CCPoint& p)
{
    return {p.X, p.Y, p.Z, p.intens, p.R, p.G, p.B, p.classification};
}
inline CacheFields fieldsOf(const LasPoint& p)
{
    return {p.x, p.y, p.z, p.intensity, p.red, p.green, p.blue, p.classification};
}

int machineThreads()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// Records of input `input` that an indexing thread could not read (a file cut short, a failing
// disk), on their way to the thread that reads the inputs, which reports them as a reader's
// failure is reported.
class RecordsNotRead : public std::runtime_error {
public:
    RecordsNotRead(qsizetype input, const QString& text)
        : std::runtime_error(text.toStdString()), m_input(input), m_text(text)
    {
    }
    qsizetype input() const { return m_input; }
    const QString& text() const { return m_text; }

private:
    qsizetype m_input;
    QString m_text;
};

// The companions of the cubes, in the order they are put in place: the header copy last, as it
// is what makes a cache count as whole.
const char* const kCompanions[] = {".box", ".classList", ".hdr"};

std::string fileNameBytes(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

} // namespace

cacheWriter::cacheWriter(QObject* parent) : writeWorker(parent) {}

QString cacheWriter::baseName(const QString& outputName)
{
    const QFileInfo info(outputName);
    return info.absolutePath() + QLatin1Char('/') + info.baseName();
}

double cacheWriter::cubeSizeFor(qint64 n, double dx, double dy, double dz)
{
    const double largest = std::max({dx, dy, dz});
    double edge = 0.0;
    if (n < 500000)
        edge = largest;
    else if (n < 5000000)
        edge = largest / 2.0;
    else
        edge = std::cbrt(dx * dy * dz / 50.0);
    if (!(edge > 0.0) || !std::isfinite(edge))
        edge = std::sqrt(std::max({dx * dy, dx * dz, dy * dz}) / 50.0);
    if (!(edge > 0.0) || !std::isfinite(edge))
        edge = largest;
    if (!(edge > 0.0) || !std::isfinite(edge))
        edge = 1.0;
    return edge;
}

QStringList cacheWriter::replacedFiles() const
{
    const QString base = baseName(outFileName);
    const QFileInfo info(base);
    QStringList files;
    for (const char* companion : kCompanions)
        files << base + QLatin1String(companion);
    for (const QString& cube : cacheTools::listCubeFiles(info.absolutePath(), info.fileName()))
        files << info.absolutePath() + QLatin1Char('/') + cube;
    return files;
}

std::string cacheWriter::outputRefusal(const std::string& path) const
{
    return SafeFileSet::memberRefusal(path);
}

void cacheWriter::replaceCache(SafeFileSet& set, const QString& base)
{
    // Every cube written by the builder and the shuffle is in the work folder; the
    // companions follow the cubes.
    const QString name = QFileInfo(base).fileName();
    const QByteArray companions[] = {boxRecord(), ClassesFile::encode(classCodes()), headerCopy()};
    std::vector<std::pair<QString, QByteArray>> members;
    for (std::size_t c = 0; c < std::size(kCompanions); ++c)
        members.emplace_back(name + QLatin1String(kCompanions[c]), companions[c]);
    // The earlier cubes the new cache lacks go with the commit, those of a cache another run
    // committed meanwhile too; only the files of this cache: other files of the folder that
    // merely begin with the base name (site_plan.dwg beside site.cache, the cubes of
    // site_2019.cache) are not this cache's.
    cacheTools::replaceCache(set, name, members,
                             [name](const QString& file) { return cacheTools::cubeOf(name, file).has_value(); });
}

void cacheWriter::onBuilderMessage(QString message, QString fName)
{
    // Progress names the cache being made, not its work files.
    if (fName == m_work)
        fName = baseName(outFileName);
    qCDebug(lcConversion).noquote() << fName << message;
    emit status(fName + QStringLiteral(".cache"), message);
}

bool cacheWriter::gatherExtremes()
{
    for (int a = 0; a < 3; ++a) {
        m_max[a] = m_rgbMax[a] = std::numeric_limits<double>::lowest();
        m_min[a] = m_rgbMin[a] = std::numeric_limits<double>::max();
    }
    m_iMax = std::numeric_limits<double>::lowest();
    m_iMin = std::numeric_limits<double>::max();
    m_count = 0;
    m_colourShifts.assign(std::size_t(inFilesList.size()), 0);
    for (qsizetype i = 0; i < inFilesList.size(); ++i) {
        const QString& input = inFilesList.at(i);
        std::unique_ptr<cloudReader> reader(factory->getReader(input));
        if (!reader || !reader->openFile(input))
            continue; // reported by the second pass
        reader->calclulateRgbMinMax();
        QVector<double> v;
        reader->getMinMax(v);
        m_count += reader->getPointNumber();
        reader->closeFile();
        qCDebug(lcConversion) << v.size();
        if (v.size() < 14) {
            qCDebug(lcConversion) << "bad vector";
            return false;
        }
        for (int a = 0; a < 3; ++a) {
            m_max[a] = std::max(m_max[a], v[a]);
            m_min[a] = std::min(m_min[a], v[3 + a]);
            m_rgbMax[a] = std::max(m_rgbMax[a], v[6 + a]);
            m_rgbMin[a] = std::min(m_rgbMin[a], v[9 + a]);
        }
        // 16-bit colours (as LAS stores them) keep their high byte; 8-bit ones stay as they are.
        if (std::max({v[6], v[7], v[8]}) > 255.0)
            m_colourShifts[std::size_t(i)] = 8;
        m_iMax = std::max(m_iMax, v[12]);
        m_iMin = std::min(m_iMin, v[13]);
    }
    return true;
}

bool cacheWriter::guessExtremes()
{
    for (int a = 0; a < 3; ++a) {
        m_max[a] = m_rgbMax[a] = std::numeric_limits<double>::lowest();
        m_min[a] = m_rgbMin[a] = std::numeric_limits<double>::max();
    }
    m_iMax = 0.0;
    m_iMin = 0.0;
    m_count = 0;
    m_colourShifts.assign(std::size_t(inFilesList.size()), 0);
    for (qsizetype i = 0; i < inFilesList.size(); ++i) {
        const QString& input = inFilesList.at(i);
        std::unique_ptr<cloudReader> reader(factory->getReader(input));
        if (!reader || !reader->openFile(input) || !reader->headerDescribesPoints())
            return false;
        reader->measureRoundedExtent();
        QVector<double> v;
        reader->getMinMax(v);
        if (v.size() < 14)
            return false;
        m_count += reader->getPointNumber();
        for (int a = 0; a < 3; ++a) {
            m_max[a] = std::max(m_max[a], v[a]);
            m_min[a] = std::min(m_min[a], v[3 + a]);
        }
        reader->closeFile();
    }
    return !inFilesList.isEmpty();
}

void cacheWriter::takeColours(qsizetype input, const std::uint16_t* measured, bool colour)
{
    double colourMax[3];
    for (int a = 0; a < 3; ++a)
        colourMax[a] = measured ? double(measured[a]) : colour ? 65535.0 : 0.0;
    for (int a = 0; a < 3; ++a) {
        m_rgbMax[a] = std::max(m_rgbMax[a], colourMax[a]);
        m_rgbMin[a] = std::min(m_rgbMin[a], 0.0);
    }
    m_colourShifts[std::size_t(input)] = std::max({colourMax[0], colourMax[1], colourMax[2]}) > 255.0 ? 8 : 0;
}

void cacheWriter::guessColours()
{
    for (qsizetype i = 0; i < inFilesList.size(); ++i) {
        const QString& input = inFilesList.at(i);
        std::unique_ptr<cloudReader> reader(factory->getReader(input));
        if (!reader || !reader->openFile(input)) {
            takeColours(i, nullptr, true); // the store finds and says what is wrong
            continue;
        }
        // The colours' extremes from a plain scan of the records where one can be had: a
        // survey of a colour format whose colours are all 0, or 8-bit ones, is common, and a
        // guess of 16-bit colours would make its points be stored twice.
        std::uint16_t scanned[3] = {0, 0, 0};
        const bool colour = reader->headerSaysColour();
        const bool measured = colour && reader->scanColourMaxima(scanned);
        takeColours(i, measured ? scanned : nullptr, colour);
        reader->closeFile();
    }
}

void cacheWriter::warnIfFlat()
{
    const double dx = m_max[0] - m_min[0];
    const double dy = m_max[1] - m_min[1];
    const double dz = m_max[2] - m_min[2];
    if (m_count > 0 && (dx < 1e-9 || dy < 1e-9 || dz < 1e-9)) {
        // A flat cloud is still a cloud: said, and converted.
        qWarning().noquote() << QStringLiteral("WARNING: %1: range is to small").arg(outFileName);
        emit error(outFileName, QStringLiteral("range is to small"));
    }
}

struct cacheWriter::InputExtremes {
    bool read = false;
    qint64 count = 0;
    double header[6] = {0, 0, 0, 0, 0, 0}; // x, y, z maxima and minima as the header claims
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::lowest()};
    std::uint16_t colourMax[3] = {0, 0, 0};
    std::uint16_t intensityMax = 0;
    QStringList disagreements;

    template <typename Point>
    void take(const Point* points, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            const CacheFields p = fieldsOf(points[i]);
            lo[0] = std::min(lo[0], p.x);
            lo[1] = std::min(lo[1], p.y);
            lo[2] = std::min(lo[2], p.z);
            hi[0] = std::max(hi[0], p.x);
            hi[1] = std::max(hi[1], p.y);
            hi[2] = std::max(hi[2], p.z);
            colourMax[0] = std::max(colourMax[0], p.r);
            colourMax[1] = std::max(colourMax[1], p.g);
            colourMax[2] = std::max(colourMax[2], p.b);
            intensityMax = std::max(intensityMax, p.intensity);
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
        intensityMax = std::max(intensityMax, other.intensityMax);
        count += other.count;
    }
};

bool cacheWriter::acceptGuess(const std::vector<InputExtremes>& inputs)
{
    // The values the first pass would have gathered, combined as gatherExtremes combines them.
    double max[3], min[3], rgbMax[3], rgbMin[3];
    for (int a = 0; a < 3; ++a) {
        max[a] = rgbMax[a] = std::numeric_limits<double>::lowest();
        min[a] = rgbMin[a] = std::numeric_limits<double>::max();
    }
    double iMax = std::numeric_limits<double>::lowest();
    double iMin = std::numeric_limits<double>::max();
    qint64 count = 0;
    std::vector<int> shifts(inputs.size(), 0);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const InputExtremes& e = inputs[i];
        if (!e.read)
            return false;
        for (int a = 0; a < 3; ++a) {
            // An input without points keeps its header's extent, as its first pass would.
            max[a] = std::max(max[a], e.count > 0 ? e.hi[a] : e.header[a]);
            min[a] = std::min(min[a], e.count > 0 ? e.lo[a] : e.header[3 + a]);
            rgbMax[a] = std::max(rgbMax[a], double(e.colourMax[a]));
            rgbMin[a] = std::min(rgbMin[a], 0.0);
        }
        if (std::max({e.colourMax[0], e.colourMax[1], e.colourMax[2]}) > 255)
            shifts[i] = 8;
        iMax = std::max(iMax, double(e.intensityMax));
        iMin = std::min(iMin, 0.0);
        count += e.count;
    }
    const bool coloured = rgbMax[0] > rgbMin[0];
    const bool same = count == m_count && coloured == (m_rgbMax[0] > m_rgbMin[0])
                      && (!coloured || shifts == m_colourShifts)
                      && cubeSizeFor(count, max[0] - min[0], max[1] - min[1], max[2] - min[2]) == m_cubeSize;
    // Right or wrong, these are what the points hold: a second store needs no pass to find them.
    for (int a = 0; a < 3; ++a) {
        m_max[a] = max[a];
        m_min[a] = min[a];
        m_rgbMax[a] = rgbMax[a];
        m_rgbMin[a] = rgbMin[a];
    }
    m_iMax = iMax;
    m_iMin = iMin;
    m_colourShifts = shifts;
    m_count = count;
    m_extremesFromPoints = true;
    for (const InputExtremes& e : inputs)
        for (const QString& text : e.disagreements)
            qWarning().noquote() << text;
    warnIfFlat();
    return same;
}

namespace {

// Points on their way to the cube builder, in the arrays it takes, beside the points they are made
// from: a block as the reader handed it out, kept until the builder has prepared it. Reused from
// block to block and never zeroed: every entry is written before it is read. The arrays are
// written by the builder's indexing threads, so their memory is first touched there, not here.
struct BuilderChunk {
    explicit BuilderChunk(int capacity)
        : coords(std::make_unique_for_overwrite<float[]>(3 * size_t(capacity)))
        , colours(std::make_unique_for_overwrite<SRGBA[]>(size_t(capacity)))
        , intensities(std::make_unique_for_overwrite<float[]>(size_t(capacity)))
        , classes(std::make_unique_for_overwrite<short[]>(size_t(capacity)))
        , cubes(static_cast<PointCacheBoxIndex*>(::operator new[](size_t(capacity) * sizeof(PointCacheBoxIndex))))
        , owners(std::make_unique_for_overwrite<quint8[]>(size_t(capacity)))
        , capacity(capacity)
    {
    }
    // Room for n points in the arrays; only between steps (they are the step's until it is done).
    void reserve(int n)
    {
        if (n <= capacity)
            return;
        BuilderChunk larger(n);
        coords = std::move(larger.coords);
        colours = std::move(larger.colours);
        intensities = std::move(larger.intensities);
        classes = std::move(larger.classes);
        cubes = std::move(larger.cubes);
        owners = std::move(larger.owners);
        capacity = n;
    }
    struct Release {
        void operator()(PointCacheBoxIndex* p) const { ::operator delete[](p); }
    };
    std::unique_ptr<float[]> coords;
    std::unique_ptr<SRGBA[]> colours;
    std::unique_ptr<float[]> intensities;
    std::unique_ptr<short[]> classes;
    std::unique_ptr<PointCacheBoxIndex, Release> cubes; // where the builder finds the cube of each point
    std::unique_ptr<quint8[]> owners;                    // and its build thread
    int capacity;
    // The points of a LAS reader, as decoded; or for records read on the indexing thread, the
    // first is where they are read and decoded a block at a time.
    LasPointBlock las[kBlocksPerChunk];
    std::size_t taken[kBlocksPerChunk] = {}; // the points of each that are stored
    int blocks = 0;                         // blocks of LAS points held
    std::vector<CCPoint> copied;            // or those of another reader
    ParallelCubeBuilder::Ticket written = 0; // the build step that takes them
    // Found while preparing: the classes counted, and the extremes of the points of input
    // `input` while the headers' guess is checked. Gathered by the reading thread once the
    // step is done.
    std::array<qint64, 256> classCounts{};
    qint64 counted = 0; // points whose classes are in classCounts
    cacheWriter::InputExtremes seen;
    qsizetype input = -1;
};
static_assert(std::is_trivially_copyable_v<PointCacheBoxIndex> && std::is_trivially_destructible_v<PointCacheBoxIndex>,
              "the builder assigns cube indices into raw memory");

// How a chunk's points become the cache's: coordinates relative to the first point, colours as
// the cache keeps them (the high byte of 16-bit ones; grey when the clouds carry none).
struct PointRules {
    double x0, y0, z0;
    bool coloured;
    int colourShift;
};

// Fills the chunk's arrays from `n` points, from its point `at` on, and counts their classes; runs
// on an indexing thread.
template <typename Point>
void preparePoints(const Point* points, std::size_t n, const PointRules& rules, BuilderChunk& chunk, std::size_t at)
{
    float* xyz = chunk.coords.get() + 3 * at;
    SRGBA* rgba = chunk.colours.get() + at;
    float* intensity = chunk.intensities.get() + at;
    short* cls = chunk.classes.get() + at;
    std::array<qint64, 256>& classCounts = chunk.classCounts;
    const double x0 = rules.x0, y0 = rules.y0, z0 = rules.z0;
    const int colourShift = rules.colourShift;
    for (std::size_t j = 0; j < n; ++j) {
        const CacheFields p = fieldsOf(points[j]);
        xyz[3 * j] = float(p.x - x0);
        xyz[3 * j + 1] = float(p.y - y0);
        xyz[3 * j + 2] = float(p.z - z0);

        intensity[j] = float(p.intensity);
        cls[j] = short(p.cls);
        ++classCounts[p.cls];
        rgba[j] = rules.coloured ? SRGBA(std::uint8_t(p.r >> colourShift), std::uint8_t(p.g >> colourShift),
                                         std::uint8_t(p.b >> colourShift), 255)
                                 : SRGBA(kGreyWithoutColour, kGreyWithoutColour, kGreyWithoutColour, 255);
    }
}

// The m records from `first` on, read where they lie and decoded into the block's points. Its
// buffers only grow: a block reused is never cleared before it is overwritten.
void readBlock(const LasReader& records, std::uint64_t first, std::size_t m, LasPointBlock& block)
{
    const std::size_t length = records.recordLength();
    if (block.raw.size() < m * length)
        block.raw.resize(m * length);
    if (block.points.size() < m)
        block.points.resize(m);
    records.readRawRecordsAt(first, block.raw.data(), m);
    records.decodeRecords(block.raw.data(), m, block.points.data());
}

// Reads and decodes the records [first, first + n) of `records` a block at a time into the chunk's
// first LAS block, and prepares their points into the chunk's arrays; runs on an indexing thread.
// A record that cannot be read throws RecordsNotRead for input `input`, named `inputName`.
void readAndPrepare(const LasReader& records, std::uint64_t first, std::size_t n, const PointRules& rules,
                    bool guessing, BuilderChunk& chunk, qsizetype input, const QString& inputName)
{
    LasPointBlock& block = chunk.las[0];
    std::size_t at = 0;
    try {
        while (at < n) {
            const std::size_t m = std::min<std::size_t>(kBlockSize, n - at);
            readBlock(records, first + at, m, block);
            if (guessing)
                chunk.seen.take(block.points.data(), m);
            preparePoints(block.points.data(), m, rules, chunk, at);
            at += m;
        }
    } catch (const std::exception& e) {
        throw RecordsNotRead(input, userErrorText(e, inputName));
    }
}

} // namespace

struct cacheWriter::CountedCubes {
    std::shared_ptr<const PointCacheBuilder::CubeCounts> counts;
    SVector3d origin;
    QStringList names; // the cube files' names, in name order
    // Each input's colour maxima, and whether its point format has colours.
    std::vector<std::array<std::uint16_t, 3>> colourMaxima;
    std::vector<bool> colour;
};

std::unique_ptr<cacheWriter::CountedCubes> cacheWriter::countCubes(const QString& base) const
{
    std::vector<std::unique_ptr<cloudReader>> readers;
    // The records of every input, a chunk at a time as the build takes them: chunk s is of the
    // input whose chunks begin at or before it. Taken in turn, never listed (a header may
    // claim more records than its file holds: reading them says so).
    struct Input {
        const LasReader* records;
        std::uint64_t firstChunk;
    };
    std::vector<Input> inputs;
    std::uint64_t chunks = 0;
    const LasReader* firstRecords = nullptr;
    for (const QString& input : inFilesList) {
        std::unique_ptr<cloudReader> reader(factory->getReader(input));
        if (!reader || !reader->openFile(input) || !reader->recordsAt())
            return nullptr;
        const LasReader* records = reader->recordsAt();
        inputs.push_back({records, chunks});
        chunks += records->pointCount() / kChunkPoints + (records->pointCount() % kChunkPoints != 0 ? 1 : 0);
        if (!firstRecords && records->pointCount() > 0)
            firstRecords = records;
        readers.push_back(std::move(reader));
    }
    if (!firstRecords)
        return nullptr;
    auto counted = std::make_unique<CountedCubes>();
    try {
        // The build's origin: the first point it is given.
        LasPointBlock first;
        readBlock(*firstRecords, 0, 1, first);
        counted->origin = SVector3d{first.points[0].x, first.points[0].y, first.points[0].z};
    } catch (const std::exception&) {
        return nullptr;
    }
    const SVector3d origin = counted->origin;
    const int threads = int(std::min<std::uint64_t>(std::uint64_t(machineThreads()), chunks));
    std::vector<PointCacheBuilder::CubeCounts> found{std::size_t(threads)};
    // Each thread's colour maxima of each input.
    using Colours = std::array<std::uint16_t, 3>;
    std::vector<std::vector<Colours>> colours(std::size_t(threads), std::vector<Colours>(readers.size(), Colours{}));
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> failed{false};
    const auto count = [&](int t) {
        try {
            // The coordinates and cubes exactly as the build finds them (preparePoints, the
            // builder's divider).
            const PointCacheDivider grid(m_cubeSize);
            LasPointBlock block;
            std::vector<float> xyz(3 * std::size_t(kBlockSize));
            std::vector<PointCacheBoxIndex> cubes(kBlockSize);
            PointCacheBuilder::CubeCounts& mine = found[std::size_t(t)];
            std::vector<Colours>& mostColour = colours[std::size_t(t)];
            for (std::uint64_t c; !failed.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < chunks;) {
                const auto in = std::prev(std::upper_bound(inputs.begin(), inputs.end(), c,
                                                           [](std::uint64_t at, const Input& i) { return at < i.firstChunk; }));
                const LasReader& records = *in->records;
                const std::uint64_t firstRecord = (c - in->firstChunk) * std::uint64_t(kChunkPoints);
                const std::size_t n = std::size_t(std::min<std::uint64_t>(kChunkPoints, records.pointCount() - firstRecord));
                for (std::size_t at = 0; at < n; at += kBlockSize) {
                    const std::size_t m = std::min<std::size_t>(kBlockSize, n - at);
                    readBlock(records, firstRecord + at, m, block);
                    Colours& most = mostColour[std::size_t(in - inputs.begin())];
                    for (std::size_t j = 0; j < m; ++j) {
                        const CacheFields p = fieldsOf(block.points[j]);
                        xyz[3 * j] = float(p.x - origin.x);
                        xyz[3 * j + 1] = float(p.y - origin.y);
                        xyz[3 * j + 2] = float(p.z - origin.z);
                        most[0] = std::max(most[0], p.r);
                        most[1] = std::max(most[1], p.g);
                        most[2] = std::max(most[2], p.b);
                    }
                    grid.getBoxIndices(xyz.data(), qint64(m), origin, cubes.data());
                    for (std::size_t i = 0; i < m;) {
                        std::size_t end = i + 1;
                        while (end < m && cubes[end] == cubes[i])
                            ++end;
                        mine[cubes[i]] += qint64(end - i);
                        i = end;
                    }
                    if (mine.size() > PointCacheBuilder::kMaxOccupiedCubes)
                        throw CubeLimitExceeded("too many cubes"); // the build says so
                }
            }
        } catch (...) {
            failed = true; // records that cannot be read, a point without a cube: the build says
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(count, t);
        } catch (const std::system_error&) {
            break; // the threads running share the records
        }
    }
    count(0);
    for (std::thread& h : helpers)
        h.join();
    if (failed)
        return nullptr;
    auto counts = std::make_shared<PointCacheBuilder::CubeCounts>(std::move(found.front()));
    for (std::size_t t = 1; t < found.size(); ++t)
        for (auto it = found[t].cbegin(); it != found[t].cend(); ++it)
            (*counts)[it.key()] += it.value();
    if (counts->size() > PointCacheBuilder::kMaxOccupiedCubes)
        return nullptr;
    // The colours of each input, as the scan of its records finds them.
    counted->colourMaxima.assign(readers.size(), Colours{});
    for (const std::vector<Colours>& mine : colours)
        for (std::size_t i = 0; i < mine.size(); ++i)
            for (int c = 0; c < 3; ++c)
                counted->colourMaxima[i][std::size_t(c)] = std::max(counted->colourMaxima[i][std::size_t(c)], mine[i][std::size_t(c)]);
    for (const std::unique_ptr<cloudReader>& reader : readers)
        counted->colour.push_back(reader->headerSaysColour());
    for (auto it = counts->cbegin(); it != counts->cend(); ++it)
        counted->names.append(QFileInfo(cacheTools::cubeFileName(base, it.key().getX(), it.key().getY(), it.key().getZ()))
                                  .fileName());
    // As the cache's listing orders them (by name).
    std::sort(counted->names.begin(), counted->names.end());
    counted->counts = std::move(counts);
    return counted;
}

cacheWriter::Stored cacheWriter::storePoints(const QString& base, const CountedCubes* counted,
                                             PointCacheRandomizer* early)
{
    // Only the red range of all inputs decides whether the clouds carry colour.
    const bool coloured = m_rgbMax[0] > m_rgbMin[0];

    // The cubes are built on threads of their own, shared out by cube; the points of each chunk
    // are prepared on the builder's indexing threads: records that lie plainly in their file are
    // read and decoded there too, while this thread only hands out which records each chunk
    // takes; other readers' points are taken from the readers here, as they decode them. The
    // points reach the builder in the order read, however they are cut into chunks, so the
    // files are the same either way.
    std::vector<BuilderChunk> chunks; // before the builder: its queued steps use them
    chunks.reserve(kChunksInFlight);
    for (int c = 0; c < kChunksInFlight; ++c)
        chunks.emplace_back(kChunkPoints);
    ParallelCubeBuilder builder(
        m_buildThreads > 0 ? m_buildThreads : threadsFor(m_count, ParallelCubeBuilder::defaultThreads()),
        m_buildThreads > 0 ? 0 : threadsFor(m_count, machineThreads()));
    builder.setBuildPortionPoints(kBuildPortionPoints);
    bool closed = false;
    const auto dropBuilder = qScopeGuard([&] {
        // A build that did not end: its buffered points are dropped, its files closed.
        if (closed)
            return;
        builder.setEndFlag(true);
        try {
            builder.discard();
        } catch (const std::exception& e) {
            qWarning() << "cacheWriter::storePoints -" << e.what();
        }
    });

    m_stored = 0;
    m_allInputsRead = true;
    // With the headers' guess every point is read: the count is checked at the end.
    const qint64 limit = m_guessing ? std::numeric_limits<qint64>::max() : m_count;
    std::vector<InputExtremes> extremes(m_guessing ? std::size_t(inFilesList.size()) : 0);
    std::array<qint64, 256> classCounts{};
    // Why the records of the input being read could not be read, when they could not.
    QString recordsNotRead;
    // What the step of a chunk found, once it is done (a failed step is thrown here, but for
    // records not read, which end the reading of their input).
    const auto gather = [&](BuilderChunk& chunk) {
        try {
            builder.wait(chunk.written);
        } catch (const RecordsNotRead& e) {
            // The steps queued until now are skipped: the run of the input ends here.
            if (recordsNotRead.isEmpty())
                recordsNotRead = e.text();
        }
        chunk.written = 0;
        if (chunk.counted > 0)
            for (std::size_t c = 0; c < classCounts.size(); ++c)
                classCounts[c] += std::exchange(chunk.classCounts[c], 0);
        chunk.counted = 0;
        if (chunk.input >= 0 && m_guessing)
            extremes[std::size_t(chunk.input)].merge(std::exchange(chunk.seen, InputExtremes{}));
        chunk.input = -1;
    };
    bool begun = false;
    const auto begin = [&](const CacheFields& f) {
        m_firstPoint = CCPoint(f.x, f.y, f.z, f.intensity, f.cls, f.r, f.g, f.b);
        begun = true;
        builder.begin(base, m_cubeSize, SVector3d{f.x, f.y, f.z});
        // The counts hold for the grid they were made on: this edge and this origin.
        if (counted && early && counted->origin.x == f.x && counted->origin.y == f.y && counted->origin.z == f.z)
            builder.expectCounts(counted->counts, [early](const QString& cube) { early->shuffleFinished(cube); });
    };
    std::size_t current = 0;
    // Queues the chunk's n points, which `prepare` puts into its arrays on an indexing thread.
    const auto queue = [&](BuilderChunk& chunk, std::size_t n, qsizetype input, std::function<void()> prepare) {
        chunk.counted = qint64(n);
        chunk.input = m_guessing ? input : -1;
        chunk.written = builder.queue(int(n), chunk.coords.get(), chunk.colours.get(), chunk.intensities.get(),
                                      chunk.classes.get(), nullptr, nullptr, chunk.cubes.get(), chunk.owners.get(),
                                      std::move(prepare));
        m_stored += qint64(n);
        current = (current + 1) % chunks.size();
    };

    for (qsizetype i = 0; i < inFilesList.size(); ++i) {
        const QString& input = inFilesList.at(i);
        std::unique_ptr<cloudReader> reader(openReader(input));
        if (!reader) {
            m_allInputsRead = false;
            continue;
        }
        if (m_guessing) {
            InputExtremes& e = extremes[std::size_t(i)];
            e.read = true;
            QVector<double> v;
            reader->getMinMax(v);
            for (int k = 0; k < 6 && k < v.size(); ++k)
                e.header[k] = v[k];
        }
        const int colourShift = m_colourShifts[std::size_t(i)];
        const auto rules = [&] {
            return PointRules{m_firstPoint.X, m_firstPoint.Y, m_firstPoint.Z, coloured, colourShift};
        };
        recordsNotRead.clear();
        if (const LasReader* records = reader->recordsAt()) {
            // A chunk of records at a time, read where they lie by the indexing threads. No more
            // than counted: a surplus is dropped.
            const std::uint64_t total = records->pointCount();
            for (std::uint64_t next = 0; next < total && m_stored < limit && recordsNotRead.isEmpty();) {
                BuilderChunk& chunk = chunks[current];
                gather(chunk);
                if (!recordsNotRead.isEmpty())
                    break;
                const std::size_t n = std::size_t(std::min<std::uint64_t>(
                    {std::uint64_t(kChunkPoints), total - next, std::uint64_t(limit - m_stored)}));
                if (!begun) {
                    LasPointBlock& first = chunk.las[0];
                    try {
                        readBlock(*records, next, 1, first);
                    } catch (const std::exception& e) {
                        recordsNotRead = userErrorText(e, input);
                        break;
                    }
                    begin(fieldsOf(first.points[0]));
                }
                queue(chunk, n, i,
                      [&chunk, records, next, n, rules = rules(), guessing = m_guessing, i, input] {
                          readAndPrepare(*records, next, n, rules, guessing, chunk, i, input);
                      });
                next += n;
            }
        } else {
            bool more = true;
            while (more && m_stored < limit) {
                // A few blocks of the reader a chunk, taken into the chunk whose step is done.
                BuilderChunk& chunk = chunks[current];
                gather(chunk);
                // LAS points are taken as the reader decoded them; other readers copy theirs. No
                // more than counted: a surplus is dropped.
                std::size_t n = 0;
                chunk.blocks = 0;
                bool las = true;
                while (more && chunk.blocks < kBlocksPerChunk && m_stored + qint64(n) < limit) {
                    const std::ptrdiff_t decoded = reader->lasBlock(chunk.las[chunk.blocks]);
                    if (decoded < 0) {
                        las = false;
                        break;
                    }
                    more = decoded > 0;
                    const std::size_t take = std::size_t(std::min<qint64>(decoded, limit - m_stored - qint64(n)));
                    chunk.taken[chunk.blocks++] = take;
                    n += take;
                }
                if (!las) {
                    more = reader->blockRead(kBlockSize, chunk.copied);
                    n = std::size_t(std::min<qint64>(qint64(chunk.copied.size()), limit - m_stored));
                }
                if (n == 0)
                    continue;
                chunk.reserve(int(n));
                if (!begun) {
                    int b = 0;
                    while (las && chunk.taken[b] == 0)
                        ++b;
                    begin(las ? fieldsOf(chunk.las[b][0]) : fieldsOf(chunk.copied[0]));
                }
                queue(chunk, n, i, [&chunk, las, n, rules = rules(), guessing = m_guessing] {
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
                });
            }
        }
        // The input's points all prepared before what they hold is judged.
        for (BuilderChunk& chunk : chunks)
            gather(chunk);
        if (!recordsNotRead.isEmpty()) {
            m_allInputsRead = false;
            reportError(input, recordsNotRead);
        }
        if (!reader->errorText().isEmpty())
            m_allInputsRead = false;
        if (m_guessing) {
            InputExtremes& e = extremes[std::size_t(i)];
            e.disagreements = reader->headerDisagreements(e.count, e.lo, e.hi);
        }
        finishReader(reader.release(), input);
    }
    for (int c = 0; c < 256; ++c)
        if (classCounts[std::size_t(c)] > 0)
            m_classes[c] += classCounts[std::size_t(c)];
    if (!begun)
        return Stored::NothingRead;
    // A run that failed to read an input is dropped whatever its extremes.
    if (m_guessing && m_allInputsRead && !acceptGuess(extremes))
        return Stored::HeadersWrong;
    // Every chunk written (a failure of one is thrown by the waits above), then the cubes finished.
    builder.close();
    closed = true;
    return Stored::Done;
}

QByteArray cacheWriter::headerCopy() const
{
    QByteArray header(kHeaderCopySize, '\0');
    if (!inFilesList.isEmpty())
        if (const auto bytes = cacheTools::readHeaderBytes(inFilesList.first()))
            header.replace(0, bytes->size(), *bytes);
    return header.left(kHeaderCopySize);
}

QByteArray cacheWriter::boxRecord() const
{
    SCacheBox box;
    box.pointsCount = m_stored;
    box.bbox = {m_min[0], m_min[1], m_min[2], m_max[0], m_max[1], m_max[2]};
    box.minIntensity = float(m_iMin);
    box.maxIntensity = float(m_iMax);
    box.origin = {m_firstPoint.X, m_firstPoint.Y, m_firstPoint.Z};
    box.minZ = m_min[2];
    box.maxZ = m_max[2];
    box.cubeSize = m_cubeSize;
    return CacheBoxFile::encode(box);
}

QVector<int> cacheWriter::classCodes() const
{
    QVector<int> codes;
    for (const auto& [code, count] : m_classes)
        codes << code;
    return codes;
}

void cacheWriter::setUpShuffle(PointCacheRandomizer& randomizer, const QString& base, qint64 points)
{
    // Several cubes at once, as the viewer's conversion does: each cube's order comes from the
    // seed and its place in name order, so the files are the same whatever the thread count.
    // The viewer leaves half the machine to its views; the converter has nothing else to do
    // by then, and takes every core (the threads share one shuffle's memory).
    randomizer.setPath(base, base);
    randomizer.setThreads(m_shuffleThreads > 0 ? m_shuffleThreads : threadsFor(points, machineThreads()));
    // The set syncs every cube when it replaces the earlier cache: each goes to disk as soon as
    // it is final, so that the commit waits only for the last ones.
    randomizer.setSyncAsShuffled(true);
    // Progress comes from the shuffling threads, one at a time, while this thread waits.
    connect(&randomizer, &PointCacheRandomizer::progressChanged, this, &cacheWriter::onBuilderMessage,
            Qt::ConnectionType(Qt::UniqueConnection | Qt::DirectConnection));
}

void cacheWriter::convert(QString fName, QStringList fileList, QList<int> classes)
{
    prepare(fName, fileList, classes);
    const QString base = baseName(outFileName);
    m_classes.clear();
    m_extremesFromPoints = false;
    m_shuffledWhileBuilding = 0;
    m_guessing = m_headersFirst && guessExtremes();
    if (!m_guessing) {
        if (!gatherExtremes()) {
            reportError(base, QStringLiteral("an input reported too few extremes"));
            return;
        }
        warnIfFlat();
    }
    m_cubeSize = cubeSizeFor(m_count, m_max[0] - m_min[0], m_max[1] - m_min[1], m_max[2] - m_min[2]);

    // The files of the cache are one set: the cubes are built in the set's work folder, and
    // the set replaces the files of an earlier cache of the name only once the new one is
    // whole. A failed or interrupted run leaves the earlier cache as it was, and what a killed
    // run left is removed (or its commit finished) when the set is made.
    std::unique_ptr<SafeFileSet> set;
    // After the set: its threads, which write in the set's work folder, end before it goes.
    PointCacheRandomizer randomizer;
    const auto discard = [&](const QString& why) {
        randomizer.abandonEarly();
        reportError(outFileName, why);
        TempFilePool::getInstance().closeAll();
        set.reset();
    };
    try {
        set = std::make_unique<SafeFileSet>(fileNameBytes(base));
        m_work = QFile::decodeName(QByteArray::fromStdString(set->workFolder())) + QLatin1Char('/')
                 + QFileInfo(base).fileName();
        if (m_workFolderReady)
            m_workFolderReady(m_work);
        setUpShuffle(randomizer, m_work, m_count);
        // Counted first: each cube is shuffled as soon as it is built. The same pass finds the
        // colours, which are otherwise found by a scan of their own.
        const std::unique_ptr<CountedCubes> counted =
            m_guessing && m_shuffleWhileBuilding ? countCubes(m_work) : nullptr;
        if (counted) {
            for (std::size_t i = 0; i < counted->colour.size(); ++i)
                takeColours(qsizetype(i), counted->colour[i] ? counted->colourMaxima[i].data() : nullptr,
                            counted->colour[i]);
            randomizer.beginEarly(counted->names);
        } else if (m_guessing) {
            guessColours();
        }
        Stored stored = storePoints(m_work, counted.get(), &randomizer);
        if (stored == Stored::HeadersWrong) {
            // The cubes were counted on the guessed grid: what was shuffled goes with them.
            randomizer.abandonEarly();
            // The points hold other than their headers claim (real surveys' header bounds are
            // often rounded): the store that found out gathered what they hold, and the points
            // are stored again from a clean start with it.
            TempFilePool::getInstance().closeAll();
            if (!cacheTools::removeCacheFiles(QFileInfo(m_work).absolutePath(), QFileInfo(m_work).fileName()))
                throw std::runtime_error("cacheWriter - " + m_work.toStdString()
                                         + ": the files of the first store cannot be removed");
            m_guessing = false;
            m_classes.clear();
            if (!m_extremesFromPoints) {
                if (!gatherExtremes()) {
                    discard(QStringLiteral("an input reported too few extremes"));
                    return;
                }
                warnIfFlat();
            }
            m_cubeSize = cubeSizeFor(m_count, m_max[0] - m_min[0], m_max[1] - m_min[1], m_max[2] - m_min[2]);
            stored = storePoints(m_work);
        }
        if (stored == Stored::NothingRead) {
            discard(QStringLiteral("no point could be read: no cache is written"));
            return;
        }
        if (!m_allInputsRead) {
            discard(QStringLiteral("not written: an input could not be read to its end; an "
                                   "earlier cache of this name is kept"));
            return;
        }
        setUpShuffle(randomizer, m_work, m_stored);
        randomizer.randomize(false);
        m_shuffledWhileBuilding = randomizer.shuffledEarly();
        qCDebug(lcConversion) << m_shuffledWhileBuilding << "cubes shuffled while the cache was built";
        // Last: a cube is cut back to its header while it is shuffled, and the header copy
        // is what makes a cache count as whole.
        replaceCache(*set, base);
    } catch (const std::bad_alloc&) {
        discard(QStringLiteral("not enough memory to build the cache of %1 points; nothing is kept")
                    .arg(m_count));
        return;
    } catch (const std::exception& e) {
        discard(userErrorText(e) + QStringLiteral("; nothing is kept"));
        return;
    }
    reportOutputDone(m_stored);
    emit conversionEnded(fName);
}
