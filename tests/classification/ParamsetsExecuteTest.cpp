// What each step hands to the pipeline context before its operation: the slots, the
// input-class mask and the regrouping.

#include "classification/Classification_Process.h"
#include "classification/Paramsets.h"
#include "classification/Point_Data.h"

#include "CoutCapture.h"
#include "pipeline/Classification_GPU_Data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class StepExecution : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 6 x 6 patch of flat ground, 1 m apart, all class 1.
        std::vector<float> xyz;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                xyz.insert(xyz.end(), {float(i), float(j), 0.0f});
        std::vector<ClassCode> classes(36, 1);
        bool last[36];
        std::fill(std::begin(last), std::end(last), true);
        process.point_data->loadBufferData(xyz.data(), classes.data(), last, 36);
    }

    Classification_GPU_Data& gpu() { return process.point_data->context(); }

    void execute(Classification_Command& step)
    {
        CoutCapture quiet;
        step.execute(*process.point_data, process);
    }

    static float cosine(double degrees)
    {
        return static_cast<float>(std::cos(degrees * 3.141592653589793 / 180.0));
    }

    Classification_Process process;
};

} // namespace

TEST_F(StepExecution, GroundGrowthTurnsAnglesIntoSinglePrecisionCosines)
{
    Paramset_groundgrowth step(2, true, 5.0, false, {2, 12, 7}, {0.05, 10, 1, 92, 0.2, 0, 70, 2});
    execute(step);
    EXPECT_EQ(gpu().grow_distance_from_plane, 0.05);
    EXPECT_EQ(gpu().grow_max_angle_cos, cosine(10));
    EXPECT_EQ(gpu().grow_min_angle_cos, cosine(92));
    EXPECT_LT(gpu().grow_min_angle_cos, 0.0f);   // above 90 degrees: slightly negative
    EXPECT_EQ(gpu().grow_search_range, 1.0);
    EXPECT_EQ(gpu().grow_height_diff, 0.2);
    EXPECT_EQ(gpu().grow_lowest_range, 0.0);
    EXPECT_EQ(gpu().grow_iterations, 70);
    EXPECT_EQ(gpu().target_class, 2);
    EXPECT_EQ(gpu().get_grid().size_x, 5.0);   // regrouped into 5 m columns first
    const std::vector<int>& mask = gpu().get_input_classes();
    ASSERT_EQ(mask.size(), 255u);
    EXPECT_EQ(mask[2], 0);
    EXPECT_EQ(mask[7], 0);
    EXPECT_EQ(mask[1], 1);
}

TEST_F(StepExecution, ResetTakesTheMagnetOnlyWithADistance)
{
    Paramset_reset withMagnet(5, false, 0, true, {10, 11, 13}, {6, 6, 2.5, 1});
    execute(withMagnet);
    EXPECT_EQ(gpu().magnet_class, 6);
    EXPECT_EQ(gpu().reset_distance, 2.5);
    EXPECT_EQ(gpu().target_class, 6);

    Paramset_reset distanceWithoutFlag(5, false, 0, true, {10}, {5, 5, 3.0, 0});
    execute(distanceWithoutFlag);
    EXPECT_EQ(gpu().magnet_class, 6);   // kept from the step before
    EXPECT_EQ(gpu().target_class, 5);

    Paramset_reset flagWithoutDistance(5, false, 0, true, {10}, {1, 4, 0.0, 1});
    execute(flagWithoutDistance);
    EXPECT_EQ(gpu().magnet_class, 6);
    EXPECT_EQ(gpu().reset_distance, 0.0);
}

TEST_F(StepExecution, ResetWithoutDistanceGivesEveryAdmittedPointTheTarget)
{
    // The device holds the points from the first regrouping on: the sequence's first step
    // always regroups.
    Paramset_reset everyOne(5, true, 2.0, true, {1}, {6, 6, 0.0, 1});
    execute(everyOne);
    ClassCode classes[36];
    process.point_data->saveClassesToBuffer(classes, 36);
    EXPECT_THAT(classes, ::testing::Each(6));
}

