#include "Models/Triangulation/TriangulationPointsBuffer.h"

#include "Common/ScopedTimer.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <vector>

void TriangulationPointsBuffer::clear()
{
    order.clear();
    sortedXY.clear();
    pointCount = 0;
}

void TriangulationPointsBuffer::addPoint(const CVector3d& c, const SRGBA& color)
{
    if (size_t(pointCount) == coords.size()) {
        coords.resize(coords.size() + kGrowStep);
        colors.resize(colors.size() + kGrowStep);
    }
    coords[size_t(pointCount)] = c;
    colors[size_t(pointCount)] = color;
    ++pointCount;
}

namespace {

// A point's position with its index among the added points.
struct Key {
    double x;
    double y;
    int index;
};

bool keyLess(const Key& a, const Key& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// Sorts keys[first, last) of the X and Y pairs and their indices by X, then Y.
void sortRange(double* xy, int* index, size_t first, size_t last, std::vector<Key>& scratch)
{
    const size_t count = last - first;
    if (scratch.size() < count)
        scratch.resize(count);
    for (size_t k = 0; k < count; ++k)
        scratch[k] = Key{xy[2 * (first + k)], xy[2 * (first + k) + 1], index[first + k]};
    std::sort(scratch.begin(), scratch.begin() + ptrdiff_t(count), keyLess);
    for (size_t k = 0; k < count; ++k) {
        xy[2 * (first + k)] = scratch[k].x;
        xy[2 * (first + k) + 1] = scratch[k].y;
        index[first + k] = scratch[k].index;
    }
}

// Writes the X and Y of the first n points sorted by X, then Y, with their indices. The
// points are first dealt into buckets of equal X width, by a bucket number that never
// decreases with X, so that only each bucket's few points remain to be sorted (an X column
// of a gridded survey is a bucket of its own, sorted by Y). The result is written straight
// into the arrays the triangulation reads, so that no copy of all the points is made.
void sortByXY(const CVector3d* coords, size_t n, double* xy, int* index)
{
    double minX = 0.0;
    double maxX = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double x = coords[i].m_X;
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || x > maxX)
            maxX = x;
    }
    std::vector<Key> scratch;
    const size_t buckets = std::min<size_t>(n / 8, size_t(1) << 18);
    const double scale = double(buckets) / (maxX - minX);
    if (buckets < 2 || !std::isfinite(scale) || scale <= 0.0) {
        for (size_t i = 0; i < n; ++i) {
            xy[2 * i] = coords[i].m_X;
            xy[2 * i + 1] = coords[i].m_Y;
            index[i] = int(i);
        }
        sortRange(xy, index, 0, n, scratch);
        return;
    }
    // Rounding keeps the order of X, so the bucket of a larger X is never a smaller one; a
    // coordinate that is not a number goes to the first bucket.
    const auto bucketOf = [&](double x) {
        const double v = (x - minX) * scale;
        return v >= 0.0 ? (v < double(buckets) ? size_t(v) : buckets - 1) : size_t(0);
    };
    std::vector<unsigned> starts(buckets + 1, 0u);
    for (size_t i = 0; i < n; ++i)
        ++starts[bucketOf(coords[i].m_X) + 1];
    for (size_t b = 1; b <= buckets; ++b)
        starts[b] += starts[b - 1];
    std::vector<unsigned> fill(starts.begin(), starts.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        const CVector3d& c = coords[i];
        const size_t at = fill[bucketOf(c.m_X)]++;
        xy[2 * at] = c.m_X;
        xy[2 * at + 1] = c.m_Y;
        index[at] = int(i);
    }
    for (size_t b = 0; b < buckets; ++b) {
        if (starts[b + 1] - starts[b] > 1)
            sortRange(xy, index, starts[b], starts[b + 1], scratch);
    }
}

} // namespace

void TriangulationPointsBuffer::createXOrder()
{
    ScopedTimer timer(QStringLiteral("createXOrder"));
    qDebug() << "count = " << pointCount;
    // The points themselves never move: their X and Y are sorted with their indices.
    const size_t n = size_t(pointCount);
    order.resize(n);
    sortedXY.resize(2 * n);
    sortByXY(coords.data(), n, sortedXY.data(), order.data());
    // The first of each run of equal positions stays.
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = sortedXY[2 * i];
        const double y = sortedXY[2 * i + 1];
        if (kept > 0 && sortedXY[2 * kept - 2] == x && sortedXY[2 * kept - 1] == y)
            continue;
        sortedXY[2 * kept] = x;
        sortedXY[2 * kept + 1] = y;
        order[kept] = order[i];
        ++kept;
    }
    qDebug() << "erased points count = " << qint64(n - kept);
    order.resize(kept);
    sortedXY.resize(2 * kept);
}

namespace {

// Single precision at magnitude 450000 has a spacing of 1/32; volatile keeps the
// compiler from folding the add and subtract away.
double snap(double v)
{
    volatile float shifted = float(v) + 450000.0f;
    volatile float back = shifted - 450000.0f;
    return double(back);
}

} // namespace

void TriangulationPointsBuffer::setLowPrecision()
{
    for (int i = 0; i < pointCount; ++i) {
        CVector3d& c = coords[size_t(i)];
        c.m_X = snap(c.m_X);
        c.m_Y = snap(c.m_Y);
        c.m_Z = snap(c.m_Z);
    }
}
