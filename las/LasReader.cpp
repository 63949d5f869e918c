#include "las/LasReader.h"

#include "las/LasInputFile.h"
#include "las/LasRecordCodec.h"
#include "las/PointBlockSource.h"
#include "las/detail/ByteIo.h"
#include "fileio/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Parses one VLR or EVLR header (54 or 60 bytes); the payload is read by the caller.
LasVlr parseRecordHeader(const std::uint8_t* b, bool extended, std::uint64_t& payloadSize)
{
    LasVlr v;
    v.extended = extended;
    v.reserved = lasio::get<std::uint16_t>(b);
    std::memcpy(v.userId.data(), b + 2, 16);
    v.recordId = lasio::get<std::uint16_t>(b + 18);
    if (extended) {
        payloadSize = lasio::get<std::uint64_t>(b + 20);
        std::memcpy(v.description.data(), b + 28, 32);
    } else {
        payloadSize = lasio::get<std::uint16_t>(b + 20);
        std::memcpy(v.description.data(), b + 22, 32);
    }
    return v;
}

} // namespace

LasReader::LasReader(std::string path, Open mode)
    : m_path(std::move(path))
{
    m_file = std::make_shared<LasInputFile>(m_path);
    readHeaderAndRecords();
    if (mode == Open::HeaderOnly)
        return;
    m_source = makePointBlockSource(sourceContext());
}

PointSourceContext LasReader::sourceContext() const
{
    PointSourceContext context;
    context.file = m_file;
    context.header = &m_header;
    context.vlrs = &m_vlrs;
    context.pointCount = m_header.pointCount();
    context.recordLength = m_header.pointDataRecordLength;
    context.pointDataEnd = m_pointDataEnd;
    return context;
}

LasReader::~LasReader() = default;

void LasReader::fail(const std::string& what) const
{
    throw std::runtime_error("LasReader - " + m_path + ": " + what);
}

bool LasReader::isCompressed() const { return isLaszipCompressed(m_header, m_vlrs); }

PointBlockSource& LasReader::source()
{
    if (!m_source)
        throw std::logic_error("LasReader - " + m_path + ": opened for its header only, the points cannot be read");
    return *m_source;
}

void LasReader::readHeaderAndRecords()
{
    std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(m_file->size(), LasHeader::kSize14)));
    m_file->readAt(0, bytes.data(), bytes.size(), "header");
    const std::uint16_t headerSize = LasHeader::peekHeaderSize(bytes.data(), bytes.size());
    if (headerSize > bytes.size() && headerSize <= m_file->size()) {
        bytes.resize(headerSize);
        m_file->readAt(0, bytes.data(), bytes.size(), "header");
    }
    m_header = LasHeader::parse(bytes.data(), bytes.size(), m_path);

    m_format = lasPointFormatInfo(m_header.pointFormat());
    if (!m_format)
        fail("unknown point format " + std::to_string(m_header.pointFormat()));
    if (m_header.pointDataRecordLength < m_format->size)
        fail("point record length " + std::to_string(m_header.pointDataRecordLength) + " is shorter than the "
             + std::to_string(m_format->size) + " bytes of point format " + std::to_string(m_format->format));
    if (m_header.offsetToPointData > m_file->size())
        fail("point data offset " + std::to_string(m_header.offsetToPointData) + " is past the end of the file ("
             + std::to_string(m_file->size()) + " bytes)");
    checkScaling();
    readVlrs();
    readEvlrs();
    m_crs = LasCrs::fromRecords(m_vlrs, m_evlrs, m_path, m_warnings);
}

void LasReader::checkScaling() const
{
    // Every raw coordinate (a 32-bit integer) must scale to a finite number, so that no point
    // of the file can carry an infinite or NaN coordinate into the code that bins points.
    const LasScaling s = LasScaling::fromHeader(m_header);
    for (int a = 0; a < 3; ++a) {
        const double scale = s.scale[a], offset = s.offset[a];
        const double farthest = std::abs(scale) * 2147483648.0 + std::abs(offset);
        if (!std::isfinite(scale) || !std::isfinite(offset) || scale == 0.0 || !std::isfinite(farthest)) {
            fail(std::string("the ") + "XYZ"[a] + " scale factor " + NumberText::general(scale) + " and offset "
                 + NumberText::general(offset)
                 + " do not give finite coordinates (scale factors must be finite and non-zero, offsets finite)");
        }
    }
}

