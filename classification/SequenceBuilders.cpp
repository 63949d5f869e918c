// The sequence builders of Classification_Process: the constants of the whole
// classification, one stage group at a time.

#include "classification/Classification_Process.h"

#include "classification/Paramsets.h"

#include <memory>

namespace {

constexpr bool kNoCalc = false;
constexpr bool kDoCalc = true;
constexpr bool kRegrid = true;
constexpr bool kNoRegrid = false;

// Cell sizes that follow the point density; any value but LOW and MEDIUM counts as HIGH.
struct DensityCells {
    double ground;
    double building;
    double vegetation;
};

DensityCells cellsFor(Point_Density density)
{
    switch (static_cast<int>(density)) {
    case LOW: return {3.0, 3.0, 2.5};
    case MEDIUM: return {2.0, 2.0, 1.5};
    default: return {1.0, 1.5, 0.8};
    }
}

template <typename Step, typename... Args>
void append(Command_Group& group, Args&&... args)
{
    group.push_back(std::make_shared<Step>(std::forward<Args>(args)...));
}

// A "Ground_Expand" row: cell (0 = no regrid) and the values in macro order.
struct GrowRow {
    double cell;
    double distance_from_plane, max_angle, search_range, min_angle, height_diff, lowest_range,
        iterations, class_idx_ground;
};

void appendGrow(Command_Group& group, const GrowRow& r)
{
    append<Paramset_groundgrowth>(group, 2, kRegrid, r.cell, kNoCalc, std::vector<int>{2, 12, 7},
                                  Param_Record{r.distance_from_plane, r.max_angle,
                                               r.search_range, r.min_angle, r.height_diff,
                                               r.lowest_range, r.iterations,
                                               r.class_idx_ground});
}

void appendGroundNormals(Command_Group& group, bool regrid, double cell, double d)
{
    append<Paramset_normalvectors>(group, 2, regrid, regrid ? cell : 0.0, kNoCalc,
                                   std::vector<int>{2, 12, 7},
                                   Param_Record{d, d, 3, 10, 11, 13});
}

void appendGroundSeeds(Command_Group& group)
{
    append<Paramset_groundinit>(group, 2, kRegrid, 5.0, kNoCalc, std::vector<int>{12, 7});
}

void appendLowPointCorrection(Command_Group& group, double d)
{
    append<Paramset_corectlowpoints>(group, 2, kRegrid, d, kNoCalc, std::vector<int>{});
}

// The careful strategies: three growths, normals, the low-point correction.
void buildCareful(Command_Group& g, double d, bool aggressive)
{
    appendGroundSeeds(g);
    if (!aggressive) {
        appendGrow(g, {d, 0.05, 10, d, 92, 0.2, 0, 70, 2});
        appendGrow(g, {7, 0.1, 10, 15, 92, 0.4, 0, 2, 2});
        appendGrow(g, {d, 0.05, 10, d, 92, 0.2, 0, 70, 2});
    } else {
        appendGrow(g, {d, 0.08, 12, d, 80, 0.5, 0, 70, 2});
        appendGrow(g, {7, 0.12, 15, 15, 80, 0.8, 0, 2, 2});
        appendGrow(g, {d, 0.08, 12, d, 80, 0.5, 0, 70, 2});
    }
    appendGroundNormals(g, kNoRegrid, 0.0, d);
    appendLowPointCorrection(g, d);
}

void buildNormal(Command_Group& g, double d, bool aggressive)
{
    appendGroundSeeds(g);
    if (!aggressive) {
        appendGrow(g, {d, 0.05, 10, d, 92, 0.2, 0, 70, 2});
        appendGrow(g, {15, 0.1, 10, 15, 92, 0.4, 0, 2, 2});
        appendGrow(g, {d, 0.05, 10, d, 92, 0.2, 0, 50, 2});
        appendGrow(g, {8, 0.05, 10, 8, 92, 0.3, 0, 2, 2});
        appendGrow(g, {25, 0.12, 10, 25, 92, 0.4, 0, 2, 2});
        appendGrow(g, {d, 0.05, 10, d, 92, 0.2, 0, 50, 2});
    } else {
        appendGrow(g, {d, 0.08, 15, d, 80, 0.5, 0, 70, 2});
        appendGrow(g, {15, 0.12, 15, 15, 80, 0.8, 0, 2, 2});
        appendGrow(g, {d, 0.08, 15, d, 80, 0.4, 0, 50, 2});
        appendGrow(g, {8, 0.08, 15, 8, 80, 0.6, 0, 2, 2});
        appendGrow(g, {25, 0.15, 15, 25, 80, 0.9, 0, 2, 2});
        appendGrow(g, {d, 0.08, 15, d, 80, 0.4, 0, 50, 2});
    }
    appendGroundNormals(g, kNoRegrid, 0.0, d);
    appendLowPointCorrection(g, d);
}

// The intensive strategies: their eighth step grows class 0 (lowest-range test, two
// iterations) before the normals are computed again.
void buildIntensive(Command_Group& g, double d, bool aggressive)
{
    appendGroundSeeds(g);
    if (!aggressive) {
        appendGrow(g, {d, 0.04, 10, d, 92, 0.2, 0, 70, 2});
        appendGrow(g, {8, 0.04, 10, 8, 92, 0.4, 0, 2, 2});
        appendGrow(g, {d, 0.04, 10, d, 92, 0.2, 0, 50, 2});
        appendGrow(g, {8, 0.04, 10, 8, 0, 0.3, 0, 2, 2});
        appendGroundNormals(g, kNoRegrid, 0.0, d);
        appendGrow(g, {3, 0.04, 12, 3, 92, 0.2, 0, 50, 2});
        appendGrow(g, {20, 0.1, 12, 20, 50, 0.4, 1, 2, 0});
        appendGroundNormals(g, kRegrid, 3.0, d);
        appendGrow(g, {20, 0.1, 12, 20, 50, 0.4, 0, 1, 2});
        appendGrow(g, {3, 0.04, 10, 3, 92, 0.2, 0, 50, 2});
    } else {
        appendGrow(g, {d, 0.06, 15, d, 80, 0.4, 0, 70, 2});
        appendGrow(g, {8, 0.06, 15, 8, 80, 0.8, 0, 2, 2});
        appendGrow(g, {d, 0.06, 15, d, 80, 0.4, 0, 50, 2});
        appendGrow(g, {8, 0.06, 15, 8, 0, 0.6, 0, 2, 2});
        appendGroundNormals(g, kNoRegrid, 0.0, d);
        appendGrow(g, {3, 0.06, 30, 3, 80, 0.4, 0, 50, 2});
        appendGrow(g, {20, 0.12, 30, 20, 0, 0.8, 1, 2, 0});
        appendGroundNormals(g, kRegrid, 3.0, d);
        appendGrow(g, {20, 0.12, 30, 20, 0, 0.8, 0, 1, 2});
        appendGrow(g, {3, 0.06, 10, 3, 80, 0.4, 0, 50, 2});
    }
    appendGroundNormals(g, kRegrid, 3.0, d);
    appendLowPointCorrection(g, d);
}

void appendVegetation(Command_Group& group, double cell, double range, double distance,
                      double angle)
{
    append<Paramset_vegetation>(group, 4, kRegrid, cell, kDoCalc, std::vector<int>{10, 11, 13},
                                Param_Record{3, 4, 5, 2, 11, range, distance, angle, 0.4, 2.0});
}

void appendFinishReset(Command_Group& group, int target, int magnet, double distance,
                       int useDistance)
{
    append<Paramset_reset>(group, 5, kNoRegrid, 0.0, kDoCalc, std::vector<int>{10, 11, 13},
                           Param_Record{static_cast<double>(target),
                                        static_cast<double>(magnet), distance,
                                        static_cast<double>(useDistance)});
}

} // namespace

