#pragma once
// The public header block of a LAS file, versions 1.0 to 1.4, every field as stored.
// A plain value: parse it from the first bytes of a file, change fields, serialize it back.
// Serializing an unchanged parsed header gives the same bytes (fields the version does not
// have are written only when the version has them; bytes past the standard size are kept).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LasHeader {
    // Standard sizes of the header block by version.
    static constexpr std::uint16_t kSize12 = 227; // 1.0, 1.1, 1.2
    static constexpr std::uint16_t kSize13 = 235; // adds the waveform data start
    static constexpr std::uint16_t kSize14 = 375; // adds EVLRs and 64-bit counts

    std::array<char, 4> fileSignature{'L', 'A', 'S', 'F'};
    std::uint16_t fileSourceId = 0;   // 1.0: first half of a reserved 32-bit field
    std::uint16_t globalEncoding = 0; // 1.0: second half of that reserved field
    std::uint32_t projectIdGuid1 = 0;
    std::uint16_t projectIdGuid2 = 0;
    std::uint16_t projectIdGuid3 = 0;
    std::array<std::uint8_t, 8> projectIdGuid4{};
    std::uint8_t versionMajor = 1;
    std::uint8_t versionMinor = 2;
    std::array<char, 32> systemIdentifier{};   // NUL-padded, not terminated when full
    std::array<char, 32> generatingSoftware{}; // NUL-padded, not terminated when full
    std::uint16_t creationDayOfYear = 0;
    std::uint16_t creationYear = 0;
    std::uint16_t headerSize = kSize12;
    std::uint32_t offsetToPointData = kSize12;
    std::uint32_t numberOfVlrs = 0;
    // As stored: bits 0-5 the format (0-10), bit 7 (and bit 6 in old writers) mark LASzip.
    std::uint8_t pointDataFormatByte = 0;
    std::uint16_t pointDataRecordLength = 20;
    std::uint32_t legacyPointCount = 0;              // 0 in 1.4 files of formats 6-10
    std::array<std::uint32_t, 5> legacyPointsByReturn{};
    double scaleX = 0.01, scaleY = 0.01, scaleZ = 0.01;
    double offsetX = 0.0, offsetY = 0.0, offsetZ = 0.0;
    double maxX = 0.0, minX = 0.0, maxY = 0.0, minY = 0.0, maxZ = 0.0, minZ = 0.0;
    // 1.3 and later
    std::uint64_t startOfWaveformDataPacketRecord = 0;
    // 1.4 and later
    std::uint64_t startOfFirstEvlr = 0;
    std::uint32_t numberOfEvlrs = 0;
    std::uint64_t pointCount64 = 0;
    std::array<std::uint64_t, 15> pointsByReturn64{};
    // Bytes between the standard header size of the version and headerSize, kept as found.
    std::vector<std::uint8_t> extraHeaderBytes;

    // The point format without the compression bits.
    int pointFormat() const { return pointDataFormatByte & 0x3F; }
    // Bit 7 (bit 6 in some old writers) of the format byte: the points are LASzip-compressed.
    bool isCompressed() const { return (pointDataFormatByte & 0xC0) != 0; }
    // The number of point records: the 64-bit count in 1.4 when set, else the legacy one.
    std::uint64_t pointCount() const;
    // Whether every bound is a coordinate the records can hold (offset + a whole number of
    // steps of the scale). Writers that round their bounds (to single precision, say) leave
    // them between the steps, and such bounds are never the points' own extent.
    bool boundsOnCoordinateGrid() const;
    // Points by return 1..15 (1..5 before 1.4), from the 64-bit array in 1.4 when it is set.
    std::uint64_t pointsByReturn(int returnNumber) const;
    // Sets every count field that the version and format have (legacy fields only where they fit).
    void setPointCount(std::uint64_t count);
    void setPointsByReturn(const std::array<std::uint64_t, 15>& counts);
    std::uint16_t standardHeaderSize() const;
    bool hasEvlrFields() const { return versionMajor == 1 && versionMinor >= 4; }

    std::string systemIdentifierText() const;   // up to the first NUL
    std::string generatingSoftwareText() const; // up to the first NUL
    void setSystemIdentifier(const std::string& text);   // cut to 32 bytes, NUL-padded
    void setGeneratingSoftware(const std::string& text); // cut to 32 bytes, NUL-padded

    // Parses the header block from the first bytes of a file. `bytes` must hold at least
    // headerSize bytes (the caller reads 375 first, then the rest when headerSize is larger).
    // Throws std::runtime_error naming `path` for a bad signature, version or header size.
    static LasHeader parse(const std::uint8_t* bytes, std::size_t size, const std::string& path);
    // Reads the headerSize field only (bytes 94-95), to learn how much to read.
    static std::uint16_t peekHeaderSize(const std::uint8_t* bytes, std::size_t size);
    // headerSize bytes, little-endian, as stored in a file.
    std::vector<std::uint8_t> serialize() const;
};
