#pragma once

// Normal vectors by principal-component analysis of each point's sampled neighbourhood: the
// neighbourhood mean, then the covariance about it, its eigen-decomposition by a closed-form
// cubic, the normal and the order / line / chaos label.

#include "pipeline/detail/KernelCommon.h"

#if defined(__SSE2__) && !defined(__CUDA_ARCH__)
#include <emmintrin.h>
#endif
// Host compilers for x86-64 also build a 256-bit form of the range test, chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__CUDACC__)
#define QUILLANT_X86_DISPATCH 1
#include <immintrin.h>
#endif

namespace quillant::pipeline {

// A non-zero solution of (A - lambda I) v = 0 by Gaussian elimination with partial pivoting;
// the component of the smallest pivot is set to 1, the others follow by substitution. A
// division by an exactly zero pivot gives that component 0.
__host__ __device__ inline void nullVector(const double A[3][3], double lambda, double out[3])
{
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = A[r][c] - (r == c ? lambda : 0.0);
    auto swapRows = [&](int a, int b) {
        for (int c = 0; c < 3; ++c) {
            const double t = m[a][c];
            m[a][c] = m[b][c];
            m[b][c] = t;
        }
    };
    int piv = 0;
    if (fabs(m[1][0]) > fabs(m[piv][0]))
        piv = 1;
    if (fabs(m[2][0]) > fabs(m[piv][0]))
        piv = 2;
    swapRows(0, piv);
    if (m[0][0] != 0.0) {
        for (int r = 1; r < 3; ++r) {
            const double f = m[r][0] / m[0][0];
            for (int c = 0; c < 3; ++c)
                m[r][c] -= f * m[0][c];
        }
    }
    if (fabs(m[2][1]) > fabs(m[1][1]))
        swapRows(1, 2);
    if (m[1][1] != 0.0) {
        const double f = m[2][1] / m[1][1];
        for (int c = 1; c < 3; ++c)
            m[2][c] -= f * m[1][c];
    }
    auto div = [](double a, double b) { return b == 0.0 ? 0.0 : a / b; };
    const double p0 = fabs(m[0][0]), p1 = fabs(m[1][1]), p2 = fabs(m[2][2]);
    if (p2 <= p1 && p2 <= p0) {
        out[2] = 1.0;
        out[1] = div(-m[1][2], m[1][1]);
        out[0] = div(-(m[0][1] * out[1] + m[0][2]), m[0][0]);
    } else if (p1 <= p0) {
        out[1] = 1.0;
        out[2] = 0.0;
        out[0] = div(-m[0][1], m[0][0]);
    } else {
        out[0] = 1.0;
        out[1] = 0.0;
        out[2] = 0.0;
    }
}

__host__ __device__ inline void cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

__host__ __device__ inline double norm3(const double a[3])
{
    return sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// Adds the products of (a, b, c) to the six sums of a symmetric 3 x 3 matrix (b * a is a * b
// exactly, so the other three mirror them).
__host__ __device__ inline void addProducts(double& s00, double& s01, double& s02, double& s11, double& s12,
                                            double& s22, double a, double b, double c)
{
    s00 += a * a;
    s01 += a * b;
    s02 += a * c;
    s11 += b * b;
    s12 += b * c;
    s22 += c * c;
}

// One walk lists the neighbours within the range (distance <= range): a cell's points are
// tested a chunk at a time from the coordinate arrays (a loop the compiler vectorises), then
// listed without branches. The mean and then the covariance about it (distance < range, the
// six products of the symmetric matrix) run over that list in the order of the walk, so that
// both sums come out as from two walks. A neighbourhood too large for the list is walked
// twice instead.
struct K_NVPCASVD_calculateNormals {
    static constexpr int kListed = 1024;
    static constexpr int kChunk = 32;
    KernelView v;
    int inner;
    double range;
    int minimal_number;
    int order_class;
    int chaos_class;
    int line_class;

    __host__ __device__ void operator()(int i) const
    {
        // Only coordinates are read of other points: their normals are being written.
        const SortedPoint p{v.x[i], v.y[i], v.z[i], 0.0, 0.0, 0.0, 0.0f, v.cls[i], 0};
        const int cell = v.itg[i].group_index;
        const double r2 = range * range;
        const double* X = v.x;
        const double* Y = v.y;
        const double* Z = v.z;
        int listed[kListed];
        int found = 0;
        int atRange = 0;   // neighbours at exactly the range: in the mean, not in the covariance
        walkRanges(v, cell, inner, [&](int first, int end, int step) {
            if (step != 1) {   // a sampled cell
                for (int pos = first; pos < end; pos += step) {
                    const double d2 = sq(p.x - X[pos]) + sq(p.y - Y[pos]) + sq(p.z - Z[pos]);
                    if (d2 <= r2) {
                        if (found < kListed)
                            listed[found] = pos;
                        ++found;
                        atRange += d2 == r2 ? 1 : 0;
                    }
                }
                return true;
            }
            double d2[kChunk];
            int f = found;   // kept in a register: the list's stores cannot change it
            for (int from = first; from < end; from += kChunk) {
                const int len = end - from < kChunk ? end - from : kChunk;
                for (int k = 0; k < len; ++k)
                    d2[k] = sq(p.x - X[from + k]) + sq(p.y - Y[from + k]) + sq(p.z - Z[from + k]);
                for (int k = 0; k < len; ++k)
                    atRange += d2[k] == r2 ? 1 : 0;
                if (f + len <= kListed) {
                    for (int k = 0; k < len; ++k) {
                        listed[f] = from + k;
                        f += d2[k] <= r2 ? 1 : 0;
                    }
                } else {
                    for (int k = 0; k < len; ++k) {
                        if (d2[k] <= r2) {
                            if (f < kListed)
                                listed[f] = from + k;
                            ++f;
                        }
                    }
                }
            }
            found = f;
            return true;
        }, &p, range, false);

        double sx = 0.0, sy = 0.0, sz = 0.0;
        if (found <= kListed) {
            for (int j = 0; j < found; ++j) {
                sx += X[listed[j]];
                sy += Y[listed[j]];
                sz += Z[listed[j]];
            }
        } else {
            walkPositions(v, cell, inner, [&](int pos) {
                if (sq(p.x - X[pos]) + sq(p.y - Y[pos]) + sq(p.z - Z[pos]) <= r2) {
                    sx += X[pos];
                    sy += Y[pos];
                    sz += Z[pos];
                }
                return true;
            }, &p, range, false);
        }
        // Below the minimal number the sums stay undivided; the point then gets no normal
        // below anyway, as the covariance counts no more neighbours than the mean.
        if (found >= minimal_number && found > 0) {
            sx /= found;
            sy /= found;
            sz /= found;
        }
        const CF_mean m{sx, sy, sz};
        double s00 = 0.0, s01 = 0.0, s02 = 0.0, s11 = 0.0, s12 = 0.0, s22 = 0.0;
        int k = 0;
        auto accumulate = [&](double qx, double qy, double qz) {
            addProducts(s00, s01, s02, s11, s12, s22, m.x - qx, m.y - qy, m.z - qz);
            ++k;
        };
        auto add = [&](int pos) {
            const double qx = X[pos], qy = Y[pos], qz = Z[pos];
            if (sq(p.x - qx) + sq(p.y - qy) + sq(p.z - qz) < r2)
                accumulate(qx, qy, qz);
        };
        if (found <= kListed && atRange == 0) {   // every listed neighbour lies strictly within
            for (int j = 0; j < found; ++j)
                accumulate(X[listed[j]], Y[listed[j]], Z[listed[j]]);
        } else if (found <= kListed) {
            for (int j = 0; j < found; ++j)
                add(listed[j]);
        } else {
            walkPositions(v, cell, inner, [&](int pos) {
                add(pos);
                return true;
            }, &p, range, false);
        }
        solve(i, p.z, p.class_idx, s00, s01, s02, s11, s12, s22, k);
    }

    // The normal and the label of the point at sorted position i (its z, its class as the pass
    // began) from the sums of its neighbourhood's covariance about the mean over k neighbours.
    __host__ __device__ void solve(int i, double pz, int pclass, double s00, double s01, double s02, double s11,
                                   double s12, double s22, int k) const
    {
        if (k <= minimal_number) {
            v.nx[i] = v.ny[i] = v.nz[i] = 0.0;
            return;
        }
        // The products mirror: b * a is a * b exactly.
        const double S[3][3] = {{s00, s01, s02}, {s01, s11, s12}, {s02, s12, s22}};
        double C[3][3], A[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                C[r][c] = S[r][c] / k;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                A[r][c] = C[r][0] * C[c][0] + C[r][1] * C[c][1] + C[r][2] * C[c][2];

        // Eigenvalues of A from its characteristic polynomial.
        const double b = -(A[0][0] + A[1][1] + A[2][2]);
        const double c = A[0][0] * A[1][1] + A[0][0] * A[2][2] + A[1][1] * A[2][2]
                         - A[1][2] * A[1][2] - A[0][2] * A[0][2] - A[0][1] * A[0][1];
        const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1])
                           - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0])
                           + A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
        const double d = -det;
        const double Q = (3.0 * c - b * b) / 9.0;
        const double R = (b * (9.0 * c - 2.0 * b * b) - 27.0 * d) / 54.0;
        double l[3];
        if (Q < 0.0) {
            double ratio = R / sqrt(-Q * Q * Q);
            ratio = ratio > 1.0 ? 1.0 : (ratio < -1.0 ? -1.0 : ratio);  // rounding can leave [-1, 1]
            const double phi = acos(ratio) / 3.0;
            const double sQ = sqrt(-Q);
            l[0] = 2.0 * sQ * cos(phi) - b / 3.0;
            l[1] = -sQ * cos(phi) - b / 3.0 - sqrt(3.0) * sQ * sin(phi);
            l[2] = -sQ * cos(phi) - b / 3.0 + sqrt(3.0) * sQ * sin(phi);
        } else {
            const double s = R == 0.0 ? 0.0 : cbrt(R);
            l[0] = 2.0 * s - b / 3.0;
            l[1] = l[2] = -s - b / 3.0;
        }
        for (int j = 0; j < 3; ++j)
            if (l[j] < 0.0)
                l[j] = 0.0;
        // Sort descending.
        for (int a = 0; a < 2; ++a)
            for (int j = 0; j < 2 - a; ++j)
                if (l[j] < l[j + 1]) {
                    const double t = l[j];
                    l[j] = l[j + 1];
                    l[j + 1] = t;
                }
        const double lmax = l[0], lmid = l[1], lmin = l[2];

