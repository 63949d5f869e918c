#pragma once
// The point loop of the conversion's first pass, a free function so that a benchmark can run
// it alone: it takes source points into the block for the cube builder, relative to the cache
// origin, and gathers the summary's raw material. Any thread; one pass per set of values.
#include "PointsConversion/ConversionRules.h"
#include "PointsConversion/detail/PointBlock.h"
#include "PointsConversion/detail/SourceBlock.h"

#include "Common/GeometryStructs.h"

#include <array>
#include <limits>
#include <vector>

struct SPassRules {
    bool removeNoise = false; // class 7 points are left out (and counted)
    ConversionRules::ColorDepth colorDepth = ConversionRules::ColorDepth::Bits8;
};

// What the first pass gathers besides the points.
struct SPassStats {
    // countIntensities: the summary's intensity range is taken from a histogram of 16-bit
    // intensities (LAS), which the pass then keeps.
    explicit SPassStats(bool countIntensities)
        : intensities(countIntensities ? 65536 : 0, 0)
    {
    }

    ConversionRules::KeyHistogram zKeys; // height bins: exact values, in order
    std::vector<quint64> intensities;    // points per 16-bit intensity, when counted
    std::vector<quint64> classes = std::vector<quint64>(65536, 0); // points per class
    double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max(), maxY = -std::numeric_limits<double>::max();
    // The heights' extremes, for the reach of the points from the cache's origin.
    double minZ = std::numeric_limits<double>::max(), maxZ = -std::numeric_limits<double>::max();
    float minI = 32767.0f, maxI = -32768.0f;
    std::array<quint16, 3> colourMax{0, 0, 0}; // the largest red, green and blue of the points taken
    quint64 noise = 0; // points left out as noise
    quint64 channelsDropped = 0; // points taken whose scanner channel the cache does not hold
    quint64 kept = 0;  // points taken
};

// The colour a point is cached with: grey without colours, the high bytes of 16-bit ones.
SRGBA cachedColor(const SSourcePoint& p, ConversionRules::ColorDepth depth);
SRGBA cachedColor(quint16 red, quint16 green, quint16 blue, ConversionRules::ColorDepth depth);

// The index of the first point at or after `from` that the pass keeps; the block's size when
// none is kept.
size_t firstKeptPoint(const SSourceBlock& block, size_t from, const SPassRules& rules);

// Takes the points of `block` from `from` on into `out` (coordinates relative to `origin`)
// and `stats` until the block ends or `out` is full; returns the index of the first point
// not looked at. Noise is skipped and counted when the rules remove it.
size_t takePoints(const SSourceBlock& block, size_t from, const SPassRules& rules, const SVector3d& origin,
                  SPassStats& stats, SPointBlock& out);
