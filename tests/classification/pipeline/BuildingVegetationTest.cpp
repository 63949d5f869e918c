#include "pipeline/Classification_GPU_Data.h"

#include "PipelineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace pipelinetest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr double kPi = 3.141592653589793;

// Ground (class 2) 30 x 30 m, 0.5 m apart, and a flat roof 8 x 8 m at 6 m labelled as order
// (10), all last returns with upward normals, as the normal-vector step leaves them.
std::vector<CF_Point> roofScene(int roofClass = 10)
{
    std::vector<CF_Point> pts;
    for (CF_Point p : plane(30, 30, 0.5, 0, 0, 0, 2)) {
        if (p.x > 11 && p.x < 19 && p.y > 11 && p.y < 19)
            continue;   // under the roof the ground is not seen
        p.nz = 1.0;
        pts.push_back(p);
    }
    for (CF_Point p : plane(7.5, 7.5, 0.5, 0, 0, 6.0, roofClass)) {
        p.x += 11.25;
        p.y += 11.25;
        p.nz = 1.0;
        pts.push_back(p);
    }
    return pts;
}

// The building slots as the default sequence fills them.
void buildingSlots(Classification_GPU_Data& ctx)
{
    ctx.building_range = 1.5;
    ctx.building_ground_range = 1.0;
    ctx.building_distance_from_plane = 0.05;
    ctx.building_angle_cos = static_cast<float>(std::cos(7.0 * kPi / 180.0));
    ctx.min_height_above_ground = 2.0;
    ctx.minNoN = 15;
    ctx.procOfBP = 0.2f;
    ctx.procOfGhost = 1.0f;
    ctx.target_class = 6;
    ctx.ground_class = 2;
    ctx.order_class = 10;
    ctx.line_class = 13;
    ctx.expand_range = 1.0;
    ctx.expand_distance_from_plane = 0.068;
    ctx.expand_ground_range = 2.0;
    ctx.iterations_BB = 10;
    ctx.detailsHeight = 2.0;
}

int countClass(const Classification_GPU_Data& ctx, int cls)
{
    int n = 0;
    for (const CF_Point& p : ctx.get_points())
        n += p.class_idx == cls;
    return n;
}

} // namespace

TEST(Buildings, AFlatRoofHighAboveTheGroundBecomesABuilding)
{
    const auto pts = roofScene();
    const int roof = 16 * 16;
    auto ctx = quietContext(pts);
    ASSERT_TRUE(ctx->decompose_2d(5.0, 5.0));
    setMask(*ctx, maskExcept({2, 12, 7}));
    buildingSlots(*ctx);
    ctx->initial_building_filter();
    ctx->sync_to_host();
    EXPECT_GT(countClass(*ctx, 6), roof / 2) << "seeds from the initial filter";
    setMask(*ctx, maskExcept({2, 12, 7, 6}));
    ctx->grow_buildings();
    ctx->sync_to_host();
    EXPECT_EQ(countClass(*ctx, 6), roof);
    EXPECT_EQ(countClass(*ctx, 2), static_cast<int>(pts.size()) - roof);
}

TEST(Buildings, ARoofTooCloseToTheGroundStaysOrder)
{
    auto pts = roofScene();
    for (CF_Point& p : pts)
        if (p.class_idx == 10)
            p.z = 1.5;   // below min_height_above_ground
    auto ctx = quietContext(pts);
    ASSERT_TRUE(ctx->decompose_2d(5.0, 5.0));
    setMask(*ctx, maskExcept({2, 12, 7}));
    buildingSlots(*ctx);
    ctx->initial_building_filter();
    ctx->sync_to_host();
    EXPECT_EQ(countClass(*ctx, 6), 0);
    EXPECT_EQ(countClass(*ctx, 10), 16 * 16);
}

TEST(Buildings, WithoutUpdateIterationsTheFinalPassesStillRunAndMarksAreRemapped)
{
    auto pts = roofScene();
    pts.push_back(point(2, 2, 0.2, 251));
    pts.push_back(point(3, 2, 0.2, 250));
    auto ctx = quietContext(pts);
    ASSERT_TRUE(ctx->decompose_2d(5.0, 5.0));
    setMask(*ctx, maskExcept({2, 12, 7, 6}));
    buildingSlots(*ctx);
    ctx->iterations_BB = 0;
    ctx->set_message_level(3);
    const std::string out = printed([&] { ctx->grow_buildings(); });
    EXPECT_THAT(out, Not(HasSubstr("Building growth iteration")));
    EXPECT_THAT(out, HasSubstr("Details Height:  2\n"));
    EXPECT_THAT(out, HasSubstr("Building growth ended!"));
    ctx->sync_to_host();
    const auto p = ctx->get_points();
    EXPECT_EQ(p[pts.size() - 2].class_idx, 10) << "order candidate";
    EXPECT_EQ(p[pts.size() - 1].class_idx, 6) << "growth mark";
}

