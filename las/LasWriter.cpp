/*
 * Writes a LAS file front to back, then returns to its start to store the final header. The first
 * points, or close() when there are none, trigger begin(), which fixes the header, VLRs and sink;
 * from then on the coordinate system can no longer be set. Points arrive as raw records or are
 * encoded into them block by block, and both ways pass through accumulate() before the sink, so
 * counts and bounds describe the records handed over. close() ends the sink, appends what follows
 * the points, rewrites the header and commits. A copy starts from a reader's header and records
 * and keeps its statistics while the point count is unchanged.
 */
#include "las/LasWriter.h"

#include "las/PointBlockSink.h"
#include "fileio/SafeFileWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Bounds the encode buffer: 150000 points go out as blocks of 65536, 65536 and 18928.
constexpr std::size_t kEncodeBlock = 65536; // points encoded per sink call

void setCreationDateToday(LasHeader& h)
{
    using namespace std::chrono;
    // system_clock counts in UTC, so the date can differ from the local one around midnight.
    const auto today = floor<days>(system_clock::now());
    const year_month_day ymd{today};
    const auto jan1 = sys_days{ymd.year() / January / 1};
    h.creationYear = std::uint16_t(int(ymd.year()));
    // Days are counted from 1, so 1 January gives 0 + 1 = 1.
    h.creationDayOfYear = std::uint16_t((today - jan1).count() + 1);
}

} // namespace

LasHeader LasWriter::newHeader(int versionMinor, int format, const LasScaling& scaling, std::uint16_t extraBytes)
{
    const LasPointFormatInfo* info = lasPointFormatInfo(format);
    if (!info)
        throw std::invalid_argument("LasWriter::newHeader - unknown point format " + std::to_string(format));
    if (versionMinor < 0 || versionMinor > 4)
        throw std::invalid_argument("LasWriter::newHeader - unsupported LAS version 1." + std::to_string(versionMinor));
    if (lasMinimumMinorVersion(format) > versionMinor)
        throw std::invalid_argument("LasWriter::newHeader - point format " + std::to_string(format) + " needs LAS 1."
                                    + std::to_string(lasMinimumMinorVersion(format)) + " or later, not 1."
                                    + std::to_string(versionMinor));
    // The record length is a 16-bit header field; the sum is made in 32 bits so that it cannot
    // wrap before the comparison.
    if (std::uint32_t(info->size) + extraBytes > 0xFFFF)
        throw std::invalid_argument("LasWriter::newHeader - " + std::to_string(extraBytes) + " extra bytes make the record too long");
    // What the reader refuses is never written: every raw coordinate must scale to a finite one.
    for (int a = 0; a < 3; ++a) {
        // 2147483648 is the largest magnitude of a 32-bit raw coordinate, so a finite result here
        // covers every raw value. Two finite inputs can still fail: a scale of 1e300 passes, one
        // of 1e305 overflows.
        const double scale = scaling.scale[a], offset = scaling.offset[a];
        if (!std::isfinite(scale) || scale == 0.0 || !std::isfinite(offset)
            || !std::isfinite(std::abs(scale) * 2147483648.0 + std::abs(offset)))
            throw std::invalid_argument(std::string("LasWriter::newHeader - the ") + "XYZ"[a]
                                        + " scale factor and offset must be finite and the scale non-zero");
    }
    LasHeader h;
    h.versionMajor = 1;
    h.versionMinor = std::uint8_t(versionMinor);
    h.headerSize = h.standardHeaderSize();
    h.offsetToPointData = h.headerSize;
    h.pointDataFormatByte = std::uint8_t(format);
    h.pointDataRecordLength = std::uint16_t(info->size + extraBytes);
    h.scaleX = scaling.scale[0];
    h.scaleY = scaling.scale[1];
    h.scaleZ = scaling.scale[2];
    h.offsetX = scaling.offset[0];
    h.offsetY = scaling.offset[1];
    h.offsetZ = scaling.offset[2];
    h.setSystemIdentifier("OTHER");
    h.setGeneratingSoftware("Vexal Viewer");
    setCreationDateToday(h);
    return h;
}

