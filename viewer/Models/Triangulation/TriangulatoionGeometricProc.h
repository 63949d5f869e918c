#pragma once
// The orientation and in-circle tests of the Delaunay merge, on the X and Y of points (Z is
// ignored). Every answer is exact: a test is first made in double precision with a bound on
// its rounding error, and only when the sign is uncertain is the value worked out again
// exactly, as a sum of non-overlapping doubles (floating-point expansions). Near-cocircular
// and near-collinear points, which gridded surveys produce in masses, thus get consistent
// answers. Pure functions; any thread.
#include "VelkorGeometry/CVector3d.h"

class TriangulatoionGeometricProc {
public:
    // Each point is two consecutive doubles, X then Y.
    // Sign of (b - a) x (c - a): > 0 when a, b, c turn counter-clockwise.
    static int orientation(const double* a, const double* b, const double* c);
    // Sign of (b - a) . (c - a).
    static int dotSign(const double* a, const double* b, const double* c);
    // Sign of the in-circle determinant of d against a, b, c: > 0 when d is inside the
    // circle and a, b, c turn counter-clockwise.
    static int inCircle(const double* a, const double* b, const double* c, const double* d);

    static bool pointsOnLine(const double* a, const double* b, const double* c)
    {
        return orientation(a, b, c) == 0;
    }
    // c lies strictly left of the ray a to b.
    static bool angleIsLessThan180Deg(const double* a, const double* b, const double* c)
    {
        return orientation(a, b, c) > 0;
    }
    // Left of the ray, or on its line on the side of b.
    static bool angleIsLessThan180Or0Deg(const double* a, const double* b, const double* c)
    {
        const int o = orientation(a, b, c);
        return o > 0 || (o == 0 && dotSign(a, b, c) > 0);
    }
    // Right of the ray, or on its line on the side of b.
    static bool angleIsMoreThan180Or0Deg(const double* a, const double* b, const double* c)
    {
        const int o = orientation(a, b, c);
        return o < 0 || (o == 0 && dotSign(a, b, c) > 0);
    }
    // v lies strictly inside the circle through p1, p2, p3 (in any order). On the circle is
    // not inside; collinear p1, p2, p3 have no circle and give false.
    static bool circleContainsPointUnprecise(const double* p1, const double* p2, const double* p3, const double* v)
    {
        const int o = orientation(p1, p2, p3);
        if (o == 0)
            return false;
        const int ic = inCircle(p1, p2, p3, v);
        return o > 0 ? ic > 0 : ic < 0;
    }

    static const double* xy(const CVector3d* p) { return &p->m_X; }
    static bool pointsOnLine(const CVector3d* a, const CVector3d* b, const CVector3d* c)
    {
        return pointsOnLine(xy(a), xy(b), xy(c));
    }
    static bool angleIsLessThan180Deg(const CVector3d* a, const CVector3d* b, const CVector3d* c)
    {
        return angleIsLessThan180Deg(xy(a), xy(b), xy(c));
    }
    static bool angleIsLessThan180Or0Deg(const CVector3d* a, const CVector3d* b, const CVector3d* c)
    {
        return angleIsLessThan180Or0Deg(xy(a), xy(b), xy(c));
    }
    static bool angleIsMoreThan180Or0Deg(const CVector3d* a, const CVector3d* b, const CVector3d* c)
    {
        return angleIsMoreThan180Or0Deg(xy(a), xy(b), xy(c));
    }
    static bool circleContainsPointUnprecise(const CVector3d* p1, const CVector3d* p2, const CVector3d* p3,
                                             const CVector3d* v)
    {
        return circleContainsPointUnprecise(xy(p1), xy(p2), xy(p3), xy(v));
    }
};
