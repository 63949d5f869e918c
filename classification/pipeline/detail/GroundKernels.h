#pragma once

// Kernels of the ground classification: low points, height index, ground seeds, the class
// reset and remap, the ground growth, and the per-cell ground model of the low-point
// correction.

#include "pipeline/detail/KernelCommon.h"

namespace quillant::pipeline {

// Points without a normal (too few neighbours) become low points.
struct k_findLowPoints {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    KernelView v;
    int lowpoints_class;
    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);
        if (v.admits(p.class_idx) && !hasNormal(p))
            v.out[i] = lowpoints_class;
    }
};

// Lowest and highest z of the enabled points of a (sampled) cell, starting from the grid's
// highest and lowest z.
struct HeightRange {
    double zmin;
    double zmax;
};

__host__ __device__ inline HeightRange cellHeightRange(const KernelView& v, int cell, int sampleDivisor)
{
    const CF_DecompositionGroups grp = v.groups[cell];
    HeightRange r{v.grid.max_z, v.grid.min_z};
    const int step = sampleStep(grp.count, sampleDivisor);
    for (int pos = grp.first; pos < grp.end; pos += step) {   // height indexes are being written: z and class only
        if (!v.admits(v.cls[pos]))
            continue;
        const double z = v.z[pos];
        r.zmin = z < r.zmin ? z : r.zmin;
        r.zmax = z > r.zmax ? z : r.zmax;
    }
    return r;
}

// The height range of every cell, once for all its points.
struct k_cellHeightRange {
    KernelView v;
    HeightRange* ranges;
    int sampleDivisor;
    __host__ __device__ void operator()(int g) const { ranges[g] = cellHeightRange(v, g, sampleDivisor); }
};

// Relative height of a point within its own cell: 0 at the lowest, 1 at the highest enabled
// point of the (sampled) cell. The cells' ranges come from k_cellHeightRange when there was
// room for them, else every point finds its own.
struct k_calculateHeightIndex {
    KernelView v;
    int sampleDivisor;
    const HeightRange* ranges = nullptr;
    __host__ __device__ void operator()(int i) const
    {
        if (!v.admits(v.cls[i])) {
            v.hindex[i] = kNoHeightIndex;
            return;
        }
        const int cell = v.itg[i].group_index;
        const HeightRange r = ranges ? ranges[cell] : cellHeightRange(v, cell, sampleDivisor);
        const double zmin = r.zmin, zmax = r.zmax;
        if (zmax - zmin != 0.0) {
            float h = static_cast<float>((v.z[i] - zmin) / (zmax - zmin));
            v.hindex[i] = h < 0.0f ? 0.0f : h;
        } else {
            v.hindex[i] = kNoHeightIndex;
        }
    }
};

struct k_findGroundSeeds {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    KernelView v;
    float hindex_limit;
    int ground_class;
    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);
        if (v.admits(p.class_idx) && p.is_last == 1 && p.hindex <= hindex_limit)
            v.out[i] = ground_class;
    }
};

// Admitted points get the target class: all of them, or with a distance only those with a
// point of the magnet class closer than it (the point itself included).
struct k_resetClasses {
    KernelView v;
    int target_class;
    double distance;
    int magnet_class;
    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);
        if (!v.admits(p.class_idx))
            return;
        if (distance == 0.0) {
            v.out[i] = target_class;
            return;
        }
        const double r2 = distance * distance;
        bool found = false;
        walkNeighbourhood(v, v.itg[i].group_index, 0, [&](const SortedPoint& q, int) {
            if (sq(q.x - p.x) + sq(q.y - p.y) + sq(q.z - p.z) < r2 && q.class_idx == magnet_class) {
                found = true;
                return false;
            }
            return true;
        }, &p, distance, false);
        if (found)
            v.out[i] = target_class;
    }
};

// One thread per point: class a becomes class b.
struct k_remapClass {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    std::int32_t* cls;
    int from;
    int to;
    __host__ __device__ void operator()(int i) const
    {
        if (cls[i] == from)
            cls[i] = to;
    }
};

