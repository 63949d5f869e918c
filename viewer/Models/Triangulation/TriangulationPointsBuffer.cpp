#include "Models/Triangulation/TriangulationPointsBuffer.h"

#include "Common/ScopedTimer.h"

#include <QDebug>

#include <algorithm>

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

void TriangulationPointsBuffer::createXOrder()
{
    ScopedTimer timer(QStringLiteral("createXOrder"));
    qDebug() << "count = " << pointCount;
    // Sorting the keys with the index beside them keeps the sort's reads contiguous; the
    // points themselves never move.
    struct Key {
        double x;
        double y;
        int index;
    };
    std::vector<Key> keys(static_cast<size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i)
        keys[size_t(i)] = Key{coords[size_t(i)].m_X, coords[size_t(i)].m_Y, i};
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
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
    for (CVector3d& c : coords) {
        c.m_X = snap(c.m_X);
        c.m_Y = snap(c.m_Y);
        c.m_Z = snap(c.m_Z);
    }
}
