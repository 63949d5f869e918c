#pragma once

// Kernels of the decomposition into grid cells: every point gets its cell, the index-to-group
// records are sorted by cell, and every cell records the range of sorted positions it holds.

#include "pipeline/detail/KernelCommon.h"

namespace quillant::pipeline {

// Place in the grid of a point's cell by the grid formula; the indices are clamped into the
// grid, which only matters for rounding at the upper limit.
__host__ __device__ inline std::int64_t placeOfPoint(const CF_DecompositionGridParameters& g, double x, double y,
                                                     double z)
{
    std::int64_t ix = static_cast<std::int64_t>((x - g.min_x) / g.size_x);
    std::int64_t iy = static_cast<std::int64_t>((y - g.min_y) / g.size_y);
    std::int64_t iz = static_cast<std::int64_t>((z - g.min_z) / g.size_z);
    ix = ix < 0 ? 0 : (ix >= g.n_x ? g.n_x - 1 : ix);
    iy = iy < 0 ? 0 : (iy >= g.n_y ? g.n_y - 1 : iy);
    iz = iz < 0 ? 0 : (iz >= g.n_z ? g.n_z - 1 : iz);
    return (ix * g.n_y + iy) * g.n_z + iz;
}

// Every point's record in point order, with the place of its cell beside it as the sort key
// (so that the sort keeps the points of a cell in point order), and the position each point
// holds now, from which the points move into the new order.
struct k_getGroupIndex {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    const double* x;
    const double* y;
    const double* z;
    CF_IndexToGroup* itg;
    std::int64_t* places;
    std::int32_t* oldPosition;
    CF_DecompositionGridParameters grid;
    __host__ __device__ void operator()(int i) const
    {
        const int p = itg[i].point_index;
        places[p] = placeOfPoint(grid, x[i], y[i], z[i]);
        oldPosition[p] = i;
        itg[i] = CF_IndexToGroup{i, 0};
    }
};

// After the sort: 1 where a cell begins. Their running sum numbers the occupied cells from 1.
struct k_markGroupStarts {
    const std::int64_t* places;
    std::int32_t* starts;
    __host__ __device__ void operator()(int i) const
    {
        starts[i] = (i == 0 || places[i] != places[i - 1]) ? 1 : 0;
    }
};

// Each thread looks at the boundaries around its sorted position, so every occupied cell's
// first, end and coordinates are written by exactly one thread; every point learns its cell.
struct k_gatherGroupsParameters {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    CF_IndexToGroup* itg;
    const std::int32_t* cellNumber;   // running sum of the starts: cell + 1
    const std::int64_t* places;
    CF_DecompositionGroups* groups;
    CF_GroupCoordinates* coords;
    CF_DecompositionGridParameters grid;
    int n;
    __host__ __device__ void operator()(int i) const
    {
        const int cell = cellNumber[i] - 1;
        itg[i].group_index = cell;
        if (i == 0 || cellNumber[i - 1] != cellNumber[i]) {
            groups[cell].first = i;
            coords[cell] = coordinatesOfPlace(grid, places[i]);
        }
        if (i == n - 1 || cellNumber[i + 1] != cellNumber[i])
            groups[cell].end = i + 1;
    }
};

struct k_getGroupsNumber {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    CF_DecompositionGroups* groups;
    __host__ __device__ void operator()(int g) const { groups[g].count = groups[g].end - groups[g].first; }
};

// The occupied cells of every column (ix, iy) of the grid: a range of cell records, -1 for an
// empty column. Only used to find the neighbours.
struct k_initializeColumns {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    std::int32_t* first;
    std::int32_t* end;
    __host__ __device__ void operator()(int column) const
    {
        first[column] = -1;
        end[column] = -1;
    }
};

struct k_gatherColumns {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    const CF_GroupCoordinates* coords;
    std::int32_t* first;
    std::int32_t* end;
    CF_DecompositionGridParameters grid;
    int cells;
    __host__ __device__ std::int64_t columnOf(int c) const
    {
        return static_cast<std::int64_t>(coords[c].ix) * grid.n_y + coords[c].iy;
    }
    __host__ __device__ void operator()(int c) const
    {
        const std::int64_t column = columnOf(c);
        if (c == 0 || columnOf(c - 1) != column)
            first[column] = c;
        if (c == cells - 1 || columnOf(c + 1) != column)
            end[column] = c + 1;
    }
};

// The neighbour list of an occupied cell: for dx, dy and (on a grid of several layers) dz in
// -1, 0, +1, the record of that adjacent cell, or -1 where it is empty or outside the grid.
// A column's cells are in ascending iz, so the three layers around iz follow one another.
struct k_findNeighbours {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    const CF_GroupCoordinates* coords;
    const std::int32_t* columnFirst;
    const std::int32_t* columnEnd;
    std::int32_t* neighbours;
    CF_DecompositionGridParameters grid;
    __host__ __device__ void operator()(int c) const
    {
        const CF_GroupCoordinates at = coords[c];
        const int layers = neighbourSlots(grid) == 27 ? 3 : 1;
        std::int32_t* out = neighbours + static_cast<std::int64_t>(c) * layers * 9;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                std::int32_t* slot = out + ((dx + 1) * 3 + (dy + 1)) * layers;
                const std::int64_t x = at.ix + dx, y = at.iy + dy;
                std::int32_t first = -1, end = -1;
                if (x >= 0 && x < grid.n_x && y >= 0 && y < grid.n_y) {
                    const std::int64_t column = x * grid.n_y + y;
                    first = columnFirst[column];
                    end = columnEnd[column];
                }
                if (layers == 1) {
                    slot[0] = first;   // one layer: a column holds at most its one cell
                    continue;
                }
                // First cell of the column at or above layer iz - 1.
                std::int32_t lo = first < 0 ? 0 : first, hi = first < 0 ? 0 : end;
                while (lo < hi) {
                    const std::int32_t mid = lo + (hi - lo) / 2;
                    if (coords[mid].iz < std::int64_t(at.iz) - 1)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                for (int l = 0; l < 3; ++l) {
                    // In 64 bits: a cloud of a huge height range has layers near the
                    // largest index.
                    const std::int64_t z = std::int64_t(at.iz) + l - 1;
                    while (first >= 0 && lo < end && coords[lo].iz < z)
                        ++lo;
                    slot[l] = (first >= 0 && lo < end && coords[lo].iz == z) ? lo : -1;
                }
            }
        }
    }
};

