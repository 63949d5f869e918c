#include "Models/Triangulation/TriangulationPointsBuffer.h"

#include "Common/ScopedTimer.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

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

// Sorts the keys of the first n points by X, then Y. The points are first dealt into
// buckets of equal X width, by a bucket number that never decreases with X, so that only
// each bucket's few keys remain to be sorted (an X column of a gridded survey is a bucket
// of its own, sorted by Y).
template <class Array>
void sortKeys(const CVector3d* coords, size_t n, Array& keys)
{
    keys.resize(n);
    double minX = 0.0;
    double maxX = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double x = coords[i].m_X;
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || x > maxX)
            maxX = x;
    }
    const size_t buckets = std::min<size_t>(n / 8, size_t(1) << 18);
    const double scale = double(buckets) / (maxX - minX);
    if (buckets < 2 || !std::isfinite(scale) || scale <= 0.0) {
        for (size_t i = 0; i < n; ++i)
            keys[i] = Key{coords[i].m_X, coords[i].m_Y, int(i)};
        std::sort(keys.begin(), keys.end(), keyLess);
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
        keys[fill[bucketOf(c.m_X)]++] = Key{c.m_X, c.m_Y, int(i)};
    }
    for (size_t b = 0; b < buckets; ++b) {
        if (starts[b + 1] - starts[b] > 1)
            std::sort(keys.begin() + starts[b], keys.begin() + starts[b + 1], keyLess);
    }
}

} // namespace

void TriangulationPointsBuffer::createXOrder()
{
    ScopedTimer timer(QStringLiteral("createXOrder"));
    qDebug() << "count = " << pointCount;
    // Sorting the keys with the index beside them keeps the sort's reads contiguous; the
    // points themselves never move.
    Array<Key> keys;
    sortKeys(coords.data(), size_t(pointCount), keys);
    const auto last = std::unique(keys.begin(), keys.end(),
                                  [](const Key& a, const Key& b) { return a.x == b.x && a.y == b.y; });
    qDebug() << "erased points count = " << qint64(keys.end() - last);
    keys.erase(last, keys.end());
    order.resize(keys.size());
    sortedXY.resize(2 * keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        order[i] = keys[i].index;
        sortedXY[2 * i] = keys[i].x;
        sortedXY[2 * i + 1] = keys[i].y;
    }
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
