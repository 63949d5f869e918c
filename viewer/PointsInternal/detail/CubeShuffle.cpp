#include "PointsInternal/detail/CubeShuffle.h"

#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/CacheFileWriter.h"
#include "PointsInternal/CubeDigest.h"
#include "PointsInternal/HeldCube.h"
#include "PointsInternal/detail/CubeFileLayout.h"
#include "PointsInternal/detail/FileFailure.h"

#include "Common/LogCategories.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

using CubeFileLayout::kPortionPoints;

namespace {

// Portion buffers, one array per attribute as a portion stores them. Ids and last-return flags
// are always allocated, so that one set serves cubes with and without them; ids() and lasts()
// give them only when the cube at hand holds them.
struct PortionArrays {
    PortionArrays()
        : coords(new float[3 * kPortionPoints])
        , colors(new SRGBA[kPortionPoints])
        , intens(new float[kPortionPoints])
        , classes(new ClassCode[kPortionPoints])
        , idArray(new int[kPortionPoints])
        , lastArray(new bool[kPortionPoints])
    {
    }
    int* ids() const { return hasIds ? idArray.get() : nullptr; }
    bool* lasts() const { return hasLasts ? lastArray.get() : nullptr; }

    std::unique_ptr<float[]> coords;
    std::unique_ptr<SRGBA[]> colors;
    std::unique_ptr<float[]> intens;
    std::unique_ptr<ClassCode[]> classes;
    std::unique_ptr<int[]> idArray;
    std::unique_ptr<bool[]> lastArray;
    bool hasIds = false;
    bool hasLasts = false;
};

void toRecords(const PortionArrays& from, CubeRecord* to, uint n)
{
    for (uint i = 0; i < n; ++i) {
        CubeRecord& r = to[i];
        r.xyz[0] = from.coords[3 * i];
        r.xyz[1] = from.coords[3 * i + 1];
        r.xyz[2] = from.coords[3 * i + 2];
        r.color = from.colors[i];
        r.inten = from.intens[i];
        r.cls = from.classes[i];
        r.id = from.hasIds ? from.idArray[i] : 0;
        r.last = from.hasLasts ? from.lastArray[i] : false;
    }
}

void fromRecords(const CubeRecord* from, PortionArrays& to, int m)
{
    for (int i = 0; i < m; ++i) {
        const CubeRecord& r = from[i];
        to.coords[3 * i] = r.xyz[0];
        to.coords[3 * i + 1] = r.xyz[1];
        to.coords[3 * i + 2] = r.xyz[2];
        to.colors[i] = r.color;
        to.intens[i] = r.inten;
        to.classes[i] = r.cls;
    }
    if (to.hasIds)
        for (int i = 0; i < m; ++i)
            to.idArray[i] = from[i].id;
    if (to.hasLasts)
        for (int i = 0; i < m; ++i)
            to.lastArray[i] = from[i].last;
}

// Elements held at once (records, or the bytes of a cube file), in a buffer that only grows
// (up to a limit) and is never cleared: every element taken is written before it is read.
template <typename T> class GrowingBuffer {
public:
    // Room for n elements; the buffer grows by half at least, never past `limit` (nor below n).
    T* take(size_t n, size_t limit = std::numeric_limits<size_t>::max())
    {
        if (n > m_capacity) {
            const size_t capacity = std::max(n, std::min(m_capacity + m_capacity / 2, limit));
            m_data.reset();
            m_data.reset(new T[capacity]);
            m_capacity = capacity;
        }
        return m_data.get();
    }
    T* data() const { return m_data.get(); }

private:
    std::unique_ptr<T[]> m_data;
    size_t m_capacity = 0;
};
using RecordBuffer = GrowingBuffer<CubeRecord>;

using CubeShuffle::drawUpTo;

// Fisher-Yates on the records: entry i swaps with an entry drawn from 0 .. i. The draws for
// a few entries ahead are made first, so that their records are fetched meanwhile.
// `record(i)`: the record at i (in one array, or in the blocks of a held cube).
template <typename Record> void shuffleRecordsAt(Record record, qint64 n, std::mt19937_64& random)
{
    constexpr qint64 kAhead = 16;
    quint64 ahead[kAhead];
    for (qint64 i = 1; i < n; i += kAhead) {
        const qint64 end = std::min(n, i + kAhead);
        for (qint64 k = i; k < end; ++k) {
            ahead[k - i] = drawUpTo(random, k);
            __builtin_prefetch(&record(qint64(ahead[k - i])), 1);
        }
        for (qint64 k = i; k < end; ++k)
            std::swap(record(k), record(qint64(ahead[k - i])));
    }
}

void shuffleRecords(CubeRecord* records, qint64 n, std::mt19937_64& random)
{
    shuffleRecordsAt([records](qint64 i) -> CubeRecord& { return records[i]; }, n, random);
}

} // namespace

