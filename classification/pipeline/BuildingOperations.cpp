// Building detection: the initial filter and the growth (update, completion and closing
// passes, each followed by the remap of its mark into the building class).

#include "pipeline/Classification_GPU_Data.h"

#include "pipeline/detail/Launch.h"

using namespace quillant::pipeline;

void Classification_GPU_Data::initial_building_filter()
{
    launch("k_initialBuildingFilter",
           k_initialBuildingFilter{kernel_view(true), building_range, building_ground_range,
                                   building_distance_from_plane, building_angle_cos, minNoN, procOfBP, procOfGhost,
                                   min_height_above_ground, target_class, ground_class, order_class, line_class},
           m_points_count, block_size());
    print_message("ORDER", order_class, 2);
}

void Classification_GPU_Data::grow_buildings()
{
    const int T0 = block_size();
    // Between these passes only classes change: the sorted copy is refreshed where they did.
    KernelView view;
    bool tracked = false;
    auto sortedView = [&]() {
        if (tracked) {
            refresh_sorted_classes(view);
        } else {
            view = tracked_view();
            tracked = true;
        }
        return view;
    };
    auto remap = [&](int from) {
        launch("k_remapClass", k_remapClass{m_dev->points.get(), from, from == kOrderMarkClass ? order_class : target_class},
               m_points_count, T0);
    };
    auto update = [&](bool ghostTest) {
        launch("k_updateBuilding",
               k_updateBuilding{sortedView(), expand_range, expand_distance_from_plane, procOfGhost, ground_class,
                                target_class, kGrowMarkClass, ghostTest},
               m_points_count, T0);
        remap(kGrowMarkClass);
    };
    for (int i = 1; i <= iterations_BB; ++i) {
        update(true);
        print_message("Building growth iteration", i, 2);
    }
    remap(kOrderMarkClass);
    update(false);
    launch("k_completeBuilding",
           k_completeBuilding{sortedView(), expand_range, expand_ground_range, min_height_above_ground, procOfGhost,
                              ground_class, order_class, target_class, kGrowMarkClass},
           m_points_count, T0);
    remap(kGrowMarkClass);
    print_message("Details Height: ", detailsHeight, 3);
    launch("k_closeBuilding",
           k_closeBuilding{sortedView(), expand_ground_range, detailsHeight, kGrowMarkClass, ground_class,
                           target_class},
           m_points_count, T0);
    remap(kGrowMarkClass);
    print_message("Building growth ended!", 2);
}
