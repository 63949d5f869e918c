#pragma once
// Whether a survey's colours are shown and cached, and how they come to the cache's 8 bits:
// the one rule of the viewer's conversion and of the converter's cache, so that one survey
// is one colour in both. Plain values, any thread.
#include <cstdint>

namespace PointColours {

enum class Depth { None, Bits8, Bits16 };

// The grey every point of a survey without colours is cached in.
constexpr std::uint8_t kGreyWithoutColour = 126;

// From the largest red, green and blue of a survey's points (all 0 for a point format
// without colours). A survey has colours unless all three are 0: a pure red survey (green
// and blue 0 everywhere) is red, not grey. Any of them above 255 means 16-bit colours, whose
// high bytes are cached; else 8-bit colours, cached as they are.
constexpr Depth depthOf(std::uint16_t maxRed, std::uint16_t maxGreen, std::uint16_t maxBlue)
{
    if (maxRed == 0 && maxGreen == 0 && maxBlue == 0)
        return Depth::None;
    if (maxRed > 255 || maxGreen > 255 || maxBlue > 255)
        return Depth::Bits16;
    return Depth::Bits8;
}

// The right shift that brings a colour of that depth to 8 bits.
constexpr int shiftOf(Depth depth) { return depth == Depth::Bits16 ? 8 : 0; }

struct SCached {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// A point's colour as both programs' caches hold it, from its record's 16-bit fields and its
// survey's depth: the high bytes of 16-bit colours, 8-bit ones as they are, the grey without
// colours.
constexpr SCached cached(std::uint16_t red, std::uint16_t green, std::uint16_t blue, Depth depth)
{
    if (depth == Depth::None)
        return {kGreyWithoutColour, kGreyWithoutColour, kGreyWithoutColour};
    const int shift = shiftOf(depth);
    return {std::uint8_t(red >> shift), std::uint8_t(green >> shift), std::uint8_t(blue >> shift)};
}

} // namespace PointColours
