// The ground operations: class reset, low points, height index, ground seeds, ground growth
// and the low-point correction against the per-cell ground model.

#include "pipeline/Classification_GPU_Data.h"

#include "pipeline/detail/Launch.h"
#include "pipeline/MessageSink.h"

#include <algorithm>
#include <cstdio>

using namespace quillant::pipeline;

namespace {
constexpr int kGrowCellsPerBlock = 16;
}

void Classification_GPU_Data::reset_classes()
{
    // Written whatever the message level.
    quillant::emitMessage(4, "Range: " + std::to_string(static_cast<int>(reset_distance))
                                 + ", Class: " + std::to_string(magnet_class));
    run_class_pass("k_resetClasses",
                   [&](const KernelView& v) { return k_resetClasses{v, target_class, reset_distance, magnet_class}; });
    print_message("Classes Reset done!", 2);
}

void Classification_GPU_Data::find_low_points()
{
    print_message("Filtering Low Points", target_class, 4);
    run_class_pass("k_findLowPoints", [&](const KernelView& v) { return k_findLowPoints{v, target_class}; });
    print_message("Low Point search done!", 2);
}

void Classification_GPU_Data::calculate_height_index()
{
    constexpr int kSampleDivisor = 1000;
    const KernelView view = kernel_view();
    // The ranges only spare the points of a cell the same scan: without room for them every
    // point scans its cell.
    const HeightRange* ranges = nullptr;
    if (m_groups_count > 0 && m_dev->cellHeights.allocate(m_groups_count)) {
        launch("k_cellHeightRange", k_cellHeightRange{view, m_dev->cellHeights.get(), kSampleDivisor}, m_groups_count,
               block_size());
        ranges = m_dev->cellHeights.get();
    }
    launch("k_calculateHeightIndex", k_calculateHeightIndex{view, kSampleDivisor, ranges}, m_points_count,
           block_size());
}

void Classification_GPU_Data::find_ground_seeds()
{
    print_message("Filtering ground seed points ", hindex_limit, 3);
    run_class_pass("k_findGroundSeeds",
                   [&](const KernelView& v) { return k_findGroundSeeds{v, hindex_limit, ground_class}; });
}