TEST_F(StepExecution, BuildingStepsTakeTheProcessValues)
{
    process.minNoN = 12;
    process.procOfBP = 0.1;
    process.procOfGhost = 0.75;
    process.iterations_BB = 4;
    process.iterations_BB2 = 2;
    process.detailsHeight = 1.5;
    Paramset_buildinginit init(3, true, 5, false, {2, 12, 7}, {2, 6, 10, 13, 1.5, 1.0, 0.05, 7, 2.0});
    execute(init);
    EXPECT_EQ(gpu().building_range, 1.5);
    EXPECT_EQ(gpu().building_ground_range, 1.0);
    EXPECT_EQ(gpu().building_distance_from_plane, 0.05);
    EXPECT_EQ(gpu().building_angle_cos, cosine(7));
    EXPECT_EQ(gpu().min_height_above_ground, 2.0);
    EXPECT_EQ(gpu().minNoN, 12);
    EXPECT_EQ(gpu().procOfBP, 0.1f);
    EXPECT_EQ(gpu().procOfGhost, 0.75f);
    EXPECT_EQ(gpu().target_class, 6);
    EXPECT_EQ(gpu().ground_class, 2);
    EXPECT_EQ(gpu().order_class, 10);
    EXPECT_EQ(gpu().line_class, 13);

    Paramset_buildings grow(3, false, 0, false, {2, 12, 7, 6}, {20, 6, 10, 13, 1.0, 0.068, 2.0});
    execute(grow);
    EXPECT_EQ(gpu().expand_range, 1.0);
    EXPECT_EQ(gpu().expand_distance_from_plane, 0.068);
    EXPECT_EQ(gpu().expand_ground_range, 2.0);
    EXPECT_EQ(gpu().iterations_BB, 4);
    EXPECT_EQ(gpu().iterations_BB2, 2);
    EXPECT_EQ(gpu().detailsHeight, 1.5);
    EXPECT_EQ(gpu().ground_class, 20);
    EXPECT_EQ(gpu().get_grid().size_x, 5.0);   // no regrouping: the columns of the seeds
}

TEST_F(StepExecution, VegetationTakesTheProcessValuesButNotTheChaosClass)
{
    process.procOfGhostsVeg = 0.3;
    process.iterations_veg = 7.9;
    process.lowveg_ratio = 0.25;
    Paramset_vegetation step(4, true, 2, true, {10, 11, 13}, {3, 4, 5, 2, 42, 1.5, 0.05, 20, 0.4, 2.0});
    const int chaosBefore = gpu().aux_class_2;
    execute(step);
    EXPECT_EQ(gpu().vegetation_range, 1.5);
    EXPECT_EQ(gpu().distance_from_ground, 0.05);
    EXPECT_EQ(gpu().vegetation_angle_cos, cosine(20));
    EXPECT_EQ(gpu().llimit, 0.4);
    EXPECT_EQ(gpu().mlimit, 2.0);
    EXPECT_EQ(gpu().procOfChaos, 0.2f);
    EXPECT_EQ(gpu().procOfGhostsVeg, 0.3f);
    EXPECT_EQ(gpu().procOfOrder, 0.8f);
    EXPECT_EQ(gpu().procOfPlant, 0.15f);
    EXPECT_EQ(gpu().lowveg_ratio, 0.25f);
    EXPECT_EQ(gpu().iterations_veg, 7);   // truncated
    EXPECT_EQ(gpu().target_class, 3);
    EXPECT_EQ(gpu().second_class, 4);
    EXPECT_EQ(gpu().third_class, 5);
    EXPECT_EQ(gpu().ground_class, 2);
    EXPECT_EQ(gpu().aux_class_2, chaosBefore);
    EXPECT_EQ(gpu().get_input_classes()[11], 1);
    EXPECT_EQ(gpu().get_input_classes()[1], 0);
}

TEST_F(StepExecution, NormalsPreparationAndGroundSlots)
{
    process.inner = 77;
    Paramset_normalvectors normals(1, true, 3, false, {12}, {2.5, 4, 5, 10, 11, 13});
    execute(normals);
    EXPECT_EQ(gpu().nn_search_range, 2.5);
    EXPECT_EQ(process.point_data->cell_size, 4.0);
    EXPECT_EQ(gpu().inner, 77);
    EXPECT_EQ(gpu().minimal_number, 5);
    EXPECT_EQ(gpu().target_class, 10);
    EXPECT_EQ(gpu().second_class, 11);
    EXPECT_EQ(gpu().third_class, 13);
    EXPECT_EQ(gpu().get_grid().size_z, 4.0);   // regrouped into cubes by the normals part

    Paramset_filterlowpoints low(1, true, 3, false, {12});
    execute(low);
    EXPECT_EQ(gpu().target_class, 7);
    EXPECT_EQ(gpu().ground_class, 2);

    Paramset_calchindex hindex(1, true, 60, false, {12, 7, 11, 13});
    execute(hindex);
    EXPECT_EQ(gpu().lowpoints_class, 7);
    EXPECT_EQ(gpu().get_grid().size_x, 60.0);

    Paramset_groundinit seeds(2, true, 5, false, {12, 7});
    execute(seeds);
    EXPECT_EQ(gpu().hindex_limit, 0.01f);
    EXPECT_EQ(gpu().ground_class, 2);

    Paramset_corectlowpoints correction(2, true, 1, false, {});
    execute(correction);
    EXPECT_EQ(gpu().correction_range, 0.3);
    EXPECT_EQ(gpu().lowpoints_class, 7);
    EXPECT_EQ(gpu().target_class, 0);
    EXPECT_THAT(gpu().get_input_classes(), ::testing::Each(1));
}
