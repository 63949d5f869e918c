#pragma once

// What every pipeline kernel shares: the view of the device arrays it works on, the
// input-class test and the walk over a point's cell and its up to 26 adjacent cells.
// Host and device code alike: the OpenMP back end runs these functors on the cores, the
// CUDA back end on the GPU.

#include "pipeline/GpuRecords.h"

#include <thrust/detail/config.h>   // defines __host__ / __device__ for host compilers

#include <cmath>
#include <cstdint>

namespace quillant::pipeline {

constexpr int kGrowMarkClass = 250;     // accepted by a growth pass, remapped after it
constexpr int kOrderMarkClass = 251;    // order candidate of the initial building filter
constexpr float kNoHeightIndex = 1.01f;

// One point as a pass reads it: the fields of CF_Point, from the sorted arrays.
struct SortedPoint {
    double x, y, z;
    double nx, ny, nz;
    float hindex;
    std::int32_t class_idx;
    std::int32_t is_last;
};

// The arrays of one launch. The points are held in the order of the sorted index-to-group
// array (the points of a cell are contiguous), one array per field, from one decomposition to
// the next. Threads read their own point and their neighbours as the pass began (`cls`) and
// write only their own results: their class into `out` (a copy of `cls` when the pass starts,
// which becomes `cls` when it ends), their normal and height index in place (no pass reads
// what it writes there). So a pass decides on the classes as they were when it began,
// whatever the order of the threads.
//
// Only occupied cells have records (groups, coords); `neighbours` lists for every occupied
// cell the records of its adjacent occupied cells, in `slots` slots (27, or 9 on a grid of
// one layer), -1 where the cell is empty or outside the grid.
struct KernelView {
    const CF_IndexToGroup* itg = nullptr;
    const CF_DecompositionGroups* groups = nullptr;
    const CF_GroupCoordinates* coords = nullptr;
    const std::int32_t* neighbours = nullptr;
    int slots = 27;
    CF_DecompositionGridParameters grid;
    const int* mask = nullptr;
    int maskSize = 0;
    const double* x = nullptr;
    const double* y = nullptr;
    const double* z = nullptr;
    double* nx = nullptr;
    double* ny = nullptr;
    double* nz = nullptr;
    float* hindex = nullptr;
    const std::int32_t* cls = nullptr;
    const std::int32_t* last = nullptr;
    std::int32_t* out = nullptr;
    // Optional, one per occupied cell: 0 where no point of the cell or of its adjacent cells
    // changed class since the previous launch of the same pass, whose results there
    // therefore stand. Null: every cell is worked on.
    const std::uint8_t* active = nullptr;
    int n = 0;

