/*
 * Checks the divide-and-conquer steps from the smallest pieces up. The first tests call the
 * factory directly for two and three points and look at the ghosts, the hull-edge records linked
 * into a ring through next(). The later ones triangulate whole sets chosen to be awkward, such as
 * grids, lines and circles, where the number of triangles is known or the result must pass the
 * Delaunay check. In the direct tests, room is reserved before records are created.
 */
#include "Models/Triangulation/TrianglesFactory.h"
#include "TriangulationCheck.h"
#include "TriangulationTestPoints.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using trpoints::XY;

TriangleChunks chunksOf(const TrianglesFactory& f) { return f.getAllTriangles(); }

TEST(DelaunayBaseCases, TwoPointsGiveTwoGhostsArrivingAtTheLowerPoint)
{
    struct Case {
        std::vector<XY> points;
        int lowerId;
    };
    // The lower point is the one with the smaller y, whichever side it is on. At equal heights an
    // edge arrives at its second point, here the right one.
    const Case cases[] = {{{{0, 0}, {1, 5}}, 0}, {{{0, 5}, {1, 0}}, 1}, {{{0, 2}, {1, 2}}, 1}};
    for (const Case& c : cases) {
        TriangulationPointsBuffer pb;
        trpoints::fill(pb, c.points);
        TrianglesFactory f(&pb);
        // Two points need 2 * 2 - 2 = 2 records.
        f.reserve(2);
        TriangleData* base = f.createEdge(0, 1);
        EXPECT_EQ(base->nextPoint(), c.lowerId);
        EXPECT_EQ(trcheck::ghostCount(chunksOf(f)), 2);
        EXPECT_TRUE(trcheck::realTriangles(chunksOf(f)).empty());
        EXPECT_EQ(base->next(), base->internal()) << "the two ghosts link to each other";
    }
}

TEST(DelaunayBaseCases, ThreePoints)
{
    TriangulationPointsBuffer line;
    trpoints::fill(line, {{0, 0}, {1, 1}, {2, 2}});
    TrianglesFactory f(&line);
    // Three points take 4 records in either shape: four ghosts on a line, or one triangle and
    // three ghosts.
    f.reserve(4);
    TriangleData* base = f.create2Edges(0, 1, 2);
    EXPECT_EQ(base->nextPoint(), 0);
    EXPECT_EQ(trcheck::ghostCount(chunksOf(f)), 4);
    EXPECT_TRUE(trcheck::realTriangles(chunksOf(f)).empty());
    // The ring runs p1, p2, p3 and back.
    TriangleData* g = base;
    // Both sides of the two edges have a ghost, so four steps lead around the ring and back to the
    // base.
    for (int i = 0; i < 4; ++i)
        g = g->next();
    EXPECT_EQ(g, base);

    // Two lowest points: the base arrives at the left one.
    TriangulationPointsBuffer tri;
    trpoints::fill(tri, {{0, 0}, {1, 3}, {2, 0}});
    TrianglesFactory t(&tri);
    t.reserve(4);
    TriangleData* tbase = t.createTriangle(0, 1, 2);
    const auto real = trcheck::realTriangles(chunksOf(t));
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(trcheck::ghostCount(chunksOf(t)), 3);
    EXPECT_EQ(real[0], (trcheck::Triangle{0, 1, 2})) << "clockwise, leftmost first";
    EXPECT_EQ(tbase->nextPoint(), 0) << "arrives at the lowest point, the left one of two";
    EXPECT_EQ(trcheck::check(tri, chunksOf(t)), "");
}