void Classification_Process::build_initial_group()
{
    Command_Group& g = stage_groups[0];
    g.clear();
    append<Paramset_normalvectors>(g, 1, kRegrid, 3.0, kNoCalc, std::vector<int>{12},
                                   Param_Record{3, 3, 3, 10, 11, 13});
    append<Paramset_reset>(g, 1, kNoRegrid, 0.0, kNoCalc, std::vector<int>{10, 11, 13, 12},
                           Param_Record{0, 0, 0, 0});
    append<Paramset_filterlowpoints>(g, 1, kRegrid, 3.0, kNoCalc, std::vector<int>{12});
    append<Paramset_calchindex>(g, 1, kRegrid, 60.0, kNoCalc, std::vector<int>{12, 7, 11, 13});
}

void Classification_Process::build_ground_group(Ground_Strat strategy, Point_Density density)
{
    const int s = static_cast<int>(strategy);
    if (s < CAREFULL_MILD || s > INTENSIVE_AGGRESSIVE)
        return;   // an unknown strategy keeps the group's earlier steps
    const double d = cellsFor(density).ground;
    Command_Group& g = stage_groups[1];
    g.clear();
    const bool aggressive = s == CAREFULL_AGGRESSIVE || s == NORMAL_AGGRESSIVE
        || s == INTENSIVE_AGGRESSIVE;
    if (s <= CAREFULL_AGGRESSIVE)
        buildCareful(g, d, aggressive);
    else if (s <= NORMAL_AGGRESSIVE)
        buildNormal(g, d, aggressive);
    else
        buildIntensive(g, d, aggressive);
}