LasWriter::LasWriter(std::string path, LasHeader header, std::vector<LasVlr> vlrs, std::vector<LasVlr> evlrs)
    : m_path(std::move(path))
    , m_header(std::move(header))
    , m_vlrs(std::move(vlrs))
    , m_evlrs(std::move(evlrs))
{
    if (!m_evlrs.empty() && !m_header.hasEvlrFields())
        throw std::invalid_argument("LasWriter - " + m_path + ": EVLRs need LAS 1.4");
    // appendTo() picks the header layout from this flag, so it has to match the list a record is
    // in, whatever the caller had set.
    for (LasVlr& v : m_evlrs)
        v.extended = true;
    for (LasVlr& v : m_vlrs)
        v.extended = false;
}

// For an uncompressed source the reader's address is kept and used again in close(), so the reader
// must outlive that call. Header, records and the bytes before the points are taken over here.
LasWriter::LasWriter(CopyTag, std::string path, const LasReader& source)
    : m_path(std::move(path))
    , m_header(source.header())
    , m_vlrs(source.vlrs())
    , m_evlrs(source.evlrs())
    , m_bytesBeforePoints(source.bytesBeforePoints())
    , m_copy(true)
    , m_sourceCount(source.pointCount())
    , m_tailSource(source.isCompressed() ? nullptr : &source)
{
}

// True only for a copy from an uncompressed source to an uncompressed target, the one case where
// the bytes past the counted records can be carried over as they are.
bool LasWriter::carriesUncountedRecords() const
{
    return m_copy && m_tailSource && !wantsCompressedOutput(m_path);
}

std::unique_ptr<LasWriter> LasWriter::copyOf(std::string path, const LasReader& source)
{
    return std::unique_ptr<LasWriter>(new LasWriter(CopyTag{}, std::move(path), source));
}

LasWriter::~LasWriter() = default; // an unclosed writer's SafeFileWriter removes the temporary

void LasWriter::setCrsWkt(const std::string& wkt)
{
    if (m_begun)
        throw std::logic_error("LasWriter::setCrsWkt - " + m_path + ": the coordinate system must be set before the points");
    // Both lists are cleared because the old WKT may be in either one, and the new one may land in
    // the other.
    std::erase_if(m_vlrs, [](const LasVlr& v) { return v.is(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt); });
    std::erase_if(m_evlrs, [](const LasVlr& v) { return v.is(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt); });
    std::vector<std::uint8_t> text(wkt.begin(), wkt.end());
    text.push_back(0);
    // The terminating NUL counts too: a WKT of 65534 characters still fits a VLR, while one of
    // 65535 becomes 65536 bytes and needs an EVLR.
    const bool big = text.size() > 0xFFFF;
    if (big && !m_header.hasEvlrFields())
        throw std::invalid_argument("LasWriter::setCrsWkt - " + m_path + ": a WKT of " + std::to_string(text.size())
                                    + " bytes does not fit a VLR");
    LasVlr record = LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt, "OGC WKT", std::move(text), big);
    (big ? m_evlrs : m_vlrs).push_back(std::move(record));
    if (m_header.hasEvlrFields())
        m_header.globalEncoding |= 0x10; // the CRS is WKT, not GeoTIFF keys
}