// Per cell, the lowest z of the points that the ground growth counts as relevant (input,
// ground or marked), over the same sample of the cell that the growth walks; a huge value
// where there is none.
struct k_lowestRelevant {
    static constexpr bool kOverCells = true;   // one item per cell, each worth a core's start
    KernelView v;
    double* lowest;
    int sampleDivisor;
    int ground_class;
    int mark_class;
    __host__ __device__ void operator()(int g) const
    {
        const CF_DecompositionGroups grp = v.groups[g];
        double z = kNoLowest;
        if (grp.count > 0) {
            const int step = sampleStep(grp.count, sampleDivisor);
            for (int pos = grp.first; pos < grp.end; pos += step) {
                const int qc = v.cls[pos];
                if ((v.admits(qc) || qc == ground_class || qc == mark_class) && v.z[pos] < z)
                    z = v.z[pos];
            }
        }
        lowest[g] = z;
    }
    static constexpr double kNoLowest = 1e308;
};

// The ground points of every cell that the growth's search reads: a cell's (sampled) positions
// of the ground class as the pass begins, with their coordinates beside them (arrays the
// search runs through a chunk at a time). A cell's entries lie in its own range of sorted
// positions (first, first + count), as it cannot hold more ground points than points. In a
// wide cell they are kept by part: the cell is split into parts x parts columns, and
// partEnd[cell * parts * parts + k] is where part k's entries end (from first), so that a
// search skips the parts farther than the nearest ground found. The search takes the nearest
// entry, the lowest position among equally near ones, which is the same in any order.
struct GroundIndex {
    std::int32_t* count = nullptr;   // per cell (null: no index)
    std::int32_t* position = nullptr;
    double* x = nullptr;
    double* y = nullptr;
    double* z = nullptr;
    std::int32_t* partEnd = nullptr;   // null: one part per cell
    int parts = 1;
    static constexpr int kMaxParts = 8;

    // Parts along x and y of a cell of the given size: a few metres wide each.
    __host__ __device__ static int partsFor(double cellSize)
    {
        const double p = cellSize / 2.0;
        return p >= kMaxParts ? kMaxParts : (p >= 2.0 ? static_cast<int>(p) : 1);
    }
};

// The part of a cell (origin ox, oy; parts of sx by sy) that holds (x, y), clamped into the cell.
__host__ __device__ inline int partOf(double x, double y, double ox, double oy, double sx, double sy, int parts)
{
    int a = static_cast<int>((x - ox) / sx);
    int b = static_cast<int>((y - oy) / sy);
    a = a < 0 ? 0 : (a >= parts ? parts - 1 : a);
    b = b < 0 ? 0 : (b >= parts ? parts - 1 : b);
    return a * parts + b;
}

