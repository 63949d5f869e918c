#include "PointsConversion/detail/PointPass.h"

#include <algorithm>

namespace {
constexpr quint16 kNoiseClass = 7;
}

SRGBA cachedColor(quint16 red, quint16 green, quint16 blue, ConversionRules::ColorDepth depth)
{
    const PointColours::SCached c = PointColours::cached(red, green, blue, depth);
    return SRGBA(c.red, c.green, c.blue, 255);
}

SRGBA cachedColor(const SSourcePoint& p, ConversionRules::ColorDepth depth)
{
    return cachedColor(p.red, p.green, p.blue, depth);
}

size_t firstKeptPoint(const SSourceBlock& block, size_t from, const SPassRules& rules)
{
    const size_t n = block.points.size();
    if (!rules.removeNoise)
        return std::min(from, n);
    size_t i = from;
    while (i < n && block.points[i].classification == kNoiseClass)
        ++i;
    return i;
}

size_t takePoints(const SSourceBlock& block, size_t from, const SPassRules& rules, const SVector3d& origin,
                  SPassStats& s, SPointBlock& out)
{
    const size_t n = block.points.size();
    const bool countIntensities = !s.intensities.empty();
    size_t i = from;
    for (; i < n && !out.full(); ++i) {
        const SSourcePoint& p = block.points[i];
        if (rules.removeNoise && p.classification == kNoiseClass) {
            ++s.noise;
            continue;
        }
        s.zKeys.add(p.zKey);
        if (countIntensities)
            ++s.intensities[quint16(p.intensity)];
        s.minI = std::min(s.minI, p.intensity);
        s.maxI = std::max(s.maxI, p.intensity);
        s.minX = std::min(s.minX, p.x);
        s.maxX = std::max(s.maxX, p.x);
        s.minY = std::min(s.minY, p.y);
        s.maxY = std::max(s.maxY, p.y);
        s.minZ = std::min(s.minZ, p.z);
        s.maxZ = std::max(s.maxZ, p.z);
        ++s.classes[p.classification];
        s.colourMax[0] = std::max(s.colourMax[0], p.red);
        s.colourMax[1] = std::max(s.colourMax[1], p.green);
        s.colourMax[2] = std::max(s.colourMax[2], p.blue);
        out.add(float(p.x - origin.x), float(p.y - origin.y), float(p.z - origin.z), cachedColor(p, rules.colorDepth),
                p.intensity, p.classification, int(block.firstIndex + i), p.isLast);
        s.channelsDropped += p.channelDropped;
        ++s.kept;
    }
    return i;
}