void Classification_GPU_Data::grow_ground()
{
    const int T0 = block_size();
    // The ground points are counted only for the messages: an iteration that changed no cell
    // ends the growth.
    const bool counting = m_message_level >= 2;
    std::int64_t c0 = counting && m_points_count
                          ? m_backend->countClass(m_dev->cls.get(), m_points_count, target_class)
                          : 0;
    if (grow_iterations <= 0)
        return;
    // A point's verdict depends only on the classes in its cell and the adjacent cells, so
    // after the first iteration only cells near a change are worked on again, and only their
    // points are settled. Points change class only from an input class to the ground class,
    // both of which count as relevant, so the lowest relevant height of every cell holds for
    // all iterations.
    const int sampleDivisor = grow_search_range > 5.0 ? 1000 : 0;   // wide searches sample each cell
    auto allocateCells = [&](auto& buffer, const char* what) {
        check_allocation(buffer.allocate(m_groups_count), "grow_ground", what, buffer.bytesFor(m_groups_count));
    };
    allocateCells(m_dev->cellLowest, "the lowest height of every cell");
    allocateCells(m_dev->cellChanged, "the changed-cell flags");
    // Two sets of active-cell flags (an iteration's and, on the cores, the next one's) and
    // whether any cell is active.
    check_allocation(m_dev->cellActive.allocate(2 * m_groups_count + 1), "grow_ground", "the active-cell flags",
                     m_dev->cellActive.bytesFor(2 * m_groups_count + 1));
    std::uint8_t* active = m_dev->cellActive.get();
    std::uint8_t* nextActive = active + m_groups_count;
    std::uint8_t* anyActive = active + 2 * m_groups_count;
    // On the cores an iteration after the first takes two launches: the growth, which also
    // clears the next iteration's flags, and the settling, which in every changed cell also
    // raises the flags of the cell and its neighbours (the cells whose walks see the change)
    // and redoes the cell's ground index.
    const bool merged = !m_backend->isGpu();
    KernelView view = class_pass();
    launch("k_lowestRelevant",
           k_lowestRelevant{view, m_dev->cellLowest.get(), sampleDivisor, target_class, kGrowMarkClass},
           m_groups_count, T0);
    // A search without the lowest-range test reads only the ground of its cells: an index of
    // it spares the search the other points. It is made once, then redone in the cells whose
    // classes an iteration changed.
    GroundIndex index;
    if (!(grow_lowest_range > 0.0))
        index = ground_index(view, sampleDivisor, nullptr);
    for (int i = 1;; ++i) {
        // A point accepted in this launch is marked, not ground: it becomes ground for the
        // nearest-ground search of the next iteration only, after the remap.
        const k_growGround grow{view, m_dev->cellLowest.get(), sampleDivisor, grow_distance_from_plane,
                                grow_min_angle_cos, grow_search_range, grow_height_diff, grow_lowest_range,
                                grow_max_angle_cos, target_class, kGrowMarkClass, index};
        // The cores go cell by cell (passing over inactive cells whole), a few cells a block, as
        // the active cells of a late iteration lie together; a GPU goes point by point.
        if (m_backend->isGpu())
            launch("k_growGround", grow, m_points_count, T0);
        else
            launch("k_growGround", k_growGroundCells{grow, i > 1 ? nextActive : nullptr}, m_groups_count,
                   std::min(T0, kGrowCellsPerBlock));
        const std::uint8_t none = 0;
        m_backend->copyToDevice(anyActive, &none, 1);
        if (i == 1) {   // every point, as the cloud may come with the mark class
            launch("k_remapClass", k_remapClass{m_dev->clsOut.get(), kGrowMarkClass, target_class}, m_points_count, T0);
            launch("k_markChangedCells",
                   k_markChangedCells{m_dev->cls.get(), m_dev->clsOut.get(), view.groups, m_dev->cellChanged.get()},
                   m_groups_count, T0);
            // From here on the classes read and written are the same but for the marks of an
            // iteration, which the settling turns into ground in both.
            finish_class_pass();
            view = class_pass();
        } else {
            k_settleGrowth settle{m_dev->cls.get(), m_dev->clsOut.get(), view.groups, view.active,
                                  m_dev->cellChanged.get(), kGrowMarkClass, target_class};
            if (merged) {
                settle.next = {nextActive, view.neighbours, view.slots, anyActive};
                settle.refill = index.count != nullptr;
                settle.fill = k_fillGroundIndex{view, sampleDivisor, target_class, index, nullptr};
            }
            launch("k_settleGrowth", settle, m_groups_count, T0);
        }
        // A cell is among its own neighbours: some cell is active when some point changed.
        const bool separate = !merged || i == 1;
        if (separate)
            launch("k_markActiveCells", k_markActiveCells{m_dev->cellChanged.get(), view, active, anyActive},
                   m_groups_count, T0);
        std::uint8_t changed = 0;
        m_backend->copyToHost(&changed, anyActive, 1);
        check_cuda_error();
        print_message("Iteration: ", i, 2);
        if (counting) {
            const std::int64_t c1 =
                m_points_count ? m_backend->countClass(m_dev->cls.get(), m_points_count, target_class) : 0;
            print_message("Ground points difference: ", c1 - c0, 2);
            c0 = c1;
        }
        if (!changed || i >= grow_iterations)
            break;
        if (separate) {
            view.active = active;
            if (index.count)
                index = ground_index(view, sampleDivisor, m_dev->cellChanged.get());
        } else {
            std::swap(active, nextActive);
            view.active = active;
        }
    }
}

