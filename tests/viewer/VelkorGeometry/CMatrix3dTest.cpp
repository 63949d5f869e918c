#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CQuaternion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace {

using ::testing::DoubleNear;
using ::testing::Pointwise;

constexpr double kPi = std::numbers::pi;

std::array<double, 16> elements(const CMatrix3d& m)
{
    std::array<double, 16> a;
    std::copy(std::begin(m.m_Matrix), std::end(m.m_Matrix), a.begin());
    return a;
}

CMatrix3d fromElements(const std::array<double, 16>& a)
{
    CMatrix3d m;
    std::copy(a.begin(), a.end(), m.m_Matrix);
    return m;
}

void expectNear(const CVector3d& v, const CVector3d& e, double tol = 1e-12)
{
    EXPECT_NEAR(v.m_X, e.m_X, tol);
    EXPECT_NEAR(v.m_Y, e.m_Y, tol);
    EXPECT_NEAR(v.m_Z, e.m_Z, tol);
}

const std::array<double, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(CMatrix3d, DefaultIsIdentityAndLoadIndentityResets)
{
    CMatrix3d m;
    EXPECT_EQ(elements(m), kIdentity);
    m.SetTranslation(CVector3d(1, 2, 3));
    m.SetScaling(2, 2, 2);
    m.LoadIndentity();
    EXPECT_EQ(elements(m), kIdentity);
}

TEST(CMatrix3d, FrameFromOriginAxisAndOffAxisPoint)
{
    const CMatrix3d plain(CVector3d(0, 0, 0), CVector3d(2, 0, 0), CVector3d(5, 3, 0));
    EXPECT_EQ(elements(plain), kIdentity);

    // The off-axis point picks the side of Y; X need not be a unit vector.
    const CVector3d origin(10, 20, 30);
    const CMatrix3d m(origin, CVector3d(0, 3, 0), origin + CVector3d(-4, 7, 0));
    EXPECT_THAT(elements(m), Pointwise(DoubleNear(1e-15), std::array<double, 16>{
        0, 1, 0, 0,    // X
        -1, 0, 0, 0,   // Y towards the off-axis point
        0, 0, 1, 0,    // Z = X x Y
        10, 20, 30, 1}));
}

TEST(CMatrix3d, SetScalingTouchesOnlyTheDiagonal)
{
    CMatrix3d m = fromElements({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1});
    m.SetScaling(2, 3, 4);
    EXPECT_EQ(elements(m), (std::array<double, 16>{2, 2, 3, 0, 4, 3, 6, 0, 7, 8, 4, 0, 10, 11, 12, 1}));
}

TEST(CMatrix3d, AxisAndTranslationSetters)
{
    CMatrix3d m;
    m.SetXAxis(CVector3d(1, 2, 3));
    m.SetYAxis(CVector3d(4, 5, 6));
    m.SetZAxis(CVector3d(7, 8, 9));
    m.SetTranslation(CVector3d(10, 11, 12));
    EXPECT_EQ(elements(m), (std::array<double, 16>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}));
    EXPECT_EQ(m.GetTranslation(), CVector3d(10, 11, 12));
}

TEST(CMatrix3d, PointProductIgnoresTheBottomRow)
{
    const CMatrix3d m = fromElements({1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12, 9});
    // x' = m0 x + m4 y + m8 z + m12 ...
    EXPECT_EQ(m * CVector3d(1, 10, 100), CVector3d(1 + 40 + 700 + 10, 2 + 50 + 800 + 11, 3 + 60 + 900 + 12));
}

TEST(CMatrix3d, ProductAppliesTheRightOperandFirst)
{
    CMatrix3d translate;
    translate.SetTranslation(CVector3d(5, 0, 0));
    const CMatrix3d quarterTurn(CQuaternion(kPi / 2, CVector3d(0, 0, 1)));
    const CVector3d p(1, 0, 0);

    expectNear((translate * quarterTurn) * p, CVector3d(5, 1, 0));
    expectNear(translate * (quarterTurn * p), CVector3d(5, 1, 0));
    expectNear((quarterTurn * translate) * p, CVector3d(0, 6, 0));
}

struct Invertible {
    const char* name;
    std::array<double, 16> m;
};

class CMatrix3dInverse : public ::testing::TestWithParam<Invertible> {};

TEST_P(CMatrix3dInverse, ProductWithTheInverseIsIdentity)
{
    const CMatrix3d m = fromElements(GetParam().m);
    bool ok = false;
    const CMatrix3d inv = m.GetInverted(&ok);
    ASSERT_TRUE(ok);
    EXPECT_THAT(elements(m * inv), Pointwise(DoubleNear(1e-9), kIdentity));
    EXPECT_THAT(elements(inv * m), Pointwise(DoubleNear(1e-9), kIdentity));
}

