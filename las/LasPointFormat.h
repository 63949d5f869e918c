#pragma once
// The layout of the point record formats 0 to 10: sizes and field offsets. A record may be
// longer than its format's size; the bytes past it are the extra bytes, carried untouched.
#include <cstdint>

struct LasPointFormatInfo {
    int format = 0;
    std::uint16_t size = 0;   // bytes of the standard fields
    bool extended = false;    // formats 6-10: 4-bit returns, 8-bit class, 16-bit scan angle
    bool hasTime = false;
    bool hasRgb = false;
    bool hasNir = false;
    bool hasWavePacket = false;
    std::uint16_t timeOffset = 0;
    std::uint16_t rgbOffset = 0;
    std::uint16_t nirOffset = 0;
    std::uint16_t waveOffset = 0;
};

inline constexpr int kLasMaxPointFormat = 10;

// The layout of `format`; nullptr for an unknown format.
const LasPointFormatInfo* lasPointFormatInfo(int format);
// The standard record size of `format`, 0 for an unknown format.
std::uint16_t lasPointFormatSize(int format);
// The lowest LAS minor version (1.x) that defines `format`.
int lasMinimumMinorVersion(int format);
