#pragma once
// One decoded point record: coordinates scaled and offset, every standard field of formats
// 0 to 10. Fields a format does not have are 0. The extra bytes and the wave packet stay in
// the raw record (LasPointBlock keeps it beside the decoded points).
#include <cstdint>

struct LasPoint {
    double x = 0.0, y = 0.0, z = 0.0;  // rawX * scaleX + offsetX ...
    double gpsTime = 0.0;
    std::int32_t rawX = 0, rawY = 0, rawZ = 0;
    std::uint16_t intensity = 0;
    std::uint16_t red = 0, green = 0, blue = 0, nir = 0;
    std::uint16_t pointSourceId = 0;
    // Formats 0-5: the scan angle rank in whole degrees (-90..90); formats 6-10: the scan
    // angle in units of 0.006 degree.
    std::int16_t scanAngle = 0;
    std::uint8_t returnNumber = 0;     // 0-7 (formats 0-5), 0-15 (6-10)
    std::uint8_t numberOfReturns = 0;
    // The class: bits 0-4 of the classification byte in formats 0-5 (0-31), the whole byte in 6-10.
    std::uint8_t classification = 0;
    // LasClassFlag bits: formats 0-5 take them from bits 5-7 of the classification byte,
    // formats 6-10 from their own flag bits (which add overlap).
    std::uint8_t classFlags = 0;
    std::uint8_t scannerChannel = 0; // formats 6-10
    std::uint8_t scanDirection = 0;
    std::uint8_t edgeOfFlightLine = 0;
    std::uint8_t userData = 0;

    bool isLastReturn() const { return returnNumber == numberOfReturns; }
};

namespace LasClassFlag {
inline constexpr std::uint8_t kSynthetic = 0x01;
inline constexpr std::uint8_t kKeyPoint = 0x02;
inline constexpr std::uint8_t kWithheld = 0x04;
inline constexpr std::uint8_t kOverlap = 0x08; // formats 6-10 only
} // namespace LasClassFlag
