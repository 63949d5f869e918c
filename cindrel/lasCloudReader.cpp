/*
 * Reads LAS and LAZ points through one LasReader per opened file and hands them out as CCPoints
 * (blockRead) or as whole decoded blocks (lasBlock). Both ways draw on the same block and
 * position, which ensurePoints refills from a pipeline made when points are first wanted. Opening
 * takes the coordinate extremes and the count from the header; a scan or a point pass may replace
 * them later. The descriptive methods answer from the header and its records and need an open
 * reader. The pipeline borrows the reader, so closing ends the pipeline first.
 */
#include "cindrel/lasCloudReader.h"

#include "Common/LocalPath.h"
#include "cindrel/PointFields.h"

#include "Common/ErrorText.h"
#include "las/LasBlockPipeline.h"
#include "las/LasPointFormat.h"
#include "las/LasPointBlock.h"
#include "las/LasReader.h"
#include "Common/LogCategories.h"
#include "fileio/ParallelLoop.h"
#include "pointread/LasPointValues.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

lasCloudReader::lasCloudReader(QObject* parent)
    : cloudReader(parent), m_block(std::make_unique<LasPointBlock>())
{
}

lasCloudReader::~lasCloudReader()
{
    closeFile();
}

bool lasCloudReader::formatRecognized(const QString& fileName)
{
    const QString suffix = suffixOf(fileName);
    return suffix == QLatin1String("las") || suffix == QLatin1String("laz");
}

bool lasCloudReader::openFile(const QString& fileName)
{
    // Drops the pipeline, block and position of an earlier file, so none of its points can turn up
    // among those of the new one.
    closeFile();
    m_fileName = fileName;
    m_warningText.clear();
    if (!LocalPath::exists(fileName)) {
        m_errorText = QStringLiteral("file does not exist");
        return false;
    }
    try {
        reader = std::make_unique<LasReader>(LocalPath::toBytes(fileName).toStdString());
    } catch (const std::exception& e) {
        reader.reset();
        m_errorText = userErrorText(e, fileName);
        qCDebug(lcConversion).noquote() << "lasCloudReader::openFile -" << e.what();
        return false;
    }
    const LasHeader& h = reader->header();
    xMax = h.maxX;
    yMax = h.maxY;
    zMax = h.maxZ;
    xMin = h.minX;
    yMin = h.minY;
    zMin = h.minZ;
    pointCount = qint64(reader->pointCount());
    // Read as the header counts; records past its count are said, not read.
    // (The text names the file, as the warning's line does already.)
    m_warningText = QString::fromLocal8Bit(reader->uncountedRecordsText().c_str());
    // Cut only on an exact match: for a.las, "a.las: more records" becomes "more records", while a
    // text that begins otherwise stays whole.
    if (const QString named = fileName + QLatin1String(": "); m_warningText.startsWith(named))
        m_warningText = m_warningText.mid(named.size());
    return true;
}

void lasCloudReader::closeFile()
{
    m_pipeline.reset(); // its threads read the reader
    reader.reset();
    m_block->points.clear();
    m_blockPos = 0;
}

bool lasCloudReader::getMinMax(QVector<double>& values)
{
    fillMinMax(values);
    return true;
}

bool lasCloudReader::ensurePoints()
{
    // After a failed read closeFile has emptied the reader, so later calls end here and leave the
    // error text as it was.
    if (!reader)
        return false;
    if (m_blockPos < m_block->size())
        return true;
    std::size_t got = 0;
    try {
        // Made only when points are wanted: recordsAt takes a missing pipeline as the sign that
        // this reader has not begun reading points itself.
        if (!m_pipeline)
            m_pipeline = std::make_unique<LasBlockPipeline>(*reader);
        got = m_pipeline->next(*m_block);
    } catch (const std::exception& e) {
        // A file cut short or damaged inside: the points before stay delivered.
        m_errorText = userErrorText(e, m_fileName);
        qCDebug(lcConversion).noquote() << "lasCloudReader::blockRead -" << e.what();
        closeFile();
        return false;
    }
    m_blockPos = 0;
    // At the plain end the reader stays open, unlike after a failure, so questions about the
    // header can still be answered.
    return got > 0;
}

