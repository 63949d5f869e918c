#include "VelkorGeometry/GeometricProc.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

namespace {

using namespace GeometricProc;

SDoubleBBox box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return SDoubleBBox{x0, y0, z0, x1, y1, z1};
}

void expectBox(const SDoubleBBox& b, const SDoubleBBox& e, double tol = 0)
{
    EXPECT_NEAR(b.m_XMin, e.m_XMin, tol);
    EXPECT_NEAR(b.m_YMin, e.m_YMin, tol);
    EXPECT_NEAR(b.m_ZMin, e.m_ZMin, tol);
    EXPECT_NEAR(b.m_XMax, e.m_XMax, tol);
    EXPECT_NEAR(b.m_YMax, e.m_YMax, tol);
    EXPECT_NEAR(b.m_ZMax, e.m_ZMax, tol);
}

void expectNear(const CVector3d& v, const CVector3d& e, double tol = 1e-12)
{
    EXPECT_NEAR(v.m_X, e.m_X, tol);
    EXPECT_NEAR(v.m_Y, e.m_Y, tol);
    EXPECT_NEAR(v.m_Z, e.m_Z, tol);
}

Planes boxPlanes(const SDoubleBBox& b)
{
    Planes planes;
    GetBBoxPlanes(b, planes);
    return planes;
}

// --- plane sets ----------------------------------------------------------------------

TEST(BoxPlanes, SixInwardPlanesInFixedOrderBothContainers)
{
    Planes planes(3); // cleared first
    GetBBoxPlanes(box(1, 2, 3, 4, 5, 6), planes);
    const Planes expected = {
        CPlane(CVector3d(1, 0, 0), -1), CPlane(CVector3d(-1, 0, 0), 4),
        CPlane(CVector3d(0, 1, 0), -2), CPlane(CVector3d(0, -1, 0), 5),
        CPlane(CVector3d(0, 0, 1), -3), CPlane(CVector3d(0, 0, -1), 6),
    };
    EXPECT_EQ(planes, expected);

    std::list<CPlane> list = {CPlane()};
    GetBBoxPlanes(box(1, 2, 3, 4, 5, 6), list);
    EXPECT_EQ(Planes(list.begin(), list.end()), expected);
}

TEST(RectPlanes, VerticalPrismOverTheRectangle)
{
    const Planes planes = GetRectPlanes(SDoubleRect{1, 2, 4, 5});
    const Planes expected = {CPlane(CVector3d(1, 0, 0), -1), CPlane(CVector3d(-1, 0, 0), 4),
                             CPlane(CVector3d(0, 1, 0), -2), CPlane(CVector3d(0, -1, 0), 5)};
    EXPECT_EQ(planes, expected);
    EXPECT_TRUE(IsPointInsidePlanes(CVector3d(4, 2, -1e6), planes));
    EXPECT_FALSE(IsPointInsidePlanes(CVector3d(4.001, 3, 0), planes));
}

TEST(RectPlanes, OrientedRectangleAroundAnAxis)
{
    // X need not be perpendicular to Z: only the plane the two span matters.
    for (const CVector3d& xAxis : {CVector3d(2, 0, 0), CVector3d(1, 0, 1)}) {
        CPlane sides[4];
        ASSERT_TRUE(GetRectPlanes(xAxis, CVector3d(0, 0, 1), CVector3d(10, 10, 0), 4, 2, sides));
        // Order: +X edge (normal -X), +Y edge, -X edge, -Y edge.
        EXPECT_EQ(sides[0], CPlane(CVector3d(-1, 0, 0), 12));
        EXPECT_EQ(sides[1], CPlane(CVector3d(0, -1, 0), 11));
        EXPECT_EQ(sides[2], CPlane(CVector3d(1, 0, 0), -8));
        EXPECT_EQ(sides[3], CPlane(CVector3d(0, 1, 0), -9));
    }

    Planes planes = {CPlane()};
    ASSERT_TRUE(GetRectPlanes(CVector3d(1, 1, 0), CVector3d(0, 0, 1), CVector3d(0, 0, 0), 2, 2, planes));
    ASSERT_EQ(planes.size(), 5u); // appended, not cleared
    planes.erase(planes.begin());
    // A square turned by 45 degrees: its corner lies on the X axis at sqrt(2).
    EXPECT_TRUE(IsPointInsidePlanes(CVector3d(1.41, 0, 500), planes));
    EXPECT_FALSE(IsPointInsidePlanes(CVector3d(1.42, 0, 500), planes));
}