// What one shuffling thread reuses from cube to cube.
struct CubeShuffle::Buffers {
    PortionArrays portion;
    std::unique_ptr<CubeRecord[]> readRecords{new CubeRecord[kPortionPoints]};
    std::unique_ptr<CubeRecord[]> writeRecords{new CubeRecord[kPortionPoints]};
    RecordBuffer cube; // a whole cube, or one bucket of a large one
    GrowingBuffer<char> file; // a whole cube file, as read and as written
};

namespace {

using ShuffleBuffers = CubeShuffle::Buffers;

// The planar arrays of one portion of m points at `at`, as a cube file lays them out.
struct PortionLayout {
    PortionLayout(char* at, qint64 m, bool ids, bool lasts)
        : coords(at)
        , colors(coords + m * CubeFileLayout::kCoordBytes)
        , intens(colors + m * CubeFileLayout::kColorBytes)
        , classes(intens + m * CubeFileLayout::kIntensityBytes)
        , idArray(ids ? classes + m * CubeFileLayout::kClassBytes : nullptr)
        , lastArray(lasts ? classes + m * CubeFileLayout::kClassBytes + (ids ? m * CubeFileLayout::kIdBytes : 0)
                          : nullptr)
    {
    }
    char* coords;
    char* colors;
    char* intens;
    char* classes;
    char* idArray;
    char* lastArray;
};

// The points of a whole cube file's portions (of `portion` points each, n in all) at `body`
// into records. A stored last-return byte other than 0 counts as set, as the reader takes it.
void bodyToRecords(char* body, qint64 n, int portion, bool ids, bool lasts, CubeRecord* to)
{
    const qint64 recordBytes = CubeFileLayout::pointRecordSize(ids, lasts);
    for (qint64 first = 0; first < n; first += portion) {
        const qint64 m = std::min<qint64>(portion, n - first);
        const PortionLayout from(body + first * recordBytes, m, ids, lasts);
        CubeRecord* r = to + first;
        for (qint64 i = 0; i < m; ++i) {
            std::memcpy(r[i].xyz, from.coords + 12 * i, 12);
            std::memcpy(&r[i].color, from.colors + 4 * i, 4);
            std::memcpy(&r[i].inten, from.intens + 4 * i, 4);
            std::memcpy(&r[i].cls, from.classes + 2 * i, 2);
            r[i].id = 0;
            r[i].last = false;
        }
        if (ids)
            for (qint64 i = 0; i < m; ++i)
                std::memcpy(&r[i].id, from.idArray + 4 * i, 4);
        if (lasts)
            for (qint64 i = 0; i < m; ++i)
                r[i].last = from.lastArray[i] != 0;
    }
}

// The records as the portions of a whole cube file (full portions of kPortionPoints, as the
// writers write them) at `body`.
// `run(first, m)`: m records in one array from record `first` on.
template <typename Run> void runsToBody(Run run, qint64 n, bool ids, bool lasts, char* body)
{
    const qint64 recordBytes = CubeFileLayout::pointRecordSize(ids, lasts);
    for (qint64 first = 0; first < n; first += kPortionPoints) {
        const qint64 m = std::min<qint64>(kPortionPoints, n - first);
        const PortionLayout to(body + first * recordBytes, m, ids, lasts);
        for (qint64 done = 0; done < m;) {
            const auto [r, k] = run(first + done, m - done);
            char* const coords = to.coords + 12 * done;
            char* const colors = to.colors + 4 * done;
            char* const intens = to.intens + 4 * done;
            char* const classes = to.classes + 2 * done;
            for (qint64 i = 0; i < k; ++i) {
                std::memcpy(coords + 12 * i, r[i].xyz, 12);
                std::memcpy(colors + 4 * i, &r[i].color, 4);
                std::memcpy(intens + 4 * i, &r[i].inten, 4);
                std::memcpy(classes + 2 * i, &r[i].cls, 2);
            }
            if (ids)
                for (qint64 i = 0; i < k; ++i)
                    std::memcpy(to.idArray + 4 * (done + i), &r[i].id, 4);
            if (lasts)
                for (qint64 i = 0; i < k; ++i)
                    to.lastArray[done + i] = r[i].last ? 1 : 0;
            done += k;
        }
    }
}

void recordsToBody(const CubeRecord* from, qint64 n, bool ids, bool lasts, char* body)
{
    runsToBody([from](qint64 first, qint64 m) { return std::pair{from + first, m}; }, n, ids, lasts, body);
}

// Reads every portion of a begun reader and hands each one over as records.
template <typename Sink> qint64 readRecords(CacheFileReader& reader, ShuffleBuffers& buffers, Sink sink)
{
    PortionArrays& portion = buffers.portion;
    CubeRecord* records = buffers.readRecords.get();
    qint64 read = 0;
    while (const uint got = reader.readBuffers(portion.coords.get(), portion.colors.get(),
                                               portion.intens.get(), portion.classes.get(),
                                               portion.ids(), portion.lasts())) {
        toRecords(portion, records, got);
        sink(records, got);
        read += got;
    }
    return read;
}

// Collects records into full portions and writes each one as soon as it is full.
class PortionOutput {
public:
    PortionOutput(CacheFileWriter& writer, ShuffleBuffers& buffers)
        : m_writer(writer), m_portion(buffers.portion), m_records(buffers.writeRecords.get())
    {
    }
    void append(const CubeRecord* records, qint64 n)
    {
        while (n > 0) {
            const int take = int(std::min<qint64>(n, kPortionPoints - m_count));
            std::copy(records, records + take, m_records + m_count);
            m_count += take;
            records += take;
            n -= take;
            if (m_count == kPortionPoints)
                flush();
        }
    }
    void flush()
    {
        if (m_count == 0)
            return;
        fromRecords(m_records, m_portion, m_count);
        m_writer.writeBuffers(m_portion.coords.get(), m_portion.colors.get(), m_portion.intens.get(),
                              m_portion.classes.get(), m_portion.ids(), m_portion.lasts(),
                              m_count);
        m_count = 0;
    }

private:
    CacheFileWriter& m_writer;
    PortionArrays& m_portion;
    CubeRecord* m_records;
    int m_count = 0;
};

// Temporary bucket files of a cube too large to hold whole, removed whatever happens. Their
// names end after ".cache", so no cube-file pattern ever takes them for cubes.
class Buckets {
public:
    Buckets(const QString& cubePath, int count)
    {
        for (int b = 0; b < count; ++b) {
            m_files.push_back(std::make_unique<QFile>(cubePath + QStringLiteral(".bucket%1").arg(b)));
            if (!m_files.back()->open(QIODevice::ReadWrite | QIODevice::Truncate))
                fail(b, "cannot create");
            m_pending.emplace_back();
        }
    }
    ~Buckets()
    {
        for (auto& file : m_files) {
            file->close();
            file->remove();
        }
    }
    void add(int b, const CubeRecord& record)
    {
        m_pending[b].push_back(record);
        if (m_pending[b].size() == kPendingRecords)
            writePending(b);
    }
    void writePending(int b)
    {
        const qint64 bytes = qint64(m_pending[b].size() * sizeof(CubeRecord));
        if (m_files[b]->write(reinterpret_cast<const char*>(m_pending[b].data()), bytes) != bytes)
            fail(b, "cannot write");
        m_pending[b].clear();
    }
    // Reads bucket b back into `records` and returns its number of records.
    size_t load(int b, RecordBuffer& records, size_t limit)
    {
        writePending(b);
        QFile& file = *m_files[b];
        const size_t n = size_t(file.size() / qint64(sizeof(CubeRecord)));
        const qint64 bytes = qint64(n * sizeof(CubeRecord));
        if (!file.flush() || !file.seek(0)
            || file.read(reinterpret_cast<char*>(records.take(n, limit)), bytes) != bytes)
            fail(b, "cannot read back");
        file.resize(0);
        return n;
    }

private:
    static constexpr size_t kPendingRecords = 4096;
    [[noreturn]] void fail(int b, const char* what)
    {
        FileFailure::throwFor("PointCacheRandomizer::shuffleCubeFile - " + m_files[b]->fileName().toStdString()
                                  + ": " + what + " the bucket file",
                              *m_files[b]);
    }
    std::vector<std::unique_ptr<QFile>> m_files;
    std::vector<std::vector<CubeRecord>> m_pending;
};

void checkCount(const QString& path, qint64 read, qint64 n)
{
    if (read != n)
        throw std::runtime_error("PointCacheRandomizer::shuffleCubeFile - " + path.toStdString()
                                 + ": read " + std::to_string(read) + " of " + std::to_string(n)
                                 + " points");
}

} // namespace

