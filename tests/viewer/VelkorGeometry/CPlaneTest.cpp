#include "VelkorGeometry/CPlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(CPlane, ConstructorsNormaliseOnlyFromPointAndNormal)
{
    const CPlane def;
    EXPECT_EQ(def.GetNormal(), CVector3d(0, 0, 1));
    EXPECT_EQ(def.GetShift(), 0);

    const CPlane throughPoint(CVector3d(1, 2, 3), CVector3d(0, 0, 2));
    EXPECT_EQ(throughPoint.GetNormal(), CVector3d(0, 0, 1));
    EXPECT_EQ(throughPoint.GetShift(), -3);

    const CPlane stored(CVector3d(0, 0, 2), 5);
    EXPECT_EQ(stored.GetNormal(), CVector3d(0, 0, 2));
    EXPECT_EQ(stored.GetShift(), 5);
}

struct SideCase {
    const char* name;
    CPlane plane;
    CVector3d point;
    int sideDouble;
    int sideFloat;
};

class CPlaneSide : public ::testing::TestWithParam<SideCase> {};

TEST_P(CPlaneSide, DoubleAndFloatOverloads)
{
    const SideCase& c = GetParam();
    EXPECT_EQ(c.plane.PlaneSide(c.point), c.sideDouble);
    const float p[3] = {float(c.point.m_X), float(c.point.m_Y), float(c.point.m_Z)};
    EXPECT_EQ(c.plane.PlaneSide(p), c.sideFloat);
}

const CPlane kUp(CVector3d(0, 0, 10), CVector3d(0, 0, 1)); // z = 10, front side above
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const SideCase kSides[] = {
    {"Front", kUp, CVector3d(5, -5, 11), CPlane::SIDE_FRONT, CPlane::SIDE_FRONT},
    {"Back", kUp, CVector3d(5, -5, 9), CPlane::SIDE_BACK, CPlane::SIDE_BACK},
    {"OnPlane", kUp, CVector3d(123, 456, 10), CPlane::SIDE_ONPLANE, CPlane::SIDE_ONPLANE},
    // A value too small for a float: in front in double, on the plane in float.
    {"TinyPositive", CPlane(CVector3d(0, 0, 1), 1e-50), CVector3d(0, 0, 0), CPlane::SIDE_FRONT,
     CPlane::SIDE_ONPLANE},
    {"TinyNegative", CPlane(CVector3d(0, 0, 1), -1e-50), CVector3d(0, 0, 0), CPlane::SIDE_BACK,
     CPlane::SIDE_ONPLANE},
    {"NotANumberIsOnPlane", CPlane(CVector3d(kNaN, 0, 0), 0), CVector3d(1, 1, 1), CPlane::SIDE_ONPLANE,
     CPlane::SIDE_ONPLANE},
    {"TiltedFront", CPlane(CVector3d(0, 0, 0), CVector3d(1, 1, 0)), CVector3d(1, -0.5, 0),
     CPlane::SIDE_FRONT, CPlane::SIDE_FRONT},
    {"TiltedBack", CPlane(CVector3d(0, 0, 0), CVector3d(1, 1, 0)), CVector3d(-1, 0.5, 7),
     CPlane::SIDE_BACK, CPlane::SIDE_BACK},
};
INSTANTIATE_TEST_SUITE_P(All, CPlaneSide, ::testing::ValuesIn(kSides),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CPlane, FloatSideWidensCoordinatesBeforeSumming)
{
    // Summed in float, the shift would round to -16777216 and the point would lie on the
    // plane; summed in double it lies 0.5 behind, which survives the rounding to float.
    const CPlane plane(CVector3d(1, 0, 0), -16777216.5);
    const float p[3] = {16777216.0f, 0.0f, 0.0f};
    EXPECT_EQ(plane.PlaneSide(p), CPlane::SIDE_BACK);
}

TEST(CPlane, LinePlaneIntersectionForwardsToTheRoutine)
{
    const CPlane plane(CVector3d(0, 0, 2), CVector3d(0, 0, 1));
    CVector3d hit;
    bool inside = false;
    ASSERT_TRUE(plane.LinePlaneIntersection(CVector3d(1, 1, 0), CVector3d(1, 1, 4), &hit, &inside));
    EXPECT_EQ(hit, CVector3d(1, 1, 2));
    EXPECT_TRUE(inside);
}

} // namespace