bool lasCloudReader::blockRead(int blockSize, std::vector<CCPoint>& points)
{
    points.clear();
    // A negative size must stop here, since the casts to size_t below would turn it into a huge
    // one.
    if (!reader || blockSize <= 0)
        return false;
    points.reserve(std::size_t(blockSize));
    // One call may join several decoded blocks. With a blockSize of 100000 and blocks of, say,
    // 65536 points, the first round takes 65536 and the second 34464; m_blockPos then stands at
    // 34464 for the next call.
    while (points.size() < std::size_t(blockSize)) {
        if (!ensurePoints())
            break;
        const std::size_t take = std::min(std::size_t(blockSize) - points.size(), m_block->size() - m_blockPos);
        const bool extended = reader->header().pointFormat() >= 6;
        for (std::size_t i = m_blockPos; i < m_blockPos + take; ++i)
            points.push_back(LasPointValues::point(m_block->points[i], extended));
        m_blockPos += take;
    }
    // A full vector means only that more may follow: 200000 points read by 100000 answer true,
    // true, then false with no points. A failure also ends in false, and errorText() tells it from
    // the end.
    return points.size() == std::size_t(blockSize);
}

// The pointer is borrowed: closeFile, the next openFile or a failed read ends its life.
const LasReader* lasCloudReader::recordsAt() const
{
    // Only before this reader has read points itself: its own reading goes on from where it is.
    return reader && !m_pipeline && reader->readsRecordsAt() ? reader.get() : nullptr;
}

std::ptrdiff_t lasCloudReader::lasBlock(LasPointBlock& block)
{
    if (!ensurePoints()) {
        block.points.clear();
        return 0;
    }
    // The decoded block changes hands whole; the caller's buffers are decoded into next.
    std::swap(block, *m_block);
    // Points, raw bytes and first index must move together to keep describing the same records. If
    // blockRead took 34464 of 65536 points, the caller gets the other 31072, the raw bytes lose
    // 34464 record lengths, and firstIndex rises by 34464.
    if (m_blockPos > 0) {
        // What blockRead took of it already is not handed out again.
        block.points.erase(block.points.begin(), block.points.begin() + std::ptrdiff_t(m_blockPos));
        block.raw.erase(block.raw.begin(), block.raw.begin() + std::ptrdiff_t(m_blockPos * block.recordLength));
        block.firstIndex += m_blockPos;
    }
    // m_block now holds the caller's old buffers, perhaps with old points in them. Putting the
    // position at their end marks them as used up, so the next ensurePoints decodes a new block
    // instead of handing them out again.
    m_blockPos = m_block->size();
    return std::ptrdiff_t(block.size());
}

void lasCloudReader::warnAboutHeader(const LasPointStatistics& stats)
{
    for (const std::string& text : reader->headerDisagreements(stats))
        qWarning().noquote() << headerWarning(text);
}

QString lasCloudReader::headerWarning(const std::string& text)
{
    return QStringLiteral("WARNING: %1; the points' own values are used").arg(QString::fromLocal8Bit(text.c_str()));
}

void lasCloudReader::measureRoundedExtent()
{
    if (!reader || reader->isCompressed() || reader->header().boundsOnCoordinateGrid())
        return;
    LasPointStatistics stats;
    try {
        // Scanned into a local first, so a failed scan leaves the header's extent and count in
        // place.
        stats = reader->scanStatistics();
    } catch (const std::exception&) {
        return; // the points' own pass finds and says what is wrong
    }
    pointCount = qint64(stats.pointCount);
    if (stats.pointCount > 0) {
        xMin = stats.min[0];
        yMin = stats.min[1];
        zMin = stats.min[2];
        xMax = stats.max[0];
        yMax = stats.max[1];
        zMax = stats.max[2];
    }
}

QStringList lasCloudReader::pointFields() const
{
    QStringList fields;
    if (!reader)
        return fields;
    fields << PointFields::intensity() << PointFields::classes() << PointFields::format3Extras();
    if (reader->format().hasTime)
        fields << PointFields::gpsTime();
    if (reader->format().hasRgb)
        fields << PointFields::colour();
    if (const std::size_t extra = reader->extraByteCount(); extra > 0) {
        QStringList names;
        if (const LasVlr* d = reader->findRecord(LasRecordIds::kSpecUser, LasRecordIds::kExtraBytes))
            for (const std::string& name : extraBytesFieldNames(*d))
                names << QStringLiteral("\"%1\"").arg(QString::fromLatin1(name.c_str()));
        fields << (names.isEmpty() ? QStringLiteral("%1 extra byte(s) per point").arg(extra)
                                   : QStringLiteral("%1 extra byte(s) per point (%2) with their descriptors")
                                         .arg(extra)
                                         .arg(names.join(QStringLiteral(", "))));
    }
    if (reader->format().hasNir)
        fields << QStringLiteral("NIR");
    if (reader->format().hasWavePacket)
        fields << QStringLiteral("waveform packets");
    return fields;
}

