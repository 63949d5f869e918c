#include "PointsInternal/PointCacheDivider.h"
#include "Common/LogCategories.h"
#include "fileio/NumberText.h"

#include <QDebug>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <immintrin.h>

PointCacheDivider::PointCacheDivider(double size)
    : boxSize(size)
{
    if (!(size > 0.0) || !std::isfinite(size))
        throw std::invalid_argument("PointCacheDivider - the cube edge must be positive and finite, got "
                                    + NumberText::fixed(size));
}

namespace {

// floor in single precision without a library call (the x86-64 baseline has no rounding
// instruction): exact for every float, since those beyond 2^62 are whole already.
inline float floorFloat(float v)
{
    if (!(std::fabs(v) < 4.6e18f))
        return v;   // whole already, infinite or NaN: the caller rejects the last two
    const float t = float(qint64(v));
    // t - 1 where t > v, without a branch: points left and right of the origin alternate, and
    // a mispredicted branch per coordinate costs more than the rest of the index. The mask is
    // all ones where t > v, so it keeps the 1.0f or clears it.
    const std::uint32_t above = std::uint32_t(0) - std::uint32_t(t > v);
    return t - std::bit_cast<float>(std::bit_cast<std::uint32_t>(1.0f) & above);
}

// t = trunc(o / e), computed once per origin by the caller.
[[noreturn, gnu::noinline, gnu::cold]] void throwNoIndex(float p, double o, double e)
{
    throw std::range_error("PointCacheDivider::getBoxIndex - coordinate " + NumberText::fixed(p)
                           + " relative to " + NumberText::fixed(o) + " has no cube index with edge "
                           + NumberText::fixed(e));
}

inline int indexOnAxis(float p, double o, double e, double t)
{
    const double q = (double(p) + o) / e;
    const float f = floorFloat(float(q));
    const float d = f - float(t);
    // 2^31 as a float: anything at or beyond it (or NaN) does not fit an int.
    if (!(std::fabs(d) < 2147483648.0f)) [[unlikely]]
        throwNoIndex(p, o, e);
    return int(d);
}

static_assert(sizeof(PointCacheBoxIndex) == 3 * sizeof(int) && std::is_trivially_copyable_v<PointCacheBoxIndex>,
              "the cubes of four points are copied in as twelve ints");

// The cube indices of four coordinates at `p` (of the axes whose origin terms are `o` and
// anchors `t`), written to `out`; clears lanes of `fit` whose index does not fit an int. The
// arithmetic of indexOnAxis, four lanes at once: the same sum and quotient in double, rounded
// to float the same way, floored (_mm_floor_ps equals floorFloat for every float), so the same
// indices bit for bit.
[[gnu::target("avx"), gnu::always_inline]] inline void fourIndicesAvx(const float* p, __m256d o, __m128 t, __m256d e,
                                                                      int* out, __m128& fit)
{
    const __m256d q = _mm256_div_pd(_mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(p)), o), e);
    const __m128 d = _mm_sub_ps(_mm_floor_ps(_mm256_cvtpd_ps(q)), t);
    // |d| < 2^31, false for NaN.
    const __m128 fits = _mm_cmplt_ps(_mm_and_ps(d, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))),
                                     _mm_set1_ps(2147483648.0f));
    fit = _mm_and_ps(fit, fits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(_mm_cvttps_epi32(d), _mm_castps_si128(fits)));
}

// getBoxIndices' loop four points (twelve coordinates, three vectors of four) at a time on
// processors with AVX; returns the points done and sets `outside` when one has no cube.
[[gnu::target("avx")]] qint64 boxIndicesAvx(const float* points, qint64 count, const double o[3], const float t[3],
                                            double edge, PointCacheBoxIndex* cubes, bool& outside)
{
    // The axes repeat every three coordinates: the lanes of the three vectors of a group.
    const __m256d o0 = _mm256_setr_pd(o[0], o[1], o[2], o[0]);
    const __m256d o1 = _mm256_setr_pd(o[1], o[2], o[0], o[1]);
    const __m256d o2 = _mm256_setr_pd(o[2], o[0], o[1], o[2]);
    const __m128 t0 = _mm_setr_ps(t[0], t[1], t[2], t[0]);
    const __m128 t1 = _mm_setr_ps(t[1], t[2], t[0], t[1]);
    const __m128 t2 = _mm_setr_ps(t[2], t[0], t[1], t[2]);
    const __m256d e = _mm256_set1_pd(edge);
    __m128 fit = _mm_castsi128_ps(_mm_set1_epi32(-1));
    qint64 i = 0;
    for (; i + 4 <= count; i += 4) {
        const float* p = points + 3 * i;
        int indices[12];
        fourIndicesAvx(p, o0, t0, e, indices, fit);
        fourIndicesAvx(p + 4, o1, t1, e, indices + 4, fit);
        fourIndicesAvx(p + 8, o2, t2, e, indices + 8, fit);
        std::memcpy(static_cast<void*>(cubes + i), indices, sizeof indices);
    }
    outside = _mm_movemask_ps(fit) != 0xF;
    return i;
}