quint64 CubeShuffle::drawUpTo(std::mt19937_64& random, qint64 i)
{
    // The high 64 bits of a 64 x 64 product (bias below 2^-32).
    return quint64((unsigned __int128)random() * quint64(i + 1) >> 64);
}

void CubeShuffle::makePermutation(std::vector<quint32>& index, qint64 n, std::mt19937_64& random)
{
    if (n < 0 || n > qint64(0xffffffffu))
        throw std::length_error("CubeShuffle::makePermutation - " + std::to_string(n)
                                + " points do not fit a 32-bit index");
    index.resize(size_t(n));
    for (qint64 i = 0; i < n; ++i)
        index[size_t(i)] = quint32(i);
    for (qint64 i = 1; i < n; ++i)
        std::swap(index[size_t(i)], index[size_t(drawUpTo(random, i))]);
}

void CubeShuffle::BuffersDeleter::operator()(Buffers* buffers) const
{
    delete buffers;
}

CubeShuffle::BuffersPtr CubeShuffle::makeBuffers()
{
    return BuffersPtr(new Buffers);
}

qint64 CubeShuffle::shuffleCube(const QString& path, std::mt19937_64& random, qint64 maxPointsInMemory,
                                Buffers& buffers, CubeDigests* digests)
{
    CacheFileReader reader(path);
    reader.begin();
    const bool ids = reader.getContainsIds();
    const bool lasts = reader.getContainsLasts();
    const SDoubleBBox box = reader.getBoundingBox();
    const SVector3d origin = reader.getOrigin();
    const qint64 n = reader.getNumberOfPointsInFile();
    if (n == 0) {
        reader.finish();
        return 0;
    }
    buffers.portion.hasIds = ids;
    buffers.portion.hasLasts = lasts;
    CacheFileWriter writer(path, origin, box);
    SCubeDigest digest;
    if (digests)
        writer.keepDigest(&digest);
    const auto keepDigest = [&] {
        if (digests)
            digests->add(QFileInfo(path).fileName(), std::move(digest));
    };
    PortionOutput output(writer, buffers);
    auto beginWriting = [&] {
        if (!lasts)
            qCDebug(lcCache) << "PointCacheRandomizer::randomize - fileContainsLasts = false";
        writer.begin(ids, true, lasts);
    };

    maxPointsInMemory = std::max<qint64>(maxPointsInMemory, 2);
    if (n <= maxPointsInMemory) {
        // The whole file is read in one read and written in one write, through one buffer.
        CubeRecord* cube = buffers.cube.take(size_t(n), size_t(maxPointsInMemory));
        const qint64 bodyBytes = n * CubeFileLayout::pointRecordSize(ids, lasts);
        char* image = buffers.file.take(size_t(CubeFileLayout::kHeaderSize + bodyBytes));
        char* body = image + CubeFileLayout::kHeaderSize;
        reader.readAllPortions(body, n);
        reader.finish();
        bodyToRecords(body, n, reader.getPortionSize(), ids, lasts, cube);
        shuffleRecords(cube, n, random);
        recordsToBody(cube, n, ids, lasts, body);
        if (!lasts)
            qCDebug(lcCache) << "PointCacheRandomizer::randomize - fileContainsLasts = false";
        writer.writeWhole(image, n, ids, lasts);
        keepDigest();
        return n;
    } else {
        // Each point goes to a bucket drawn uniformly, each bucket is shuffled whole, and the
        // buckets follow one another: a uniform permutation, with one bucket in memory at a
        // time (about half the limit on average).
        // At most 256 buckets, each an open file; beyond that buckets grow past the limit.
        const int count = int(std::min<qint64>((2 * n + maxPointsInMemory - 1) / maxPointsInMemory, 256));
        Buckets buckets(path, count);
        const qint64 read = readRecords(reader, buffers, [&](const CubeRecord* r, uint m) {
            for (uint i = 0; i < m; ++i)
                buckets.add(int(drawUpTo(random, count - 1)), r[i]);
        });
        reader.finish();
        checkCount(path, read, n);
        beginWriting();
        for (int b = 0; b < count; ++b) {
            const size_t m = buckets.load(b, buffers.cube, size_t(maxPointsInMemory));
            shuffleRecords(buffers.cube.data(), qint64(m), random);
            output.append(buffers.cube.data(), qint64(m));
        }
    }
    output.flush();
    writer.finish();
    keepDigest();
    return n;
}

void CubeShuffle::shuffleHeld(SHeldCube& held, std::mt19937_64& random, Buffers& buffers, CubeDigests* digests)
{
    const qint64 n = held.count();
    shuffleRecordsAt([&held](qint64 i) -> CubeRecord& { return held.at(i); }, n, random);
    const qint64 bodyBytes = n * CubeFileLayout::pointRecordSize(false, false);
    char* image = buffers.file.take(size_t(CubeFileLayout::kHeaderSize + bodyBytes));
    runsToBody([&held](qint64 first, qint64 m) { return held.run(first, m); }, n, false, false,
               image + CubeFileLayout::kHeaderSize);
    held.release();
    CacheFileWriter writer(held.path, held.origin, held.box);
    SCubeDigest digest;
    writer.keepDigest(&digest);
    writer.writeWhole(image, n, false, false);
    if (digests)
        digests->add(QFileInfo(held.path).fileName(), std::move(digest));
}