std::vector<LasVlr> lasCloudReader::coordinateSystemRecords() const
{
    // The records are copied, so they stay usable after closeFile.
    std::vector<LasVlr> records;
    if (!reader)
        return records;
    for (const auto* list : {&reader->vlrs(), &reader->evlrs()})
        for (const LasVlr& v : *list)
            // libLAS wrote the WKT of files before LAS 1.4 under its own user.
            if (v.userIdText() == LasRecordIds::kProjectionUser || v.is("liblas", LasRecordIds::kOgcWkt))
                records.push_back(v);
    return records;
}

bool lasCloudReader::storedScaling(double scale[3], double offset[3]) const
{
    if (!reader)
        return false;
    const LasHeader& h = reader->header();
    // A stored integer times the scale plus the offset gives the coordinate: 123456 at scale 0.01
    // and offset 1000 is 2234.56.
    scale[0] = h.scaleX;
    scale[1] = h.scaleY;
    scale[2] = h.scaleZ;
    offset[0] = h.offsetX;
    offset[1] = h.offsetY;
    offset[2] = h.offsetZ;
    return true;
}

std::optional<bool> lasCloudReader::standardGpsTime() const
{
    const LasPointFormatInfo* info = reader ? lasPointFormatInfo(reader->header().pointFormat()) : nullptr;
    if (!info || !info->hasTime)
        return std::nullopt;
    // Only the lowest bit tells the kind of time, and the others are masked out: an encoding of 17
    // gives true, 16 gives false.
    return (reader->header().globalEncoding & 0x01) != 0;
}

bool lasCloudReader::headerSaysColour() const
{
    const LasPointFormatInfo* info = reader ? lasPointFormatInfo(reader->header().pointFormat()) : nullptr;
    // Judged by the point format alone: a file whose colours are all 0 still answers true if its
    // format has room for them.
    return info && info->hasRgb;
}

LasPointStatistics lasCloudReader::passStatistics(qint64 count, const double lo[3], const double hi[3]) const
{
    // What the points span and number (the counts by return are not gathered: the header's).
    LasPointStatistics stats;
    stats.pointCount = std::uint64_t(count);
    // Return numbers start at 1, array places at 0. Filling in the header's own counts keeps the
    // comparison from reporting a difference in numbers this pass never gathered.
    for (int r = 1; r <= 15; ++r)
        stats.pointsByReturn[std::size_t(r - 1)] = reader->header().pointsByReturn(r);
    // Without points, lo and hi may still hold the starting limits of calclulateRgbMinMax, which
    // must not pass for an extent.
    for (int a = 0; a < 3 && count > 0; ++a) {
        stats.min[a] = lo[a];
        stats.max[a] = hi[a];
    }
    return stats;
}

QStringList lasCloudReader::headerDisagreements(qint64 count, const double lo[3], const double hi[3]) const
{
    QStringList texts;
    if (reader)
        for (const std::string& text : reader->headerDisagreements(passStatistics(count, lo, hi)))
            texts << headerWarning(text);
    return texts;
}

bool lasCloudReader::prepareMinMax()
{
    if (!reader)
        return false;
    LasPointStatistics stats;
    try {
        stats = reader->scanStatistics();
    } catch (const std::exception& e) {
        m_errorText = userErrorText(e, m_fileName);
        reader.reset();
        return false;
    }
    warnAboutHeader(stats);
    pointCount = qint64(stats.pointCount);
    // A file without points keeps the header's extent, as there is nothing to replace it with.
    if (stats.pointCount > 0) {
        xMin = stats.min[0];
        yMin = stats.min[1];
        zMin = stats.min[2];
        xMax = stats.max[0];
        yMax = stats.max[1];
        zMax = stats.max[2];
    }
    return true;
}

