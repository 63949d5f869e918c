#pragma once
// The numeric rules of a conversion, kept apart from the file handling so that each can be
// checked alone: the cube edge for a cloud's extent and count, rounding, the colour depth of
// a cloud, and the histogram walks that give the autoscale, noise-clipped and intensity
// ranges of the cache summary. Plain values, any thread.
#include "pointread/PointColours.h"

#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ConversionRules {

// Nearest integer, halves rounded upward.
inline qint64 roundHalfUp(double x) { return qint64(std::floor(x + 0.5)); }

// The smallest of 4, 8, 16, ... that is not below the edge of a cube holding about 128^3
// points at the cloud's density; the doubling stops at 2^40 (a density so low that any edge
// would do). When that edge would grid the extents into more than PointCacheDivider::kMaxCubes
// cells (a flat or thin cloud, no points over a real extent), the cache layer's capped rule
// decides instead. Values that are not finite give 4.
double getCubeSize(double dimX, double dimY, double dimZ, quint64 totalPts);

// The colour depth of a cloud, by the rule the converter's cache shares (PointColours::depthOf).
using ColorDepth = PointColours::Depth;

// One value of a histogram and how many points had it; bins are ascending by value.
using Bins = std::vector<std::pair<double, quint64>>;

// Counts integer keys: a dense window around the first key (surveys are quantised, so most
// keys fall close together) and a hash map for the rest. Bounded memory, one add per point.
class KeyHistogram {
public:
    void add(qint64 key)
    {
        const quint64 slot = quint64(key - m_base);
        if (slot < m_dense.size()) {
            ++m_dense[slot];
            return;
        }
        addSlow(key);
    }
    bool empty() const;
    // The keys in ascending order with their counts.
    std::vector<std::pair<qint64, quint64>> sorted() const;

    static constexpr qint64 kDenseBins = qint64(1) << 20;

private:
    void addSlow(qint64 key);

    qint64 m_base = 0;
    std::vector<quint64> m_dense;
    std::unordered_map<qint64, quint64> m_sparse;
};

struct SZRanges {
    double autoMin = 0.0;  // autoscale elevation range
    double autoMax = 0.0;
    double lowZ = 0.0;     // noise-clipped limits
    double highZ = 0.0;
};

// The LAS rules: P = round(points x percent / 100), N = noise count. The autoscale minimum
// walks up from startMin, the maximum down from startMax to the second lowest bin, each
// stopping once the summed count reaches P; crossed ranges fall back to the extreme bins.
// The noise limits walk inward until the sum exceeds N; when they pass each other (a cloud
// of fewer than about 2N points) they are the lowest and highest value. An empty `bins`
// gives all zeros.
SZRanges lasZRanges(const Bins& bins, quint64 points, double percent, int noiseCount,
                    double startMin, double startMax);
// The ASCII rules differ in two places: the noise walks stop when the sum reaches N, and a
// crossed autoscale range is kept as it is.
SZRanges asciiZRanges(const Bins& bins, quint64 points, double percent, int noiseCount,
                      double startMin, double startMax);

// The intensity range from the histogram of round(I x 10000) keys (ascending) and the
// running minimum and maximum: the lower end walks up until the sum reaches P, the upper
// end walks from the second highest key down to the second lowest; a crossed range falls
// back to the lowest and highest key.
std::pair<float, float> intensityRange(const Bins& keys, quint64 points, double percent,
                                       float runningMin, float runningMax);

} // namespace ConversionRules
