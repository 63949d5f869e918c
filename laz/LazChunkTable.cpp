#include "laz/LazChunkTable.h"

#include "laz/detail/CodecSupport.h"
#include "laz/detail/IntegerCodec.h"

#include <algorithm>
#include <stdexcept>

namespace vx::laz {

using detail::load;
using detail::store;

namespace {

std::runtime_error tableError(const std::string& source, const std::string& what)
{
    return std::runtime_error("readChunkTable - " + source + ": " + what);
}

// An entry costs well under this many compressed bytes; it bounds how much of
// the file after the table is read.
constexpr uint64_t kMaxBytesPerEntry = 24;

// Writers use 50,000 points; far larger chunks only come from damaged or
// hostile files, and a chunk is decoded whole into memory, a few per worker.
// So a chunk's records may take at most this many bytes, unless the standard
// chunk size itself needs more (records with many extra bytes).
constexpr uint64_t kMaxChunkBytes = uint64_t(256) << 20;

uint64_t maxChunkPoints(const LazVlr& vlr)
{
    const uint64_t recordLength = std::max<uint64_t>(1, vlr.recordLength());
    return std::max<uint64_t>(kDefaultChunkSize, kMaxChunkBytes / recordLength);
}

// The point count a layered chunk stores after its first raw point; none for points that are
// not layered, or a chunk too short to hold it (its decoding says what is wrong).
std::optional<uint64_t> storedPointCount(const ReadAt& read, const LazVlr& vlr, const LazChunkInfo& c)
{
    const uint64_t recordLength = vlr.recordLength();
    if (vlr.compressor != LazCompressor::LayeredChunked || c.byteCount < recordLength + 4)
        return std::nullopt;
    uint8_t buf[4];
    read(c.offset + recordLength, buf, 4);
    return load<uint32_t>(buf);
}

} // namespace

std::vector<LazChunkInfo> readChunkTable(const ReadAt& read, uint64_t fileSize, uint64_t pointDataOffset,
                                         uint64_t pointCount, const LazVlr& vlr, const std::string& source,
                                         std::optional<LazChunksHold>* holds)
{
    if (holds)
        holds->reset();
    if (pointCount == 0)
        return {};
    const uint64_t chunksStart = pointDataOffset + 8;
    if (chunksStart > fileSize)
        throw tableError(source, "the point data offset " + std::to_string(pointDataOffset)
                                     + " leaves no room for the chunk table offset (file has "
                                     + std::to_string(fileSize) + " bytes)");
    uint8_t buf[8];
    read(pointDataOffset, buf, 8);
    int64_t tableOffset = load<int64_t>(buf);
    if (tableOffset == -1) {
        // A writer that could not seek back put the offset at the very end of the file.
        if (fileSize < chunksStart + 8)
            throw tableError(source, "the chunk table offset is missing");
        read(fileSize - 8, buf, 8);
        tableOffset = load<int64_t>(buf);
    }
    if (tableOffset < int64_t(chunksStart) || uint64_t(tableOffset) + 8 > fileSize)
        throw tableError(source, "the chunk table offset " + std::to_string(tableOffset)
                                     + " points outside the compressed points (file has " + std::to_string(fileSize)
                                     + " bytes, points start at " + std::to_string(chunksStart) + ")");
    read(uint64_t(tableOffset), buf, 8);
    const uint32_t version = load<uint32_t>(buf);
    const uint32_t chunkCount = load<uint32_t>(buf + 4);
    if (version != 0)
        throw tableError(source, "chunk table version " + std::to_string(version) + " is unknown");
    const bool variable = vlr.chunkSize == kVariableChunkSize;
    if (!variable) {
        const uint64_t expected = pointCount / vlr.chunkSize + (pointCount % vlr.chunkSize != 0);
        // More chunks than the count needs hold points the header does not count: read as
        // the header says, and told through `holds`.
        if (chunkCount < expected)
            throw tableError(source, "the chunk table lists " + std::to_string(chunkCount) + " chunks, but "
                                         + std::to_string(pointCount) + " points in chunks of "
                                         + std::to_string(vlr.chunkSize) + " make " + std::to_string(expected));
    }
    if (chunkCount == 0 || chunkCount > uint64_t(tableOffset) - chunksStart)
        throw tableError(source, "the chunk table lists " + std::to_string(chunkCount) + " chunks in "
                                     + std::to_string(uint64_t(tableOffset) - chunksStart) + " bytes");

    const uint64_t entriesStart = uint64_t(tableOffset) + 8;
    const uint64_t entriesSize = std::min<uint64_t>(fileSize - entriesStart, 64 + chunkCount * kMaxBytesPerEntry);
    std::vector<uint8_t> entries(entriesSize);
    if (entriesSize)
        read(entriesStart, entries.data(), entriesSize);

    // Entries are checked as they are decoded, so a lying count fails before it sizes anything.
    std::vector<LazChunkInfo> chunks;
    try {
        detail::ArithmeticDecoder dec;
        dec.init(entries.data(), entries.data() + entries.size());
        detail::IntegerDecompressor ic(dec, 32, 2);
        uint32_t lastPoints = 0, lastBytes = 0;
        uint64_t bytesSoFar = 0;
        const uint64_t room = uint64_t(tableOffset) - chunksStart;
        for (uint32_t i = 0; i < chunkCount; ++i) {
            if (variable)
                lastPoints = uint32_t(ic.decompress(int32_t(lastPoints), 0));
            lastBytes = uint32_t(ic.decompress(int32_t(lastBytes), 1));
            LazChunkInfo c;
            c.pointCount = variable ? lastPoints : vlr.chunkSize;
            c.byteCount = lastBytes;
            bytesSoFar += c.byteCount;
            if (bytesSoFar > room)
                throw tableError(source, "chunk " + std::to_string(i) + " of " + std::to_string(c.byteCount)
                                             + " bytes runs past the chunk table at " + std::to_string(tableOffset));
            if (c.byteCount == 0)
                throw tableError(source, "chunk " + std::to_string(i) + " has no bytes");
            chunks.push_back(c);
        }
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("readChunkTable", 0) == 0)
            throw;
        throw tableError(source, std::string("chunk table entries: ") + e.what());
    }

