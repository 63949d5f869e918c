#pragma once
// Point sets of the triangulation tests and their one-call triangulation.
#include "Models/Triangulation/DelaunayDC.h"
#include "Models/Triangulation/SynchTriangulation.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace trpoints {

using XY = std::pair<double, double>;

inline void fill(TriangulationPointsBuffer& pb, const std::vector<XY>& points)
{
    pb.clear();
    for (const XY& p : points)
        pb.addPoint(CVector3d(p.first, p.second, 0.0), SRGBA(0, 0, 0, 255));
    pb.createXOrder();
}

inline std::vector<XY> uniform(int n, unsigned seed, double size = 1000.0)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(0.0, size);
    std::vector<XY> out(static_cast<size_t>(n));
    for (XY& p : out)
        p = {d(rng), d(rng)};
    return out;
}

// Like an airborne scan: X on a 0.25 grid, rows of collinear points, a tenth of the points
// repeated, everything on the 1/32 grid far from the origin.
inline std::vector<XY> lidarLike(int n, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(0.0, 1.0);
    const int columns = std::max(2, int(std::sqrt(double(n))));
    std::vector<XY> out;
    out.reserve(size_t(n));
    while (int(out.size()) < n) {
        const double r = d(rng);
        if (r < 0.1 && !out.empty()) {
            out.push_back(out[size_t(d(rng) * double(out.size())) % out.size()]);
            continue;
        }
        const double x = 40000.0 + 0.25 * std::floor(d(rng) * columns * 4);
        const double y = r < 0.3 ? 20000.0 + 0.5 * std::floor(d(rng) * columns * 2)
                                 : 20000.0 + std::round(d(rng) * columns * 32.0) / 32.0;
        out.push_back({x, y});
    }
    return out;
}

inline TriangleChunks triangulate(const TriangulationPointsBuffer& pb, int poolSize = 0)
{
    SynchTriangulation synch(new DelaunayDC(poolSize));
    return synch.triangulatePoints(&pb);
}

} // namespace trpoints
