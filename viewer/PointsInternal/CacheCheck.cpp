#include "PointsInternal/CacheCheck.h"

#include "Common/LocalPath.h"
#include "fileio/SafeFileWriter.h"

#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CacheVersionFile.h"
#include "PointsInternal/detail/CubeFileLayout.h"

#include "Common/RegularFile.h"
#include "fileio/ParallelLoop.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

const QByteArray kMagic("VXCUBCHK");
constexpr quint32 kVersion = CacheCheck::kRecordVersion;
constexpr quint32 kDigests = CacheCheck::kDigestsVersion; // without the highest class code
constexpr quint32 kSizesOnly = 1;    // the earliest record: sizes and counts
constexpr int kDigestBytes = 16; // MD5
// Above the record of the most cubes a build makes (PointCacheBuilder::kMaxOccupiedCubes, each
// name at most a file name's 255 bytes): a larger file is no record of ours.
constexpr qint64 kMaxRecordBytes = 16 << 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("CacheCheck", text);
}

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putI64(QByteArray& out, qint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

void putU64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// Reads what the record holds, each field checked against the bytes left.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool take(qsizetype n, QByteArrayView& out)
    {
        if (n < 0 || n > m_bytes.size() - m_at)
            return false;
        out = m_bytes.sliced(m_at, n);
        m_at += n;
        return true;
    }
    template <typename T> bool number(T& v)
    {
        QByteArrayView b;
        if (!take(sizeof(T), b))
            return false;
        v = qFromLittleEndian<T>(b.data());
        return true;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

struct CubeHeader {
    qint64 bytes = 0;
    int recordSize = 0; // 0: the header is not one a writer of ours makes
    QByteArray header;  // as read (fewer bytes than a header when the file is shorter)
};

// The size of a cube and the point record size its header gives; none when it cannot be read.
std::optional<CubeHeader> readCubeHeader(const QString& path)
{
    RegularFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    CubeHeader h;
    h.bytes = file.size();
    const QByteArray header = file.read(CubeFileLayout::kHeaderSize);
    h.header = header;
    if (header.size() < CubeFileLayout::kHeaderSize)
        return h;
    const auto flag = [&header](int at) { return header[at] == 0 || header[at] == 1; };
    if (flag(CubeFileLayout::kIdsAbsentOffset) && flag(CubeFileLayout::kLastsAbsentOffset)) {
        const CubeFileLayout::Header parsed = CubeFileLayout::parseHeader(header.constData());
        h.recordSize = CubeFileLayout::pointRecordSize(parsed.ids, parsed.lasts);
    }
    return h;
}

qint64 pointsOf(const CubeHeader& h)
{
    return h.bytes > CubeFileLayout::kHeaderSize ? (h.bytes - CubeFileLayout::kHeaderSize) / h.recordSize : 0;
}

CacheCheck::Verdict garbled(const QString& file, const QString& problem)
{
    return {file, problem, nullptr};
}

// The record at `path` as stored; Garbled when it cannot be read.
CacheCheck::Decoded readRecord(const QString& path, SCacheCheckRecord& record)
{
    RegularFile file(path, kMaxRecordBytes);
    return file.open(QIODevice::ReadOnly) ? CacheCheck::decode(file.readAll(), record) : CacheCheck::Decoded::Garbled;
}

} // namespace

QByteArray CacheCheck::encode(const SCacheCheckRecord& record)
{
    QByteArray out = kMagic;
    putU32(out, kVersion);
    out.append(record.boxDigest.leftJustified(kDigestBytes, '\0', true));
    putU32(out, record.highestClass.value_or(kLasHighestClass));
    putU32(out, quint32(record.cubes.size()));
    for (const SCacheCheckRecord::Cube& cube : record.cubes) {
        const QByteArray name = cube.name.toUtf8();
        putU32(out, quint32(name.size()));
        out.append(name);
        putI64(out, cube.bytes);
        putI64(out, cube.points);
        const SCubeDigest none;
        const SCubeDigest& content = cube.content ? *cube.content : none;
        putU64(out, content.header);
        putU32(out, quint32(content.portions.size()));
        for (const quint64 portion : content.portions)
            putU64(out, portion);
    }
    out.append(md5(out));
    return out;
}

CacheCheck::Decoded CacheCheck::decode(const QByteArray& bytes, SCacheCheckRecord& record)
{
    if (bytes.size() < kMagic.size() + 4 + kDigestBytes || !bytes.startsWith(kMagic))
        return Decoded::Garbled;
    const QByteArrayView body = QByteArrayView(bytes).chopped(kDigestBytes);
    if (md5(body.toByteArray()) != bytes.right(kDigestBytes))
        return Decoded::Garbled;
    Reader in(body.sliced(kMagic.size()));
    quint32 version = 0;
    in.number(version);
    if (version != kVersion && version != kDigests && version != kSizesOnly)
        return Decoded::OtherVersion;
    SCacheCheckRecord read;
    read.version = version;
    QByteArrayView digest;
    if (!in.take(kDigestBytes, digest))
        return Decoded::Garbled;
    read.boxDigest = digest.toByteArray();
    if (version == kVersion) {
        // A class code's field is 16 bits: a record saying more is none of ours.
        quint32 highest = 0;
        if (!in.number(highest) || highest > kWideHighestClass)
            return Decoded::Garbled;
        read.highestClass = quint16(highest);
    }
    quint32 count = 0;
    if (!in.number(count))
        return Decoded::Garbled;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        QByteArrayView name;
        SCacheCheckRecord::Cube cube;
        if (!in.number(length) || !in.take(qsizetype(length), name) || !in.number(cube.bytes)
            || !in.number(cube.points))
            return Decoded::Garbled;
        cube.name = QString::fromUtf8(name);
        if (version != kSizesOnly) {
            SCubeDigest content;
            quint32 portions = 0;
            if (!in.number(content.header) || !in.number(portions))
                return Decoded::Garbled;
            // Each digest read is a digest there: a count the record claims sizes nothing.
            for (quint32 k = 0; k < portions; ++k) {
                quint64 digest = 0;
                if (!in.number(digest))
                    return Decoded::Garbled;
                content.portions.push_back(digest);
            }
            content.bytes = cube.bytes;
            cube.content = std::move(content);
        }
        read.cubes.push_back(std::move(cube));
    }
    if (!in.atEnd())
        return Decoded::Garbled;
    record = std::move(read);
    return Decoded::Record;
}