TEST(DelaunayMerge, SquareTakesTheLeftCandidateOnTheCommonCircle)
{
    TriangulationPointsBuffer pb;
    // All four corners lie on one circle, so both diagonals are valid. The halves are {0, 1} and
    // {2, 3}; from the lower edge 0-2 the candidates are 1 on the left and 3 on the right, and
    // taking 1 gives the diagonal 1-2.
    trpoints::fill(pb, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    const TriangleChunks result = trpoints::triangulate(pb);
    const auto tris = trcheck::realTriangles(result);
    ASSERT_EQ(tris.size(), 2u);
    for (const auto& t : tris) { // identifiers 1 and 2 are (0, 1) and (1, 0)
        EXPECT_NE(std::find(t.begin(), t.end(), 1), t.end());
        EXPECT_NE(std::find(t.begin(), t.end(), 2), t.end());
    }
    EXPECT_EQ(trcheck::check(pb, result), "");
}

TEST(DelaunayMerge, GridOfSixBySixGivesFiftyTriangles)
{
    std::vector<XY> grid;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            grid.push_back({x, y});
    TriangulationPointsBuffer pb;
    trpoints::fill(pb, grid);
    const TriangleChunks result = trpoints::triangulate(pb);
    // There are 5 x 5 squares of two triangles each. The formula agrees when the points along the
    // sides count as hull points: 2 * 36 - 2 - 20 = 50.
    EXPECT_EQ(trcheck::realTriangles(result).size(), 50u);
    EXPECT_EQ(trcheck::check(pb, result), "");
}

TEST(DelaunayMerge, PointsOnOneLineGiveOnlyGhosts)
{
    std::vector<XY> line;
    // Multiples of 0.5 and 0.25 are exact in binary, so the points are truly collinear and not
    // just nearly so.
    for (int i = 0; i < 100; ++i)
        line.push_back({i * 0.5, 3.0 - i * 0.25});
    TriangulationPointsBuffer pb;
    trpoints::fill(pb, line);
    const TriangleChunks result = trpoints::triangulate(pb);
    EXPECT_TRUE(trcheck::realTriangles(result).empty());
    // The 99 edges between neighbours have a ghost on either side, which makes 198, or 2 * 100 -
    // 2.
    EXPECT_EQ(trcheck::ghostCount(result), 2 * 99);
}

// A hull of 10,000 collinear points: the search of the lower tangent of the last merge walks
// the left half's 5,000 hull points (a fixed cap of 4,000 steps joined the wrong points).
TEST(DelaunayMerge, LongCollinearHullsAreWalkedToTheEnd)
{
    std::vector<XY> points;
    for (int i = 0; i < 10000; ++i)
        points.push_back({double(i), double(i)});
    // This point above the line joins each of the 9,999 pieces between neighbours into a triangle.
    // It also brings the count to 10,001, enough for the pool of two to split the work.
    points.push_back({5000.5, 10000.0});
    TriangulationPointsBuffer pb;
    trpoints::fill(pb, points);
    for (int pool : {1, 2}) {
        const TriangleChunks result = trpoints::triangulate(pb, pool);
        EXPECT_EQ(trcheck::realTriangles(result).size(), 9999u) << pool;
        EXPECT_EQ(trcheck::check(pb, result), "") << pool;
    }
}

// Integer points of the circle of radius 5525 (many lie on it): every choice among
// cocircular points must still make a valid triangulation.
std::vector<XY> cocircular()
{
    std::vector<XY> out;
    const long r = 5525;
    for (long x = -r; x <= r; ++x) {
        const long y2 = r * r - x * x;
        // The square root is just a guess: rounding it and comparing squares in integers decides
        // whether the point lies exactly on the circle.
        const long y = std::lround(std::sqrt(double(y2)));
        if (y * y == y2) {
            out.push_back({double(x), double(y)});
            // At x = -r and x = r the mirrored point would be the same one again.
            if (y != 0)
                out.push_back({double(x), double(-y)});
        }
    }
    // The centre lies inside the circle through any three of the other points, so no triangle of
    // three circle points may survive. Those made before the centre's half is merged in have to be
    // removed again.
    out.push_back({0.0, 0.0});
    return out;
}

TEST(DelaunayMerge, DegenerateSetsGiveValidDelaunayTriangulations)
{
    struct Case {
        const char* name;
        std::vector<XY> points;
        bool lowPrecision;
    };
    // Within a row y rises by 1e-9 per point, about 3e-7 over all 300, so orientation tests work
    // close to zero. The rows also share their x values, which gives ties in the x order.
    std::vector<XY> rows;
    for (int r = 0; r < 7; ++r)
        for (int i = 0; i < 300; ++i)
            rows.push_back({i * 0.25, r * 2.0 + i * 1e-9});
    const Case cases[] = {
        {"uniform", trpoints::uniform(3000, 1), false},
        {"uniform on the 1/32 grid", trpoints::uniform(3000, 2, 20.0), true},
        {"lidar-like", trpoints::lidarLike(20000, 3), false},
        {"cocircular", cocircular(), false},
        {"nearly collinear rows", rows, false},
    };
    for (const Case& c : cases) {
        TriangulationPointsBuffer pb;
        for (const XY& p : c.points)
            pb.addPoint(CVector3d(p.first, p.second, 0.0), SRGBA(0, 0, 0, 255));
        // Has to come before createXOrder, hence the points are added here one by one.
        if (c.lowPrecision)
            pb.setLowPrecision();
        pb.createXOrder();
        EXPECT_EQ(trcheck::check(pb, trpoints::triangulate(pb)), "") << c.name;
    }
}

} // namespace
