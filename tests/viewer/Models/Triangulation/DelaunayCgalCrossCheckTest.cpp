// Our triangulation against CGAL's: on points in general position the Delaunay
// triangulation is unique, so the triangles must be CGAL's; on gridded, repeated points it
// is not, so the result must pass CGAL's own exact empty-circle test, have 2n - 2 - h
// triangles and CGAL's hull.
#include "TriangulationCheck.h"
#include "TriangulationTestPoints.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb>;
using Cgal = CGAL::Delaunay_triangulation_2<K, Tds>;

// Each point carries its id as vertex info, so CGAL's faces can be compared with ours by id.
// Coordinates are read back from the buffer, not from the generator, so both sides work on the
// same values, also after low precision is set.
Cgal cgalOf(const TriangulationPointsBuffer& pb)
{
    std::vector<std::pair<K::Point_2, int>> points;
    for (int id = 0; id < pb.pointsCount(); ++id)
        points.emplace_back(K::Point_2(pb.getXY(id)[0], pb.getXY(id)[1]), id);
    return Cgal(points.begin(), points.end());
}

// Sorting inside each triangle drops its starting corner and orientation, and the outer sort drops
// the order of records: {5, 2, 9} and {9, 5, 2} both become {2, 5, 9}.
std::vector<trcheck::Triangle> sorted(std::vector<trcheck::Triangle> tris)
{
    for (auto& t : tris)
        std::sort(t.begin(), t.end());
    std::sort(tris.begin(), tris.end());
    return tris;
}

TEST(DelaunayCgalCrossCheck, RandomPointsGiveCgalsTriangles)
{
    TriangulationPointsBuffer pb;
    trpoints::fill(pb, trpoints::uniform(100000, 21));
    const Cgal cgal = cgalOf(pb);
    std::vector<trcheck::Triangle> expected;
    // Finite faces leave out those at CGAL's infinite vertex, as realTriangles leaves out the
    // ghosts.
    for (auto f = cgal.finite_faces_begin(); f != cgal.finite_faces_end(); ++f)
        expected.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
    EXPECT_EQ(sorted(trcheck::realTriangles(trpoints::triangulate(pb))), sorted(expected));
}

TEST(DelaunayCgalCrossCheck, GriddedRepeatedPointsPassCgalsEmptyCircleTestAndHaveItsHull)
{
    for (bool lowPrecision : {false, true}) {
        TriangulationPointsBuffer pb;
        // Points are added by hand because low precision has to be set between adding them and
        // building the x order.
        for (const auto& p : trpoints::lidarLike(100000, 22))
            pb.addPoint(CVector3d(p.first, p.second, 0.0), SRGBA(0, 0, 0, 255));
        if (lowPrecision)
            pb.setLowPrecision();
        pb.createXOrder();
        const TriangleChunks result = trpoints::triangulate(pb);
        auto point = [&](int id) { return K::Point_2(pb.getXY(id)[0], pb.getXY(id)[1]); };
        // An empty text means that no fault was found. The callback tells whether d lies strictly
        // inside the circle through a, b and c, whichever way they turn; a point on the circle
        // doesn't count, so either diagonal of a grid square passes.
        EXPECT_EQ(trcheck::check(pb, result,
                                 [&](int a, int b, int c, int d) {
                                     return CGAL::side_of_bounded_circle(point(a), point(b), point(c), point(d))
                                            == CGAL::ON_BOUNDED_SIDE;
                                 }),
                  "")
            << lowPrecision;

        const Cgal cgal = cgalOf(pb);
        std::set<int> cgalHull;
        // The neighbours of the infinite vertex are the hull's vertices. The circulator has no
        // end, so the loop stops on returning to its start, and the test has to come after the
        // first step.
        auto circulator = cgal.incident_vertices(cgal.infinite_vertex());
        const auto start = circulator;
        do {
            cgalHull.insert(circulator->info());
        } while (++circulator != start);
        // Each ghost stands for one hull edge and names its two ends; the set merges a point met
        // from both of its edges.
        std::set<int> ourHull;
        for (const auto& chunk : result)
            for (const TriangleData& t : chunk)
                if (t.isGhostTriangle()) {
                    ourHull.insert(t.previousPoint());
                    ourHull.insert(t.nextPoint());
                }
        EXPECT_EQ(ourHull, cgalHull) << lowPrecision;
        // Just the counts are compared, since equally valid triangulations of a grid may differ in
        // their diagonals.
        EXPECT_EQ(long(trcheck::realTriangles(result).size()), long(cgal.number_of_faces())) << lowPrecision;
    }
}

} // namespace