SCacheCheckRecord CacheCheck::describe(const QString& folder, const QString& cacheName, const QStringList& cubes,
                                       const QByteArray& box, const CubeDigests* written, quint16 highestClass)
{
    SCacheCheckRecord record;
    record.boxDigest = md5(box);
    record.highestClass = highestClass;
    const QDir dir(folder);
    // A cache of a thousand cubes is a thousand opens: on several threads.
    constexpr qsizetype kCubesPerThread = 128;
    const int threads = ParallelLoop::threadsFor(std::size_t((cubes.size() + kCubesPerThread - 1) / kCubesPerThread),
                                                 int(std::max(1u, std::thread::hardware_concurrency())));
    record.cubes.resize(std::size_t(cubes.size()));
    ParallelLoop::run(std::size_t(cubes.size()), threads, [&](std::size_t i, int) {
        const QString& name = cubes[qsizetype(i)];
        const QString path = dir.filePath(name);
        const std::optional<CubeHeader> h = readCubeHeader(path);
        if (!h || h->recordSize == 0)
            throw std::runtime_error("CacheCheck::describe - " + path.toStdString()
                                     + ": the cube's header cannot be read");
        // What the writer took of the bytes in memory; a cube it did not write (one without
        // points, which the shuffle leaves as it is) is read. A file that is not what its writer
        // wrote (another size or header) is no cube of this build: the commit fails rather than
        // record it as one.
        const SCubeDigest* taken = written ? written->find(name) : nullptr;
        if (taken && (taken->bytes != h->bytes || taken->header != CubeDigest::ofHeader(h->header.constData())))
            throw std::runtime_error("CacheCheck::describe - " + path.toStdString() + ": the cube has "
                                     + std::to_string(h->bytes) + " bytes or a header other than its writer wrote ("
                                     + std::to_string(taken->bytes) + " bytes)");
        record.cubes[i] = {name.mid(cacheName.size()), h->bytes, pointsOf(*h), taken ? *taken : CubeDigest::ofFile(path)};
    });
    return record;
}

CacheCheck::Verdict CacheCheck::check(const QString& folder, const QString& cacheName, cacheTools::CubeNaming naming)
{
    CacheCheckRecordPtr read;
    Verdict verdict = checkAgainst(folder, cacheName, naming, read);
    verdict.record = std::move(read);
    return verdict;
}

