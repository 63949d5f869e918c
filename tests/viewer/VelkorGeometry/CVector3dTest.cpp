#include "VelkorGeometry/CVector2d.h"
#include "VelkorGeometry/CVector3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CVector3d, CrossProductIsRightHanded)
{
    const CVector3d x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_EQ(x.CrossProduct(y), z);
    EXPECT_EQ(y.CrossProduct(z), x);
    EXPECT_EQ(z.CrossProduct(x), y);
    EXPECT_EQ(y.CrossProduct(x), CVector3d(0, 0, -1));
    EXPECT_EQ(CVector3d(1, 2, 3).CrossProduct(CVector3d(4, 5, 6)), CVector3d(-3, 6, -3));
}

TEST(CVector3d, LengthsAndNormalisation)
{
    const CVector3d v(3, 4, 12);
    EXPECT_EQ(v.GetLength(), 13);
    EXPECT_EQ(v.GetLength2D(), 5);
    EXPECT_EQ(v.GetNormalized(), CVector3d(3.0 / 13, 4.0 / 13, 12.0 / 13));
    EXPECT_EQ(v.DotProduct(CVector3d(1, 1, 1)), 19);

    // No guard: a zero vector gives non-numbers, which callers test for.
    const CVector3d zero = CVector3d().GetNormalized();
    EXPECT_TRUE(std::isnan(zero.m_X) && std::isnan(zero.m_Y) && std::isnan(zero.m_Z));
}

TEST(CVector3d, EqualityIsExact)
{
    EXPECT_NE(CVector3d(0.1 + 0.2, 0, 0), CVector3d(0.3, 0, 0));
    EXPECT_EQ(CVector3d(0.5, -0.0, 2), CVector3d(0.5, 0.0, 2));
}

TEST(CVector3d, ArithmeticAndConversions)
{
    CVector3d v(1, 2, 3);
    v += CVector3d(1, 1, 1);
    v *= 2;
    EXPECT_EQ(v, CVector3d(4, 6, 8));
    EXPECT_EQ(v - CVector3d(4, 6, 8) + CVector3d(1, 0, 0) * 3, CVector3d(3, 0, 0));

    const double3 p(651234.5, 5412345.25, -12.125);
    const CVector3d fromTriple(p);
    EXPECT_EQ(fromTriple, CVector3d(651234.5, 5412345.25, -12.125));

    const SVector3d s = fromTriple;
    EXPECT_EQ(CVector3d(s), fromTriple);
    const SVector3f f = CVector3d(1.0 / 3, 2, 1e40);
    EXPECT_EQ(f.x, float(1.0 / 3));
    EXPECT_TRUE(std::isinf(f.z));
    CVector3d assigned;
    assigned = SVector3d{7, 8, 9};
    EXPECT_EQ(assigned, CVector3d(7, 8, 9));
}

TEST(CVector2d, LengthNormalisationAndArithmetic)
{
    const CVector2d v(3, -4);
    EXPECT_EQ(v.GetLength(), 5);
    EXPECT_EQ(v.GetNormalized(), CVector2d(0.6, -0.8));
    EXPECT_EQ(v.DotProduct(CVector2d(2, 1)), 2);
    EXPECT_EQ(v + CVector2d(1, 1) - CVector2d(0, 2), CVector2d(4, -5));
    EXPECT_EQ(v * 2, CVector2d(6, -8));
    EXPECT_EQ(CVector2d(), CVector2d(0, 0));
}

} // namespace
