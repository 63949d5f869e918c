// What the steps do when they run: fill the pipeline context's parameter slots and call one
// operation. The common frame of every step: regroup into columns when asked, hand over the
// input-class mask, the step's own part, then copy the results back to the host.

#include "classification/Paramsets.h"

#include "classification/Classification_Process.h"
#include "classification/Point_Data.h"
#include "pipeline/Classification_GPU_Data.h"

#include <cmath>

namespace {

// Angles in degrees become single-precision cosines, computed in double precision.
float cosineOf(double degrees)
{
    return static_cast<float>(std::cos(degrees * 3.141592653589793 / 180.0));
}

template <typename StepPart>
void executeFramed(const Classification_Command& step, Point_Data& data, StepPart&& part)
{
    Classification_GPU_Data& gpu = data.context();
    if (step.regrid) {
        gpu.decompose_2d(step.regrid_size, step.regrid_size);
        gpu.sync_to_host();
    }
    step.apply_class_mask(data);
    part(gpu);
    gpu.sync_to_host();
}

} // namespace

void Classification_Command::apply_class_mask(Point_Data& data) const
{
    const std::vector<int> mask = input_class_mask();
    data.context().set_input_classes(mask.data(), static_cast<int>(mask.size()));
}

void Paramset_normalvectors::execute(Point_Data& data, Classification_Process& process)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_nn_search_range(static_cast<double>(nn_search_range));
        data.cell_size = decomposition_size;
        gpu.set_inner(process.inner);
        gpu.set_minimal_number(minimal_number);
        data.computeNormals(class_idx_order, class_idx_chaos, class_idx_line);
    });
}

void Paramset_reset::execute(Point_Data& data, Classification_Process&)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_reset_distance(distance);
        // Without a distance the magnet class takes no part, and the slot keeps the magnet
        // class of an earlier step.
        if (distance > 0 && use_distance > 0)
            gpu.set_magnet_class(class_idx_magnes);
        gpu.set_target_class(class_idx_target);
        gpu.reset_classes();
    });
}

void Paramset_filterlowpoints::execute(Point_Data& data, Classification_Process&)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_target_class(class_idx_lowpoints);
        gpu.set_ground_class(class_idx_ground);
        gpu.find_low_points();
    });
}

void Paramset_calchindex::execute(Point_Data& data, Classification_Process&)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_lowpoints_class(class_idx_lowpoints);
        gpu.calculate_height_index();
    });
}

void Paramset_groundinit::execute(Point_Data& data, Classification_Process&)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_hindex_limit(static_cast<float>(hindex_limit));
        gpu.set_ground_class(class_idx_ground);
        gpu.find_ground_seeds();
    });
}

void Paramset_groundgrowth::execute(Point_Data& data, Classification_Process&)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_grow_distance_from_plane(distance_from_plane);
        gpu.set_grow_min_angle_cos(cosineOf(min_angle));
        gpu.set_grow_search_range(search_range);
        gpu.set_grow_max_angle_cos(cosineOf(max_angle));
        gpu.set_grow_height_diff(height_diff);
        gpu.set_grow_lowest_range(lowest_range);
        gpu.set_grow_iterations(iterations);
        gpu.set_target_class(class_idx_ground);
        gpu.grow_ground();
    });
}

void Paramset_corectlowpoints::execute(Point_Data& data, Classification_Process&)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_correction_range(filtering_range);
        gpu.set_ground_class(class_idx_ground);
        gpu.set_lowpoints_class(class_idx_lowpoints);
        gpu.set_target_class(class_idx_neutral);
        gpu.correct_low_points();
    });
}

void Paramset_buildinginit::execute(Point_Data& data, Classification_Process& process)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_building_range(range);
        gpu.set_building_ground_range(ground_range);
        gpu.set_building_distance_from_plane(distance_from_plane);
        gpu.set_building_angle_cos(cosineOf(angle_to_neighbour));
        gpu.set_min_height_above_ground(min_height_above_ground);
        gpu.set_minNoN(process.minNoN);
        gpu.set_procOfBP(static_cast<float>(process.procOfBP));
        gpu.set_procOfGhost(static_cast<float>(process.procOfGhost));
        gpu.set_target_class(class_idx_building);
        gpu.set_ground_class(class_idx_ground);
        gpu.set_order_class(class_idx_order);
        gpu.set_line_class(class_idx_line);
        gpu.initial_building_filter();
    });
}

void Paramset_buildings::execute(Point_Data& data, Classification_Process& process)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_expand_range(range);
        gpu.set_expand_distance_from_plane(distance_from_plane);
        gpu.set_expand_ground_range(ground_range);
        gpu.set_iterations_BB(process.iterations_BB);
        gpu.set_iterations_BB2(process.iterations_BB2);
        gpu.set_detailsHeight(process.detailsHeight);
        gpu.set_target_class(class_idx_buildings);
        gpu.set_ground_class(class_idx_ground);
        gpu.set_order_class(class_idx_order);
        gpu.set_line_class(class_idx_line);
        gpu.grow_buildings();
    });
}

void Paramset_vegetation::execute(Point_Data& data, Classification_Process& process)
{
    executeFramed(*this, data, [&](Classification_GPU_Data& gpu) {
        gpu.set_vegetation_range(range);
        gpu.set_distance_from_ground(distance_from_ground);
        gpu.set_vegetation_angle_cos(cosineOf(angle));
        gpu.set_llimit(llimit);
        gpu.set_mlimit(mlimit);
        gpu.set_procOfChaos(static_cast<float>(process.procOfChaos));
        gpu.set_procOfGhostsVeg(static_cast<float>(process.procOfGhostsVeg));
        gpu.set_procOfOrder(static_cast<float>(process.procOfOrder));
        gpu.set_procOfPlant(static_cast<float>(process.procOfPlant));
        gpu.lowveg_ratio = static_cast<float>(process.lowveg_ratio);
        gpu.set_iterations_veg(static_cast<int>(process.iterations_veg));
        gpu.set_target_class(class_idx_lveg);
        gpu.set_second_class(class_idx_mveg);
        gpu.set_third_class(class_idx_hveg);
        gpu.set_ground_class(class_idx_ground);
        gpu.classify_vegetation();   // class_idx_chaos is not handed over
    });
}