void LasReader::readVlrs()
{
    // VLRs live between the header and the point data; every length is checked against that
    // room before anything is allocated, so a lying count or length stops at the first bad record.
    std::uint64_t at = m_header.headerSize;
    const std::uint64_t end = m_header.offsetToPointData;
    m_vlrs.reserve(std::min<std::uint32_t>(m_header.numberOfVlrs, std::uint32_t((end - at) / LasVlr::kVlrHeaderSize)));
    for (std::uint32_t i = 0; i < m_header.numberOfVlrs; ++i) {
        const std::string name = "VLR " + std::to_string(i + 1) + " of " + std::to_string(m_header.numberOfVlrs);
        if (at + LasVlr::kVlrHeaderSize > end)
            fail(name + " runs past the point data offset " + std::to_string(end));
        std::uint8_t head[LasVlr::kVlrHeaderSize];
        m_file->readAt(at, head, sizeof head, name.c_str());
        std::uint64_t payload = 0;
        LasVlr v = parseRecordHeader(head, false, payload);
        at += LasVlr::kVlrHeaderSize;
        if (at + payload > end)
            fail(name + " (" + v.userIdText() + "/" + std::to_string(v.recordId) + ", " + std::to_string(payload)
                 + " bytes) runs past the point data offset " + std::to_string(end));
        v.data.resize(std::size_t(payload));
        m_file->readAt(at, v.data.data(), v.data.size(), name.c_str());
        at += payload;
        m_vlrs.push_back(std::move(v));
    }
    m_bytesBeforePoints.resize(std::size_t(end - at));
    m_file->readAt(at, m_bytesBeforePoints.data(), m_bytesBeforePoints.size(), "bytes before the points");
}

void LasReader::readEvlrs()
{
    std::uint64_t at = 0;
    std::uint64_t count = 0;
    if (m_header.hasEvlrFields() && m_header.numberOfEvlrs > 0) {
        at = m_header.startOfFirstEvlr;
        count = m_header.numberOfEvlrs;
    } else if (m_header.versionMinor == 3 && m_header.startOfWaveformDataPacketRecord != 0
               && (m_header.globalEncoding & 0x02) != 0) {
        // 1.3: the one extended record is the waveform data packet record, inside the file.
        at = m_header.startOfWaveformDataPacketRecord;
        count = 1;
    }
    const std::uint64_t size = m_file->size();
    m_pointDataEnd = size;
    if (count == 0)
        return;
    if (at < m_header.offsetToPointData)
        fail("EVLR start " + std::to_string(at) + " lies before the point data");
    m_pointDataEnd = std::min(at, size);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string name = "EVLR " + std::to_string(i + 1) + " of " + std::to_string(count);
        if (at > size || size - at < LasVlr::kEvlrHeaderSize)
            fail(name + " runs past the end of the file (" + std::to_string(size) + " bytes)");
        std::uint8_t head[LasVlr::kEvlrHeaderSize];
        m_file->readAt(at, head, sizeof head, name.c_str());
        std::uint64_t payload = 0;
        LasVlr v = parseRecordHeader(head, true, payload);
        at += LasVlr::kEvlrHeaderSize;
        if (payload > size - at)
            fail(name + " (" + v.userIdText() + "/" + std::to_string(v.recordId) + ", " + std::to_string(payload)
                 + " bytes) runs past the end of the file (" + std::to_string(size) + " bytes)");
        v.data.resize(std::size_t(payload));
        m_file->readAt(at, v.data.data(), v.data.size(), name.c_str());
        at += payload;
        m_evlrs.push_back(std::move(v));
    }
}

std::optional<LasRecordsHeld> LasReader::recordsHeld() const
{
    if (m_source)
        return m_source->recordsHeld();
    if (isCompressed())
        return std::nullopt; // only the chunk table tells, and a header-only reader reads none
    return LasRecordsHeld{plainRecordsFitting(sourceContext()), false};
}

std::string LasReader::uncountedRecordsText() const
{
    const std::optional<LasRecordsHeld> held = recordsHeld();
    const std::uint64_t counted = pointCount();
    if (!held || held->count <= counted)
        return {};
    const std::uint64_t left = held->count - counted;
    if (held->atLeast)
        return m_path + ": the header counts " + std::to_string(counted) + " points, the file holds at least "
               + std::to_string(held->count) + " point records; the " + std::to_string(left)
               + " or more after the counted ones are not read";
    return m_path + ": the header counts " + std::to_string(counted) + " points, the file holds "
           + std::to_string(held->count) + " point records; the " + std::to_string(left)
           + " after the counted ones are not read";
}

std::uint64_t LasReader::bytesPastCountedRecords() const
{
    if (isCompressed())
        return 0;
    const std::uint64_t counted = m_header.offsetToPointData + pointCount() * recordLength();
    return m_pointDataEnd > counted ? m_pointDataEnd - counted : 0;
}

void LasReader::readBytesPastCountedRecords(std::uint64_t offset, std::uint8_t* dest, std::size_t n) const
{
    const std::uint64_t held = bytesPastCountedRecords();
    if (offset > held || n > held - offset)
        throw std::out_of_range("LasReader::readBytesPastCountedRecords - " + m_path + ": " + std::to_string(n)
                                + " bytes at " + std::to_string(offset) + " lie past the " + std::to_string(held)
                                + " bytes after the counted records");
    const std::uint64_t counted = m_header.offsetToPointData + pointCount() * recordLength();
    m_file->readAt(counted + offset, dest, n, "bytes after the counted point records");
}

const LasVlr* LasReader::findRecord(const char* user, std::uint16_t id) const
{
    for (const auto* list : {&m_vlrs, &m_evlrs})
        for (const LasVlr& v : *list)
            if (v.is(user, id))
                return &v;
    return nullptr;
}