CacheCheck::Verdict CacheCheck::checkAgainst(const QString& folder, const QString& cacheName,
                                             cacheTools::CubeNaming naming, CacheCheckRecordPtr& read)
{
    const QDir dir(folder);
    // A replacement killed between its renames may have left old and new files side by side,
    // each of which looks right: only the cache's next build finishes or drops it.
    if (SafeFileSet::replacementUnfinished(LocalPath::toBytes(dir.filePath(cacheName)).toStdString(),
                                           cacheTools::setMembers(cacheName)))
        return garbled(dir.filePath(cacheName), tr("a replacement of the cache was interrupted"));
    // No build of ours makes a link among a cache's files, and what one names is no file of the
    // cache: refused as a pipe is, whatever it points at.
    for (const QFileInfo& entry : dir.entryInfoList({cacheName + "*"}, QDir::AllEntries | QDir::Hidden | QDir::System))
        if (entry.isSymLink() && cacheTools::isFileOfCache(cacheName, entry.fileName(), naming))
            return garbled(entry.filePath(), tr("the file is a link, which no cache of ours holds"));
    const QString boxPath = dir.filePath(cacheName + ".box");
    RegularFile boxFile(boxPath, CubeFileLayout::kBoxFileSize);
    if (!boxFile.open(QIODevice::ReadOnly))
        return garbled(boxPath, tr("the cache's summary is missing or cannot be read"));
    const QByteArray boxBytes = boxFile.readAll();
    const std::optional<SCacheBox> box = CacheBoxFile::decode(boxBytes);
    if (!box)
        return garbled(boxPath, tr("the cache's summary is cut short (%1 bytes)").arg(boxBytes.size()));
    const QStringList cubes = cacheTools::listCubeFiles(folder, cacheName, naming);

    const QString recordPath = dir.filePath(cacheName + kSuffix);
    // A cache this build made proves itself by its record, or it is damaged; only an earlier
    // build's cache (the merger's caches keep no record either) is checked without one.
    const bool required = naming == cacheTools::CubeNaming::Built
                          && CacheVersionFile::recordRequired(LocalPath::folderOf(folder), cacheName);
    const bool recorded = LocalPath::exists(recordPath);
    if (!recorded && required)
        return garbled(recordPath, tr("the cache's check record is missing"));
    if (recorded) {
        SCacheCheckRecord record;
        const Decoded decoded = readRecord(recordPath, record);
        if (decoded == Decoded::Garbled)
            return garbled(recordPath, tr("the cache's check record is damaged"));
        if (required && (decoded != Decoded::Record || record.version < kDigests))
            return garbled(recordPath, tr("the cache's check record is of another version than its build wrote"));
        if (decoded == Decoded::Record) {
            read = std::make_shared<const SCacheCheckRecord>(record);
            if (md5(boxBytes) != record.boxDigest)
                return garbled(boxPath, tr("the summary is not the one the cubes were built with"));
            qint64 points = 0;
            QSet<QString> recorded;
            for (const SCacheCheckRecord::Cube& cube : record.cubes) {
                // The record is a file of the folder like any other: it names only cubes of this
                // cache, or it is not the one our build wrote.
                if (!cacheTools::cubeOf(cacheName, cacheName + cube.name, naming))
                    return garbled(recordPath, tr("the cache's check record names a file that is no cube of the cache"));
                const QString path = dir.filePath(cacheName + cube.name);
                const QFileInfo info(path);
                if (!info.isFile())
                    return garbled(path, tr("the cube is missing"));
                if (info.size() != cube.bytes)
                    return garbled(path, tr("the cube has %1 bytes where its build wrote %2")
                                             .arg(info.size())
                                             .arg(cube.bytes));
                points += cube.points;
                recorded.insert(cacheName + cube.name);
            }
            for (const QString& cube : cubes)
                if (!recorded.contains(cube))
                    return garbled(dir.filePath(cube), tr("the cube is not of the build that made the cache"));
            if (points != box->pointsCount)
                return garbled(boxPath, tr("the summary counts %1 points where the cubes hold %2")
                                            .arg(box->pointsCount)
                                            .arg(points));
            return {};
        }
        // A record of a later build: checked as an earlier build's cache.
    }

    // Without a record: each cube a whole number of points, and all of them the summary's count.
    qint64 points = 0;
    for (const QString& cube : cubes) {
        const QString path = dir.filePath(cube);
        const std::optional<CubeHeader> h = readCubeHeader(path);
        if (!h)
            return garbled(path, tr("the cube cannot be read"));
        if (h->bytes < CubeFileLayout::kHeaderSize)
            return garbled(path, tr("the cube is cut short (%1 bytes, less than its header)").arg(h->bytes));
        if (h->recordSize == 0)
            return garbled(path, tr("the cube's header is damaged"));
        if ((h->bytes - CubeFileLayout::kHeaderSize) % h->recordSize != 0)
            return garbled(path, tr("the cube is cut short (%1 bytes is no whole number of points)").arg(h->bytes));
        points += pointsOf(*h);
    }
    if (points != box->pointsCount)
        return garbled(boxPath, tr("the summary counts %1 points where the cubes hold %2: a cube is missing or cut short")
                                    .arg(box->pointsCount)
                                    .arg(points));
    return {};
}