        double vmax[3], vmin[3], vmid[3];
        nullVector(A, lmax, vmax);
        nullVector(A, lmin, vmin);
        cross(vmin, vmax, vmid);

        int significant = 0;
        for (int j = 0; j < 3; ++j)
            if (l[j] > 1e-10)
                ++significant;
        double u[3], w[3];
        auto mul = [&](const double x[3], double out[3]) {
            for (int r = 0; r < 3; ++r)
                out[r] = C[r][0] * x[0] + C[r][1] * x[1] + C[r][2] * x[2];
        };
        if (significant >= 2) {
            mul(vmax, u);
            mul(vmid, w);
        } else if (significant == 1) {
            mul(vmax, u);
            double e[3] = {0, 0, 0};
            int small = 0;
            if (fabs(u[1]) < fabs(u[small]))
                small = 1;
            if (fabs(u[2]) < fabs(u[small]))
                small = 2;
            e[small] = 1.0;
            cross(e, u, w);
        } else {
            for (int j = 0; j < 3; ++j) {
                u[j] = vmax[j];
                w[j] = vmid[j];
            }
        }
        const double lu = norm3(u), lw = norm3(w);
        double un[3], wn[3], N[3];
        for (int j = 0; j < 3; ++j) {
            un[j] = u[j] / lu;
            wn[j] = w[j] / lw;
        }
        cross(un, wn, N);
        const double ln = norm3(N);
        if (ln == 0.0 || !std::isfinite(ln)) {  // a vanishing (or undefined) cross product: no normal
            v.nx[i] = v.ny[i] = v.nz[i] = 0.0;
            return;
        }
        double n[3] = {N[0] / ln, N[1] / ln, N[2] / ln};
        if (n[2] * (10000.0 - pz) < 0.0) {  // towards a viewpoint high above the cloud
            n[0] = -n[0];
            n[1] = -n[1];
            n[2] = -n[2];
        }
        v.nx[i] = n[0];
        v.ny[i] = n[1];
        v.nz[i] = n[2];