TEST(RectPlanes, ParallelAxesFailAndLeaveOutputUntouched)
{
    CPlane sides[4];
    sides[0] = CPlane(CVector3d(7, 7, 7), 7);
    EXPECT_FALSE(GetRectPlanes(CVector3d(0, 0, 3), CVector3d(0, 0, 1), CVector3d(), 1, 1, sides));
    EXPECT_EQ(sides[0], CPlane(CVector3d(7, 7, 7), 7));

    Planes planes = {CPlane()};
    EXPECT_FALSE(GetRectPlanes(CVector3d(0, 0, -1), CVector3d(0, 0, 1), CVector3d(), 1, 1, planes));
    EXPECT_FALSE(GetFrustumPlanes(CVector3d(0, 0, 1), CVector3d(0, 0, 1), CVector3d(), -1, 1, -1, 1, 1, planes));
    EXPECT_EQ(planes.size(), 1u);
}

struct FrustumPoint {
    const char* name;
    CVector3d point;
    bool inside;
};

class Frustum : public ::testing::TestWithParam<FrustumPoint> {};

TEST_P(Frustum, EyeAtOriginLookingDownZ)
{
    Planes planes;
    ASSERT_TRUE(GetFrustumPlanes(CVector3d(1, 0, 0), CVector3d(0, 0, 1), CVector3d(0, 0, 0),
                                 -1, 1, -1, 1, 1, planes));
    ASSERT_EQ(planes.size(), 5u);
    EXPECT_EQ(IsPointInsidePlanes(GetParam().point, planes), GetParam().inside);
}

const FrustumPoint kFrustumPoints[] = {
    {"AheadOnAxis", CVector3d(0, 0, -5), true},
    {"BehindNearPlane", CVector3d(0, 0, -0.5), false},
    {"OutsideRight", CVector3d(10, 0, -5), false},
    {"OutsideLeft", CVector3d(-10, 0, -5), false},
    {"OutsideTop", CVector3d(0, 6, -5), false},
    {"OutsideBottom", CVector3d(0, -6, -5), false},
    {"OnRightEdge", CVector3d(5, 0, -5), true},
    {"FarAwayNoFarPlane", CVector3d(100, -100, -1e6), true},
    {"BehindEye", CVector3d(0, 0, 5), false},
};
INSTANTIATE_TEST_SUITE_P(All, Frustum, ::testing::ValuesIn(kFrustumPoints),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Frustum, NearPlaneFacesAwayFromTheEye)
{
    Planes planes;
    ASSERT_TRUE(GetFrustumPlanes(CVector3d(0, 1, 0), CVector3d(1, 0, 0), CVector3d(100, 0, 0),
                                 -2, 2, -1, 1, 3, planes));
    EXPECT_EQ(planes[4], CPlane(CVector3d(-1, 0, 0), 97)); // through x = 97, normal -Z
}

TEST(MovedPlanes, EqualThePlanesOfTheMovedBox)
{
    const SDoubleBBox b = box(0, 0, 0, 10, 10, 10);
    const Planes original = boxPlanes(b);
    const QList<CPlane> moved = getMovedPlanes(QList<CPlane>(original.begin(), original.end()),
                                               CVector3d(5, 0, 0));
    const Planes expected = boxPlanes(box(5, 0, 0, 15, 10, 10));
    EXPECT_EQ(Planes(moved.begin(), moved.end()), expected);
}

// --- classification ------------------------------------------------------------------

struct BoxVsPlanes {
    const char* name;
    SDoubleBBox bbox;
    TElementSide side;
};

class BoxInsideBoxPlanes : public ::testing::TestWithParam<BoxVsPlanes> {};

TEST_P(BoxInsideBoxPlanes, CornersStrictlyInFrontCountAsInside)
{
    EXPECT_EQ(IsBBoxInsidePlanes(GetParam().bbox, boxPlanes(box(0, 0, 0, 10, 10, 10))), GetParam().side);
}