// One thread per occupied cell; with `only`, just the cells it flags (those whose classes
// changed since the index was made).
struct k_fillGroundIndex {
    static constexpr bool kOverCells = true;   // one item per cell, each worth a core's start
    KernelView v;
    int sampleDivisor;
    int ground_class;
    GroundIndex index;
    const std::uint8_t* only;
    __host__ __device__ void operator()(int g) const
    {
        if (only && !only[g])
            return;
        const CF_DecompositionGroups grp = v.groups[g];
        const int step = sampleStep(grp.count, sampleDivisor);
        if (!index.partEnd) {
            int k = grp.first;
            for (int pos = grp.first; pos < grp.end; pos += step) {
                if (v.cls[pos] != ground_class)
                    continue;
                put(k++, pos);
            }
            index.count[g] = k - grp.first;
            return;
        }
        const int parts = index.parts;
        const int cells = parts * parts;
        const double sx = v.grid.size_x / parts, sy = v.grid.size_y / parts;
        const double ox = v.grid.min_x + static_cast<double>(v.coords[g].ix) * v.grid.size_x;
        const double oy = v.grid.min_y + static_cast<double>(v.coords[g].iy) * v.grid.size_y;
        int next[GroundIndex::kMaxParts * GroundIndex::kMaxParts];
        for (int k = 0; k < cells; ++k)
            next[k] = 0;
        for (int pos = grp.first; pos < grp.end; pos += step)
            if (v.cls[pos] == ground_class)
                ++next[partOf(v.x[pos], v.y[pos], ox, oy, sx, sy, parts)];
        int total = 0;
        for (int k = 0; k < cells; ++k) {
            const int c = next[k];
            next[k] = total;
            total += c;
        }
        for (int pos = grp.first; pos < grp.end; pos += step)
            if (v.cls[pos] == ground_class)
                put(grp.first + next[partOf(v.x[pos], v.y[pos], ox, oy, sx, sy, parts)]++, pos);
        std::int32_t* ends = index.partEnd + static_cast<std::int64_t>(g) * cells;
        for (int k = 0; k < cells; ++k)
            ends[k] = next[k];
        index.count[g] = total;
    }
    __host__ __device__ void put(int k, int pos) const
    {
        index.position[k] = pos;
        index.x[k] = v.x[pos];
        index.y[k] = v.y[pos];
        index.z[k] = v.z[pos];
    }
};

// Grows the ground by one ring. The verdict on a point uses: whether a relevant point of the
// neighbourhood lies lower (from the per-cell lowest relevant z), whether a relevant point
// horizontally within the lowest range lies below its own tangent plane through p, and the
// nearest ground point within the search range (smallest distance, then smallest sorted
// position). The own cell is searched first, so that the adjacent cells farther than the
// nearest ground point found so far are skipped.
struct k_growGround {
    KernelView v;
    const double* lowest;
    int sampleDivisor;
    double distance_from_plane;
    float min_angle_cos;
    double search_range;
    double height_diff;
    double lowest_range;
    float max_angle_cos;
    int ground_class;
    int mark_class;
    GroundIndex index;   // given (for a search without the lowest-range test): only ground is read
    static constexpr int kChunk = 32;