// After a sort: where the point now at each sorted position was before.
struct k_permutationMap {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    const CF_IndexToGroup* itg;
    const std::int32_t* oldPosition;
    std::int32_t* from;
    __host__ __device__ void operator()(int j) const { from[j] = oldPosition[itg[j].point_index]; }
};

// One field of the points into the new order.
template <class T>
struct PermuteField {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    const T* source;
    const std::int32_t* from;
    T* target;
    __host__ __device__ void operator()(int j) const { target[j] = source[from[j]]; }
};
struct k_permuteDoubles : PermuteField<double> {};
struct k_permuteFloats : PermuteField<float> {};
struct k_permuteInts : PermuteField<std::int32_t> {};

// The points' arrays, one per field and in sorted order.
struct PointFields {
    double* x;
    double* y;
    double* z;
    double* nx;
    double* ny;
    double* nz;
    float* hindex;
    std::int32_t* cls;
    std::int32_t* last;
};

// Records (in point order) into the arrays, in point order until the first sort.
struct k_unpackPoints {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    const CF_Point* points;
    PointFields f;
    CF_IndexToGroup* itg;
    __host__ __device__ void operator()(int i) const
    {
        const CF_Point& p = points[i];
        f.x[i] = p.x;
        f.y[i] = p.y;
        f.z[i] = p.z;
        f.nx[i] = p.nx;
        f.ny[i] = p.ny;
        f.nz[i] = p.nz;
        f.hindex[i] = p.hindex;
        f.cls[i] = p.class_idx;
        f.last[i] = p.is_last;
        itg[i] = CF_IndexToGroup{i, 0};
    }
};

// The arrays back into records in point order.
struct k_packPoints {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    PointFields f;
    const CF_IndexToGroup* itg;
    CF_Point* points;
    __host__ __device__ void operator()(int i) const
    {
        CF_Point& p = points[itg[i].point_index];
        p.x = f.x[i];
        p.y = f.y[i];
        p.z = f.z[i];
        p.nx = f.nx[i];
        p.ny = f.ny[i];
        p.nz = f.nz[i];
        p.hindex = f.hindex[i];
        p.class_idx = f.cls[i];
        p.is_last = f.last[i];
    }
};

// Cells in which some point's class differs between two class arrays (before and after a pass).
struct k_markChangedCells {
    static constexpr bool kOverCells = true;   // one item per cell, each worth a core's start
    const std::int32_t* before;
    const std::int32_t* after;
    const CF_DecompositionGroups* groups;
    std::uint8_t* changed;
    __host__ __device__ void operator()(int g) const
    {
        const CF_DecompositionGroups grp = groups[g];
        std::uint8_t c = 0;
        for (int pos = grp.first; pos < grp.end; ++pos) {
            if (before[pos] != after[pos]) {
                c = 1;
                break;
            }
        }
        changed[g] = c;
    }
};

// Cells with a changed cell among themselves and their up to 26 adjacent cells: the cells
// whose neighbourhood walks would now see something new. `any` (optional, cleared before the
// launch) is raised when some cell is active.
struct k_markActiveCells {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    const std::uint8_t* changed;
    KernelView v;
    std::uint8_t* active;
    std::uint8_t* any = nullptr;
    __host__ __device__ void operator()(int c) const
    {
        std::uint8_t a = 0;
        const std::int32_t* nb = v.neighbours + static_cast<std::int64_t>(c) * v.slots;
        for (int s = 0; s < v.slots && !a; ++s)
            a = nb[s] >= 0 && changed[nb[s]] ? 1 : 0;
        active[c] = a;
        if (a && any)
            raiseFlag(any);
    }
};

// The limits of the cloud in one pass over the points (any exact minimum and maximum serves).
struct Bounds {
    double lo[3];
    double hi[3];
};
struct boundsAt {
    const double* x;
    const double* y;
    const double* z;
    __host__ __device__ Bounds operator()(int i) const { return Bounds{{x[i], y[i], z[i]}, {x[i], y[i], z[i]}}; }
};
struct mergeBounds {
    __host__ __device__ Bounds operator()(const Bounds& a, const Bounds& b) const
    {
        Bounds r;
        for (int k = 0; k < 3; ++k) {
            r.lo[k] = b.lo[k] < a.lo[k] ? b.lo[k] : a.lo[k];
            r.hi[k] = b.hi[k] > a.hi[k] ? b.hi[k] : a.hi[k];
        }
        return r;
    }
};

// Counting predicate of the ground model.
struct nogroundgroups {
    __host__ __device__ bool operator()(const CF_GroundModel& m) const
    {
        return m.nx == 0.0 && m.ny == 0.0 && m.nz == 0.0;
    }
};

} // namespace quillant::pipeline