CMatrix3d rigid()
{
    CMatrix3d m(CQuaternion(0.7, CVector3d(1, 2, 2) * (1.0 / 3)));
    m.SetTranslation(CVector3d(651234.5, 5412345.25, 120.5));
    return m;
}

const Invertible kInvertibles[] = {
    {"Identity", kIdentity},
    {"Scaling", {2, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1}},
    {"RigidWithSurveyTranslation", elements(rigid())},
    {"GeneralWithPerspectiveRow", {2, 1, 0, 0.5, -1, 3, 2, 0, 0, 1, 4, 1, 3, -2, 1, 2}},
    {"Permutation", {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
};
INSTANTIATE_TEST_SUITE_P(All, CMatrix3dInverse, ::testing::ValuesIn(kInvertibles),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CMatrix3d, InverseOfRigidTransformMapsPointsBack)
{
    const CMatrix3d m = rigid();
    const CVector3d p(12.5, -3, 7);
    expectNear(m.GetInverted() * (m * p), p, 1e-8);
}

struct Singular {
    const char* name;
    std::array<double, 16> m;
};

class CMatrix3dSingular : public ::testing::TestWithParam<Singular> {};

TEST_P(CMatrix3dSingular, ReportsFailureThroughTheFlag)
{
    const CMatrix3d m = fromElements(GetParam().m);
    bool ok = true;
    m.GetInverted(&ok);
    EXPECT_FALSE(ok);
    m.GetInverted(nullptr); // a null flag is allowed
}

const Singular kSingulars[] = {
    {"ZeroColumn", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
    {"FlattenedScale", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"EqualColumns", {1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"AllZero", {}},
};
INSTANTIATE_TEST_SUITE_P(All, CMatrix3dSingular, ::testing::ValuesIn(kSingulars),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CQuaternion, AngleAxisAndDefault)
{
    const CQuaternion id;
    EXPECT_EQ(id.m_A, 1);
    EXPECT_EQ(id.m_X, 0);

    // The axis is used as given, not normalised.
    const CQuaternion q(kPi / 3, CVector3d(0, 0, 2));
    EXPECT_DOUBLE_EQ(q.m_A, std::cos(kPi / 6));
    EXPECT_DOUBLE_EQ(q.m_Z, 2 * std::sin(kPi / 6));
    EXPECT_EQ(q.m_X, 0);
}

TEST(CQuaternion, MatrixOfHalfTurnAboutZ)
{
    const CMatrix3d m(CQuaternion(kPi, CVector3d(0, 0, 1)));
    expectNear(m * CVector3d(1, 0, 0), CVector3d(-1, 0, 0));
    expectNear(m * CVector3d(0, 1, 0), CVector3d(0, -1, 0));
    EXPECT_EQ(m.GetTranslation(), CVector3d(0, 0, 0));
}

TEST(CQuaternion, MatrixColumnsAboutZAreCosSin)
{
    const double a = 0.3;
    const CMatrix3d m = CQuaternion(a, CVector3d(0, 0, 1));
    EXPECT_THAT(elements(m), Pointwise(DoubleNear(1e-15), std::array<double, 16>{
        std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

// Rodrigues' formula for a unit axis k: v cos a + (k x v) sin a + k (k.v)(1 - cos a).
CVector3d rodrigues(const CVector3d& v, const CVector3d& k, double a)
{
    return v * std::cos(a) + k.CrossProduct(v) * std::sin(a) + k * (k.DotProduct(v) * (1 - std::cos(a)));
}

TEST(CQuaternion, MatrixRotatesLikeRodrigues)
{
    const CVector3d axes[] = {CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(1, 2, 2) * (1.0 / 3),
                              CVector3d(-1, 1, 1).GetNormalized()};
    const double angles[] = {0.1, 1.3, -2.2, kPi};
    const CVector3d v(0.3, -1.7, 2.9);
    for (const CVector3d& k : axes) {
        for (double a : angles) {
            SCOPED_TRACE(::testing::Message() << "axis (" << k.m_X << "," << k.m_Y << "," << k.m_Z
                                              << ") angle " << a);
            expectNear(CMatrix3d(CQuaternion(a, k)) * v, rodrigues(v, k, a));
        }
    }
}

TEST(CQuaternion, SetRotationClearsTranslationAndBottomRow)
{
    CMatrix3d m = fromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    m.SetRotation(CQuaternion());
    EXPECT_EQ(elements(m), kIdentity);
}

} // namespace
