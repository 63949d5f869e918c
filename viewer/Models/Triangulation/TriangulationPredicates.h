#pragma once
// The orientation and in-circle tests of the merge, inline for its loops: each is first
// made in double precision with a bound on its rounding error, and only when the sign is
// uncertain is it worked out again exactly (TriangulatoionGeometricProc.cpp). Each point is
// two consecutive doubles, X then Y. Pure functions; any thread.
//
// Include only from this library's sources: they are compiled without contraction of
// multiply-adds into fused ones (CMake sets -ffp-contract=off), and the error bounds below
// assume that every operation is rounded on its own.
#include <cmath>

namespace trpredicates {

// Half a unit in the last place of 1.0: the relative rounding error of one operation.
constexpr double kEpsilon = 1.1102230246251565e-16; // 2^-53
// Bounds of the rounding error of the double-precision determinants, relative to the sum
// of the magnitudes of their terms (Shewchuk's analysis, "Adaptive Precision
// Floating-Point Arithmetic and Fast Robust Geometric Predicates", 1997).
constexpr double kTwoTermBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

// The exact forms, for the uncertain cases.
int orientationExact(const double* a, const double* b, const double* c);
int dotSignExact(const double* a, const double* b, const double* c);
int inCircleExact(const double* a, const double* b, const double* c, const double* d);

inline int signOf(double v) { return int(v > 0.0) - int(v < 0.0); }

// Each test comes in two forms: the sign (-1, 0, 1), and for the merge's loops a value with
// that sign (the determinant itself when its sign is certain, the exact sign otherwise),
// which the caller compares with 0 in one step.

// (b - a) x (c - a): > 0 when a, b, c turn counter-clockwise.
inline double orientationValue(const double* a, const double* b, const double* c)
{
    const double left = (b[0] - a[0]) * (c[1] - a[1]);
    const double right = (b[1] - a[1]) * (c[0] - a[0]);
    const double det = left - right;
    // One well-predicted test settles nearly every call: the bound also holds when the
    // terms' signs differ (then |det| is their magnitudes' sum), so only the uncertain
    // cases and the exact zero go on.
    const double bound = kTwoTermBound * (std::fabs(left) + std::fabs(right));
    if (std::fabs(det) > bound)
        return det;
    if ((left > 0.0 && right <= 0.0) || (left < 0.0 && right >= 0.0) || (left == 0.0 && right == 0.0))
        return det;
    return double(orientationExact(a, b, c));
}

inline int orientation(const double* a, const double* b, const double* c) { return signOf(orientationValue(a, b, c)); }

// (b - a) . (c - a).
inline double dotValue(const double* a, const double* b, const double* c)
{
    const double left = (b[0] - a[0]) * (c[0] - a[0]);
    const double right = (b[1] - a[1]) * (c[1] - a[1]);
    const double dot = left + right;
    const double bound = kTwoTermBound * (std::fabs(left) + std::fabs(right));
    if (std::fabs(dot) > bound)
        return dot;
    if ((left >= 0.0 && right >= 0.0) || (left <= 0.0 && right <= 0.0))
        return dot;
    return double(dotSignExact(a, b, c));
}

inline int dotSign(const double* a, const double* b, const double* c) { return signOf(dotValue(a, b, c)); }

// The in-circle determinant of d against a, b, c: > 0 when d is inside the circle and a,
// b, c turn counter-clockwise.
inline double inCircleValue(const double* a, const double* b, const double* c, const double* d)
{
    const double adx = a[0] - d[0];
    const double bdx = b[0] - d[0];
    const double cdx = c[0] - d[0];
    const double ady = a[1] - d[1];
    const double bdy = b[1] - d[1];
    const double cdy = c[1] - d[1];

    const double bdxcdy = bdx * cdy;
    const double cdxbdy = cdx * bdy;
    const double alift = adx * adx + ady * ady;
    const double cdxady = cdx * ady;
    const double adxcdy = adx * cdy;
    const double blift = bdx * bdx + bdy * bdy;
    const double adxbdy = adx * bdy;
    const double bdxady = bdx * ady;
    const double clift = cdx * cdx + cdy * cdy;

    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift
                             + (std::fabs(cdxady) + std::fabs(adxcdy)) * blift
                             + (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = kInCircleBound * permanent;
    if (std::fabs(det) > bound)
        return det;
    return double(inCircleExact(a, b, c, d));
}

inline int inCircle(const double* a, const double* b, const double* c, const double* d)
{
    return signOf(inCircleValue(a, b, c, d));
}

} // namespace trpredicates