namespace {

// Ground with a tree crown over part of it: canopy points (chaos, not last returns) between
// 3 and 10 m, and bushes (chaos) around 1 m.
std::vector<CF_Point> treeScene()
{
    std::vector<CF_Point> pts;
    for (CF_Point p : plane(20, 20, 0.5, 0, 0, 0, 2)) {
        p.nz = 1.0;
        pts.push_back(p);
    }
    for (double x = 7; x <= 13; x += 0.5)
        for (double y = 7; y <= 13; y += 0.5)
            for (double z : {3.0, 6.0, 9.0})
                pts.push_back(point(x + 0.01 * z, y, z + 0.1 * std::sin(x * y), 11, 0));
    for (double x = 2; x <= 4; x += 0.4)
        for (double y = 2; y <= 4; y += 0.4)
            pts.push_back(point(x, y, 1.0 + 0.2 * std::sin(3 * x + y), 11, 0));
    return pts;
}

void vegetationSlots(Classification_GPU_Data& ctx, int iterations)
{
    ctx.vegetation_range = 1.5;
    ctx.distance_from_ground = 0.05;
    ctx.vegetation_angle_cos = static_cast<float>(std::cos(20.0 * kPi / 180.0));
    ctx.llimit = 0.4;
    ctx.mlimit = 2.0;
    ctx.procOfChaos = 0.2f;
    ctx.procOfGhostsVeg = 0.0f;
    ctx.procOfOrder = 0.8f;
    ctx.procOfPlant = 0.15f;
    ctx.iterations_veg = iterations;
    ctx.lowveg_ratio = 0.0f;
    ctx.target_class = 3;
    ctx.second_class = 4;
    ctx.third_class = 5;
    ctx.ground_class = 2;
}

} // namespace

TEST(Vegetation, ClassifiesCrownsAndBushesByTheirHeightAboveTheGround)
{
    auto ctx = quietContext(treeScene());
    ASSERT_TRUE(ctx->decompose_2d(2.0, 2.0));
    setMask(*ctx, maskOnly({10, 11, 13}));
    vegetationSlots(*ctx, 8);
    ctx->set_message_level(2);
    const std::string out = printed([&] { ctx->classify_vegetation(); });
    ctx->sync_to_host();
    int high = 0, medium = 0, crown = 0, bush = 0;
    for (const CF_Point& p : ctx->get_points()) {
        if (p.class_idx == 2)
            continue;
        if (p.z > 2.5) {
            ++crown;
            high += p.class_idx == 5;
        } else {
            ++bush;
            medium += p.class_idx == 4;
        }
    }
    EXPECT_EQ(high, crown);
    EXPECT_EQ(medium, bush);
    EXPECT_THAT(out, HasSubstr("Vegetation complete!"));
}

TEST(Vegetation, PrintsItsParametersAtLevelZeroAndSkipsTheLoopsWithoutIterations)
{
    auto ctx = quietContext(treeScene());
    ASSERT_TRUE(ctx->decompose_2d(2.0, 2.0));
    setMask(*ctx, maskOnly({10, 11, 13}));
    vegetationSlots(*ctx, 0);
    ctx->set_message_level(0);
    EXPECT_EQ(printed([&] { ctx->classify_vegetation(); }), "1.5 0.05 0.939693 0.2 0\n2 6 11\n");
}

// Every pass decides on the classes as they were when it began, so the result does not depend
// on how many threads run it or in which order.
TEST(Vegetation, GivesTheSameClassesWithOneThreadAndWithMany)
{
    std::vector<int> classes[2];
    for (int run = 0; run < 2; ++run) {
        auto pts = treeScene();
        for (CF_Point& p : pts)
            if (p.class_idx == 11 && static_cast<int>(p.x * 4) % 3 == 0)
                p.class_idx = 10;   // mix order points into the crowns
        auto ctx = quietContext(pts);
        ctx->set_cpu_threads(run == 0 ? 1 : 8);
        ASSERT_TRUE(ctx->decompose_2d(2.0, 2.0));
        setMask(*ctx, maskOnly({10, 11, 13}));
        vegetationSlots(*ctx, 3);
        printed([&] { ctx->classify_vegetation(); });
        ctx->sync_to_host();
        for (const CF_Point& p : ctx->get_points())
            classes[run].push_back(p.class_idx);
        ctx->set_cpu_threads(0);
    }
    EXPECT_EQ(classes[0], classes[1]);
}