void LasWriter::begin()
{
    // Runs before anything is derived from the header: it is handed the header and the VLR list,
    // and the format, scaling and sizes below are read from them afterwards.
    preparePointSinkHeader(m_path, m_header, m_vlrs);
    m_format = lasPointFormatInfo(m_header.pointFormat());
    if (!m_format)
        throw std::invalid_argument("LasWriter - " + m_path + ": unknown point format " + std::to_string(m_header.pointFormat()));
    if (m_header.pointDataRecordLength < m_format->size)
        throw std::invalid_argument("LasWriter - " + m_path + ": record length " + std::to_string(m_header.pointDataRecordLength)
                                    + " is shorter than point format " + std::to_string(m_format->format) + " needs");
    m_scaling = LasScaling::fromHeader(m_header);

    // This first pass only yields the header's size, which the point offset depends on. The header
    // is serialized again below, once the offset and the VLR count are filled in.
    std::vector<std::uint8_t> head = m_header.serialize();
    m_header.headerSize = std::uint16_t(head.size());
    std::vector<std::uint8_t> records;
    for (const LasVlr& v : m_vlrs)
        v.appendTo(records);
    const std::uint64_t offset = head.size() + records.size() + m_bytesBeforePoints.size();
    // The offset to the points is a 32-bit header field, also in files with EVLRs.
    if (offset > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("LasWriter - " + m_path + ": the VLRs are too large for the header area");
    m_header.numberOfVlrs = std::uint32_t(m_vlrs.size());
    m_header.offsetToPointData = std::uint32_t(offset);
    head = m_header.serialize();

    // The output is opened only after the checks above, so a header refused by them creates no
    // file. The order of the writes matches the sum in offset: header, VLRs, then the bytes before
    // the points.
    m_out = std::make_unique<SafeFileWriter>(m_path);
    m_out->write(head);
    m_out->write(records);
    m_out->write(m_bytesBeforePoints);

    PointSinkContext context;
    // The context points at members of this writer, and the sink is given the same header that
    // close() later completes.
    context.out = m_out.get();
    context.header = &m_header;
    context.vlrs = &m_vlrs;
    context.recordLength = m_header.pointDataRecordLength;
    m_sink = makePointBlockSink(m_path, context);
    m_begun = true;
}

// Called once per block, before the sink gets it. Without the 1.4 fields the count is limited to
// 32 bits, so the block that would pass 4294967295 throws and is not handed on.
void LasWriter::accumulate(const std::uint8_t* records, std::size_t n)
{
    m_span.add(records, n, m_format->format, m_header.pointDataRecordLength);
    m_count += n;
    if (!m_header.hasEvlrFields() && m_count > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("LasWriter - " + m_path + ": more than 4294967295 points need LAS 1.4");
}

// The records must already have the header's format and record length; they are passed on without
// conversion.
void LasWriter::writeRawRecords(const std::uint8_t* records, std::size_t n)
{
    if (m_closed)
        throw std::logic_error("LasWriter::writeRawRecords - " + m_path + ": the file is closed");
    if (!m_begun)
        begin();
    accumulate(records, n);
    m_sink->writeRecords(records, n);
}

void LasWriter::writePoints(const LasPoint* points, std::size_t n, const std::uint8_t* extraBytes)
{
    if (m_closed)
        throw std::logic_error("LasWriter::writePoints - " + m_path + ": the file is closed");
    if (!m_begun)
        begin();
    // Rethrown as the same type, so callers can still catch std::out_of_range, but with the path
    // and a count over all points given. Blocks before the refused one have already gone to the
    // sink.
    try {
        encodeAndWrite(points, n, extraBytes);
    } catch (const std::out_of_range& e) {
        throw std::out_of_range(refusalText(points, n, e));
    }
}

std::string LasWriter::refusalText(const LasPoint* points, std::size_t n, const std::exception& cause) const
{
    const std::string where = "LasWriter::writePoints - " + m_path + ": ";
    // Extended formats hold classes up to 255, so the explanation about legacy classes does not
    // apply and the codec's own text is used.
    if (m_format->extended)
        return where + cause.what();
    std::size_t count = 0;
    int first = -1;
    for (std::size_t i = 0; i < n; ++i)
        if (points[i].classification > kMaxLegacyClass) {
            first = first < 0 ? points[i].classification : first;
            ++count;
        }
    // No class is too high, so something else was refused, such as a coordinate that does not fit
    // 32 bits.
    if (count == 0)
        return where + cause.what();
    return where + std::to_string(count) + " of the " + std::to_string(n) + " points given have classes above "
        + std::to_string(kMaxLegacyClass) + " (the first: class " + std::to_string(first) + "), which point format "
        + std::to_string(m_format->format) + " cannot hold; nothing is written with another class";
}

void LasWriter::encodeAndWrite(const LasPoint* points, std::size_t n, const std::uint8_t* extraBytes)
{
    const std::uint16_t length = m_header.pointDataRecordLength;
    // What remains of each record after the standard fields. extraBytes holds this many bytes per
    // point, packed without gaps.
    const std::size_t extra = length - m_format->size;
    while (n > 0) {
        const std::size_t k = std::min(n, kEncodeBlock);
        m_encodeBuffer.resize(k * length);
        // The encoder leaves these bytes alone and the buffer is reused between blocks, so without
        // the zeroing a record would carry leftovers of an earlier block.
        if (extra > 0) {
            for (std::size_t i = 0; i < k; ++i) {
                std::uint8_t* dst = m_encodeBuffer.data() + i * length + m_format->size;
                if (extraBytes)
                    std::memcpy(dst, extraBytes + i * extra, extra);
                else
                    std::memset(dst, 0, extra);
            }
        }
        // Encoding comes before accumulate(), so a block that throws is neither counted nor
        // written.
        encodeLasRecords(points, k, m_format->format, length, m_scaling, m_encodeBuffer.data());
        accumulate(m_encodeBuffer.data(), k);
        m_sink->writeRecords(m_encodeBuffer.data(), k);
        points += k;
        if (extraBytes)
            extraBytes += k * extra;
        n -= k;
    }
}

void LasWriter::finishHeader()
{
    // A copy keeps the source's counts and bounds byte for byte unless points were added or
    // dropped; a new file always gets them from its points.
    if (!m_copy || m_count != m_sourceCount) {
        m_header.setPointCount(m_count);
        m_header.setPointsByReturn(m_span.byReturn);
        // With no points the raw bounds still hold their starting values, minimum above maximum,
        // and must not reach the header.
        if (m_count == 0) {
            m_header.minX = m_header.maxX = m_header.minY = m_header.maxY = m_header.minZ = m_header.maxZ = 0.0;
        } else {
            const LasRecordSpan& s = m_span;
            // The bounds come from the stored raw integers, not from the caller's doubles, so they
            // match what a reader computes: raw 12345 with scale 0.01 and offset 100 gives 223.45.
            m_header.minX = s.rawMin[0] * m_scaling.scale[0] + m_scaling.offset[0];
            m_header.maxX = s.rawMax[0] * m_scaling.scale[0] + m_scaling.offset[0];
            m_header.minY = s.rawMin[1] * m_scaling.scale[1] + m_scaling.offset[1];
            m_header.maxY = s.rawMax[1] * m_scaling.scale[1] + m_scaling.offset[1];
            m_header.minZ = s.rawMin[2] * m_scaling.scale[2] + m_scaling.offset[2];
            m_header.maxZ = s.rawMax[2] * m_scaling.scale[2] + m_scaling.offset[2];
        }
    }
}

void LasWriter::copyBytesPastCountedRecords()
{
    const std::uint64_t total = m_tailSource->bytesPastCountedRecords();
    // Copies in pieces of at most 1 MiB: 2500000 bytes go as 1048576, 1048576 and 402848. A total
    // of 0 gives an empty block and the loop does not run.
    std::vector<std::uint8_t> block(std::size_t(std::min<std::uint64_t>(total, 1 << 20)));
    for (std::uint64_t done = 0; done < total;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(block.size(), total - done));
        m_tailSource->readBytesPastCountedRecords(done, block.data(), n);
        m_out->write(block.data(), n);
        done += n;
    }
}

// A second call returns at once. The flag is set only after the commit, so a close that threw does
// not count as done.
void LasWriter::close()
{
    if (m_closed)
        return;
    // A writer that never received points still produces a complete file with header and VLRs.
    if (!m_begun)
        begin();
    // The sink has to finish before anything is appended behind the points or the position is
    // taken.
    m_sink->finish();
    if (carriesUncountedRecords() && m_count == m_sourceCount)
        copyBytesPastCountedRecords();
    // Taken after the uncounted bytes, so that it is the exact start of the first EVLR.
    const std::uint64_t evlrStart = m_out->position();
    std::vector<std::uint8_t> tail;
    for (const LasVlr& v : m_evlrs)
        v.appendTo(tail);
    m_out->write(tail);
    finishHeader();
    if (m_header.hasEvlrFields()) {
        m_header.numberOfEvlrs = std::uint32_t(m_evlrs.size());
        // Without EVLRs a copy keeps whatever its source had there (some writers point it at
        // the end of the file), so that an unchanged copy stays byte-identical.
        if (!m_evlrs.empty())
            m_header.startOfFirstEvlr = evlrStart;
        else if (!m_copy)
            m_header.startOfFirstEvlr = 0;
    } else if (m_header.versionMinor == 3 && !m_evlrs.empty()) {
        // Only a copy gets here with EVLRs: the other constructor and setCrsWkt() refuse them
        // without the 1.4 fields. Their position in the new file replaces the source's.
        m_header.startOfWaveformDataPacketRecord = evlrStart;
    }
    const std::vector<std::uint8_t> head = m_header.serialize();
    // The header is written over the one from begin(); a longer one would overwrite the first VLR,
    // and a shorter one would leave old bytes behind it.
    if (head.size() != m_header.headerSize)
        throw std::logic_error("LasWriter::close - " + m_path + ": header size changed while writing");
    m_out->writeAt(0, head.data(), head.size());
    m_out->commit();
    m_closed = true;
}