std::size_t LasReader::readRawRecords(std::uint8_t* dest, std::size_t maxRecords)
{
    const std::size_t n = source().readRecords(dest, maxRecords);
    m_next += n;
    m_singlePos = m_single.size(); // a raw read moves past whatever readNextPoint held
    return n;
}

bool LasReader::readsRecordsAt() const { return m_source && m_source->readsRecordsAt(); }

void LasReader::readRawRecordsAt(std::uint64_t index, std::uint8_t* dest, std::size_t n) const
{
    if (!m_source)
        throw std::logic_error("LasReader - " + m_path + ": opened for its header only, the points cannot be read");
    m_source->readRecordsAt(index, dest, n);
}

void LasReader::decodeRecords(const std::uint8_t* raw, std::size_t n, LasPoint* out) const
{
    decodeLasRecords(raw, n, m_format->format, m_header.pointDataRecordLength, LasScaling::fromHeader(m_header), out);
}

std::size_t LasReader::readBlock(LasPointBlock& block, std::size_t maxPoints)
{
    const std::uint16_t length = m_header.pointDataRecordLength;
    const std::size_t want = std::size_t(std::min<std::uint64_t>(maxPoints, pointCount() - std::min(pointCount(), m_next)));
    block.recordLength = length;
    block.standardSize = m_format->size;
    block.firstIndex = m_next;
    if (block.raw.size() < want * length)
        block.raw.resize(want * length);
    const std::size_t n = readRawRecords(block.raw.data(), want);
    block.raw.resize(n * length);
    block.points.resize(n);
    decodeLasRecords(block.raw.data(), n, m_format->format, length, LasScaling::fromHeader(m_header), block.points.data());
    return n;
}

bool LasReader::readNextPoint(LasPoint& point)
{
    if (m_singlePos >= m_single.size()) {
        constexpr std::size_t kSingleBlock = 4096;
        if (readBlock(m_single, kSingleBlock) == 0)
            return false;
        m_singlePos = 0;
    }
    point = m_single.points[m_singlePos++];
    return true;
}

void LasReader::seek(std::uint64_t index)
{
    source().seekRecord(index);
    m_next = index;
    m_single.points.clear();
    m_singlePos = 0;
}

LasPointStatistics LasReader::scanStatistics()
{
    LasPointStatistics stats;
    seek(0);
    LasRecordSpan span;
    const std::uint16_t length = recordLength();
    // Room for the records the file holds, not for a whole block of them: records may be
    // 64 KiB long, and a one-point file needs one.
    const std::size_t blockRecords = std::size_t(std::min<std::uint64_t>(kDefaultBlockSize, pointCount()));
    std::vector<std::uint8_t> raw(blockRecords * length);
    while (const std::size_t n = readRawRecords(raw.data(), blockRecords)) {
        span.add(raw.data(), n, m_format->format, length);
        stats.pointCount += n;
    }
    seek(0);
    stats.pointsByReturn = span.byReturn;
    if (stats.pointCount > 0) {
        const LasScaling s = LasScaling::fromHeader(m_header);
        for (int a = 0; a < 3; ++a) {
            stats.rawMin[a] = span.rawMin[a];
            stats.rawMax[a] = span.rawMax[a];
            stats.min[a] = span.rawMin[a] * s.scale[a] + s.offset[a];
            stats.max[a] = span.rawMax[a] * s.scale[a] + s.offset[a];
        }
    }
    return stats;
}

std::vector<std::string> LasReader::headerDisagreements(const LasPointStatistics& stats) const
{
    std::vector<std::string> out;
    const std::string where = m_path + ": ";
    if (stats.pointCount != pointCount())
        out.push_back(where + "header says " + std::to_string(pointCount()) + " points, the file holds "
                      + std::to_string(stats.pointCount));
    const int returns = m_header.hasEvlrFields() ? 15 : 5;
    for (int r = 1; r <= returns; ++r)
        if (stats.pointsByReturn[r - 1] != m_header.pointsByReturn(r)) {
            out.push_back(where + "header's count of return " + std::to_string(r) + " is "
                          + std::to_string(m_header.pointsByReturn(r)) + ", the points have "
                          + std::to_string(stats.pointsByReturn[r - 1]));
            break;
        }
    if (stats.pointCount == 0)
        return out;
    const char* axis[3] = {"X", "Y", "Z"};
    const double hmin[3] = {m_header.minX, m_header.minY, m_header.minZ};
    const double hmax[3] = {m_header.maxX, m_header.maxY, m_header.maxZ};
    const double scale[3] = {m_header.scaleX, m_header.scaleY, m_header.scaleZ};
    for (int a = 0; a < 3; ++a) {
        const double tolerance = std::abs(scale[a]) * 0.5;
        if (std::abs(hmin[a] - stats.min[a]) > tolerance || std::abs(hmax[a] - stats.max[a]) > tolerance)
            out.push_back(where + "header bounds of " + axis[a] + " " + NumberText::fixed(hmin[a]) + " .. "
                          + NumberText::fixed(hmax[a]) + " disagree with the points' " + NumberText::fixed(stats.min[a])
                          + " .. " + NumberText::fixed(stats.max[a]));
    }
    return out;
}