        if (!v.admits(pclass))
            return;
        const double smax = sqrt(lmax) * 100.0, smid = sqrt(lmid) * 100.0, smin = sqrt(lmin) * 100.0;
        if (smin / smax >= 0.1)
            v.out[i] = chaos_class;
        else if (1.0 - smid / smax >= 0.6)
            v.out[i] = line_class;
        else if (1.0 - smin / smax >= 0.9)
            v.out[i] = order_class;
    }
};


__host__ __device__ inline int lowestBit(std::uint64_t b)
{
#ifdef __CUDA_ARCH__
    return __ffsll(static_cast<long long>(b)) - 1;
#else
    return __builtin_ctzll(b);
#endif
}

// Bit k of bits[k / 64] set where the squared distance of (px, py, pz) from point k of the
// arrays (k < m, a multiple of four) is at most r2, computed as the point-by-point walk
// computes it; `atRange` becomes true when one of them is exactly r2.
__host__ __device__ inline void rangeBits(double px, double py, double pz, const double* X, const double* Y,
                                          const double* Z, int m, double r2, std::uint64_t* bits, bool& atRange)
{
    for (int k = 0; k < m;) {
        const int w = k >> 6;
        const int stop = m < (w + 1) * 64 ? m : (w + 1) * 64;
        std::uint64_t word = 0;   // one store per word
        for (; k < stop; k += 4) {
            unsigned b = 0;
            for (int j = 0; j < 4; ++j) {
                const double d2 = sq(px - X[k + j]) + sq(py - Y[k + j]) + sq(pz - Z[k + j]);
                b |= (d2 <= r2 ? 1u : 0u) << j;
                atRange = atRange || d2 == r2;
            }
            word |= static_cast<std::uint64_t>(b) << (k & 63);
        }
        bits[w] = word;
    }
}

