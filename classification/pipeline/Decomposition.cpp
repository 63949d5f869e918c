// Decomposition of the points on the device into a regular grid of cells: limits, cell counts
// (cells grow while the device lacks memory for the grid), the cell of every point, the sort
// by cell and the range of sorted positions of every cell.

#include "pipeline/Classification_GPU_Data.h"

#include "pipeline/detail/Launch.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

using namespace quillant::pipeline;

namespace {

constexpr double kIndexToGroupBytes = 8.0;   // per point, as the estimate has always counted them
constexpr double kGroupBytes = 12.0;         // per cell
constexpr double kUsableMemoryShare = 0.8;

std::int64_t cellCount(double extent, double size)
{
    const double n = std::trunc(extent / size + 1.0);
    return n >= 9.0e15 ? static_cast<std::int64_t>(9.0e15) : static_cast<std::int64_t>(n);
}

} // namespace

void Classification_GPU_Data::decompose(double size_x, double size_y, double size_z)
{
    print_message("Calculating limits", 3);
    CF_DecompositionGridParameters g;
    if (m_points_count > 0) {
        const Bounds b = m_backend->findLimits(m_dev->points.get(), m_points_count);
        check_cuda_error();
        g.min_x = b.lo[0];
        g.max_x = b.hi[0];
        g.min_y = b.lo[1];
        g.max_y = b.hi[1];
        g.min_z = b.lo[2];
        g.max_z = b.hi[2];
    }
    print_message("Min X: ", g.min_x, 4);
    print_message("Max X: ", g.max_x, 4);
    print_message("Min Y: ", g.min_y, 4);
    print_message("Max Y: ", g.max_y, 4);
    print_message("Min Z: ", g.min_z, 4);
    print_message("Max Z: ", g.max_z, 4);

    std::int64_t nx = 0, ny = 0, nz = 0, groups = 0;
    for (;;) {
        if (size_z == 0.0)
            size_z = (g.max_z - g.min_z) + 100.0;
        if (!(size_x > 0.0) || !(size_y > 0.0) || !(size_z > 0.0) || !std::isfinite(size_x)
            || !std::isfinite(size_y) || !std::isfinite(size_z)) {
            std::ostringstream text;
            text << "Classification_GPU_Data::decompose - cell sizes must be positive, got " << size_x << " x "
                 << size_y << " x " << size_z;
            throw std::runtime_error(text.str());
        }
        nx = cellCount(g.max_x - g.min_x, size_x);
        ny = cellCount(g.max_y - g.min_y, size_y);
        nz = cellCount(g.max_z - g.min_z, size_z);
        // 64-bit (and in the estimate floating-point) counts: small cells over a large tile
        // must not wrap around.
        const double cells = static_cast<double>(nx) * static_cast<double>(ny) * static_cast<double>(nz);
        groups = cells >= 9.0e18 ? std::numeric_limits<std::int64_t>::max() : nx * ny * nz;
        const double free = static_cast<double>(m_backend->freeMemory());
        const double needed = m_points_count * kIndexToGroupBytes + cells * kGroupBytes;
        print_message("Free memory", free / 1e9, 4);
        print_message("Theoretical memory", needed / 1e9, 4);
        print_message("Free memory", free / 1e9, 4);
        if (!(needed > kUsableMemoryShare * free))
            break;
        if (nx == 1 && ny == 1 && nz == 1) {
            std::ostringstream text;
            text << "Classification_GPU_Data::decompose - not enough device memory to decompose " << m_points_count
                 << " points: the grid needs " << needed << " bytes, " << kUsableMemoryShare * 100.0
                 << " % of the free " << free << " bytes on " << m_backend->name();
            print_message("ERROR!", text.str(), 0);
            throw std::runtime_error(text.str());
        }
        size_x += 0.5;
        print_message("Not enough memory, increasing groups size: ", size_x, 1);
        size_z += 0.5;
        size_y += 0.5;
    }
    if (groups > std::numeric_limits<std::int32_t>::max()) {
        std::ostringstream text;
        text << "Classification_GPU_Data::decompose - a grid of " << nx << " x " << ny << " x " << nz
             << " cells exceeds the " << std::numeric_limits<std::int32_t>::max()
             << " cells a decomposition can index; use larger cells than " << size_x << " x " << size_y << " x "
             << size_z;
        print_message("ERROR!", text.str(), 0);
        throw std::runtime_error(text.str());
    }
    g.n_x = static_cast<std::int32_t>(nx);
    g.n_y = static_cast<std::int32_t>(ny);
    g.n_z = static_cast<std::int32_t>(nz);
    g.size_x = size_x;
    g.size_y = size_y;
    g.size_z = size_z;
    m_grid = g;
    m_groups_count = groups;

    print_message("Generating connectors: ", m_points_count, 3);
    check_allocation(m_dev->indexToGroup.allocate(m_points_count), "decompose", "the index-to-group records",
                     m_dev->indexToGroup.bytesFor(m_points_count));
    check_cuda_error();
    print_message("Generating groups: ", m_groups_count, 2);
    check_allocation(m_dev->groups.allocate(m_groups_count), "decompose",
                     "a grid of " + std::to_string(m_groups_count) + " cells",
                     m_dev->groups.bytesFor(m_groups_count));
    check_cuda_error();

    const int T0 = block_size();
    CF_IndexToGroup* itg = m_dev->indexToGroup.get();
    CF_DecompositionGroups* cells = m_dev->groups.get();
    launch("k_initializeIndexToGroup", k_initializeIndexToGroup{itg}, m_points_count, T0, true);
    print_message("Getting groups index", 4);
    print_message("Free memory", static_cast<double>(m_backend->freeMemory()) / 1e9, 4);
    launch("k_getGroupIndex", k_getGroupIndex{m_dev->points.get(), itg, m_grid}, m_points_count, T0, true);
    print_message("Sorting", 4);
    m_backend->sortByGroup(itg, m_points_count);
    check_cuda_error();
    print_message("Groups initialization", 4);
    launch("k_initializeDecGroups", k_initializeDecGroups{cells}, m_groups_count, T0, true);
    print_message("Gathering Group Params", 4);
    launch("k_gatherGroupsParameters", k_gatherGroupsParameters{itg, cells, m_points_count}, m_points_count, T0,
           true);
    print_message("Finalize decomposition", 3);
    launch("k_getGroupsNumber", k_getGroupsNumber{cells}, m_groups_count, T0, true);
}
