// Building detection: the initial filter and the growth (update, completion and closing
// passes, each followed by the remap of its mark into the building class).

#include "pipeline/Classification_GPU_Data.h"

#include "pipeline/detail/Launch.h"

using namespace quillant::pipeline;

void Classification_GPU_Data::initial_building_filter()
{
    run_class_pass("k_initialBuildingFilter", [&](const KernelView& v) {
        return k_initialBuildingFilter{v, building_range, building_ground_range, building_distance_from_plane,
                                       building_angle_cos, minNoN, procOfBP, procOfGhost, min_height_above_ground,
                                       target_class, ground_class, order_class, line_class};
    });
    print_message("ORDER", order_class, 2);
}

void Classification_GPU_Data::grow_buildings()
{
    const int T0 = block_size();
    auto remap = [&](int from) {
        launch("k_remapClass",
               k_remapClass{m_dev->cls.get(), from, from == kOrderMarkClass ? order_class : target_class},
               m_points_count, T0);
    };
    auto update = [&](bool ghostTest) {
        run_class_pass("k_updateBuilding", [&](const KernelView& v) {
            return k_updateBuilding{v, expand_range, expand_distance_from_plane, procOfGhost, ground_class,
                                    target_class, kGrowMarkClass, ghostTest};
        });
        remap(kGrowMarkClass);
    };
    for (int i = 1; i <= iterations_BB; ++i) {
        update(true);
        print_message("Building growth iteration", i, 2);
    }
    remap(kOrderMarkClass);
    update(false);
    run_class_pass("k_completeBuilding", [&](const KernelView& v) {
        return k_completeBuilding{v, expand_range, expand_ground_range, min_height_above_ground, procOfGhost,
                                  ground_class, order_class, target_class, kGrowMarkClass};
    });
    remap(kGrowMarkClass);
    print_message("Details Height: ", detailsHeight, 3);
    run_class_pass("k_closeBuilding", [&](const KernelView& v) {
        return k_closeBuilding{v, expand_ground_range, detailsHeight, kGrowMarkClass, ground_class, target_class};
    });
    remap(kGrowMarkClass);
    print_message("Building growth ended!", 2);
}