    __host__ __device__ void operator()(int i) const
    {
        const int cell = v.itg[i].group_index;
        if (!v.isActive(cell))   // tested first: most points of a late iteration stop here
            return;
        const SortedPoint p = v.at(i);
        if (!v.admits(p.class_idx) || p.is_last != 1)
            return;
        bool lowestAll = true;
        forEachAdjacentCell(v, cell, [&](std::int32_t g, std::int64_t, std::int64_t, std::int64_t) {
            if (lowest[g] < p.z)
                lowestAll = false;
        });
        const bool checkNear = lowest_range > 0.0;
        bool lowestNear = true;
        double best = v.grid.max_x - v.grid.min_x;
        int nearest = -1;
        const double R2 = search_range * search_range;
        const double L2 = lowest_range * lowest_range;
        // False once a relevant point within the lowest range lies below p's tangent plane:
        // the point is then rejected whatever else is found.
        // The same candidates in the same order from the index, their distances a chunk at a time.
        auto scanEntries = [&](int begin, int end) {
            double d2[kChunk];
            for (int from = begin; from < end; from += kChunk) {
                const int len = end - from < kChunk ? end - from : kChunk;
                double least = R2;
                for (int k = 0; k < len; ++k) {
                    const double dxy2 = sq(index.x[from + k] - p.x) + sq(index.y[from + k] - p.y);
                    d2[k] = dxy2 + sq(index.z[from + k] - p.z);
                    least = d2[k] < least ? d2[k] : least;
                }
                // Only a distance below the range and not above the nearest so far can count.
                if (!(least < R2 && least <= best))
                    continue;
                for (int k = 0; k < len; ++k) {
                    const int pos = index.position[from + k];
                    if (d2[k] < R2 && (d2[k] < best || (d2[k] == best && nearest >= 0 && pos < nearest))) {
                        best = d2[k];
                        nearest = pos;
                    }
                }
            }
        };
        // The same candidates from the index, their distances a chunk at a time; in a cell kept
        // by part, p's own part first, then the parts not farther than the nearest found.
        auto scanIndex = [&](std::int32_t g) {
            const int begin = v.groups[g].first;
            if (!index.partEnd) {
                scanEntries(begin, begin + index.count[g]);
                return true;
            }
            const int parts = index.parts;
            const double sx = v.grid.size_x / parts, sy = v.grid.size_y / parts;
            const double ox = v.grid.min_x + static_cast<double>(v.coords[g].ix) * v.grid.size_x;
            const double oy = v.grid.min_y + static_cast<double>(v.coords[g].iy) * v.grid.size_y;
            const std::int32_t* ends = index.partEnd + static_cast<std::int64_t>(g) * parts * parts;
            const int own = g == cell ? partOf(p.x, p.y, ox, oy, sx, sy, parts) : -1;
            if (own >= 0)
                scanEntries(begin + (own > 0 ? ends[own - 1] : 0), begin + ends[own]);
            for (int k = 0; k < parts * parts; ++k) {
                const int from = k > 0 ? ends[k - 1] : 0;
                if (k == own || from == ends[k])
                    continue;
                const double gap = cellGap2(p.x, ox, sx, k / parts) + cellGap2(p.y, oy, sy, k % parts);
                if (gap > (best < R2 ? best : R2))
                    continue;
                scanEntries(begin + from, begin + ends[k]);
            }
            return true;
        };
        auto scan = [&](std::int32_t g) {
            if (index.count)
                return scanIndex(g);
            const CF_DecompositionGroups grp = v.groups[g];
            if (grp.count <= 0)
                return true;
            const int step = sampleStep(grp.count, sampleDivisor);
            for (int pos = grp.first; pos < grp.end; pos += step) {
                const SortedPoint q = v.at(pos);
                const int qc = q.class_idx;
                if (!checkNear && qc != ground_class)
                    continue;
                const double dxy2 = sq(q.x - p.x) + sq(q.y - p.y);
                if (checkNear && dxy2 <= L2 && (v.admits(qc) || qc == ground_class || qc == mark_class)
                    && q.nx * (q.x - p.x) + q.ny * (q.y - p.y) + q.nz * (q.z - p.z) < 0.0) {
                    lowestNear = false;
                    return false;
                }
                if (qc == ground_class) {
                    const double d2 = dxy2 + sq(q.z - p.z);
                    if (d2 < R2 && (d2 < best || (d2 == best && nearest >= 0 && pos < nearest))) {
                        best = d2;
                        nearest = pos;
                    }
                }
            }
            return true;
        };
        if (!scan(cell))
            return;
        forEachAdjacentCell(v, cell, [&](std::int32_t g, std::int64_t gx, std::int64_t gy, std::int64_t gz) {
            if (g == cell || !lowestNear)
                return;
            const double h2 = cellGap2(p.x, v.grid.min_x, v.grid.size_x, gx)
                              + cellGap2(p.y, v.grid.min_y, v.grid.size_y, gy);
            const double d2 = h2 + cellGap2(p.z, v.grid.min_z, v.grid.size_z, gz);
            const double bound = best < R2 ? best : R2;
            if (d2 > bound && !(checkNear && h2 <= L2))
                return;
            scan(g);
        });
        if (nearest < 0 || !lowestNear)
            return;
        const SortedPoint G = v.at(nearest);
        const double dx = p.x - G.x, dy = p.y - G.y, dz = p.z - G.z;
        const double dot = dx * G.nx + dy * G.ny + dz * G.nz;
        const double lenG = normalLength(G);
        const double plane2 = dot * dot / (lenG * lenG);
        const double cosN = fabs(p.nx * G.nx + p.ny * G.ny + p.nz * G.nz) / (normalLength(p) * lenG);
        const double sinE = dot / (lenG * sqrt(dx * dx + dy * dy + dz * dz));
        const bool accepted = lowestNear
                              && ((cosN >= min_angle_cos && plane2 < distance_from_plane * distance_from_plane)
                                  || lowestAll)
                              && dz < height_diff && sinE < max_angle_cos;
        if (accepted)
            v.out[i] = mark_class;
    }
};