#if defined(QUILLANT_X86_DISPATCH)
inline bool hasWideVectors()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

// rangeBits four points at a time (the same operations in the same order, lane by lane,
// without fused multiply-adds: the same results); the arrays start on 32 bytes.
__attribute__((target("avx2"))) inline void rangeBitsWide(double px, double py, double pz, const double* X,
                                                           const double* Y, const double* Z, int m, double r2,
                                                           std::uint64_t* bits, bool& atRange)
{
    const __m256d PX = _mm256_set1_pd(px), PY = _mm256_set1_pd(py), PZ = _mm256_set1_pd(pz), R = _mm256_set1_pd(r2);
    const __m256i RI = _mm256_castpd_si256(R);
    __m256i equal = _mm256_setzero_si256();
    for (int k = 0; k < m;) {
        const int w = k >> 6;
        const int stop = m < (w + 1) * 64 ? m : (w + 1) * 64;
        std::uint64_t word = 0;   // one store per word
        for (; k < stop; k += 4) {
            const __m256d dx = _mm256_sub_pd(PX, _mm256_load_pd(X + k));
            const __m256d dy = _mm256_sub_pd(PY, _mm256_load_pd(Y + k));
            const __m256d dz = _mm256_sub_pd(PZ, _mm256_load_pd(Z + k));
            const __m256d d2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                             _mm256_mul_pd(dz, dz));
            word |= static_cast<std::uint64_t>(_mm256_movemask_pd(_mm256_cmp_pd(d2, R, _CMP_LE_OQ))) << (k & 63);
            // Equal values as equal bits, on the integer units (the floating-point adders
            // bound the loop): squared distances have no negative zero, and a NaN that
            // matched would only make the covariance list be checked once more.
            equal = _mm256_or_si256(equal, _mm256_cmpeq_epi64(_mm256_castpd_si256(d2), RI));
        }
        bits[w] = word;
    }
    atRange = atRange || !_mm256_testz_si256(equal, equal);
}
inline bool hasCompress()
{
    static const bool compress = __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bw");
    return compress;
}