    __host__ __device__ bool admits(int cls) const
    {
        return cls >= 0 && cls < maskSize && mask[cls] >= 1;
    }
    // The first step of a class pass's item: its point keeps the class it had when the pass
    // began unless the kernel writes another. The items carry their classes over themselves,
    // so the pass needs no copy of the classes made beforehand.
    __host__ __device__ void carryClass(int i) const { out[i] = cls[i]; }
    // False for a cell whose neighbourhood is as it was at the previous launch.
    __host__ __device__ bool isActive(int cell) const { return active == nullptr || active[cell] != 0; }
    // The point at a sorted position, as the pass began (the fields a kernel does not use are
    // never read).
    __host__ __device__ SortedPoint at(int pos) const
    {
        return SortedPoint{x[pos], y[pos], z[pos], nx[pos], ny[pos], nz[pos], hindex[pos], cls[pos], last[pos]};
    }
};

// Slots of the neighbour list of a cell: the 3 x 3 x 3 block, or 3 x 3 on a grid of one layer.
__host__ __device__ inline int neighbourSlots(const CF_DecompositionGridParameters& g)
{
    return g.n_z == 1 ? 9 : 27;
}

// The cell's place in the whole grid (every cell counted, empty or not).
__host__ __device__ inline std::int64_t placeInGrid(const CF_DecompositionGridParameters& g,
                                                    const CF_GroupCoordinates& c)
{
    return (static_cast<std::int64_t>(c.ix) * g.n_y + c.iy) * g.n_z + c.iz;
}

__host__ __device__ inline CF_GroupCoordinates coordinatesOfPlace(const CF_DecompositionGridParameters& g,
                                                                  std::int64_t place)
{
    const std::int64_t column = place / g.n_z;
    return CF_GroupCoordinates{static_cast<std::int32_t>(column / g.n_y), static_cast<std::int32_t>(column % g.n_y),
                               static_cast<std::int32_t>(place % g.n_z)};
}

__host__ __device__ inline double sq(double v) { return v * v; }

// Sets a flag that many threads may set at once (to the same value), reading it first so that
// the threads do not fight over its cache line.
__host__ __device__ inline void raiseFlag(std::uint8_t* flag)
{
#if defined(__CUDA_ARCH__)
    if (!*flag)
        *flag = 1;
#else
    if (!__atomic_load_n(flag, __ATOMIC_RELAXED))
        __atomic_store_n(flag, std::uint8_t(1), __ATOMIC_RELAXED);
#endif
}

template <class Point>
__host__ __device__ inline bool hasNormal(const Point& p)
{
    return !(p.nx == 0.0 && p.ny == 0.0 && p.nz == 0.0);
}

template <class Point>
__host__ __device__ inline double normalLength(const Point& p)
{
    return sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
}

// Squared distance of p from the plane through q with q's normal (NaN when q has none).
template <class P, class Q>
__host__ __device__ inline double planeDistance2(const P& p, const Q& q)
{
    const double t = q.nx * (p.x - q.x) + q.ny * (p.y - q.y) + q.nz * (p.z - q.z);
    return t * t / (q.nx * q.nx + q.ny * q.ny + q.nz * q.nz);
}

// Sampling step of a cell of `count` points (divisor 0: every point).
__host__ __device__ inline int sampleStep(int count, int sampleDivisor)
{
    int step = 1;
    if (sampleDivisor > 0) {
        step = count / sampleDivisor;
        if (step < 1)
            step = 1;
    }
    return step;
}

// Squared distance from c to the interval of cell index k along an axis, less a little for
// the rounding of the division that put the points into their cells: never more than the
// squared distance of any point of the cell along that axis.
__host__ __device__ inline double cellGap2(double c, double lo, double size, std::int64_t k)
{
    constexpr double kSlack = 1e-6;
    const double a = lo + static_cast<double>(k) * size - kSlack;
    const double b = a + size + 2.0 * kSlack;
    const double d = c < a ? a - c : (c > b ? c - b : 0.0);
    return d * d;
}

// Calls visit(g, ix, iy, iz) for `cell` and its adjacent occupied cells (the grid does not
// wrap), dx outermost and dz innermost, that is in ascending place in the grid.
template <class Visitor>
__host__ __device__ inline void forEachAdjacentCell(const KernelView& v, int cell, Visitor&& visit)
{
    const CF_GroupCoordinates c = v.coords[cell];
    const std::int32_t* nb = v.neighbours + static_cast<std::int64_t>(cell) * v.slots;
    const int layers = v.slots == 27 ? 3 : 1;
    int s = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int l = 0; l < layers; ++l, ++s) {
                const std::int32_t g = nb[s];
                if (g >= 0)
                    visit(g, c.ix + dx, c.iy + dy, c.iz + (layers == 3 ? l - 1 : 0));
            }
        }
    }
}