// The same growth one occupied cell at a time (the CPU back end): an inactive cell is passed
// over whole, so that a late iteration reads only the cells near a change.
struct k_growGroundCells {
    static constexpr bool kOverCells = true;   // one item per cell, each worth a core's start
    k_growGround grow;
    std::uint8_t* clear = nullptr;   // optional: flags of every cell to clear (the next iteration's)
    // Iterations after the first work on the cells near a change only.
    __host__ __device__ bool mostlyIdle() const { return grow.v.active != nullptr; }
    __host__ __device__ void operator()(int cell) const
    {
        if (clear)
            clear[cell] = 0;
        if (!grow.v.isActive(cell))
            return;
        const CF_DecompositionGroups grp = grow.v.groups[cell];
        for (int i = grp.first; i < grp.end; ++i)
            grow(i);
    }
};

// After a growth iteration that worked on the active cells only (so that marks lie in them
// alone): the marks become the target class, in the classes written and in those read, which
// so stay the classes of the next iteration, and every cell records whether a point of it
// changed class. Optionally (`next.active`, cleared before the launch), a changed cell also
// raises the next iteration's flags of itself and its adjacent cells and the flag that some
// cell changed (adjacency is mutual: the same flags as k_markActiveCells), and (`refill`) makes
// its entries of the ground index anew.
struct NextActiveCells {
    std::uint8_t* active = nullptr;
    const std::int32_t* neighbours = nullptr;
    int slots = 0;
    std::uint8_t* any = nullptr;
};

struct k_settleGrowth {
    static constexpr bool kOverCells = true;   // one item per cell, each worth a core's start
    std::int32_t* cls;
    std::int32_t* out;
    const CF_DecompositionGroups* groups;
    const std::uint8_t* active;
    std::uint8_t* changed;
    int mark_class;
    int target_class;
    NextActiveCells next{};
    bool refill = false;
    k_fillGroundIndex fill{};
    __host__ __device__ void operator()(int g) const
    {
        settle(g);
        if (!changed[g] || !next.active)
            return;
        const std::int32_t* nb = next.neighbours + static_cast<std::int64_t>(g) * next.slots;
        for (int s = 0; s < next.slots; ++s)
            if (nb[s] >= 0)
                raiseFlag(next.active + nb[s]);
        raiseFlag(next.any);
        if (refill)
            fill(g);
    }
    __host__ __device__ void settle(int g) const
    {
        std::uint8_t c = 0;
        const CF_DecompositionGroups grp = groups[g];
        if (active[g]) {
            for (int pos = grp.first; pos < grp.end; ++pos) {
                if (out[pos] != mark_class)
                    continue;
                out[pos] = target_class;
                if (cls[pos] != target_class) {
                    cls[pos] = target_class;
                    c = 1;
                }
            }
        }
        changed[g] = c;
    }
};

// The ground model covers every cell of the grid, occupied or not (the spreading below fills
// the empty ones): first all of it without ground information...
struct k_clearGroundModel {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    CF_GroundModel* model;
    __host__ __device__ void operator()(int g) const { model[g] = CF_GroundModel{}; }
};

