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

// Every point's record in point order, with the place of its cell beside it as the sort key.
struct k_getGroupIndex {
    const CF_Point* points;
    CF_IndexToGroup* itg;
    std::int64_t* places;
    CF_DecompositionGridParameters grid;
    __host__ __device__ void operator()(int i) const
    {
        const CF_Point& p = points[i];
        itg[i] = CF_IndexToGroup{i, 0};
        places[i] = placeOfPoint(grid, p.x, p.y, p.z);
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
    CF_DecompositionGroups* groups;
    __host__ __device__ void operator()(int g) const { groups[g].count = groups[g].end - groups[g].first; }
};

// The occupied cells of every column (ix, iy) of the grid: a range of cell records, -1 for an
// empty column. Only used to find the neighbours.
struct k_initializeColumns {
    std::int32_t* first;
    std::int32_t* end;
    __host__ __device__ void operator()(int column) const
    {
        first[column] = -1;
        end[column] = -1;
    }
};

struct k_gatherColumns {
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
                    if (coords[mid].iz < at.iz - 1)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                for (int l = 0; l < 3; ++l) {
                    const std::int32_t z = at.iz + l - 1;
                    while (first >= 0 && lo < end && coords[lo].iz < z)
                        ++lo;
                    slot[l] = (first >= 0 && lo < end && coords[lo].iz == z) ? lo : -1;
                }
            }
        }
    }
};

// Cells in which some point's class differs from the sorted copy taken before the last pass.
struct k_markChangedCells {
    const CF_Point* points;
    const CF_Point* sorted;
    const CF_IndexToGroup* itg;
    const CF_DecompositionGroups* groups;
    std::uint8_t* changed;
    __host__ __device__ void operator()(int g) const
    {
        const CF_DecompositionGroups grp = groups[g];
        std::uint8_t c = 0;
        for (int pos = grp.first; grp.count > 0 && pos < grp.end; ++pos) {
            if (points[itg[pos].point_index].class_idx != sorted[pos].class_idx) {
                c = 1;
                break;
            }
        }
        changed[g] = c;
    }
};

// Where each point sits in the sorted copy, and its class as the copy holds it.
struct k_trackSortedClasses {
    const CF_IndexToGroup* itg;
    const CF_Point* sorted;
    std::int32_t* position;
    std::int32_t* sortedClass;
    __host__ __device__ void operator()(int pos) const
    {
        const int pi = itg[pos].point_index;
        position[pi] = pos;
        sortedClass[pi] = sorted[pos].class_idx;
    }
};

// Brings the classes of the sorted copy up to date, point by point in point order, where they
// changed since the copy was taken. Sound while nothing but classes changed.
struct k_refreshSortedClasses {
    const CF_Point* points;
    const std::int32_t* position;
    std::int32_t* sortedClass;
    CF_Point* sorted;
    __host__ __device__ void operator()(int i) const
    {
        const std::int32_t c = points[i].class_idx;
        if (c != sortedClass[i]) {
            sortedClass[i] = c;
            sorted[position[i]].class_idx = c;
        }
    }
};

// Cells with a changed cell among themselves and their up to 26 adjacent cells: the cells
// whose neighbourhood walks would now see something new.
struct k_markActiveCells {
    const std::uint8_t* changed;
    KernelView v;
    std::uint8_t* active;
    __host__ __device__ void operator()(int c) const
    {
        std::uint8_t a = 0;
        const std::int32_t* nb = v.neighbours + static_cast<std::int64_t>(c) * v.slots;
        for (int s = 0; s < v.slots && !a; ++s)
            a = nb[s] >= 0 && changed[nb[s]] ? 1 : 0;
        active[c] = a;
    }
};

// Comparators of the limit search.
struct compare_X_value {
    __host__ __device__ bool operator()(const CF_Point& a, const CF_Point& b) const { return a.x < b.x; }
};
struct compare_Y_value {
    __host__ __device__ bool operator()(const CF_Point& a, const CF_Point& b) const { return a.y < b.y; }
};
struct compare_Z_value {
    __host__ __device__ bool operator()(const CF_Point& a, const CF_Point& b) const { return a.z < b.z; }
};

// The limits of the cloud in one pass over the points (any exact minimum and maximum serves).
struct Bounds {
    double lo[3];
    double hi[3];
};
struct boundsOfPoint {
    __host__ __device__ Bounds operator()(const CF_Point& p) const { return Bounds{{p.x, p.y, p.z}, {p.x, p.y, p.z}}; }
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

// Counting predicates.
struct equaltype {
    int cls;
    __host__ __device__ bool operator()(const CF_Point& p) const { return p.class_idx == cls; }
};
struct nogroundgroups {
    __host__ __device__ bool operator()(const CF_GroundModel& m) const
    {
        return m.nx == 0.0 && m.ny == 0.0 && m.nz == 0.0;
    }
};
// Gathers the points into the order of the sorted index-to-group array.
struct pointAtPosition {
    const CF_Point* points;
    __host__ __device__ CF_Point operator()(const CF_IndexToGroup& r) const { return points[r.point_index]; }
};

} // namespace quillant::pipeline
