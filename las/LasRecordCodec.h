#pragma once
// Turning raw point records into LasPoint values and back, a block at a time. Each format
// has its own loop, so the per-point work is a handful of loads and stores.
#include "las/LasHeader.h"
#include "las/LasPoint.h"
#include "las/LasPointFormat.h"
#include "fileio/ClassCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

// Scale and offset of the three axes: coordinate = raw * scale + offset.
struct LasScaling {
    double scale[3] = {0.01, 0.01, 0.01};
    double offset[3] = {0.0, 0.0, 0.0};
    static LasScaling fromHeader(const LasHeader& h)
    {
        return {{h.scaleX, h.scaleY, h.scaleZ}, {h.offsetX, h.offsetY, h.offsetZ}};
    }
};

// Decodes n records of `recordLength` bytes (>= the format's size) into out[0..n).
// The caller has checked that `format` is known.
void decodeLasRecords(const std::uint8_t* records, std::size_t n, int format, std::uint16_t recordLength,
                      const LasScaling& scaling, LasPoint* out);

// The highest class that formats 0-5 hold (five bits of the classification byte).
inline constexpr int kMaxLegacyClass = 31;
// The highest class a point format holds: five bits in formats 0-5, the whole byte in 6-10.
inline constexpr int lasHighestClass(int format)
{
    return format >= 6 ? 255 : kMaxLegacyClass;
}

// Encodes n points into records; only the standard fields are written, the bytes past the
// format's size (extra bytes) are left as they are; a wave packet descriptor is zeroed.
// Coordinates are rounded to the nearest raw integer; one that does not fit 32 bits throws
// std::out_of_range, and so does a class above kMaxLegacyClass in formats 0-5 (a class is
// never cut to another one). Other fields the format cannot hold are cut to their bit width
// (return numbers, class flags).
void encodeLasRecords(const LasPoint* points, std::size_t n, int format, std::uint16_t recordLength,
                      const LasScaling& scaling, std::uint8_t* out);

// The class of one record: bits 0-4 of the classification byte in formats 0-5, the whole
// byte in formats 6-10.
ClassCode lasRecordClass(const std::uint8_t* record, int format);
// Sets the class of one record and keeps everything else: in formats 0-5 the synthetic,
// key-point and withheld flags (bits 5-7) stay. Throws std::out_of_range for a class the
// format cannot hold (above 31 in formats 0-5, above 255 in 6-10).
void setLasRecordClass(std::uint8_t* record, int format, ClassCode newClass);

// What a run of raw records spans: raw coordinate bounds and counts by return number. The
// reader's statistics and the writer's header both come from it, so they agree.
struct LasRecordSpan {
    std::int32_t rawMin[3] = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                              std::numeric_limits<std::int32_t>::max()};
    std::int32_t rawMax[3] = {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::min()};
    std::array<std::uint64_t, 15> byReturn{}; // return numbers 1..15; 0 is not counted

    // Adds n records of `format` (4-bit return numbers in formats 6-10, 3-bit before).
    void add(const std::uint8_t* records, std::size_t n, int format, std::uint16_t recordLength);
};
