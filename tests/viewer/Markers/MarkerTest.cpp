// The marker record: its kind from its vertices (the 0.0001 closing rule), its box with and
// without the origin, the plane measures of areas, and the relative-height marker.
#include "Markers/Marker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of the table: name becomes the suffix of the generated test's name, so it must be unique
// and hold only letters, digits or underscores.
struct KindCase {
    const char* name;
    std::vector<double3> vertices;
    OGRwkbGeometryType kind;
};

class MarkerKindFromVertices : public ::testing::TestWithParam<KindCase> {};

TEST_P(MarkerKindFromVertices, FollowsTheCountAndTheClosingRule)
{
    Marker m;
    m.setCordVector(GetParam().vertices);
    // With no vertices the call returns false and the kind stays wkbUnknown; any other count
    // returns true.
    EXPECT_EQ(m.SetTypeFromCoords(), !GetParam().vertices.empty());
    EXPECT_EQ(m.getType(), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    All, MarkerKindFromVertices,
    ::testing::Values(KindCase{"None", {}, wkbUnknown}, KindCase{"One", {{1, 2, 3}}, wkbPoint25D},
                      KindCase{"Two", {{0, 0, 0}, {1, 0, 0}}, wkbLineString25D},
                      KindCase{"ClosedThreeIsALine", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, wkbLineString25D},
                      KindCase{"FourOpen", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, wkbLineString25D},
                      KindCase{"OffByExactlyTheTolerance",
                               {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0.0001}},
                               wkbLineString25D},
                      KindCase{"JustInsideOnEveryAxis",
                               {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.00009, 0.00009, 0.00009}},
                               wkbPolygon25D},
                      KindCase{"UnitSquare", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, wkbPolygon25D}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Marker, BoxIsTheVerticesMovedByTheOriginAndUntouchedWithoutVertices)
{
    Marker empty;
    // Filled with 7s and 8s beforehand, so that a failed GetBBox which wrote to the box would
    // show.
    SDoubleBBox box{7, 7, 7, 8, 8, 8};
    EXPECT_FALSE(empty.GetBBox(box, CVector3d(5000, 6000, 0)));
    EXPECT_EQ(box.m_XMin, 7);
    EXPECT_EQ(box.m_ZMax, 8);

    Marker point(QStringLiteral("p"), 1, 2, 3);
    ASSERT_TRUE(point.GetBBox(box, CVector3d(5000, 6000, 0)));
    EXPECT_EQ(box.m_XMin, 5001);
    EXPECT_EQ(box.m_XMax, 5001);
    EXPECT_EQ(box.m_YMin, 6002);
    EXPECT_EQ(box.m_YMax, 6002);
    EXPECT_EQ(box.m_ZMin, 3);
    EXPECT_EQ(box.m_ZMax, 3);

    Marker line;
    // The extremes come from different vertices: the first gives the lowest x and highest y, the
    // second the highest z. Without an origin argument nothing is shifted.
    line.setCordVector({{-1, 4, 0}, {2, -3, 5}});
    ASSERT_TRUE(line.GetBBox(box));
    EXPECT_EQ(box.m_XMin, -1);
    EXPECT_EQ(box.m_YMax, 4);
    EXPECT_EQ(box.m_ZMax, 5);
}

TEST(Marker, PerimeterAndAreaOnlyForAreas)
{
    Marker square;
    // The heights differ on purpose: a length that counted z would exceed 4.
    square.setCordVector({{0, 0, 5}, {1, 0, 9}, {1, 1, 0}, {0, 1, 0}, {0, 0, 5}});
    square.SetType(wkbPolygon25D);
    EXPECT_DOUBLE_EQ(square.GetPerimeter(), 4.0);
    EXPECT_DOUBLE_EQ(square.GetArea(), 1.0);
    // Clockwise: the same area.
    Marker clockwise;
    // A 3 by 2 rectangle: area 6, perimeter 2 + 3 + 2 + 3 = 10. Its kind is the flat polygon,
    // which is measured like the 2.5D one.
    clockwise.setCordVector({{0, 0, 0}, {0, 2, 0}, {3, 2, 0}, {3, 0, 0}, {0, 0, 0}});
    clockwise.SetType(wkbPolygon);
    EXPECT_DOUBLE_EQ(clockwise.GetArea(), 6.0);
    EXPECT_DOUBLE_EQ(clockwise.GetPerimeter(), 10.0);

    // The vertices still form a closed ring; the kind alone turns both measures to 0.
    square.SetType(wkbLineString25D);
    EXPECT_EQ(square.GetPerimeter(), 0.0);
    EXPECT_EQ(square.GetArea(), 0.0);
}

TEST(Marker, GroupAndGlobalVerticesAndRelativeHeightMarker)
{
    Marker m;
    EXPECT_EQ(m.GetGroupName(), "Default");
    m.SetGroup(QString());
    EXPECT_TRUE(m.groupField().isEmpty());
    m.SetGroup(QStringLiteral("Roads"));
    EXPECT_EQ(m.GetGroupName(), "Roads");

    // The origin is subtracted on storing: 500100.5 - 500000 = 100.5. These fractions are exact in
    // binary, so exact comparison works.
    m.AddCoords(double3(500100.5, 400200.25, 120), CVector3d(500000, 400000, 0));
    ASSERT_EQ(m.GetCoordsNumber(), 1);
    EXPECT_EQ(m.GetCoords()[0].getX(), 100.5);
    EXPECT_EQ(m.GetCoords()[0].getY(), 200.25);
    EXPECT_EQ(m.GetCoords()[0].getZ(), 120);

    const DzMarker dz(CVector3d(1, 2, 3), CVector3d(4, 5, 6));
    // Multipoint is 4, and the high bit marks 2.5D; the cast keeps the comparison unsigned.
    EXPECT_EQ(quint32(dz.getType()), 0x80000004u);
    EXPECT_TRUE(dz.IsMultiPoint25Marker());
    EXPECT_TRUE(dz.GetVisible());
    ASSERT_EQ(dz.GetCoordsNumber(), 2);
    EXPECT_EQ(dz.GetCoords()[0].getZ(), 3);
    EXPECT_EQ(dz.GetCoords()[1].getX(), 4);
    EXPECT_TRUE(dz.GetName().isEmpty());

    // Flat and 2.5D types pass the same kind test; a multipolygon passes none.
    Marker flat;
    // This marker has no vertices, so the kind tests go by the type alone.
    flat.SetType(wkbLineString);
    EXPECT_TRUE(flat.IsLineStringMarker());
    flat.SetType(wkbMultiPolygon25D);
    EXPECT_FALSE(flat.IsPointMarker() || flat.IsLineStringMarker() || flat.IsPolygonMarker()
                 || flat.IsMultiPoint25Marker());
}

} // namespace
