#include "Models/Triangulation/TriangulatoionGeometricProc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Geo = TriangulatoionGeometricProc;
using P = std::array<double, 2>;

// Points a hair off the line y = x, at 0.5 plus a few units of the last place: plain
// double arithmetic gets many of these signs wrong; the exact test must get all of them.
TEST(TriangulatoionGeometricProc, OrientationIsExactNearALine)
{
    const double ulp = std::ldexp(1.0, -53);
    const P b{12, 12};
    const P c{24, 24};
    int wrong = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            const P a{0.5 + i * ulp, 0.5 + j * ulp};
            const int expected = (j > i) - (j < i);
            wrong += Geo::orientation(a.data(), b.data(), c.data()) != expected ? 1 : 0;
            wrong += Geo::orientation(b.data(), c.data(), a.data()) != expected ? 1 : 0;
            wrong += Geo::pointsOnLine(a.data(), b.data(), c.data()) != (i == j) ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(TriangulatoionGeometricProc, TurnsWithTheirCollinearCases)
{
    const P o{0, 0}, e{1, 0}, far{2, 0}, back{-1, 0}, up{1, 1}, down{1, -1};
    struct Case {
        const char* name;
        P a, b, c;
        bool less180, less180Or0, more180Or0;
    };
    const Case cases[] = {
        {"left turn", o, e, up, true, true, false},
        {"right turn", o, e, down, false, false, true},
        {"straight on, same side", o, e, far, false, true, true},
        {"straight back", o, e, back, false, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Geo::angleIsLessThan180Deg(k.a.data(), k.b.data(), k.c.data()), k.less180) << k.name;
        EXPECT_EQ(Geo::angleIsLessThan180Or0Deg(k.a.data(), k.b.data(), k.c.data()), k.less180Or0) << k.name;
        EXPECT_EQ(Geo::angleIsMoreThan180Or0Deg(k.a.data(), k.b.data(), k.c.data()), k.more180Or0) << k.name;
    }
}

// The corners of a unit square far from the origin (as on a survey's 1/32 grid) lie on
// one circle: none is inside the circle of the other three, in any order, while a point
// one unit of the last place inside is.
TEST(TriangulatoionGeometricProc, CocircularPointsAreNeverInside)
{
    const double x0 = 65432.03125;
    const double y0 = 12345.96875;
    std::array<P, 4> square{P{x0, y0}, P{x0 + 1, y0}, P{x0 + 1, y0 + 1}, P{x0, y0 + 1}};
    std::array<int, 4> idx{0, 1, 2, 3};
    int insideAnswers = 0;
    do {
        insideAnswers += Geo::circleContainsPointUnprecise(square[size_t(idx[0])].data(), square[size_t(idx[1])].data(),
                                                           square[size_t(idx[2])].data(), square[size_t(idx[3])].data())
                             ? 1
                             : 0;
    } while (std::next_permutation(idx.begin(), idx.end()));
    EXPECT_EQ(insideAnswers, 0);

    const P justInside{x0, std::nextafter(y0 + 1, 0.0)};
    const P justOutside{x0, std::nextafter(y0 + 1, 1e9)};
    EXPECT_TRUE(Geo::circleContainsPointUnprecise(square[0].data(), square[1].data(), square[2].data(), justInside.data()));
    EXPECT_TRUE(Geo::circleContainsPointUnprecise(square[2].data(), square[1].data(), square[0].data(), justInside.data()));
    EXPECT_FALSE(Geo::circleContainsPointUnprecise(square[0].data(), square[1].data(), square[2].data(), justOutside.data()));
}

TEST(TriangulatoionGeometricProc, CollinearTripleHasNoCircle)
{
    const P a{0, 0}, b{1, 1}, c{2, 2}, v{1, 1.1};
    EXPECT_FALSE(Geo::circleContainsPointUnprecise(a.data(), b.data(), c.data(), v.data()));
    const CVector3d p1(0, 0, 5), p2(4, 0, -1), p3(0, 4, 2), inside(1, 1, 100), outside(5, 5, 0);
    EXPECT_TRUE(Geo::circleContainsPointUnprecise(&p1, &p2, &p3, &inside)) << "Z plays no part";
    EXPECT_FALSE(Geo::circleContainsPointUnprecise(&p1, &p2, &p3, &outside));
}

} // namespace