const BoxVsPlanes kBoxesVsPlanes[] = {
    {"WellInside", box(1, 1, 1, 9, 9, 9), esInside},
    {"SameBoxCornersOnPlanes", box(0, 0, 0, 10, 10, 10), esPartial},
    {"StickingOut", box(5, 1, 1, 20, 9, 9), esPartial},
    {"Enclosing", box(-5, -5, -5, 15, 15, 15), esPartial},
    {"TouchingAFace", box(10, 0, 0, 20, 10, 10), esOutside},
    {"FlatInAFace", box(10, 0, 0, 10, 10, 10), esOutside},
    {"FarAway", box(100, 100, 100, 101, 101, 101), esOutside},
    {"Below", box(2, 2, -9, 8, 8, -1), esOutside},
};
INSTANTIATE_TEST_SUITE_P(All, BoxInsideBoxPlanes, ::testing::ValuesIn(kBoxesVsPlanes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BoxInsidePlanes, EmptySetIsInsideAndTheTestIsConservative)
{
    EXPECT_EQ(IsBBoxInsidePlanes(box(0, 0, 0, 1, 1, 1), Planes()), esInside);

    // Triangle x >= 0, y >= 0, x + y <= 2: the box lies outside it, yet no single plane
    // has all its corners behind, so it is reported partial.
    const Planes triangle = {CPlane(CVector3d(0, 0, 0), CVector3d(1, 0, 0)),
                             CPlane(CVector3d(0, 0, 0), CVector3d(0, 1, 0)),
                             CPlane(CVector3d(2, 0, 0), CVector3d(-1, -1, 0))};
    EXPECT_EQ(IsBBoxInsidePlanes(box(-1, 2.5, 0, 1, 4, 1), triangle), esPartial);
}

struct PointVsBox {
    const char* name;
    CVector3d point;
    bool inside;
};

class PointInsideBoxPlanes : public ::testing::TestWithParam<PointVsBox> {};

TEST_P(PointInsideBoxPlanes, AllFormsAgree)
{
    const Planes planes = boxPlanes(box(0, 0, 0, 10, 10, 10));
    const CVector3d& p = GetParam().point;
    const float f[3] = {float(p.m_X), float(p.m_Y), float(p.m_Z)};
    EXPECT_EQ(IsPointInsidePlanes(p, planes), GetParam().inside);
    EXPECT_EQ(PointInsidePlanes(p, planes), GetParam().inside);
    EXPECT_EQ(PointInsidePlanes(f, planes), GetParam().inside);
    EXPECT_EQ(IsPointInsideBox(p, box(0, 0, 0, 10, 10, 10)), GetParam().inside);
}

const PointVsBox kPointsVsBox[] = {
    {"Centre", CVector3d(5, 5, 5), true},
    {"OnBoundaryPlane", CVector3d(10, 5, 5), true},
    {"OnCorner", CVector3d(0, 0, 0), true},
    {"JustOutsideX", CVector3d(10.01, 5, 5), false},
    {"BelowZ", CVector3d(5, 5, -0.5), false},
    {"AboveY", CVector3d(5, 11, 5), false},
};
INSTANTIATE_TEST_SUITE_P(All, PointInsideBoxPlanes, ::testing::ValuesIn(kPointsVsBox),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PointInsidePlanes, EmptySetAndRectangleBounds)
{
    const float f[3] = {1e30f, -1e30f, 0};
    EXPECT_TRUE(IsPointInsidePlanes(CVector3d(1e300, 0, 0), Planes()));
    EXPECT_TRUE(PointInsidePlanes(f, Planes()));

    const SDoubleRect r{0, 0, 10, 5};
    EXPECT_TRUE(IsPointInRect(r, CVector2d(10, 5)));
    EXPECT_TRUE(IsPointInRect(r, CVector2d(0, 0)));
    EXPECT_FALSE(IsPointInRect(r, CVector2d(10.5, 2)));
    EXPECT_FALSE(IsPointInRect(r, CVector2d(3, -0.1)));
}

// --- intersections and distances ------------------------------------------------------

struct LinePlane {
    const char* name;
    CVector3d p1, p2;
    bool meets;
    CVector3d point;
    bool inside;
};

class LinePlaneCrossing : public ::testing::TestWithParam<LinePlane> {};

TEST_P(LinePlaneCrossing, AgainstThePlaneZEquals2)
{
    const LinePlane& c = GetParam();
    const CPlane plane(CVector3d(0, 0, 2), CVector3d(0, 0, 1));
    CVector3d hit(-7, -7, -7);
    bool inside = !c.inside;
    EXPECT_EQ(LinePlaneIntersection(c.p1, c.p2, plane, &hit, &inside), c.meets);
    if (c.meets) {
        expectNear(hit, c.point);
        EXPECT_EQ(inside, c.inside);
    } else {
        EXPECT_EQ(hit, CVector3d(-7, -7, -7));
        EXPECT_EQ(inside, !c.inside);
    }
}

const LinePlane kLinePlanes[] = {
    {"CrossesSegment", CVector3d(1, 1, 0), CVector3d(3, 5, 4), true, CVector3d(2, 3, 2), true},
    {"BeyondSecondPoint", CVector3d(0, 0, 0), CVector3d(0, 0, 1), true, CVector3d(0, 0, 2), false},
    {"BeforeFirstPoint", CVector3d(0, 0, 3), CVector3d(0, 0, 4), true, CVector3d(0, 0, 2), false},
    {"AtFirstPoint", CVector3d(0, 0, 2), CVector3d(1, 0, 4), true, CVector3d(0, 0, 2), true},
    {"AtSecondPoint", CVector3d(1, 0, 0), CVector3d(1, 0, 2), true, CVector3d(1, 0, 2), true},
    {"Parallel", CVector3d(0, 0, 1), CVector3d(5, 5, 1), false, CVector3d(), false},
    {"ParallelInPlane", CVector3d(0, 0, 2), CVector3d(5, 5, 2), false, CVector3d(), true},
};
INSTANTIATE_TEST_SUITE_P(All, LinePlaneCrossing, ::testing::ValuesIn(kLinePlanes),
                         [](const auto& i) { return std::string(i.param.name); });

struct Segments {
    const char* name;
    CVector2d a, b, c, d;
    bool meets;
    CVector2d point;
};

class SegmentCrossing : public ::testing::TestWithParam<Segments> {};

TEST_P(SegmentCrossing, EndsIncludedParallelsRejected)
{
    const Segments& s = GetParam();
    CVector2d hit(-7, -7);
    EXPECT_EQ(segmentSegmentIntersection(s.a, s.b, s.c, s.d, hit), s.meets);
    if (s.meets) {
        EXPECT_NEAR(hit.m_X, s.point.m_X, 1e-12);
        EXPECT_NEAR(hit.m_Y, s.point.m_Y, 1e-12);
    } else {
        EXPECT_EQ(hit, CVector2d(-7, -7));
    }
}

const Segments kSegments[] = {
    {"Crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, true, {1, 0}},
    {"TouchingEnd", {0, 0}, {2, 0}, {2, 0}, {2, 2}, true, {2, 0}},
    {"OverlappingCollinear", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}},
    {"Parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, {}},
    {"LinesMeetOutsideSecond", {0, 0}, {2, 0}, {1, 1}, {1, 3}, false, {}},
    {"LinesMeetOutsideFirst", {0, 0}, {2, 0}, {3, -1}, {3, 1}, false, {}},
    // Survey coordinates: the crossing point itself is computed in double.
    {"LargeCoordinates", {651000, 5412000}, {651002, 5412002}, {651000, 5412002}, {651002, 5412000},
     true, {651001, 5412001}},
};
INSTANTIATE_TEST_SUITE_P(All, SegmentCrossing, ::testing::ValuesIn(kSegments),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LineLineIntersection, PointAndDirectionLines)
{
    CVector2d hit;
    ASSERT_TRUE(LineLineIntersection(CVector2d(0, 0), CVector2d(2, 0), CVector2d(1, -1), CVector2d(0, 2), &hit));
    EXPECT_EQ(hit, CVector2d(1, 0));
    ASSERT_TRUE(LineLineIntersection(CVector2d(0, 0), CVector2d(1, 1), CVector2d(4, 0), CVector2d(-1, 1), &hit));
    EXPECT_EQ(hit, CVector2d(2, 2));

    hit = CVector2d(-7, -7);
    EXPECT_FALSE(LineLineIntersection(CVector2d(0, 0), CVector2d(1, 2), CVector2d(5, 5), CVector2d(-2, -4), &hit));
    EXPECT_EQ(hit, CVector2d(-7, -7));
}

TEST(LineLineDistance, ClosestPointsOfInfiniteLines)
{
    CVector3d on1, on2;
    // Skew lines: X axis, and a line along Y at x = 3, z = 5 (beyond the given points).
    ASSERT_TRUE(LineLineDistance(CVector3d(0, 0, 0), CVector3d(1, 0, 0), CVector3d(3, 7, 5),
                                 CVector3d(3, 8, 5), on1, on2));
    expectNear(on1, CVector3d(3, 0, 0));
    expectNear(on2, CVector3d(3, 0, 5));

    // Crossing lines: both points coincide.
    ASSERT_TRUE(LineLineDistance(CVector3d(0, 0, 0), CVector3d(2, 2, 2), CVector3d(0, 2, 0),
                                 CVector3d(2, 0, 2), on1, on2));
    expectNear(on1, CVector3d(1, 1, 1));
    expectNear(on2, on1);
}

TEST(LineLineDistance, DegenerateOrParallelLinesFailWithOutputsUntouched)
{
    const CVector3d mark(-7, -7, -7);
    const struct {
        CVector3d a1, a2, b1, b2;
    } cases[] = {
        {CVector3d(1, 1, 1), CVector3d(1, 1, 1), CVector3d(0, 0, 0), CVector3d(1, 0, 0)},
        {CVector3d(0, 0, 0), CVector3d(1, 0, 0), CVector3d(5, 5, 5), CVector3d(5, 5, 5 + 1e-10)},
        {CVector3d(0, 0, 0), CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(2, 1, 0)},
    };
    for (const auto& c : cases) {
        CVector3d on1 = mark, on2 = mark;
        EXPECT_FALSE(LineLineDistance(c.a1, c.a2, c.b1, c.b2, on1, on2));
        EXPECT_EQ(on1, mark);
        EXPECT_EQ(on2, mark);
    }
}

TEST(PointLineDistance, DistanceToInfiniteLineAndFootParameter)
{
    double t = 0;
    EXPECT_DOUBLE_EQ(PointLineDistance(CVector3d(0, 0, 0), CVector3d(10, 0, 0), CVector3d(5, 3, 4), &t), 5);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(PointLineDistance(CVector3d(0, 0, 0), CVector3d(10, 0, 0), CVector3d(-10, 0, 1), &t), 1);
    EXPECT_DOUBLE_EQ(t, -1);
    EXPECT_DOUBLE_EQ(PointLineDistance(CVector3d(1, 1, 1), CVector3d(2, 2, 2), CVector3d(3, 3, 3), nullptr), 0);
}

// --- box and rectangle arithmetic ------------------------------------------------------

TEST(BoxArithmetic, MergesAndPointGrowth)
{
    expectBox(getMergedBBox(box(0, 1, 2, 3, 4, 5), box(-1, 2, 1, 2, 6, 5)), box(-1, 1, 1, 3, 6, 5));

    SDoubleBBox grown;
    SDoubleBBox_init(grown);
    mergeBBoxWithPoint(grown, CVector3d(651234.5, 5412345.25, -3));
    expectBox(grown, box(651234.5, 5412345.25, -3, 651234.5, 5412345.25, -3));
    mergeBBoxWithPoint(grown, CVector3d(651230, 5412346, 0));
    expectBox(grown, box(651230, 5412345.25, -3, 651234.5, 5412346, 0));

    const SDoubleRect merged = getMergedRect(SDoubleRect{0, 0, 1, 1}, SDoubleRect{-2, 0.5, 0.5, 3});
    EXPECT_EQ(merged.m_XMin, -2);
    EXPECT_EQ(merged.m_YMin, 0);
    EXPECT_EQ(merged.m_XMax, 1);
    EXPECT_EQ(merged.m_YMax, 3);
}

TEST(BoxArithmetic, MovedAndScaledRectangles)
{
    expectBox(getBBoxRelativeTo(box(1000, 2000, 10, 1010, 2020, 30), CVector3d(1000, 2000, -5)),
              box(0, 0, 15, 10, 20, 35));
    const SDoubleRect moved = getMovedRect(SDoubleRect{1, 2, 3, 4}, CVector2d(10, -1));
    EXPECT_EQ(moved.m_XMin, 11);
    EXPECT_EQ(moved.m_XMax, 13);
    EXPECT_EQ(moved.m_YMin, 1);
    EXPECT_EQ(moved.m_YMax, 3);

    const SDoubleRect scaled = ScaleRect(SDoubleRect{0, 10, 4, 12}, 2);
    EXPECT_EQ(scaled.m_XMin, -2);
    EXPECT_EQ(scaled.m_XMax, 6);
    EXPECT_EQ(scaled.m_YMin, 9);
    EXPECT_EQ(scaled.m_YMax, 13);

    // A factor of 1 gives the very same rectangle, even where centre +- half-extent rounds.
    const SDoubleRect odd{0.1, 651234.3, 0.7, 651299.9};
    const SDoubleRect same = ScaleRect(odd, 1);
    EXPECT_EQ(same.m_XMin, odd.m_XMin);
    EXPECT_EQ(same.m_XMax, odd.m_XMax);
    EXPECT_EQ(same.m_YMin, odd.m_YMin);
    EXPECT_EQ(same.m_YMax, odd.m_YMax);
}

TEST(BoxArithmetic, TransformedBoxEnclosesTheMovedCorners)
{
    CMatrix3d m(CQuaternion(std::numbers::pi / 2, CVector3d(0, 0, 1)));
    m.SetTranslation(CVector3d(100, 0, 1));
    // (x, y) -> (-y, x), then moved.
    expectBox(getTransformedBBox(box(0, 0, 0, 2, 1, 3), m), box(99, 0, 1, 100, 2, 4), 1e-12);

    CMatrix3d turn45(CQuaternion(std::numbers::pi / 4, CVector3d(0, 0, 1)));
    const double r = std::sqrt(2.0);
    expectBox(getTransformedBBox(box(-1, -1, 0, 1, 1, 0), turn45), box(-r, -r, 0, r, r, 0), 1e-12);
}

struct Snap {
    const char* name;
    CVector3d second;
    CVector3d expected;
};

class SnapTo45Degrees : public ::testing::TestWithParam<Snap> {};

TEST_P(SnapTo45Degrees, FromOrigin)
{
    EXPECT_EQ(snapSecPoint45DegToAxes(CVector3d(0, 0, 0), GetParam().second), GetParam().expected);
}

const Snap kSnaps[] = {
    {"Horizontal", CVector3d(10, 4, 7), CVector3d(10, 0, 7)},
    {"Diagonal", CVector3d(10, 5, 7), CVector3d(7.5, 7.5, 7)},
    {"Vertical", CVector3d(-2, 10, 7), CVector3d(0, 10, 7)},
    {"VerticalWithZeroDx", CVector3d(0, -3, 1), CVector3d(0, -3, 1)},
    {"DiagonalDownLeft", CVector3d(-6, -4, 0), CVector3d(-5, -5, 0)},
    {"DiagonalUpLeft", CVector3d(-4, 6, 2), CVector3d(-5, 5, 2)},
    {"LowerLimitIsDiagonal", CVector3d(1000, 414, 0), CVector3d(707, 707, 0)},
    {"UpperLimitIsVertical", CVector3d(1000, 2414, 0), CVector3d(0, 2414, 0)},
    {"HorizontalLeft", CVector3d(-10, 1, 3), CVector3d(-10, 0, 3)},
};
INSTANTIATE_TEST_SUITE_P(All, SnapTo45Degrees, ::testing::ValuesIn(kSnaps),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SnapTo45Degrees, KeepsTheSecondPointsHeightAndWorksAwayFromOrigin)
{
    EXPECT_EQ(snapSecPoint45DegToAxes(CVector3d(100, 200, 5), CVector3d(110, 205, -3)), CVector3d(107.5, 207.5, -3));
}

} // namespace