    const uint64_t maxPoints = maxChunkPoints(vlr);
    uint64_t offset = chunksStart;
    uint64_t first = 0;
    bool lastUnknown = false; // the table's last chunk holds an unknown count (at least one point)
    for (uint32_t i = 0; i < chunkCount; ++i) {
        LazChunkInfo& c = chunks[i];
        c.offset = offset;
        c.firstPoint = first;
        if (c.byteCount > uint64_t(tableOffset) - offset)
            throw tableError(source, "chunk " + std::to_string(i) + " of " + std::to_string(c.byteCount)
                                         + " bytes at offset " + std::to_string(offset)
                                         + " runs past the chunk table at " + std::to_string(tableOffset));
        if (!variable && i + 1 == chunkCount) {
            // A table of fixed chunks leaves the last one's count to the header; layered points
            // store it in the chunk itself.
            const std::optional<uint64_t> stored = storedPointCount(read, vlr, c);
            if (stored && *stored >= 1 && *stored <= vlr.chunkSize && (first >= pointCount || *stored > pointCount - first))
                c.pointCount = *stored;
            else if (first < pointCount)
                c.pointCount = pointCount - first; // a stored count below it fails as the chunk decodes
            else {
                c.pointCount = 1;
                lastUnknown = true;
            }
        }
        if (c.pointCount > maxPoints)
            throw tableError(source, "chunk " + std::to_string(i) + " claims " + std::to_string(c.pointCount)
                                         + " points, more than the " + std::to_string(maxPoints) + " records of "
                                         + std::to_string(vlr.recordLength()) + " bytes a chunk may hold here");
        if (c.pointCount == 0)
            throw tableError(source, "chunk " + std::to_string(i) + " claims no points");
        offset += c.byteCount;
        first += c.pointCount;
    }
    if (first < pointCount)
        throw tableError(source, "the chunks hold " + std::to_string(first) + " points, the header says "
                                     + std::to_string(pointCount));
    // Points of a fixed last chunk within the count that are not layered: only decoding would
    // tell whether it holds more.
    const bool told = variable || lastUnknown || chunks.back().firstPoint >= pointCount
                      || vlr.compressor == LazCompressor::LayeredChunked;
    if (holds && told)
        *holds = LazChunksHold{first, lastUnknown};
    // The chunks that hold the counted points; the last of them keeps all its points.
    const auto past = std::find_if(chunks.begin(), chunks.end(),
                                   [pointCount](const LazChunkInfo& c) { return c.firstPoint >= pointCount; });
    chunks.erase(past, chunks.end());
    return chunks;
}

std::vector<uint8_t> serializeChunkTable(const std::vector<LazChunkInfo>& chunks, bool variableChunks)
{
    std::vector<uint8_t> out(8);
    store<uint32_t>(out.data(), 0);
    store<uint32_t>(out.data() + 4, uint32_t(chunks.size()));
    if (chunks.empty())
        return out; // no entries, no coded bytes: what other writers produce for an empty cloud
    detail::ArithmeticEncoder enc;
    enc.init();
    detail::IntegerCompressor ic(enc, 32, 2);
    uint32_t lastPoints = 0, lastBytes = 0;
    for (const auto& c : chunks) {
        if (variableChunks) {
            ic.compress(int32_t(lastPoints), int32_t(uint32_t(c.pointCount)), 0);
            lastPoints = uint32_t(c.pointCount);
        }
        ic.compress(int32_t(lastBytes), int32_t(uint32_t(c.byteCount)), 1);
        lastBytes = uint32_t(c.byteCount);
    }
    enc.done();
    out.insert(out.end(), enc.bytes().begin(), enc.bytes().end());
    return out;
}

} // namespace vx::laz