GroundIndex Classification_GPU_Data::ground_index(const KernelView& view, int sampleDivisor,
                                                  const std::uint8_t* only)
{
    auto allocate = [&](auto& buffer, std::int64_t count) {
        check_allocation(buffer.allocate(count), "grow_ground", "the ground index", buffer.bytesFor(count));
    };
    allocate(m_dev->groundCount, m_groups_count);
    allocate(m_dev->groundPosition, m_points_count);
    allocate(m_dev->groundX, m_points_count);
    allocate(m_dev->groundY, m_points_count);
    allocate(m_dev->groundZ, m_points_count);
    GroundIndex index{m_dev->groundCount.get(), m_dev->groundPosition.get(), m_dev->groundX.get(),
                      m_dev->groundY.get(), m_dev->groundZ.get()};
    // Wide cells keep their entries by part (the grids of the growth have one layer).
    index.parts = m_grid.n_z == 1 ? GroundIndex::partsFor(std::min(m_grid.size_x, m_grid.size_y)) : 1;
    if (index.parts > 1) {
        allocate(m_dev->groundPartEnd, m_groups_count * index.parts * index.parts);
        index.partEnd = m_dev->groundPartEnd.get();
    }
    launch("k_fillGroundIndex", k_fillGroundIndex{view, sampleDivisor, target_class, index, only}, m_groups_count,
           block_size());
    return index;
}

void Classification_GPU_Data::correct_low_points()
{
    const int T0 = block_size();
    // The model covers every cell of the grid, occupied or not, with a copy for the spreading.
    const double cells = static_cast<double>(m_grid.n_x) * m_grid.n_y * m_grid.n_z;
    const double needed = 2.0 * cells * sizeof(CF_GroundModel);
    const double held = held_bytes() - m_dev->groundModel.bytes() - m_dev->groundModelBefore.bytes();
    const double free = static_cast<double>(m_backend->freeMemory());
    if (cells > 2147483647.0 || cells * 56.0 >= free || held + needed > static_cast<double>(m_memory_budget)) {
        print_message("ERROR! Low point correction aborted - too little memory!", 0);
        return;
    }
    const std::int64_t modelCells = static_cast<std::int64_t>(cells);
    check_allocation(m_dev->groundModel.allocate(modelCells), "correct_low_points", "the ground model",
                     m_dev->groundModel.bytesFor(modelCells));
    print_message("Gathering ground info:", ground_class, 4);
    print_message("Groups:", modelCells, 4);
    print_message("Gathering Group Params", 4);
    CF_GroundModel* model = m_dev->groundModel.get();
    launch("k_clearGroundModel", k_clearGroundModel{model}, modelCells, T0);
    launch("k_gatherGroundInfo", k_gatherGroundInfo{kernel_view(), model, ground_class}, m_groups_count, T0);

    std::int64_t previous = modelCells ? m_backend->countGroundless(model, modelCells) : 0;
    print_message("Info spread", previous, 4);
    if (previous > 0) {
        check_allocation(m_dev->groundModelBefore.allocate(modelCells), "correct_low_points",
                         "the ground model", m_dev->groundModelBefore.bytesFor(modelCells));
        for (;;) {
            m_backend->copyOnDevice(m_dev->groundModelBefore.get(), model,
                                    m_dev->groundModel.bytesFor(modelCells));
            launch("k_groundInfoSpread", k_groundInfoSpread{m_dev->groundModelBefore.get(), model, m_grid},
                   modelCells, T0);
            const std::int64_t c = m_backend->countGroundless(model, modelCells);
            print_message("Info spread: ", c, 4);
            print_message("Groups: ", modelCells, 4);
            if (c == 0 || c == previous)
                break;
            previous = c;
        }
        m_dev->groundModelBefore.reset();
    }
    print_message("Filtering low points: ", static_cast<std::int64_t>(m_points_count / T0 + 1), 4);
    run_class_pass("k_filterLowPoints", [&](const KernelView& v) {
        return k_filterLowPoints{v, model, correction_range, lowpoints_class, ground_class, target_class};
    });
}
