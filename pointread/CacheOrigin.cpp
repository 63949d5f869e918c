#include "pointread/CacheOrigin.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace CacheOrigin {

namespace {

// The first of `places` (distinct, in source order) that lies inside the fences of every axis.
SVector3d firstInside(const std::vector<SVector3d>& places)
{
    if (places.empty())
        return {};
    const auto coordinate = [](const SVector3d& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; };
    constexpr double kFence = 8.0; // widths of the middle half beyond it a point is a stray
    double low[3], high[3];
    const std::size_t n = places.size();
    for (int a = 0; a < 3; ++a) {
        std::vector<double> values(n);
        for (std::size_t i = 0; i < n; ++i)
            values[i] = coordinate(places[i], a);
        std::sort(values.begin(), values.end());
        const double q1 = values[(n - 1) / 4];
        const double q3 = values[(3 * (n - 1) + 3) / 4];
        low[a] = q1 - kFence * (q3 - q1);
        high[a] = q3 + kFence * (q3 - q1);
    }
    for (const SVector3d& p : places) {
        bool inside = true;
        for (int a = 0; a < 3; ++a)
            inside = inside && coordinate(p, a) >= low[a] && coordinate(p, a) <= high[a];
        if (inside)
            return p;
    }
    return places.front(); // every point beyond the fences on some axis: no better place
}

} // namespace

bool Sample::add(const SVector3d& p)
{
    if (!wants())
        return false;
    ++m_looked;
    // A place no float holds is none (and would break the order of the places seen).
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return wants();
    if (m_seen.insert({p.x, p.y, p.z}).second)
        m_places.push_back(p);
    return wants();
}

SVector3d Sample::origin() const
{
    return firstInside(m_places);
}

double largestMove(double distance)
{
    const float f = float(std::fabs(distance));
    if (!std::isfinite(f))
        return std::numeric_limits<double>::infinity();
    const float next = std::nextafter(f, std::numeric_limits<float>::infinity());
    return (double(next) - double(f)) / 2.0;
}

QString spreadText(const SVector3d& origin, const double lo[3], const double hi[3], const double step[3])
{
    const double o[3] = {origin.x, origin.y, origin.z};
    const auto text = [](double v) { return QString::number(v, 'g', 6); };
    QStringList moved;
    for (int a = 0; a < 3; ++a) {
        const double distance = std::max(std::fabs(lo[a] - o[a]), std::fabs(hi[a] - o[a]));
        const double move = largestMove(distance);
        // A float spacing no coarser than the axis's step keeps every step apart, each point
        // within half a step.
        if (!(2.0 * move <= step[a]))
            moved << QCoreApplication::translate("CacheOrigin", "%1 by up to %2 (step %3, up to %4 from the origin)")
                         .arg(QLatin1Char("xyz"[a]))
                         .arg(text(move), text(step[a]), text(distance));
    }
    if (moved.isEmpty())
        return {};
    return QCoreApplication::translate("CacheOrigin",
                                       "the cache's floats, relative to its origin, are coarser than the survey's step "
                                       "where its points lie: points are drawn moved, %1")
        .arg(moved.join(QStringLiteral(", ")));
}

} // namespace CacheOrigin