bool lasCloudReader::calclulateRgbMinMax()
{
    rMax = gMax = bMax = rMin = gMin = bMin = iMax = iMin = 0;
    // Starting at the opposite limits lets the first point set both ends: a lone x of -5 gives -5
    // and -5, where a start at 0 would leave a maximum of 0. lowest() is needed because min() of a
    // double is the smallest positive value.
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::lowest()};
    qint64 count = 0;
    std::vector<CCPoint> block;
    bool more = true;
    while (more) {
        more = blockRead(100000, block);
        takeColourExtremes(block);
        for (const CCPoint& p : block) {
            const double v[3] = {p.X, p.Y, p.Z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
            }
        }
        count += qint64(block.size());
    }
    // What the points span and number, not what the header claims (said where they differ).
    if (reader)
        warnAboutHeader(passStatistics(count, lo, hi));
    // If reading broke off, blockRead has closed the reader: the header comparison is skipped, and
    // count and extent cover the points delivered before.
    pointCount = count;
    if (count > 0) {
        xMin = lo[0];
        yMin = lo[1];
        zMin = lo[2];
        xMax = hi[0];
        yMax = hi[1];
        zMax = hi[2];
    }
    return true;
}

bool lasCloudReader::scanColourMaxima(std::uint16_t maxima[3])
{
    const LasPointFormatInfo* info = reader ? lasPointFormatInfo(reader->header().pointFormat()) : nullptr;
    if (!info || !info->hasRgb || !reader->readsRecordsAt())
        return false;
    // Whether the cache carries colours, and how they are brought to 8 bits, hangs on these:
    // found before the points are stored, they spare a second store of every point. The
    // records are read in parallel, each thread a range of them, straight from the file.
    const std::uint64_t count = reader->pointCount();
    const std::size_t length = reader->recordLength();
    const std::size_t offset = info->rgbOffset;
    // Three 16-bit colours take 6 bytes; in a shorter record the loop below would read into the
    // next one or past the buffer.
    if (length < offset + 6)
        return false;
    constexpr std::uint64_t kRecordsPerRead = 8192;
    // Rounded up so the remainder gets a read of its own: 20000 records make 3 reads, the last of
    // 3616.
    const std::uint64_t reads = (count + kRecordsPerRead - 1) / kRecordsPerRead;
    // One thread for each 32768 records, at least one and at most what the machine offers: 100000
    // records ask for 3. hardware_concurrency() may return 0, which the inner max turns into 1.
    const int threads = int(std::clamp<std::uint64_t>(count / (4 * kRecordsPerRead), 1,
                                                      std::max(1u, std::thread::hardware_concurrency())));
    // Each thread's maxima and buffer.
    struct ThreadScan {
        std::array<std::uint16_t, 3> most{0, 0, 0};
        std::vector<std::uint8_t> raw;
    };
    // A slot for each thread lets them work without locks; the slots are merged after the run.
    std::vector<ThreadScan> found(std::size_t(ParallelLoop::threadsFor(std::size_t(reads), threads)));
    try {
        ParallelLoop::run(std::size_t(reads), int(found.size()), [&](std::size_t r, int thread) {
            ThreadScan& mine = found[std::size_t(thread)];
            const std::uint64_t at = std::uint64_t(r) * kRecordsPerRead;
            const std::size_t n = std::size_t(std::min(kRecordsPerRead, count - at));
            mine.raw.resize(std::size_t(kRecordsPerRead) * length);
            reader->readRawRecordsAt(at, mine.raw.data(), n);
            const std::uint8_t* rgb = mine.raw.data() + offset;
            for (std::size_t i = 0; i < n; ++i, rgb += length)
                for (int c = 0; c < 3; ++c)
                    mine.most[std::size_t(c)] = std::max<std::uint16_t>(
                        mine.most[std::size_t(c)], std::uint16_t(rgb[2 * c] | (rgb[2 * c + 1] << 8)));
        });
    } catch (...) {
        return false; // the points' own pass finds and says what is wrong
    }
    // Written only once the whole scan has succeeded, so an answer of false leaves the caller's
    // array untouched.
    for (int c = 0; c < 3; ++c) {
        maxima[c] = 0;
        for (const ThreadScan& mine : found)
            maxima[c] = std::max(maxima[c], mine.most[std::size_t(c)]);
    }
    return true;
}
