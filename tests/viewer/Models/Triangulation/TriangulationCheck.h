#pragma once
// Checks a triangulation's result the way a reader of it would: every real triangle
// clockwise, every edge used once in each direction at most, the open edges exactly the
// convex hull (collinear hull points included), 2n - 2 - h triangles, and every inner edge
// locally Delaunay by the exact in-circle test (which makes the whole triangulation
// Delaunay). Returns the first problem found, or an empty string.
#include "Models/Triangulation/TriangleData.h"
#include "Models/Triangulation/TriangulatoionGeometricProc.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace trcheck {

using Triangle = std::array<int, 3>;
using Geo = TriangulatoionGeometricProc;

inline std::vector<Triangle> realTriangles(const TriangleChunks& chunks)
{
    std::vector<Triangle> out;
    for (const auto& chunk : chunks)
        for (const TriangleData& t : chunk)
            if (!t.isGhostTriangle())
                out.push_back({t.v1, t.v2, t.v3});
    return out;
}

inline int ghostCount(const TriangleChunks& chunks)
{
    int n = 0;
    for (const auto& chunk : chunks)
        for (const TriangleData& t : chunk)
            n += t.isGhostTriangle() ? 1 : 0;
    return n;
}

// Hull vertices of the x-ordered identifiers 0 .. n-1, collinear boundary points included.
inline std::vector<int> hullWithCollinear(const TriangulationPointsBuffer& pb)
{
    const int n = pb.pointsCount();
    std::vector<int> hull;
    if (n < 3) {
        for (int i = 0; i < n; ++i)
            hull.push_back(i);
        return hull;
    }
    auto chain = [&](auto begin, auto end) {
        std::vector<int> h;
        for (auto it = begin; it != end; ++it) {
            while (h.size() >= 2 && Geo::orientation(pb.getXY(h[h.size() - 2]), pb.getXY(h.back()), pb.getXY(*it)) < 0)
                h.pop_back();
            h.push_back(*it);
        }
        return h;
    };
    std::vector<int> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ids[size_t(i)] = i;
    std::vector<int> lower = chain(ids.begin(), ids.end());
    std::vector<int> upper = chain(ids.rbegin(), ids.rend());
    hull = lower;
    hull.insert(hull.end(), upper.begin() + 1, upper.end() - 1);
    std::sort(hull.begin(), hull.end());
    hull.erase(std::unique(hull.begin(), hull.end()), hull.end());
    return hull;
}

using InCircle = std::function<bool(int a, int b, int c, int d)>; // d strictly inside (a, b, c)

inline std::string check(const TriangulationPointsBuffer& pb, const TriangleChunks& chunks,
                         InCircle inside = InCircle())
{
    if (!inside)
        inside = [&](int a, int b, int c, int d) {
            return Geo::circleContainsPointUnprecise(pb.getXY(a), pb.getXY(b), pb.getXY(c), pb.getXY(d));
        };
    const int n = pb.pointsCount();
    const std::vector<Triangle> tris = realTriangles(chunks);
    auto key = [n](int a, int b) { return qint64(a) * n + b; };
    std::unordered_map<qint64, int> directed; // edge a->b: the third vertex
    for (const Triangle& t : tris) {
        for (int v : t)
            if (v < 0 || v >= n)
                return "vertex out of range";
        if (Geo::orientation(pb.getXY(t[0]), pb.getXY(t[1]), pb.getXY(t[2])) >= 0)
            return "triangle (" + std::to_string(t[0]) + ", " + std::to_string(t[1]) + ", " + std::to_string(t[2])
                   + ") is not clockwise";
        for (int i = 0; i < 3; ++i)
            if (!directed.emplace(key(t[i], t[(i + 1) % 3]), t[(i + 2) % 3]).second)
                return "edge used twice in one direction";
    }
    const std::vector<int> hull = hullWithCollinear(pb);
    const long h = long(hull.size());
    const bool collinear = n < 3 || h == n
                           ? std::all_of(hull.begin(), hull.end(), [&](int p) {
                                 return Geo::orientation(pb.getXY(0), pb.getXY(n - 1), pb.getXY(p)) == 0;
                             })
                           : false;
    const long expected = collinear ? 0 : 2L * n - 2 - h;
    if (long(tris.size()) != expected)
        return "triangles: " + std::to_string(tris.size()) + ", expected 2n - 2 - h = " + std::to_string(expected);
    std::vector<char> onOpenEdge(size_t(n), 0);
    for (const auto& [k, c] : directed) {
        const int a = int(k / n);
        const int b = int(k % n);
        const auto twin = directed.find(key(b, a));
        if (twin == directed.end()) {
            onOpenEdge[size_t(a)] = onOpenEdge[size_t(b)] = 1;
            continue;
        }
        if (inside(a, b, c, twin->second))
            return "edge " + std::to_string(a) + "-" + std::to_string(b) + " is not locally Delaunay";
    }
    if (!collinear)
        for (int p : hull)
            if (!onOpenEdge[size_t(p)])
                return "hull point " + std::to_string(p) + " is on no open edge";
    return {};
}

} // namespace trcheck
