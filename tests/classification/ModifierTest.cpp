#include "classification/Modifier.h"
#include "classification/Paramsets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A live process with its tuning object, as the controller holds them.
struct Tuned {
    Classification_Process process{false};
    Modifier modifier{&process};

    template <typename Step>
    std::vector<Step*> steps()
    {
        std::vector<Step*> found;
        for (Command_Group& group : process.groups)
            for (Command_Ptr& step : group)
                if (step->type_id() == Step::kTypeId)
                    found.push_back(static_cast<Step*>(step.get()));
        return found;
    }
};

constexpr double kTol = 1e-12;

} // namespace

TEST(ModifierInterpolation, PassesThroughItsThreePoints)
{
    EXPECT_DOUBLE_EQ(Modifier::interpolate(-1, 4, 2, 8), 2);
    EXPECT_DOUBLE_EQ(Modifier::interpolate(0, 4, 2, 8), 4);
    EXPECT_DOUBLE_EQ(Modifier::interpolate(1, 4, 2, 8), 8);
    EXPECT_NEAR(Modifier::interpolate(0.5, 0.05, 0.025, 0.1), 0.071875, kTol);
}

TEST(ModifierGroundGrowth, ScalesFromTheBaselineNotTheCurrentValue)
{
    Tuned t;
    auto grows = t.steps<Paramset_groundgrowth>();
    ASSERT_EQ(grows.size(), 6u);
    std::vector<Paramset_groundgrowth> before;
    for (auto* g : grows)
        before.push_back(*g);

    t.modifier.modify_grndgrw(1);
    t.modifier.modify_grndgrw(1);   // twice is the same as once
    for (std::size_t i = 0; i < grows.size(); ++i) {
        EXPECT_NEAR(grows[i]->distance_from_plane, 2 * before[i].distance_from_plane, kTol);
        EXPECT_NEAR(grows[i]->max_angle, 2 * before[i].max_angle, kTol);
        EXPECT_NEAR(grows[i]->height_diff, 2 * before[i].height_diff, kTol);
        EXPECT_EQ(grows[i]->search_range, before[i].search_range);
        EXPECT_EQ(grows[i]->min_angle, before[i].min_angle);
    }

    t.modifier.modify_grndgrw(-1);
    for (std::size_t i = 0; i < grows.size(); ++i)
        EXPECT_NEAR(grows[i]->height_diff, 0.5 * before[i].height_diff, kTol);

    t.modifier.modify_grndgrw(0.5);
    EXPECT_NEAR(grows[0]->distance_from_plane, 0.071875, kTol);

    t.modifier.modify_grndgrw(0);
    for (std::size_t i = 0; i < grows.size(); ++i) {
        EXPECT_NEAR(grows[i]->distance_from_plane, before[i].distance_from_plane, kTol);
        EXPECT_NEAR(grows[i]->max_angle, before[i].max_angle, kTol);
    }
}

