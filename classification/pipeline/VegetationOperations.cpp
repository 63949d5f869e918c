// Vegetation classification: plant filter, the two iteration loops and the two completion
// phases.

#include "pipeline/Classification_GPU_Data.h"

#include "pipeline/detail/Launch.h"
#include "pipeline/MessageSink.h"

#include <iostream>

using namespace quillant::pipeline;

// Runs the vegetation passes in a fixed order over the context's points. One filter pass comes
// first, then iterations_veg rounds of a first growth kernel, as many rounds of a second, and two
// completion passes. Each lambda builds its kernel from the view that run_class_pass hands it, so
// the thresholds are taken from the members afresh for each launch. With iterations_veg at 0 or
// below both loops are skipped, while the filter and the completion still run.
void Classification_GPU_Data::classify_vegetation()
{
    // Written whatever the message level.
    quillant::emitMessage(4, quillant::joinedLine(vegetation_range, distance_from_ground, vegetation_angle_cos,
                                                  procOfChaos, procOfGhostsVeg));
    quillant::emitMessage(4, quillant::joinedLine(ground_class, aux_class_1, aux_class_2));

    const VegetationClasses cls{target_class, second_class, third_class, ground_class,
                                aux_class_1, aux_class_2,   aux_class_3, order_class};
    run_class_pass("k_filterPlants", [&](const KernelView& v) {
        return k_filterPlants{v, cls, vegetation_range, distance_from_ground, vegetation_angle_cos,
                              procOfChaos, procOfGhostsVeg, llimit, mlimit};
    });
    for (int i = 1; i <= iterations_veg; ++i) {
        run_class_pass("k_iteratePlants", [&](const KernelView& v) {
            return k_iteratePlants{v, cls, vegetation_range, procOfChaos, procOfGhostsVeg, llimit, mlimit};
        });
        print_message("Vegetation Iteration: ", i, 2);
    }
    // The count restarts at 1 under the same message text, so a log shows the numbers 1 to
    // iterations_veg twice, once per loop.
    for (int i = 1; i <= iterations_veg; ++i) {
        run_class_pass("k_IteratePlantsSecond", [&](const KernelView& v) {
            return k_IteratePlantsSecond{v, cls, vegetation_range, llimit, mlimit, procOfGhostsVeg,
                                         procOfOrder, procOfPlant};
        });
        print_message("Vegetation Iteration: ", i, 2);
    }
    run_class_pass("k_completePlants",
                   [&](const KernelView& v) { return k_completePlants{v, cls, vegetation_range, llimit, mlimit}; });
    print_message("Ratio", lowveg_ratio, 2);
    run_class_pass("k_completePlantsPhase2", [&](const KernelView& v) {
        return k_completePlantsPhase2{v, cls, vegetation_range, llimit, lowveg_ratio};
    });
    print_message("Vegetation complete!", 2);
}
