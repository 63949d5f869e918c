/*
 * Checks how TriangulationPointsBuffer turns added points into identifiers. Points are collected
 * first, and createXOrder() then numbers the distinct (X, Y) positions from 0 in ascending order;
 * until it runs there are no identifiers to ask for. Small sets with hand-written results cover
 * growth, merging and low precision, while large ones are compared with a sorted and deduplicated
 * copy of the input.
 */
#include "Models/Triangulation/TriangulationPointsBuffer.h"
#include "TriangulationTestPoints.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const SRGBA kGrey(10, 20, 30, 255);

TEST(TriangulationPointsBuffer, GrowsByTenThousandSlotsAndKeepsThemOnClear)
{
    TriangulationPointsBuffer pb;
    for (int i = 0; i < 10000; ++i)
        pb.addPoint(CVector3d(i, 0, 0), kGrey);
    EXPECT_EQ(pb.slotCount(), 10000);
    // One point beyond the 10000 slots adds a whole further block. It differs from (1, 0, 0) in Y,
    // so all 10001 points keep their own identifier.
    pb.addPoint(CVector3d(1, 1, 1), kGrey);
    EXPECT_EQ(pb.slotCount(), 20000);
    EXPECT_EQ(pb.pointsCount(), 0) << "no identifiers before the x-order";
    pb.createXOrder();
    EXPECT_EQ(pb.pointsCount(), 10001);
    pb.clear();
    EXPECT_EQ(pb.pointsCount(), 0);
    EXPECT_EQ(pb.addedCount(), 0);
    EXPECT_EQ(pb.slotCount(), 20000);
}

TEST(TriangulationPointsBuffer, OrdersByXThenYAndMergesEqualPositions)
{
    TriangulationPointsBuffer pb;
    pb.addPoint(CVector3d(2, 5, 0), SRGBA(1, 1, 1, 1));
    pb.addPoint(CVector3d(1, 9, 0), SRGBA(2, 2, 2, 2));
    pb.addPoint(CVector3d(2, 5, 7), SRGBA(3, 3, 3, 3)); // same X and Y, other Z: one identifier
    pb.addPoint(CVector3d(1, -3, 0), SRGBA(4, 4, 4, 4));
    pb.addPoint(CVector3d(-8, 100, 0), SRGBA(5, 5, 5, 5));
    pb.createXOrder();
    ASSERT_EQ(pb.pointsCount(), 4);
    const double expected[4][2] = {{-8, 100}, {1, -3}, {1, 9}, {2, 5}};
    for (int id = 0; id < 4; ++id) {
        EXPECT_EQ(pb.getCoords(id)->m_X, expected[id][0]) << id;
        EXPECT_EQ(pb.getCoords(id)->m_Y, expected[id][1]) << id;
        EXPECT_EQ(pb.getXY(id)[0], expected[id][0]);
        EXPECT_EQ(pb.getXY(id)[1], expected[id][1]);
    }
    // Colours must follow their points through the reordering: identifier 1 is (1, -3), which was
    // added fourth.
    EXPECT_EQ(pb.getColor(1)->r, 4);
    EXPECT_EQ(pb.getColor(0)->r, 5);
}

// Large sets are dealt into X buckets before sorting: the order must still be the plain
// (X, Y) order, with one identifier per position, however the X values are spread.
TEST(TriangulationPointsBuffer, LargeSetsGetThePlainXYOrder)
{
    std::vector<trpoints::XY> clustered = trpoints::uniform(20000, 5, 1e-3);
    // Two far outliers stretch the X range so much that buckets of equal width would put nearly
    // all the other points into one.
    clustered.push_back({-1e12, 0.0});
    clustered.push_back({1e12, 0.0});
    std::vector<trpoints::XY> signedZeros = trpoints::uniform(20000, 6, 2.0);
    for (trpoints::XY& p : signedZeros)
        p.first -= 1.0;
    // Both zeros compare equal, so these six points must merge into three. The shift by -1 above
    // puts them in the middle of the X range.
    for (double y : {1.0, 0.0, -1.0}) {
        signedZeros.push_back({-0.0, y});
        signedZeros.push_back({0.0, y});
    }
    std::vector<trpoints::XY> oneColumn(30000);
    // The X range has no width here, so Y alone gives the order. 7919 and 10007 share no factor,
    // so the Y values run through all 10007 remainders, scrambled (0, 7919, 5831, ...), before
    // repeating.
    for (size_t i = 0; i < oneColumn.size(); ++i)
        oneColumn[i] = {7.0, double((i * 7919) % 10007)};
    const std::vector<trpoints::XY> sets[] = {trpoints::uniform(50000, 4), trpoints::lidarLike(50000, 4), clustered,
                                              signedZeros, oneColumn};
    for (const std::vector<trpoints::XY>& set : sets) {
        std::vector<trpoints::XY> expected = set;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        TriangulationPointsBuffer pb;
        trpoints::fill(pb, set);
        // A fatal check, because the loop below indexes expected by identifier.
        ASSERT_EQ(size_t(pb.pointsCount()), expected.size());
        for (int id = 0; id < pb.pointsCount(); ++id) {
            ASSERT_EQ(pb.getXY(id)[0], expected[size_t(id)].first) << id;
            ASSERT_EQ(pb.getXY(id)[1], expected[size_t(id)].second) << id;
            ASSERT_EQ(pb.getCoords(id)->m_X, pb.getXY(id)[0]) << id;
            ASSERT_EQ(pb.getCoords(id)->m_Y, pb.getXY(id)[1]) << id;
        }
    }
}

TEST(TriangulationPointsBuffer, EmptyOrderHasNoIdentifiers)
{
    TriangulationPointsBuffer pb;
    pb.createXOrder();
    EXPECT_EQ(pb.pointsCount(), 0);
}

TEST(TriangulationPointsBuffer, LowPrecisionSnapsToTheSinglePrecisionGridAndMergesCollapsedPoints)
{
    struct Case {
        double in;
        double out;
    };
    // The results are the nearest multiples of 1/32: 100.017 * 32 = 3200.544 rounds to 3201, and
    // 3201 / 32 = 100.03125.
    const Case cases[] = {{100.017, 100.03125}, {1.01, 1.0}, {0.0123, 0.0}, {-3.5, -3.5}, {74287.99, 74288.0}};
    TriangulationPointsBuffer pb;
    for (const Case& c : cases)
        pb.addPoint(CVector3d(c.in, c.in, c.in), kGrey);
    pb.addPoint(CVector3d(100.02, 100.017, 0), kGrey); // collapses onto the first point
    // The points are already in the buffer at this moment, so the setting has to reach them too,
    // and before the ordering so that collapsed points merge.
    pb.setLowPrecision();
    pb.createXOrder();
    EXPECT_EQ(pb.pointsCount(), 5);
    for (int id = 0; id < pb.pointsCount(); ++id) {
        const double x = pb.getCoords(id)->m_X;
        // Identifiers follow X rather than the order of the cases, hence the search. Comparing
        // exactly works because multiples of 1/32 of this size have exact double values.
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.out == x; })) << x;
        EXPECT_EQ(pb.getCoords(id)->m_Y, x);
    }
}

} // namespace