void Classification_Process::build_building_group(Point_Density density)
{
    const double b = cellsFor(density).building;
    Command_Group& g = stage_groups[2];
    g.clear();
    append<Paramset_normalvectors>(g, 3, kRegrid, b, kNoCalc, std::vector<int>{2, 12, 7},
                                   Param_Record{b, b, 3, 10, 11, 13});
    append<Paramset_buildinginit>(g, 3, kRegrid, 5.0, kNoCalc, std::vector<int>{2, 12, 7},
                                  Param_Record{2, 6, 10, 13, 1.5, 1.0, 0.05, 7, 2.0});
    append<Paramset_buildings>(g, 3, kNoRegrid, 0.0, kNoCalc, std::vector<int>{2, 12, 7, 6},
                               Param_Record{2, 6, 10, 13, 1.0, 0.068, 2.0});
}

void Classification_Process::build_vegetation_group(Vegetation_Strat strategy,
                                                    Point_Density density)
{
    const int s = static_cast<int>(strategy);
    if (s != NORMAL && s != LARGE_RADIUS)
        return;   // an unknown strategy keeps the group's earlier steps
    const double v = cellsFor(density).vegetation;
    Command_Group& g = stage_groups[3];
    g.clear();
    append<Paramset_normalvectors>(g, 4, kRegrid, 4.0, kNoCalc, std::vector<int>{2, 6, 12, 7},
                                   Param_Record{4, 4, 3, 10, 11, 13});
    if (s == LARGE_RADIUS)
        appendVegetation(g, 10.0, 10.0, 0.1, 15.0);
    appendVegetation(g, 2.0, 1.5, 0.05, 20.0);
    append<Paramset_normalvectors>(g, 4, kNoRegrid, 0.0, kNoCalc,
                                   std::vector<int>{2, 6, 12, 7, 3, 4, 5},
                                   Param_Record{v, v, 3, 10, 11, 13});
    appendVegetation(g, 2.0, 1.5, 0.07, 15.0);
}

void Classification_Process::build_finish_group(const Classification_Finish_Settings& finish)
{
    Command_Group& g = stage_groups[4];
    g.clear();
    if (finish.Fill_Holes_Building)
        appendFinishReset(g, 6, 6, finish.Building_Search_Range, 1);
    if (finish.Fill_Holes_Vegetation)
        appendFinishReset(g, 5, 5, finish.Vegetation_Search_Range, 1);
    appendFinishReset(g, 1, 0, 0.0, 0);
}
