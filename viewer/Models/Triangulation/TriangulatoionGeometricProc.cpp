#include "Models/Triangulation/TriangulatoionGeometricProc.h"

#include "Models/Triangulation/TriangulationPredicates.h"

#include <cmath>

// This file is compiled without contraction of multiply-adds into fused ones (CMake sets
// -ffp-contract=off): the exact sums below assume that every operation is rounded on its
// own.

namespace {

// Error-free transformations: the rounded result and its exact error.
inline void twoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bVirtual = x - a;
    const double aVirtual = x - bVirtual;
    y = (a - aVirtual) + (b - bVirtual);
}

inline void twoDiff(double a, double b, double& x, double& y)
{
    x = a - b;
    const double bVirtual = a - x;
    const double aVirtual = x + bVirtual;
    y = (a - aVirtual) + (bVirtual - b);
}

inline void twoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    y = std::fma(a, b, -x);
}

// Expansions: arrays of non-overlapping doubles in increasing magnitude whose exact sum is
// the value; zero components are left out, so the empty expansion is 0 and the sign of the
// last component is the sign of the value.

// h = e + f; h has room for elen + flen components. Returns the length of h.
int sumExpansions(const double* e, int elen, const double* f, int flen, double* h)
{
    if (elen == 0) {
        for (int i = 0; i < flen; ++i)
            h[i] = f[i];
        return flen;
    }
    if (flen == 0) {
        for (int i = 0; i < elen; ++i)
            h[i] = e[i];
        return elen;
    }
    // Merge both by magnitude, then sweep the merged list with exact additions.
    int i = 0;
    int j = 0;
    auto take = [&]() {
        if (j >= flen || (i < elen && std::fabs(e[i]) < std::fabs(f[j])))
            return e[i++];
        return f[j++];
    };
    double q = take();
    int hlen = 0;
    while (i < elen || j < flen) {
        double sum;
        double err;
        twoSum(q, take(), sum, err);
        if (err != 0.0)
            h[hlen++] = err;
        q = sum;
    }
    if (q != 0.0 || hlen == 0)
        h[hlen++] = q;
    if (hlen == 1 && h[0] == 0.0)
        return 0;
    return hlen;
}

// h = e * b; h has room for 2 * elen components.
int scaleExpansion(const double* e, int elen, double b, double* h)
{
    if (elen == 0 || b == 0.0)
        return 0;
    int hlen = 0;
    double q;
    double low;
    twoProduct(e[0], b, q, low);
    if (low != 0.0)
        h[hlen++] = low;
    for (int i = 1; i < elen; ++i) {
        double productHigh;
        double productLow;
        twoProduct(e[i], b, productHigh, productLow);
        double sum;
        double err;
        twoSum(q, productLow, sum, err);
        if (err != 0.0)
            h[hlen++] = err;
        twoSum(productHigh, sum, q, err);
        if (err != 0.0)
            h[hlen++] = err;
    }
    if (q != 0.0)
        h[hlen++] = q;
    return hlen;
}

// h = e * f; h has room for 2 * elen * flen components; work too.
int multiplyExpansions(const double* e, int elen, const double* f, int flen, double* h, double* work)
{
    int hlen = 0;
    for (int j = 0; j < flen; ++j) {
        double scaled[2 * 16];
        const int slen = scaleExpansion(e, elen, f[j], scaled);
        for (int k = 0; k < hlen; ++k)
            work[k] = h[k];
        hlen = sumExpansions(work, hlen, scaled, slen, h);
    }
    return hlen;
}

void negate(double* e, int elen)
{
    for (int i = 0; i < elen; ++i)
        e[i] = -e[i];
}

int signOf(const double* e, int elen) { return elen == 0 ? 0 : (e[elen - 1] > 0.0 ? 1 : -1); }

// An exact difference as an expansion of one or two components.
int exactDiff(double a, double b, double* h)
{
    double x;
    double y;
    twoDiff(a, b, x, y);
    int n = 0;
    if (y != 0.0)
        h[n++] = y;
    if (x != 0.0)
        h[n++] = x;
    return n;
}

// Exact sign of p * q + sign * r * s, each factor an expansion of at most two components.
int exactTwoProducts(const double* p, int plen, const double* q, int qlen, const double* r, int rlen,
                     const double* s, int slen, bool subtract)
{
    double work[16];
    double left[8];
    double right[8];
    const int llen = multiplyExpansions(p, plen, q, qlen, left, work);
    const int rlenOut = multiplyExpansions(r, rlen, s, slen, right, work);
    if (subtract)
        negate(right, rlenOut);
    double sum[16];
    return signOf(sum, sumExpansions(left, llen, right, rlenOut, sum));
}

