#include "PointsConversion/ConversionRules.h"

#include "PointsInternal/PointCacheDivider.h"
#include "Common/LogCategories.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ConversionRules {

double getCubeSize(double dimX, double dimY, double dimZ, quint64 totalPts)
{
    const double volume = dimX * dimY * dimZ;
    const double density = double(totalPts) / volume;
    double finalSize = 4.0;
    if (std::isfinite(density) && density > 0.0) {
        const double size = std::cbrt(128.0 * 128.0 * 128.0 / density);
        constexpr double kLargestEdge = 1099511627776.0; // 2^40
        while (finalSize < size && finalSize < kLargestEdge)
            finalSize *= 2.0;
        qCDebug(lcConversion) << "totalPts =" << totalPts << "volume =" << volume << "density =" << density
                 << "size =" << size << "finalSize =" << finalSize;
    }
    // A flat or very thin cloud (or a header that counts no points over a real extent) gets
    // an edge so small that its grid has more cubes than the builder may hold, each with its
    // portion buffers: such clouds take the cache layer's rule, which counts every extent as
    // at least one edge and caps the grid.
    const auto extent = [](double d) { return std::max(d, 0.0); };
    if (PointCacheDivider::cellsSpanned(extent(dimX), extent(dimY), extent(dimZ), finalSize)
        > double(PointCacheDivider::kMaxCubes)) {
        const qint64 count = qint64(std::min<quint64>(totalPts, quint64(std::numeric_limits<qint64>::max())));
        finalSize = std::max(finalSize, PointCacheDivider::getCubeSize(dimX, dimY, dimZ, count));
    }
    return finalSize;
}

bool KeyHistogram::empty() const
{
    return m_sparse.empty()
           && std::all_of(m_dense.begin(), m_dense.end(), [](quint64 c) { return c == 0; });
}

void KeyHistogram::addSlow(qint64 key)
{
    if (m_dense.empty()) {
        // The window is placed around the first key seen.
        m_base = key - kDenseBins / 2;
        m_dense.assign(size_t(kDenseBins), 0);
        ++m_dense[size_t(key - m_base)];
        return;
    }
    ++m_sparse[key];
}

std::vector<std::pair<qint64, quint64>> KeyHistogram::sorted() const
{
    std::vector<std::pair<qint64, quint64>> out(m_sparse.begin(), m_sparse.end());
    for (size_t i = 0; i < m_dense.size(); ++i) {
        if (m_dense[i])
            out.emplace_back(m_base + qint64(i), m_dense[i]);
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// Walks bins[from], bins[from+step], ... while the index stays in [lo, hi]: adds each count
// and stops when stop(sum) holds, else takes the bin's value.
template <typename Stop>
double walk(const Bins& bins, double start, qint64 from, qint64 lo, qint64 hi, int step, Stop stop)
{
    double value = start;
    quint64 sum = 0;
    for (qint64 i = from; i >= lo && i <= hi; i += step) {
        sum += bins[size_t(i)].second;
        if (stop(sum))
            break;
        value = bins[size_t(i)].first;
    }
    return value;
}

SZRanges zRanges(const Bins& bins, quint64 points, double percent, int noiseCount,
                 double startMin, double startMax, bool lasRules)
{
    SZRanges r;
    if (bins.empty())
        return r;
    const qint64 n = qint64(bins.size());
    const quint64 p = quint64(std::max<qint64>(0, roundHalfUp(double(points) * percent / 100.0)));
    const quint64 noise = quint64(std::max(0, noiseCount));
    const auto reachesP = [p](quint64 s) { return s >= p; };
    r.autoMin = walk(bins, startMin, 0, 0, n - 1, 1, reachesP);
    r.autoMax = walk(bins, startMax, n - 1, 1, n - 1, -1, reachesP);
    if (lasRules && r.autoMin > r.autoMax) {
        r.autoMin = bins.front().first;
        r.autoMax = bins.back().first;
    }
    if (lasRules) {
        const auto exceedsN = [noise](quint64 s) { return s > noise; };
        r.lowZ = walk(bins, bins.front().first, 0, 0, n - 1, 1, exceedsN);
        r.highZ = walk(bins, bins.back().first, n - 1, 0, n - 1, -1, exceedsN);
    } else {
        const auto reachesN = [noise](quint64 s) { return s >= noise; };
        r.lowZ = walk(bins, bins.front().first, 0, 0, n - 1, 1, reachesN);
        r.highZ = walk(bins, bins.back().first, n - 1, 0, n - 1, -1, reachesN);
    }
    // A cloud of fewer than about twice the noise count: the two walks pass each other. The
    // summary's box must not turn inside out, so it keeps the whole range.
    if (r.lowZ > r.highZ) {
        r.lowZ = bins.front().first;
        r.highZ = bins.back().first;
    }
    return r;
}

} // namespace

SZRanges lasZRanges(const Bins& bins, quint64 points, double percent, int noiseCount,
                    double startMin, double startMax)
{
    return zRanges(bins, points, percent, noiseCount, startMin, startMax, true);
}

SZRanges asciiZRanges(const Bins& bins, quint64 points, double percent, int noiseCount,
                      double startMin, double startMax)
{
    return zRanges(bins, points, percent, noiseCount, startMin, startMax, false);
}

std::pair<float, float> intensityRange(const Bins& keys, quint64 points, double percent,
                                       float runningMin, float runningMax)
{
    if (keys.empty())
        return {runningMin, runningMax};
    const qint64 m = qint64(keys.size());
    const quint64 p = quint64(std::max<qint64>(0, roundHalfUp(double(points) * percent / 100.0)));
    const auto reachesP = [p](quint64 s) { return s >= p; };
    // Keys are I x 10000; the walks hand back intensities.
    Bins scaled(keys);
    for (auto& bin : scaled)
        bin.first /= 10000.0;
    float lo = float(walk(scaled, runningMin, 0, 0, m - 1, 1, reachesP));
    // The highest key (strong reflections) is never taken.
    float hi = float(walk(scaled, runningMax, m - 2, 1, m - 1, -1, reachesP));
    if (lo > hi) {
        lo = float(scaled.front().first);
        hi = float(scaled.back().first);
    }
    return {lo, hi};
}

} // namespace ConversionRules
