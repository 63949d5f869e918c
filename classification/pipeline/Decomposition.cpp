// Decomposition of the points on the device into a regular grid of cells: limits, cell counts,
// the cell of every point, the sort by cell, and for every occupied cell the range of sorted
// positions it holds, its place in the grid and its adjacent occupied cells.
//
// Only occupied cells are held, so the grid's memory follows the points; what still follows
// the extent (the columns of the grid, and the ground model over every cell of a grid of one
// layer) is bounded by a number of columns per point. The cells grow, as when the device
// lacks memory, until the grid keeps within that bound and the whole run within the memory
// budget and the device's free memory.

#include "pipeline/Classification_GPU_Data.h"

#include "pipeline/detail/DeviceArrays.h"
#include "pipeline/detail/GroundKernels.h"
#include "pipeline/detail/Launch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

using namespace quillant::pipeline;

namespace {

constexpr double kUsableMemoryShare = 0.8;      // of the device's free memory, for what a grid adds
constexpr double kColumnsPerPoint = 16.0;       // columns of the grid (ix, iy) a point may bring...
constexpr double kMinColumns = 65536.0;         // ...beyond this many, which any survey may have
constexpr double kMaxCells = 4.0e18;            // places of cells count in 64 bits
constexpr double kMaxAxisCells = 2147483647.0;  // cell indices along an axis count in 32 bits

constexpr double kSortScratchPerPoint = 32.0;   // the sort's own copies, freed when it ends

// The bytes a grid adds to what the run holds: every array it and the steps on it use, sized
// for the grid, less what the array already holds (buffers are kept from step to step).
double growthFor(const DeviceArrays& d, bool deviceIsHost, double points, double cells, int slots, double columns,
                 bool oneLayer, double cellSize)
{
    // Where the device is not the host's memory, the records pass through it on their way in
    // and out.
    const double perPoint = (deviceIsHost ? 0.0 : d.points.growthFor(points)) + d.x.growthFor(points)
                            + d.y.growthFor(points) + d.z.growthFor(points)
                            + d.nx.growthFor(points) + d.ny.growthFor(points) + d.nz.growthFor(points)
                            + d.hindex.growthFor(points) + d.cls.growthFor(points) + d.clsOut.growthFor(points)
                            + d.last.growthFor(points) + d.indexToGroup.growthFor(points)
                            + d.places.growthFor(points) + d.cellNumber.growthFor(points)
                            + d.scratchDoubles.growthFor(points) + d.scratchFloats.growthFor(points)
                            + d.groundPosition.growthFor(points) + d.groundX.growthFor(points)
                            + d.groundY.growthFor(points) + d.groundZ.growthFor(points);
    const double perCell = d.groups.growthFor(cells) + d.groupCoordinates.growthFor(cells)
                           + d.neighbours.growthFor(cells * slots) + d.cellChanged.growthFor(cells)
                           + d.cellActive.growthFor(2 * cells + 1) + d.cellLowest.growthFor(cells)
                           + d.cellHeights.growthFor(cells) + d.groundCount.growthFor(cells)
                           + d.groundPartEnd.growthFor(cells * GroundIndex::partsFor(cellSize)
                                                       * GroundIndex::partsFor(cellSize));
    // The ground model covers every cell of the low-point correction's grid (one layer).
    const double perColumn = d.columnFirst.growthFor(columns) + d.columnEnd.growthFor(columns)
                             + (oneLayer ? d.groundModel.growthFor(columns) + d.groundModelBefore.growthFor(columns)
                                         : 0.0);
    return perPoint + perCell + perColumn + kSortScratchPerPoint * points;
}

double cellCount(double extent, double size)
{
    return std::trunc(extent / size + 1.0);
}

struct GridShape {
    double size_x, size_y, size_z;
    double n_x, n_y, n_z;
    double columns, cells, growth;
};

} // namespace