TEST(ModifierGroundGrowth, OutOfRangeAndNanChangeNothing)
{
    Tuned t;
    t.modifier.modify_grndgrw(0.5);
    const double tuned = t.steps<Paramset_groundgrowth>()[0]->distance_from_plane;
    for (double x : {-1.5, 1.0000001, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
        t.modifier.modify_grndgrw(x);
        t.modifier.modify_bulinit(x);
        t.modifier.modify_bulgrow(x);
        t.modifier.modify_veggeom(x);
        t.modifier.modify_vegeexp(x);
    }
    EXPECT_EQ(t.steps<Paramset_groundgrowth>()[0]->distance_from_plane, tuned);
    EXPECT_EQ(t.process.procOfBP, 0.2);
    EXPECT_EQ(t.process.procOfChaos, 0.2);
    EXPECT_EQ(t.steps<Paramset_vegetation>()[0]->angle, 20);
    EXPECT_EQ(t.steps<Paramset_buildinginit>()[0]->angle_to_neighbour, 7);
}

TEST(ModifierBuildings, InitAndGrowth)
{
    Tuned t;
    t.modifier.modify_bulinit(1);
    auto* init = t.steps<Paramset_buildinginit>().at(0);
    EXPECT_NEAR(init->distance_from_plane, 0.1, kTol);
    EXPECT_NEAR(init->angle_to_neighbour, 14, kTol);

    t.modifier.modify_bulgrow(1);
    auto* grow = t.steps<Paramset_buildings>().at(0);
    EXPECT_NEAR(grow->distance_from_plane, 0.136, kTol);
    EXPECT_NEAR(t.process.procOfBP, 0.1, kTol);
    t.modifier.modify_bulgrow(-1);
    EXPECT_NEAR(t.process.procOfBP, 0.6, kTol);
    EXPECT_NEAR(grow->distance_from_plane, 0.034, kTol);
    t.modifier.modify_bulgrow(0.5);
    EXPECT_NEAR(t.process.procOfBP, 0.1125, kTol);
}

TEST(ModifierVegetation, GeometryAndExpansion)
{
    Tuned t;
    t.modifier.modify_veggeom(0.5);
    auto vegetation = t.steps<Paramset_vegetation>();
    ASSERT_EQ(vegetation.size(), 2u);
    EXPECT_NEAR(vegetation[1]->angle, 10.3125, kTol);         // baseline 15
    EXPECT_NEAR(vegetation[0]->angle, 20 * 0.6875, kTol);     // baseline 20
    EXPECT_NEAR(vegetation[0]->distance_from_ground, 0.05 * 0.6875, kTol);
    t.modifier.modify_veggeom(-1);
    EXPECT_NEAR(vegetation[1]->distance_from_ground, 0.14, kTol);

    t.modifier.modify_vegeexp(1);
    EXPECT_NEAR(t.process.procOfChaos, 0.1, kTol);
    EXPECT_NEAR(t.process.procOfOrder, 0.9, kTol);
    EXPECT_NEAR(t.process.procOfPlant, 0.075, kTol);
    t.modifier.modify_vegeexp(-1);
    EXPECT_NEAR(t.process.procOfChaos, 0.6, kTol);
    EXPECT_NEAR(t.process.procOfOrder, 0.4, kTol);
    EXPECT_NEAR(t.process.procOfPlant, 0.575, kTol);
}

TEST(ModifierGhosts, AbsoluteWithinTheUnitRange)
{
    Tuned t;
    t.modifier.modify_bughost(0.25);
    EXPECT_EQ(t.process.procOfGhost, 0.75);
    t.modifier.modify_bughost(1.2);
    t.modifier.modify_bughost(-0.1);
    EXPECT_EQ(t.process.procOfGhost, 0.75);
    t.modifier.modify_veghost(0.3);
    EXPECT_EQ(t.process.procOfGhostsVeg, 0.3);
    t.modifier.modify_veghost(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(t.process.procOfGhostsVeg, 0.3);
}

TEST(ModifierSettings, AbsoluteValuesReachEveryStepOfTheirKind)
{
    Tuned t;
    t.process.build_vegetation_group(LARGE_RADIUS, HIGH);   // three vegetation steps
    t.process.collect_groups();
    t.modifier.renew();

    t.modifier.set_max_building_size(-5);
    t.modifier.set_min_building_size(0);
    t.modifier.set_min_building_height(3.5);
    t.modifier.set_low_vegetation_limit(0.5);
    t.modifier.set_med_vegetation_limit(2.5);

    EXPECT_EQ(t.steps<Paramset_calchindex>().at(0)->regrid_size, -5);
    EXPECT_EQ(t.steps<Paramset_buildinginit>().at(0)->ground_range, 0);
    EXPECT_EQ(t.steps<Paramset_buildinginit>().at(0)->min_height_above_ground, 3.5);
    auto vegetation = t.steps<Paramset_vegetation>();
    ASSERT_EQ(vegetation.size(), 3u);
    for (auto* v : vegetation) {
        EXPECT_EQ(v->llimit, 0.5);
        EXPECT_EQ(v->mlimit, 2.5);
    }
}

TEST(ModifierSettings, UltraAggressiveExpansionSwitchesTheGroundClass)
{
    Tuned t;
    auto* grow = t.steps<Paramset_buildings>().at(0);
    t.modifier.set_ultra_aggresive_building_expansion(2);
    EXPECT_EQ(grow->class_idx_ground, 2);
    t.modifier.set_ultra_aggresive_building_expansion(1);
    EXPECT_EQ(grow->class_idx_ground, 20);
    t.modifier.set_ultra_aggresive_building_expansion(-1);
    EXPECT_EQ(grow->class_idx_ground, 20);
    t.modifier.set_ultra_aggresive_building_expansion(0);
    EXPECT_EQ(grow->class_idx_ground, 2);
}

TEST(ModifierBaseline, RenewalMakesTheTunedValuesTheNewReference)
{
    Tuned t;
    t.modifier.modify_bulgrow(1);
    t.modifier.renew();   // what a default-sequence build does after its builders
    t.modifier.modify_bulgrow(0);
    EXPECT_NEAR(t.process.procOfBP, 0.1, kTol);
}