// Visits the sorted positions of the points of `cell` and of its adjacent cells (the grid does
// not wrap), dx outermost and dz innermost, each cell's positions in order with the given
// sampling step rule (divisor 0: every point; else step max(1, count / divisor)): the visitor
// gets each cell's range (first, end, step) and returns false to end the walk.
//
// With a range, cells that lie farther than it from `p` (in 3D, or horizontally) are left out:
// for passes whose every test needs a neighbour within that range this changes nothing but
// the work.
template <class Visitor>
__host__ __device__ inline void walkRanges(const KernelView& v, int cell, int sampleDivisor, Visitor&& visit,
                                           const SortedPoint* p = nullptr, double range = 0.0,
                                           bool horizontal = false)
{
    const CF_GroupCoordinates c = v.coords[cell];
    const std::int32_t* nb = v.neighbours + static_cast<std::int64_t>(cell) * v.slots;
    const int layers = v.slots == 27 ? 3 : 1;
    const bool prune = p != nullptr && range > 0.0;
    const double r2 = range * range;
    // The vertical gaps of the three layers, the same for every column.
    const bool pruneZ = prune && !horizontal && layers == 3;
    double gz[3] = {0.0, 0.0, 0.0};
    if (pruneZ)
        for (int l = 0; l < 3; ++l)
            gz[l] = cellGap2(p->z, v.grid.min_z, v.grid.size_z, c.iz + l - 1);
    for (int dx = -1; dx <= 1; ++dx) {
        const double gx = prune ? cellGap2(p->x, v.grid.min_x, v.grid.size_x, c.ix + dx) : 0.0;
        if (prune && gx > r2)
            continue;
        for (int dy = -1; dy <= 1; ++dy) {
            const double gy = prune ? cellGap2(p->y, v.grid.min_y, v.grid.size_y, c.iy + dy) : 0.0;
            if (prune && gx + gy > r2)
                continue;
            const std::int32_t* slot = nb + ((dx + 1) * 3 + (dy + 1)) * layers;
            for (int l = 0; l < layers; ++l) {
                const std::int32_t g = slot[l];
                if (g < 0)
                    continue;
                if (pruneZ && gx + gy + gz[l] > r2)
                    continue;
                const CF_DecompositionGroups grp = v.groups[g];
                if (!visit(grp.first, grp.end, sampleStep(grp.count, sampleDivisor)))
                    return;
            }
        }
    }
}

// walkRanges position by position.
template <class Visitor>
__host__ __device__ inline void walkPositions(const KernelView& v, int cell, int sampleDivisor, Visitor&& visit,
                                              const SortedPoint* p = nullptr, double range = 0.0,
                                              bool horizontal = false)
{
    walkRanges(v, cell, sampleDivisor, [&](int first, int end, int step) {
        for (int pos = first; pos < end; pos += step) {
            if (!visit(pos))
                return false;
        }
        return true;
    }, p, range, horizontal);
}

// walkPositions with the point (as the pass began) beside its position.
template <class Visitor>
__host__ __device__ inline void walkNeighbourhood(const KernelView& v, int cell, int sampleDivisor,
                                                  Visitor&& visit, const SortedPoint* p = nullptr,
                                                  double range = 0.0, bool horizontal = false)
{
    walkPositions(v, cell, sampleDivisor, [&](int pos) { return visit(v.at(pos), pos); }, p, range, horizontal);
}

// walkNeighbourhood with the visitor's running values in `state`, held in a local copy over the
// points of each cell: the compiler could not keep them in registers otherwise (the visitor
// reads arrays of doubles and ints that it cannot tell apart from them), and every value
// would make a trip through memory for each neighbour. The visitor gets (state, point,
// position) and visits every point; the values come out as from walkNeighbourhood.
template <class State, class Visitor>
__host__ __device__ inline void walkNeighbourhoodWith(const KernelView& v, int cell, State& state, Visitor&& visit,
                                                      const SortedPoint* p = nullptr, double range = 0.0,
                                                      bool horizontal = false)
{
    walkRanges(v, cell, 0, [&](int first, int end, int step) {
        State s = state;
        for (int pos = first; pos < end; pos += step)
            visit(s, v.at(pos), pos);
        state = s;
        return true;
    }, p, range, horizontal);
}

} // namespace quillant::pipeline