void Classification_GPU_Data::decompose(double size_x, double size_y, double size_z)
{
    print_message("Calculating limits", 3);
    CF_DecompositionGridParameters g;
    if (m_points_count > 0) {
        // The coordinates on the device only change order from grid to grid: their limits
        // are found once per upload.
        if (!m_limits_known) {
            const Bounds b = m_backend->findLimits(m_dev->x.get(), m_dev->y.get(), m_dev->z.get(), m_points_count);
            check_cuda_error();
            m_limits = CF_DecompositionGridParameters{};
            m_limits.min_x = b.lo[0];
            m_limits.max_x = b.hi[0];
            m_limits.min_y = b.lo[1];
            m_limits.max_y = b.hi[1];
            m_limits.min_z = b.lo[2];
            m_limits.max_z = b.hi[2];
            m_limits_known = true;
        }
        g = m_limits;   // the limits alone: the rest as a new grid's
    }
    print_message("Min X: ", g.min_x, 4);
    print_message("Max X: ", g.max_x, 4);
    print_message("Min Y: ", g.min_y, 4);
    print_message("Max Y: ", g.max_y, 4);
    print_message("Min Z: ", g.min_z, 4);
    print_message("Max Z: ", g.max_z, 4);

    if (size_z == 0.0)
        size_z = (g.max_z - g.min_z) + 100.0;
    const double extent[3] = {g.max_x - g.min_x, g.max_y - g.min_y, g.max_z - g.min_z};
    if (!(size_x > 0.0) || !(size_y > 0.0) || !(size_z > 0.0) || !std::isfinite(size_x) || !std::isfinite(size_y)
        || !std::isfinite(size_z) || !std::isfinite(extent[0]) || !std::isfinite(extent[1])
        || !std::isfinite(extent[2])) {
        std::ostringstream text;
        text << "Classification_GPU_Data::decompose - cell sizes must be positive and the cloud finite, got cells of "
             << size_x << " x " << size_y << " x " << size_z << " over " << extent[0] << " x " << extent[1] << " x "
             << extent[2];
        throw std::runtime_error(text.str());
    }

    // The run's memory: what it holds and what the grid adds must keep within the budget, and
    // what the grid adds within the device's free memory.
    const double held = held_bytes();
    const double free = static_cast<double>(m_backend->freeMemory());
    const double usable = std::min(static_cast<double>(m_memory_budget) - held, kUsableMemoryShare * free);
    const double points = m_points_count;
    const double columnBudget = std::min(std::max(kMinColumns, kColumnsPerPoint * points), kMaxAxisCells);

    // The grid after `steps` enlargements of 0.5 in every direction.
    auto shape = [&](double steps) {
        GridShape s;
        s.size_x = size_x + 0.5 * steps;
        s.size_y = size_y + 0.5 * steps;
        s.size_z = size_z + 0.5 * steps;
        s.n_x = cellCount(extent[0], s.size_x);
        s.n_y = cellCount(extent[1], s.size_y);
        s.n_z = cellCount(extent[2], s.size_z);
        s.columns = s.n_x * s.n_y;
        s.cells = s.columns * s.n_z;
        s.growth = growthFor(*m_dev, !m_backend->isGpu(), points, std::min(points, s.cells), s.n_z == 1.0 ? 9 : 27,
                             s.columns, s.n_z == 1.0, std::min(s.size_x, s.size_y));
        return s;
    };
    auto fits = [&](const GridShape& s) {
        print_message("Free memory", free / 1e9, 4);
        print_message("Theoretical memory", (held + s.growth) / 1e9, 4);
        print_message("Free memory", free / 1e9, 4);
        return s.n_x <= kMaxAxisCells && s.n_y <= kMaxAxisCells && s.n_z <= kMaxAxisCells && s.cells <= kMaxCells
               && s.columns <= columnBudget && s.growth <= usable;
    };
    auto single = [](const GridShape& s) { return s.n_x == 1.0 && s.n_y == 1.0 && s.n_z == 1.0; };

    // The fewest enlargements that fit, as if the cells grew by 0.5 pass by pass: the counts only
    // shrink as the cells grow, so the search doubles the steps, then halves the interval.
    GridShape chosen = shape(0.0);
    if (!fits(chosen)) {
        double lo = 0.0, hi = 1.0;
        GridShape s = shape(hi);
        while (!fits(s)) {
            if (single(s)) {
                std::ostringstream text;
                text << "Classification_GPU_Data::decompose - not enough device memory to decompose "
                     << m_points_count << " points: the run needs " << held + s.growth
                     << " bytes even with one cell; the memory budget is " << m_memory_budget << " bytes and "
                     << kUsableMemoryShare * 100.0 << " % of the free " << free << " bytes on " << m_backend->name()
                     << " may be added to the " << held << " held";
                print_message("ERROR!", text.str(), 0);
                throw std::runtime_error(text.str());
            }
            lo = hi;
            hi *= 2.0;
            s = shape(hi);
        }
        chosen = s;
        while (hi - lo > 1.0) {
            const double mid = std::floor((lo + hi) / 2.0);
            // Past 2^53 neighbouring step counts differ by more than one: no count lies
            // between them, and the last that fits is the answer.
            if (!(mid > lo && mid < hi))
                break;
            const GridShape m = shape(mid);
            if (fits(m)) {
                hi = mid;
                chosen = m;
            } else {
                lo = mid;
            }
        }
        print_message("Not enough memory, increasing groups size: ", chosen.size_x, 1);
    }

    g.n_x = static_cast<std::int32_t>(chosen.n_x);
    g.n_y = static_cast<std::int32_t>(chosen.n_y);
    g.n_z = static_cast<std::int32_t>(chosen.n_z);
    g.size_x = chosen.size_x;
    g.size_y = chosen.size_y;
    g.size_z = chosen.size_z;
    m_grid = g;

    const int n = m_points_count;
    print_message("Generating connectors: ", n, 3);
    check_allocation(m_dev->places.allocate(n), "decompose", "the cells of the points", m_dev->places.bytesFor(n));
    check_allocation(m_dev->cellNumber.allocate(n), "decompose", "the cell numbers", m_dev->cellNumber.bytesFor(n));
    check_allocation(m_dev->clsOut.allocate(n), "decompose", "the positions of the points",
                     m_dev->clsOut.bytesFor(n));
    check_cuda_error();

    const int T0 = block_size();
    CF_IndexToGroup* itg = m_dev->indexToGroup.get();
    std::int64_t* places = m_dev->places.get();
    std::int32_t* cellNumber = m_dev->cellNumber.get();
    std::int32_t* oldPosition = m_dev->clsOut.get();   // free between passes
    print_message("Getting groups index", 4);
    print_message("Free memory", static_cast<double>(m_backend->freeMemory()) / 1e9, 4);
    launch("k_getGroupIndex",
           k_getGroupIndex{m_dev->x.get(), m_dev->y.get(), m_dev->z.get(), itg, places, oldPosition, m_grid}, n, T0,
           true);
    print_message("Sorting", 4);
    m_backend->sortByGroup(places, itg, n);
    check_cuda_error();
    m_backend->numberCells(places, cellNumber, n);
    check_cuda_error();
    std::int32_t occupied = 0;
    if (n > 0)
        m_backend->copyToHost(&occupied, cellNumber + (n - 1), sizeof occupied);
    m_groups_count = occupied;

    print_message("Generating groups: ", m_groups_count, 2);
    const int slots = neighbourSlots(m_grid);
    check_allocation(m_dev->groups.allocate(occupied), "decompose", std::to_string(occupied) + " occupied cells",
                     m_dev->groups.bytesFor(occupied));
    check_allocation(m_dev->groupCoordinates.allocate(occupied), "decompose", "the places of the occupied cells",
                     m_dev->groupCoordinates.bytesFor(occupied));
    check_allocation(m_dev->neighbours.allocate(static_cast<std::int64_t>(occupied) * slots), "decompose",
                     "the neighbours of the occupied cells",
                     m_dev->neighbours.bytesFor(static_cast<std::int64_t>(occupied) * slots));
    check_cuda_error();
    print_message("Gathering Group Params", 4);
    launch("k_gatherGroupsParameters",
           k_gatherGroupsParameters{itg, cellNumber, places, m_dev->groups.get(), m_dev->groupCoordinates.get(),
                                    m_grid, n},
           n, T0, true);
    launch("k_getGroupsNumber", k_getGroupsNumber{m_dev->groups.get()}, occupied, T0, true);

    // The points move into the new order once, field by field.
    std::int32_t* from = cellNumber;   // done with
    launch("k_permutationMap", k_permutationMap{itg, oldPosition, from}, n, T0, true);
    check_allocation(m_dev->scratchDoubles.allocate(n), "decompose", "a field of the points",
                     m_dev->scratchDoubles.bytesFor(n));
    check_allocation(m_dev->scratchFloats.allocate(n), "decompose", "a field of the points",
                     m_dev->scratchFloats.bytesFor(n));
    for (DeviceBuffer<double>* f : {&m_dev->x, &m_dev->y, &m_dev->z, &m_dev->nx, &m_dev->ny, &m_dev->nz}) {
        launch("k_permuteDoubles", k_permuteDoubles{{f->get(), from, m_dev->scratchDoubles.get()}}, n, T0, true);
        f->swap(m_dev->scratchDoubles);
    }
    launch("k_permuteFloats", k_permuteFloats{{m_dev->hindex.get(), from, m_dev->scratchFloats.get()}}, n, T0, true);
    m_dev->hindex.swap(m_dev->scratchFloats);
    for (DeviceBuffer<std::int32_t>* f : {&m_dev->cls, &m_dev->last}) {
        // (the positions the points came from are done with: their array takes the field)
        launch("k_permuteInts", k_permuteInts{{f->get(), from, m_dev->clsOut.get()}}, n, T0, true);
        f->swap(m_dev->clsOut);
    }

    print_message("Finalize decomposition", 3);
    const std::int64_t columns = static_cast<std::int64_t>(m_grid.n_x) * m_grid.n_y;
    check_allocation(m_dev->columnFirst.allocate(columns), "decompose", "the column index",
                     m_dev->columnFirst.bytesFor(columns));
    check_allocation(m_dev->columnEnd.allocate(columns), "decompose", "the column index",
                     m_dev->columnEnd.bytesFor(columns));
    launch("k_initializeColumns", k_initializeColumns{m_dev->columnFirst.get(), m_dev->columnEnd.get()}, columns, T0,
           true);
    launch("k_gatherColumns",
           k_gatherColumns{m_dev->groupCoordinates.get(), m_dev->columnFirst.get(), m_dev->columnEnd.get(), m_grid,
                           occupied},
           occupied, T0, true);
    launch("k_findNeighbours",
           k_findNeighbours{m_dev->groupCoordinates.get(), m_dev->columnFirst.get(), m_dev->columnEnd.get(),
                            m_dev->neighbours.get(), m_grid},
           occupied, T0, true);
}
