#include "pointread/CacheOrigin.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace CacheOrigin {

namespace {

// The first of `places` (distinct, in source order) that lies inside the fences of every axis:
// within kFence times the places' median distance from their median. The median and that
// distance are the survey's while strays are fewer than half the places, however they lie (at
// one place, drifting, scattered), where quartiles give way once a quarter are strays.
SVector3d firstInside(const std::vector<SVector3d>& places)
{
    if (places.empty())
        return {};
    const auto coordinate = [](const SVector3d& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; };
    // A survey's first point lies within a few of its median distances of its middle (a
    // strip's end within two): far wider, a survey starting anywhere in its first records is
    // its own origin.
    constexpr double kFence = 16.0;
    const std::size_t n = places.size();
    double middle[3], fence[3];
    std::vector<double> values(n);
    for (int a = 0; a < 3; ++a) {
        for (std::size_t i = 0; i < n; ++i)
            values[i] = coordinate(places[i], a);
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t((n - 1) / 2), values.end());
        middle[a] = values[(n - 1) / 2];
        for (double& v : values)
            v = std::fabs(v - middle[a]);
        // The upper median of the distances: of two places, neither is a stray.
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(n / 2), values.end());
        fence[a] = kFence * values[n / 2];
    }
    for (const SVector3d& p : places) {
        bool inside = true;
        for (int a = 0; a < 3; ++a)
            inside = inside && std::fabs(coordinate(p, a) - middle[a]) <= fence[a];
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
