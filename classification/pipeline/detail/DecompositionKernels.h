#pragma once

// Kernels of the decomposition into grid cells: every point gets its cell, the index-to-group
// records are sorted by cell, and every cell records the range of sorted positions it holds.

#include "pipeline/detail/KernelCommon.h"

namespace quillant::pipeline {

// Cell of a point by the grid formula; the indices are clamped into the grid, which only
// matters for rounding at the upper limit.
__host__ __device__ inline std::int32_t groupIndexOf(const CF_DecompositionGridParameters& g,
                                                     double x, double y, double z)
{
    std::int64_t ix = static_cast<std::int64_t>((x - g.min_x) / g.size_x);
    std::int64_t iy = static_cast<std::int64_t>((y - g.min_y) / g.size_y);
    std::int64_t iz = static_cast<std::int64_t>((z - g.min_z) / g.size_z);
    ix = ix < 0 ? 0 : (ix >= g.n_x ? g.n_x - 1 : ix);
    iy = iy < 0 ? 0 : (iy >= g.n_y ? g.n_y - 1 : iy);
    iz = iz < 0 ? 0 : (iz >= g.n_z ? g.n_z - 1 : iz);
    return static_cast<std::int32_t>((ix * g.n_y + iy) * g.n_z + iz);
}

struct k_initializeIndexToGroup {
    CF_IndexToGroup* itg;
    __host__ __device__ void operator()(int i) const { itg[i] = CF_IndexToGroup{i, 0}; }
};

struct k_getGroupIndex {
    const CF_Point* points;
    CF_IndexToGroup* itg;
    CF_DecompositionGridParameters grid;
    __host__ __device__ void operator()(int i) const
    {
        const CF_Point& p = points[i];
        itg[i] = CF_IndexToGroup{i, groupIndexOf(grid, p.x, p.y, p.z)};
    }
};

struct k_initializeDecGroups {
    CF_DecompositionGroups* groups;
    __host__ __device__ void operator()(int g) const { groups[g] = CF_DecompositionGroups{-1, -1, 0}; }
};

// Each thread looks at the boundary after its sorted position, so every cell's first and end
// are written by exactly one thread.
struct k_gatherGroupsParameters {
    const CF_IndexToGroup* itg;
    CF_DecompositionGroups* groups;
    int n;
    __host__ __device__ void operator()(int i) const
    {
        const int cell = itg[i].group_index;
        if (i == 0)
            groups[cell].first = 0;
        if (i < n - 1) {
            const int next = itg[i + 1].group_index;
            if (next != cell) {
                groups[cell].end = i + 1;
                groups[next].first = i + 1;
            }
        } else {
            groups[cell].end = n;
        }
    }
};

struct k_getGroupsNumber {
    CF_DecompositionGroups* groups;
    __host__ __device__ void operator()(int g) const { groups[g].count = groups[g].end - groups[g].first; }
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
    const CF_DecompositionGroups* groups;
    std::uint8_t* active;
    CF_DecompositionGridParameters grid;
    __host__ __device__ void operator()(int g) const
    {
        std::uint8_t a = 0;
        if (groups[g].count > 0) {
            const std::int64_t nz = grid.n_z;
            const std::int64_t nyz = static_cast<std::int64_t>(grid.n_y) * nz;
            const std::int64_t ix = g / nyz;
            const std::int64_t iy = (g % nyz) / nz;
            const std::int64_t iz = g % nz;
            for (int dx = -1; dx <= 1 && !a; ++dx) {
                if (ix + dx < 0 || ix + dx >= grid.n_x)
                    continue;
                for (int dy = -1; dy <= 1 && !a; ++dy) {
                    if (iy + dy < 0 || iy + dy >= grid.n_y)
                        continue;
                    for (int dz = -1; dz <= 1; ++dz) {
                        if (iz + dz < 0 || iz + dz >= nz)
                            continue;
                        if (changed[g + (dx * static_cast<std::int64_t>(grid.n_y) + dy) * nz + dz]) {
                            a = 1;
                            break;
                        }
                    }
                }
            }
        }
        active[g] = a;
    }
};

// Comparators of the limit search and the sort.
struct compare_X_value {
    __host__ __device__ bool operator()(const CF_Point& a, const CF_Point& b) const { return a.x < b.x; }
};
struct compare_Y_value {
    __host__ __device__ bool operator()(const CF_Point& a, const CF_Point& b) const { return a.y < b.y; }
};
struct compare_Z_value {
    __host__ __device__ bool operator()(const CF_Point& a, const CF_Point& b) const { return a.z < b.z; }
};
struct compareITG {
    __host__ __device__ bool operator()(const CF_IndexToGroup& a, const CF_IndexToGroup& b) const
    {
        return a.group_index < b.group_index;
    }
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