// ...then, one thread per occupied cell, the mean position and mean normal of its ground points.
struct k_gatherGroundInfo {
    static constexpr bool kOverCells = true;   // one item per cell, each worth a core's start
    KernelView v;
    CF_GroundModel* model;
    int ground_class;
    __host__ __device__ void operator()(int c) const
    {
        CF_GroundModel m{};
        const CF_DecompositionGroups grp = v.groups[c];
        int k = 0;
        for (int pos = grp.first; grp.count > 0 && pos < grp.end; ++pos) {
            const SortedPoint q = v.at(pos);
            if (q.class_idx != ground_class)
                continue;
            m.x += q.x;
            m.y += q.y;
            m.z += q.z;
            m.nx += q.nx;
            m.ny += q.ny;
            m.nz += q.nz;
            ++k;
        }
        if (k > 0) {
            m.x /= k;
            m.y /= k;
            m.z /= k;
            m.nx /= k;
            m.ny /= k;
            m.nz /= k;
            m.valid = 1;
        } else {
            m = CF_GroundModel{};
        }
        model[placeInGrid(v.grid, v.coords[c])] = m;
    }
};

// One spreading pass: a cell without ground takes the mean height and normal of its valid
// neighbours in x and y (same z layer) and its lower corner as position. It reads only the
// records as they were when the pass began (`before`), so a pass fills exactly one ring.
struct k_groundInfoSpread {
    static constexpr bool kEvenWork = true;   // about the same work for every item
    const CF_GroundModel* before;
    CF_GroundModel* model;
    CF_DecompositionGridParameters grid;
    __host__ __device__ void operator()(int g) const
    {
        if (before[g].valid)
            return;
        const std::int64_t nz = grid.n_z;
        const std::int64_t nyz = static_cast<std::int64_t>(grid.n_y) * nz;
        const std::int64_t ix = g / nyz;
        const std::int64_t iy = (g % nyz) / nz;
        double z = 0, nx = 0, ny = 0, nzs = 0;
        int k = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            if (ix + dx < 0 || ix + dx >= grid.n_x)
                continue;
            for (int dy = -1; dy <= 1; ++dy) {
                if ((dx == 0 && dy == 0) || iy + dy < 0 || iy + dy >= grid.n_y)
                    continue;
                const CF_GroundModel& o = before[g + (dx * static_cast<std::int64_t>(grid.n_y) + dy) * nz];
                if (!o.valid)
                    continue;
                z += o.z;
                nx += o.nx;
                ny += o.ny;
                nzs += o.nz;
                ++k;
            }
        }
        if (k == 0)
            return;
        CF_GroundModel m;
        m.z = z / k;
        m.nx = nx / k;
        m.ny = ny / k;
        m.nz = nzs / k;
        m.x = grid.min_x + static_cast<double>(ix) * grid.size_x;
        m.y = grid.min_y + static_cast<double>(iy) * grid.size_y;
        m.valid = 1;
        model[g] = m;
    }
};

// A low point stays one only when it lies more than the range below the tangent plane of
// every ground point of its cell and below the cell's model plane; otherwise it turns neutral.
struct k_filterLowPoints {
    KernelView v;
    const CF_GroundModel* model;
    double range;
    int lowpoints_class;
    int ground_class;
    int neutral_class;
    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);
        if (p.class_idx != lowpoints_class)
            return;
        const double r2 = range * range;
        const int cell = v.itg[i].group_index;
        const CF_DecompositionGroups grp = v.groups[cell];
        for (int pos = grp.first; grp.count > 0 && pos < grp.end; ++pos) {
            const SortedPoint q = v.at(pos);
            if (q.class_idx != ground_class)
                continue;
            const double t = (p.x - q.x) * q.nx + (p.y - q.y) * q.ny + (p.z - q.z) * q.nz;
            if (t < 0.0 && t * t / (q.nx * q.nx + q.ny * q.ny + q.nz * q.nz) > r2)
                continue;
            v.out[i] = neutral_class;
            return;
        }
        const CF_GroundModel& G = model[placeInGrid(v.grid, v.coords[cell])];
        const double t = (p.x - G.x) * G.nx + (p.y - G.y) * G.ny + (p.z - G.z) * G.nz;
        if (t < 0.0 && t * t / (G.nx * G.nx + G.ny * G.ny + G.nz * G.nz) > r2)
            return;
        v.out[i] = neutral_class;
    }
};

} // namespace quillant::pipeline