// The lift (dx² + dy²) of one point, exactly.
int exactLift(const double* dx, int dxlen, const double* dy, int dylen, double* h)
{
    double work[16];
    double xx[8];
    double yy[8];
    const int xxlen = multiplyExpansions(dx, dxlen, dx, dxlen, xx, work);
    const int yylen = multiplyExpansions(dy, dylen, dy, dylen, yy, work);
    return sumExpansions(xx, xxlen, yy, yylen, h);
}

// p * q - r * s exactly, each factor of at most two components; h has room for 16.
int exactCross(const double* p, int plen, const double* q, int qlen, const double* r, int rlen, const double* s,
               int slen, double* h)
{
    double work[16];
    double left[8];
    double right[8];
    const int llen = multiplyExpansions(p, plen, q, qlen, left, work);
    const int rlenOut = multiplyExpansions(r, rlen, s, slen, right, work);
    negate(right, rlenOut);
    return sumExpansions(left, llen, right, rlenOut, h);
}

int exactInCircle(const double* a, const double* b, const double* c, const double* d)
{
    double adx[2], ady[2], bdx[2], bdy[2], cdx[2], cdy[2];
    const int adxl = exactDiff(a[0], d[0], adx);
    const int adyl = exactDiff(a[1], d[1], ady);
    const int bdxl = exactDiff(b[0], d[0], bdx);
    const int bdyl = exactDiff(b[1], d[1], bdy);
    const int cdxl = exactDiff(c[0], d[0], cdx);
    const int cdyl = exactDiff(c[1], d[1], cdy);

    double alift[16], blift[16], clift[16];
    const int al = exactLift(adx, adxl, ady, adyl, alift);
    const int bl = exactLift(bdx, bdxl, bdy, bdyl, blift);
    const int cl = exactLift(cdx, cdxl, cdy, cdyl, clift);

    double bc[16], ca[16], ab[16];
    const int bcl = exactCross(bdx, bdxl, cdy, cdyl, cdx, cdxl, bdy, bdyl, bc);
    const int cal = exactCross(cdx, cdxl, ady, adyl, adx, adxl, cdy, cdyl, ca);
    const int abl = exactCross(adx, adxl, bdy, bdyl, bdx, bdxl, ady, adyl, ab);

    double work[512];
    double termA[512], termB[512], termC[512];
    const int tal = multiplyExpansions(alift, al, bc, bcl, termA, work);
    const int tbl = multiplyExpansions(blift, bl, ca, cal, termB, work);
    const int tcl = multiplyExpansions(clift, cl, ab, abl, termC, work);
    double ab2[1024];
    const int ab2l = sumExpansions(termA, tal, termB, tbl, ab2);
    double total[1536];
    return signOf(total, sumExpansions(ab2, ab2l, termC, tcl, total));
}

} // namespace

int trpredicates::orientationExact(const double* a, const double* b, const double* c)
{
    double bx[2], by[2], cx[2], cy[2];
    const int bxl = exactDiff(b[0], a[0], bx);
    const int byl = exactDiff(b[1], a[1], by);
    const int cxl = exactDiff(c[0], a[0], cx);
    const int cyl = exactDiff(c[1], a[1], cy);
    return exactTwoProducts(bx, bxl, cy, cyl, by, byl, cx, cxl, true);
}

int trpredicates::dotSignExact(const double* a, const double* b, const double* c)
{
    double bx[2], by[2], cx[2], cy[2];
    const int bxl = exactDiff(b[0], a[0], bx);
    const int byl = exactDiff(b[1], a[1], by);
    const int cxl = exactDiff(c[0], a[0], cx);
    const int cyl = exactDiff(c[1], a[1], cy);
    return exactTwoProducts(bx, bxl, cx, cxl, by, byl, cy, cyl, false);
}

int trpredicates::inCircleExact(const double* a, const double* b, const double* c, const double* d)
{
    return exactInCircle(a, b, c, d);
}

int TriangulatoionGeometricProc::orientation(const double* a, const double* b, const double* c)
{
    return trpredicates::orientation(a, b, c);
}

int TriangulatoionGeometricProc::dotSign(const double* a, const double* b, const double* c)
{
    return trpredicates::dotSign(a, b, c);
}

int TriangulatoionGeometricProc::inCircle(const double* a, const double* b, const double* c, const double* d)
{
    return trpredicates::inCircle(a, b, c, d);
}
