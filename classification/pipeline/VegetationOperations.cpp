// Vegetation classification: plant filter, the two iteration loops and the two completion
// phases.

#include "pipeline/Classification_GPU_Data.h"

#include "pipeline/detail/Launch.h"

#include <iostream>

using namespace quillant::pipeline;

void Classification_GPU_Data::classify_vegetation()
{
    // Written whatever the message level.
    std::cout << vegetation_range << ' ' << distance_from_ground << ' ' << vegetation_angle_cos << ' ' << procOfChaos
              << ' ' << procOfGhostsVeg << std::endl;
    std::cout << ground_class << ' ' << aux_class_1 << ' ' << aux_class_2 << std::endl;

    const int T0 = block_size();
    const VegetationClasses cls{target_class, second_class, third_class, ground_class,
                                aux_class_1, aux_class_2,   aux_class_3, order_class};
    // Between these passes only classes change: the sorted copy is refreshed where they did.
    const KernelView view = tracked_view();
    launch("k_filterPlants",
           k_filterPlants{view, cls, vegetation_range, distance_from_ground, vegetation_angle_cos,
                          procOfChaos, procOfGhostsVeg, llimit, mlimit},
           m_points_count, T0);
    for (int i = 1; i <= iterations_veg; ++i) {
        refresh_sorted_classes(view);
        launch("k_iteratePlants",
               k_iteratePlants{view, cls, vegetation_range, procOfChaos, procOfGhostsVeg, llimit, mlimit},
               m_points_count, T0);
        print_message("Vegetation Iteration: ", i, 2);
    }
    for (int i = 1; i <= iterations_veg; ++i) {
        refresh_sorted_classes(view);
        launch("k_IteratePlantsSecond",
               k_IteratePlantsSecond{view, cls, vegetation_range, llimit, mlimit, procOfGhostsVeg,
                                     procOfOrder, procOfPlant},
               m_points_count, T0);
        print_message("Vegetation Iteration: ", i, 2);
    }
    refresh_sorted_classes(view);
    launch("k_completePlants", k_completePlants{view, cls, vegetation_range, llimit, mlimit},
           m_points_count, T0);
    print_message("Ratio", lowveg_ratio, 2);
    refresh_sorted_classes(view);
    launch("k_completePlantsPhase2",
           k_completePlantsPhase2{view, cls, vegetation_range, llimit, lowveg_ratio}, m_points_count, T0);
    print_message("Vegetation complete!", 2);
}
