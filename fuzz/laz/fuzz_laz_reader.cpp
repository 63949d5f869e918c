// The LASzip codec on any bytes laid out as a LAZ file: the LASzip record, the chunk table,
// every chunk decoded by the worker pipeline, and each decoded chunk encoded again and
// decoded back, which must give the same records (the codec must never change a record,
// however odd its fields). Only the few header fields that locate the points are read here;
// the LAS layer has a target of its own. A bad file must end in std::exception; anything
// else (a crash, a sanitizer report, a leak, memory beyond the limit) is a finding.
#include "laz/LazChunkCodec.h"
#include "laz/LazChunkPipeline.h"
#include "laz/LazFileReader.h"
#include "laz/LazVlr.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

// A LAZ file of a few kilobytes may hold millions of points, or thousands of chunks (each
// builds its coding models afresh): decoding stops after this many of either, with the
// pipeline's workers still busy ahead.
constexpr std::uint64_t kMaxPointsPerInput = 200000;
constexpr std::size_t kMaxChunksPerInput = 32;

template <typename T>
T load(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct Located {
    vx::laz::LazVlr vlr;
    std::uint64_t pointDataOffset = 0;
    std::uint64_t pointCount = 0;
};

// The header fields and the LASzip record, bounds-checked; nothing when absent.
std::optional<Located> locate(const std::uint8_t* data, std::size_t size)
{
    if (size < 227 || std::memcmp(data, "LASF", 4) != 0)
        return std::nullopt;
    Located l;
    const std::uint16_t headerSize = load<std::uint16_t>(data + 94);
    l.pointDataOffset = load<std::uint32_t>(data + 96);
    const std::uint32_t vlrCount = load<std::uint32_t>(data + 100);
    l.pointCount = load<std::uint32_t>(data + 107);
    if (data[25] >= 4 && headerSize >= 375 && size >= 255 && load<std::uint64_t>(data + 247) != 0)
        l.pointCount = load<std::uint64_t>(data + 247);
    std::size_t at = headerSize;
    for (std::uint32_t i = 0; i < vlrCount && at + 54 <= size; ++i) {
        const std::size_t length = load<std::uint16_t>(data + at + 20);
        if (at + 54 + length > size)
            break;
        if (load<std::uint16_t>(data + at + 18) == vx::laz::kLazVlrRecordId
            && std::strncmp(reinterpret_cast<const char*>(data + at + 2), vx::laz::kLazVlrUserId, 16) == 0) {
            l.vlr = vx::laz::LazVlr::parse(data + at + 54, length, "input");
            return l;
        }
        at += 54 + length;
    }
    return std::nullopt;
}

void roundTrip(const vx::laz::LazVlr& vlr, const std::vector<std::uint8_t>& records, std::uint64_t points)
{
    std::vector<std::uint8_t> encoded;
    vx::laz::encodeChunk(vlr, records.data(), points, encoded);
    std::vector<std::uint8_t> back(records.size());
    vx::laz::decodeChunk(vlr, encoded.data(), encoded.size(), points, back.data());
    if (back != records)
        std::abort(); // the codec changed a record
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const std::optional<Located> l = locate(data, size);
        if (!l)
            return 0;
        const auto read = [data, size](std::uint64_t offset, void* dst, std::size_t n) {
            if (offset > size || n > size - offset)
                throw std::runtime_error("read past the end of the input");
            std::memcpy(dst, data + offset, n);
        };
        const vx::laz::LazFileReader reader("input", size, read, l->vlr, l->pointDataOffset, l->pointCount);
        vx::laz::LazChunkPipeline pipeline(reader, 3);
        std::vector<std::uint8_t> records;
        std::size_t index = 0, expected = 0;
        std::uint64_t points = 0;
        while (points < kMaxPointsPerInput && expected < kMaxChunksPerInput && pipeline.next(records, index)) {
            const vx::laz::LazChunkInfo& chunk = reader.chunks()[index];
            if (index != expected++ || records.size() != chunk.pointCount * reader.recordLength())
                std::abort(); // chunks out of order, or of the wrong size
            roundTrip(reader.vlr(), records, chunk.pointCount);
            points += chunk.pointCount;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