// The places of the set bits of bits[0, words), lowest first, into `out` (room for 32 more);
// returns how many: 32 bits at a time, their places packed by one compress.
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) inline int listBits(const std::uint64_t* bits, int words,
                                                                          std::uint16_t* out)
{
    const __m512i step = _mm512_set1_epi16(32);
    __m512i at = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11,
                                  10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int f = 0;
    for (int w = 0; w < words; ++w) {
        const std::uint64_t b = bits[w];
        if (b == 0) {
            at = _mm512_add_epi16(at, _mm512_add_epi16(step, step));
            continue;
        }
        const __mmask32 low = static_cast<__mmask32>(b), high = static_cast<__mmask32>(b >> 32);
        _mm512_storeu_si512(out + f, _mm512_maskz_compress_epi16(low, at));
        f += __builtin_popcount(static_cast<unsigned>(low));
        at = _mm512_add_epi16(at, step);
        _mm512_storeu_si512(out + f, _mm512_maskz_compress_epi16(high, at));
        f += __builtin_popcount(static_cast<unsigned>(high));
        at = _mm512_add_epi16(at, step);
    }
    return f;
}
#define QUILLANT_INLINE __attribute__((always_inline)) inline
#else
#define QUILLANT_INLINE inline
#endif

#if defined(__SSE2__) && !defined(__CUDA_ARCH__)
// For every byte value: the places of its set bits, lowest first, and how many there are.
struct BitOffsets {
    alignas(16) std::uint16_t offset[256][8];
    std::uint8_t count[256];
};

inline const BitOffsets& bitOffsets()
{
    static const BitOffsets table = [] {
        BitOffsets t{};
        for (int value = 0; value < 256; ++value) {
            int c = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (value & (1 << bit))
                    t.offset[value][c++] = static_cast<std::uint16_t>(bit);
            t.count[value] = static_cast<std::uint8_t>(c);
        }
        return t;
    }();
    return table;
}
#endif

#if defined(__GNUC__) && !defined(__CUDA_ARCH__)
// Four doubles handled as one value: each lane is added, subtracted and multiplied on its own,
// exactly as a double alone.
typedef double Lanes4 __attribute__((vector_size(32)));
#define QUILLANT_LANE_SUMS 1

// o += e * (y, z, x, w) of e = (x, y, z, w): the products off the diagonal. GCC and clang name
// the same permutation differently. The vectors go by reference: a 32-byte vector passed or
// returned by value travels one way where AVX is on and another where it is not, and the
// callers are of both kinds.
QUILLANT_INLINE void addNextLanesProduct(Lanes4& o, const Lanes4& e)
{
#if defined(__clang__)
    o += e * __builtin_shufflevector(e, e, 1, 2, 0, 3);
#else
    typedef long long LaneOrder4 __attribute__((vector_size(32)));
    o += e * __builtin_shuffle(e, LaneOrder4{1, 2, 0, 3});
#endif
}
#endif

// The same normals one occupied cell at a time (the CPU back end): the coordinates of the
// points of the cell and its adjacent cells (those the walk samples, a sampled cell's) are
// gathered once for all the cell's points, in the order of the point-by-point walk. Each point
// tests them all against the range in one vectorised loop and lists its neighbours in that
// order; the sums run over the lists in order, four points side by side, so that they, and so
// the normals and labels, come out exactly as from the walk (which leaves out only cells that
// hold no neighbour). A cell whose neighbourhood is too large to gather (only without
// sampling) is worked point by point.
struct K_normalsOfCells {
    static constexpr bool kOverCells = true;   // one item per cell, each worth a core's start
    // Room for 27 cells of 199 points, the most a cell gives with the default sampling divisor
    // (100): every neighbourhood then fits, sampled or not.
    static constexpr int kGathered = 5376;
    static constexpr int kSide = 4;            // points summed side by side
    K_NVPCASVD_calculateNormals point;

