#pragma once
// The LASzip record ("laszip encoded", 22204): which compressor, which item
// coders in which versions, and how many points go in a chunk. Plain value
// type; any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace vx::laz {

inline constexpr const char* kLazVlrUserId = "laszip encoded";
inline constexpr uint16_t kLazVlrRecordId = 22204;
inline constexpr uint32_t kDefaultChunkSize = 50000;
inline constexpr uint32_t kVariableChunkSize = 0xFFFFFFFFu;

enum class LazItemType : uint16_t {
    Byte = 0,
    Point10 = 6,
    GpsTime11 = 7,
    Rgb12 = 8,
    WavePacket13 = 9,
    Point14 = 10,
    Rgb14 = 11,
    RgbNir14 = 12,
    WavePacket14 = 13,
    Byte14 = 14,
};

struct LazItem {
    LazItemType type = LazItemType::Byte;
    uint16_t size = 0;
    uint16_t version = 0;
    bool operator==(const LazItem&) const = default;
};

enum class LazCompressor : uint16_t {
    None = 0,
    Pointwise = 1,        // one arithmetic stream for the whole file, no chunks
    PointwiseChunked = 2, // formats 0-5
    LayeredChunked = 3,   // formats 6-10
};

struct LazVlr {
    LazCompressor compressor = LazCompressor::PointwiseChunked;
    uint16_t coder = 0; // 0: arithmetic, the only coder there is
    uint8_t versionMajor = 2;
    uint8_t versionMinor = 2;
    uint16_t versionRevision = 0;
    uint32_t options = 0;
    uint32_t chunkSize = kDefaultChunkSize;
    int64_t specialEvlrCount = -1;
    int64_t specialEvlrOffset = -1;
    std::vector<LazItem> items;

    // Parses the record's payload. Throws std::runtime_error naming `source`
    // and the fault: short payload, item count that runs past it.
    static LazVlr parse(const uint8_t* data, size_t size, const std::string& source);
    std::vector<uint8_t> serialize() const;

    // The items our encoder writes for a point format (0-10, the compression
    // bits cleared) and a record length (extra bytes beyond the format's size).
    // Throws for formats or lengths the encoder does not handle.
    static LazVlr forPointFormat(uint8_t pointFormat, uint16_t recordLength);

    // Sum of the item sizes: the length of one raw point record.
    uint32_t recordLength() const;

    // Throws, naming `source`, unless every item is one this codec decodes in
    // the version given and the compressor is a chunked one.
    void checkSupported(const std::string& source) const;
};

// Size of the standard record of a point format, 0 for an unknown format.
uint16_t standardRecordLength(uint8_t pointFormat);

} // namespace vx::laz