bool hasAvx()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

} // namespace

void PointCacheDivider::anchorAt(const SVector3d& origin) const
{
    if (hasAnchor && origin.x == anchorOrigin.x && origin.y == anchorOrigin.y && origin.z == anchorOrigin.z)
        return;
    anchorOrigin = origin;
    anchor[0] = std::trunc(origin.x / boxSize);
    anchor[1] = std::trunc(origin.y / boxSize);
    anchor[2] = std::trunc(origin.z / boxSize);
    hasAnchor = true;
}

PointCacheBoxIndex PointCacheDivider::getBoxIndex(const float* point, const SVector3d& origin) const
{
    anchorAt(origin);
    return PointCacheBoxIndex(indexOnAxis(point[0], origin.x, boxSize, anchor[0]),
                              indexOnAxis(point[1], origin.y, boxSize, anchor[1]),
                              indexOnAxis(point[2], origin.z, boxSize, anchor[2]));
}

void PointCacheDivider::getBoxIndices(const float* points, qint64 count, const SVector3d& origin,
                                      PointCacheBoxIndex* cubes) const
{
    anchorAt(origin);
    // getBoxIndex's arithmetic, step for step, in a loop the processor can overlap from point
    // to point: no call, no member read per point, and the check for a point without a cube
    // gathered and acted on after the loop.
    const double o[3] = {origin.x, origin.y, origin.z};
    const float t[3] = {float(anchor[0]), float(anchor[1]), float(anchor[2])};
    const double e = boxSize;
    bool outside = false;
    qint64 i = 0;
    if (hasAvx())
        i = boxIndicesAvx(points, count, o, t, e, cubes, outside);
    for (; i < count; ++i) {
        int index[3];
        for (int a = 0; a < 3; ++a) {
            const float d = floorFloat(float((double(points[3 * i + a]) + o[a]) / e)) - t[a];
            const bool fits = std::fabs(d) < 2147483648.0f;
            outside |= !fits;
            index[a] = fits ? int(d) : 0;
        }
        cubes[i] = PointCacheBoxIndex(index[0], index[1], index[2]);
    }
    if (outside)
        for (qint64 i = 0; i < count; ++i)
            (void)getBoxIndex(points + 3 * i, origin); // throws for the first point without a cube
}

SDoubleBBox PointCacheDivider::getBoxBoundingBox(PointCacheBoxIndex index, const SVector3d& origin) const
{
    // The integer sum first, in 64 bits, then the multiplication.
    auto minOf = [this](int i, double o) {
        return double(qint64(i) + qint64(std::trunc(o / boxSize))) * boxSize;
    };
    SDoubleBBox box;
    box.m_XMin = minOf(index.getX(), origin.x);
    box.m_YMin = minOf(index.getY(), origin.y);
    box.m_ZMin = minOf(index.getZ(), origin.z);
    box.m_XMax = box.m_XMin + boxSize;
    box.m_YMax = box.m_YMin + boxSize;
    box.m_ZMax = box.m_ZMin + boxSize;
    return box;
}

double PointCacheDivider::cellsSpanned(double dimX, double dimY, double dimZ, double edge)
{
    auto cells = [edge](double d) { return d > 0.0 ? std::ceil(d / edge) + 1.0 : 1.0; };
    return cells(dimX) * cells(dimY) * cells(dimZ);
}

double PointCacheDivider::getCubeSize(double dimX, double dimY, double dimZ, qint64 totalPts,
                                      double minEdge)
{
    if (!(minEdge > 0.0) || !std::isfinite(minEdge))
        minEdge = kMinCubeEdge;
    if (!std::isfinite(dimX) || !std::isfinite(dimY) || !std::isfinite(dimZ))
        return minEdge;
    dimX = std::max(dimX, 0.0);
    dimY = std::max(dimY, 0.0);
    dimZ = std::max(dimZ, 0.0);
    constexpr double kPointsPerCube = 128.0 * 128.0 * 128.0;
    const double largest = std::max({dimX, dimY, dimZ});
    double edge = minEdge;
    // Ends at the latest when one edge spans the largest extent, which doubling reaches
    // long before the edge overflows.
    while (std::isfinite(edge * 2.0)) {
        const double volume = std::max(dimX, edge) * std::max(dimY, edge) * std::max(dimZ, edge);
        // No points: no density to meet, only the cap (a header may say 0 and still span).
        const double size = totalPts > 0 ? std::cbrt(volume * kPointsPerCube / double(totalPts)) : 0.0;
        const bool dense = edge >= size * (1.0 - 1e-12) || edge >= largest;
        if (dense && cellsSpanned(dimX, dimY, dimZ, edge) <= double(kMaxCubes))
            break;
        edge *= 2.0;
    }
    qCDebug(lcCache) << "totalPts = " << totalPts << "dims = " << dimX << dimY << dimZ
             << "finalSize = " << edge;
    return edge;
}