    // The points of a neighbourhood, up to a multiple of four filled with NaN (never within
    // any range).
    struct Gathered {
        alignas(32) double X[kGathered];
        alignas(32) double Y[kGathered];
        alignas(32) double Z[kGathered];
        alignas(32) double P[kGathered][4];   // (x, y, z, 0) of the same points, for the sums
        int m = 0;
    };

    // The neighbours of (px, py, pz) in the gathered arrays: all within the range (mean) and
    // those strictly within it (covariance; the same list unless one lies exactly at the range).
    struct Lists {
        std::uint16_t mean[kGathered + 32];   // room for a last block of 32
        std::uint16_t strict[kGathered];
        int found = 0;
        int inside = 0;
        bool separate = false;
        __host__ __device__ const std::uint16_t* covariance() const { return separate ? strict : mean; }
    };

    // Gathers the neighbourhood of `cell`, each cell's positions with its sampling step as the
    // walk reads them; false when it is too large.
    __host__ __device__ bool gather(int cell, Gathered& G) const
    {
        const KernelView& v = point.v;
        int m = 0;
        bool gathered = true;
        forEachAdjacentCell(v, cell, [&](std::int32_t g, std::int64_t, std::int64_t, std::int64_t) {
            const CF_DecompositionGroups q = v.groups[g];
            if (!gathered || q.count <= 0)
                return;
            const int step = sampleStep(q.count, point.inner);
            if (m + (q.end - q.first + step - 1) / step > kGathered) {
                gathered = false;
                return;
            }
            for (int pos = q.first; pos < q.end; pos += step, ++m) {
                G.X[m] = G.P[m][0] = v.x[pos];
                G.Y[m] = G.P[m][1] = v.y[pos];
                G.Z[m] = G.P[m][2] = v.z[pos];
                G.P[m][3] = 0.0;
            }
        });
        G.m = (m + 3) & ~3;
        for (; m < G.m; ++m)
            G.X[m] = G.Y[m] = G.Z[m] = NAN;
        return gathered;
    }

    template <bool Wide>
    __host__ __device__ QUILLANT_INLINE void list(double px, double py, double pz, const Gathered& G, Lists& out) const
    {
        const double r2 = point.range * point.range;
        std::uint64_t bits[kGathered / 64];
        const int words = (G.m + 63) >> 6;
        bool atRange = false;
#if defined(QUILLANT_X86_DISPATCH)
        if constexpr (Wide)
            rangeBitsWide(px, py, pz, G.X, G.Y, G.Z, G.m, r2, bits, atRange);
        else
#endif
            rangeBits(px, py, pz, G.X, G.Y, G.Z, G.m, r2, bits, atRange);
        int f = 0;
#if defined(QUILLANT_X86_DISPATCH)
        if (Wide && hasCompress()) {
            out.found = out.inside = listBits(bits, words, out.mean);
            out.separate = atRange;
            if (atRange)
                separate(px, py, pz, G, out);
            return;
        }
#endif
#if defined(__SSE2__) && !defined(__CUDA_ARCH__)
        // Eight bits at a time: the offsets of a byte's set bits from a table, stored as one
        // block of eight (those past its count are overwritten by the next block).
        const BitOffsets& table = bitOffsets();
        for (int w = 0; w < words; ++w) {
            const std::uint64_t b = bits[w];
            if (b == 0)
                continue;
            for (int byte = 0; byte < 8; ++byte) {
                const unsigned value = static_cast<unsigned>(b >> (8 * byte)) & 0xffu;
                const __m128i at = _mm_set1_epi16(static_cast<short>(w * 64 + 8 * byte));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out.mean + f),
                                 _mm_add_epi16(at, _mm_load_si128(reinterpret_cast<const __m128i*>(table.offset[value]))));
                f += table.count[value];
            }
        }
#else
        for (int w = 0; w < words; ++w)
            for (std::uint64_t b = bits[w]; b != 0; b &= b - 1)
                out.mean[f++] = static_cast<std::uint16_t>(w * 64 + lowestBit(b));
#endif
        out.found = f;
        out.separate = atRange;
        out.inside = f;
        if (atRange)
            separate(px, py, pz, G, out);
    }

    // Neighbours at exactly the range are in the mean, not in the covariance.
    __host__ __device__ void separate(double px, double py, double pz, const Gathered& G, Lists& out) const
    {
        const double r2 = point.range * point.range;
        int k = 0;
        for (int j = 0; j < out.found; ++j) {
            const int q = out.mean[j];
            if (sq(px - G.X[q]) + sq(py - G.Y[q]) + sq(pz - G.Z[q]) < r2)
                out.strict[k++] = static_cast<std::uint16_t>(q);
        }
        out.inside = k;
    }

    __host__ __device__ void operator()(int cell) const
    {
#if defined(QUILLANT_X86_DISPATCH)
        if (hasWideVectors()) {
            wide(cell);
            return;
        }
#endif
        work<false>(cell);
    }

#if defined(QUILLANT_X86_DISPATCH)
    __attribute__((target("avx2"), noinline)) void wide(int cell) const { work<true>(cell); }
#endif

    template <bool Wide>
    __host__ __device__ QUILLANT_INLINE void work(int cell) const
    {
        const KernelView& v = point.v;
        const CF_DecompositionGroups grp = v.groups[cell];
        if (grp.count <= 0)
            return;
        Gathered G;
        if (!gather(cell, G)) {
            for (int i = grp.first; i < grp.end; ++i)
                point(i);
            return;
        }
        Lists lists[kSide];
        for (int i = grp.first; i < grp.end; i += kSide) {
            const int count = grp.end - i < kSide ? grp.end - i : kSide;
            double S[kSide][6];
            for (int t = 0; t < count; ++t)
                list<Wide>(v.x[i + t], v.y[i + t], v.z[i + t], G, lists[t]);
            switch (count) {
            case 4: sums<4>(lists, G, S); break;
            case 3: sums<3>(lists, G, S); break;
            case 2: sums<2>(lists, G, S); break;
            default: sums<1>(lists, G, S); break;
            }
            for (int t = 0; t < count; ++t)
                point.solve(i + t, v.z[i + t], v.cls[i + t], S[t][0], S[t][1], S[t][2], S[t][3], S[t][4], S[t][5],
                            lists[t].inside);
        }
    }

    // Below the minimal number the sums stay undivided (the point then gets no normal anyway).
    __host__ __device__ bool dividesMean(const Lists& l) const
    {
        return l.found >= point.minimal_number && l.found > 0;
    }

    // The covariance sums of N points about their means (s00, s01, s02, s11, s12, s22 each),
    // each point's sums in the order of its lists.
    template <int N>
    __host__ __device__ QUILLANT_INLINE void sums(const Lists* l, const Gathered& G, double S[][6]) const
    {
#if defined(QUILLANT_LANE_SUMS)
        if constexpr (N == 4) {
            sums4(l, G, S);
        } else {
            for (int t = 0; t < N; ++t)
                sums4(l + t, G, S + t, 1);
        }
#else
        for (int t = 0; t < N; ++t) {
            double sx = 0.0, sy = 0.0, sz = 0.0;
            for (int k = 0; k < l[t].found; ++k) {
                sx += G.X[l[t].mean[k]];
                sy += G.Y[l[t].mean[k]];
                sz += G.Z[l[t].mean[k]];
            }
            if (dividesMean(l[t])) {
                sx /= l[t].found;
                sy /= l[t].found;
                sz /= l[t].found;
            }
            double s00 = 0.0, s01 = 0.0, s02 = 0.0, s11 = 0.0, s12 = 0.0, s22 = 0.0;
            const std::uint16_t* c = l[t].covariance();
            for (int k = 0; k < l[t].inside; ++k)
                addProducts(s00, s01, s02, s11, s12, s22, sx - G.X[c[k]], sy - G.Y[c[k]], sz - G.Z[c[k]]);
            S[t][0] = s00;
            S[t][1] = s01;
            S[t][2] = s02;
            S[t][3] = s11;
            S[t][4] = s12;
            S[t][5] = s22;
        }
#endif
    }

#if defined(QUILLANT_LANE_SUMS)
    // One lane per coordinate: (x, y, z, 0) of each neighbour is added as one value. Four
    // points side by side while all their lists last (`count` 4; with 1, the first alone),
    // then each alone; every running sum is a variable of its own, so that it stays in a
    // register (an array of them went through memory for every neighbour).
    __host__ __device__ QUILLANT_INLINE void sums4(const Lists* l, const Gathered& G, double S[][6],
                                                   int count = 4) const
    {
        const Lanes4* P = reinterpret_cast<const Lanes4*>(G.P);
        const Lanes4 zero{0.0, 0.0, 0.0, 0.0};
        Lanes4 a0 = zero, a1 = zero, a2 = zero, a3 = zero;
        int both = 0;
        if (count == 4) {
            both = l[0].found;
            for (int t = 1; t < 4; ++t)
                both = l[t].found < both ? l[t].found : both;
            const std::uint16_t *m0 = l[0].mean, *m1 = l[1].mean, *m2 = l[2].mean, *m3 = l[3].mean;
            for (int k = 0; k < both; ++k) {
                a0 += P[m0[k]];
                a1 += P[m1[k]];
                a2 += P[m2[k]];
                a3 += P[m3[k]];
            }
        }
        Lanes4* acc[4] = {&a0, &a1, &a2, &a3};
        for (int t = 0; t < count; ++t) {
            Lanes4 a = *acc[t];
            const std::uint16_t* m = l[t].mean;
            for (int k = both; k < l[t].found; ++k)
                a += P[m[k]];
            if (dividesMean(l[t]))
                a /= static_cast<double>(l[t].found);
            *acc[t] = a;
        }
        // diag: (dx dx, dy dy, dz dz), off: (dx dy, dy dz, dz dx) (dz dx is dx dz exactly).
        Lanes4 d0 = zero, d1 = zero, d2 = zero, d3 = zero, o0 = zero, o1 = zero, o2 = zero, o3 = zero;
        both = 0;
        if (count == 4) {
            both = l[0].inside;
            for (int t = 1; t < 4; ++t)
                both = l[t].inside < both ? l[t].inside : both;
            const std::uint16_t *c0 = l[0].covariance(), *c1 = l[1].covariance(), *c2 = l[2].covariance(),
                                *c3 = l[3].covariance();
            const Lanes4 m0 = a0, m1 = a1, m2 = a2, m3 = a3;
            for (int k = 0; k < both; ++k) {
                const Lanes4 e0 = m0 - P[c0[k]], e1 = m1 - P[c1[k]], e2 = m2 - P[c2[k]], e3 = m3 - P[c3[k]];
                d0 += e0 * e0;
                addNextLanesProduct(o0, e0);
                d1 += e1 * e1;
                addNextLanesProduct(o1, e1);
                d2 += e2 * e2;
                addNextLanesProduct(o2, e2);
                d3 += e3 * e3;
                addNextLanesProduct(o3, e3);
            }
        }
        Lanes4* diag[4] = {&d0, &d1, &d2, &d3};
        Lanes4* off[4] = {&o0, &o1, &o2, &o3};
        for (int t = 0; t < count; ++t) {
            const Lanes4 mean = *acc[t];
            Lanes4 d = *diag[t], o = *off[t];
            const std::uint16_t* c = l[t].covariance();
            for (int k = both; k < l[t].inside; ++k) {
                const Lanes4 e = mean - P[c[k]];
                d += e * e;
                addNextLanesProduct(o, e);
            }
            S[t][0] = d[0];
            S[t][1] = o[0];
            S[t][2] = o[2];
            S[t][3] = d[1];
            S[t][4] = o[1];
            S[t][5] = d[2];
        }
    }
#endif
};

} // namespace quillant::pipeline
