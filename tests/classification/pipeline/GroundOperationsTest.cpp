#include "pipeline/Classification_GPU_Data.h"

#include "PipelineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace pipelinetest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

CF_Point withNormal(CF_Point p, double nx, double ny, double nz)
{
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    return p;
}

std::vector<int> classesOf(const Classification_GPU_Data& ctx)
{
    std::vector<int> c;
    for (const CF_Point& p : ctx.get_points())
        c.push_back(p.class_idx);
    return c;
}

// Runs one operation on columns of the given size with the mask, and downloads.
template <class Op>
void runOnColumns(Classification_GPU_Data& ctx, double cell, const std::vector<int>& mask, Op&& op)
{
    ASSERT_TRUE(ctx.decompose_2d(cell, cell));
    ctx.sync_to_host();
    setMask(ctx, mask);
    op();
    ctx.sync_to_host();
}

} // namespace

TEST(LowPoints, OnlyAnExactlyZeroNormalMakesALowPoint)
{
    auto ctx = quietContext({point(0, 0, 0), withNormal(point(1, 0, 0), 0, 0, 1e-300), withNormal(point(2, 0, 0), 0, 0, 1)});
    runOnColumns(*ctx, 3.0, maskAll(), [&] {
        ctx->target_class = 7;
        ctx->find_low_points();
    });
    EXPECT_EQ(classesOf(*ctx), (std::vector<int>{7, 1, 1}));
}

TEST(HeightIndex, RunsFromZeroAtTheBottomToOneAtTheTopOfEachCell)
{
    // Cell A: z 0, 1, 2 and a masked point; cell B: all at one height.
    auto ctx = quietContext({point(0, 0, 0), point(0.1, 0, 1), point(0.2, 0, 2), point(0.3, 0, 9, 12),
                             point(10, 0, 5), point(10.2, 0, 5)});
    runOnColumns(*ctx, 5.0, maskExcept({12}), [&] { ctx->calculate_height_index(); });
    const auto p = ctx->get_points();
    EXPECT_FLOAT_EQ(p[0].hindex, 0.0f);
    EXPECT_FLOAT_EQ(p[1].hindex, 0.5f);
    EXPECT_FLOAT_EQ(p[2].hindex, 1.0f);
    EXPECT_FLOAT_EQ(p[3].hindex, 1.01f) << "masked class";
    EXPECT_FLOAT_EQ(p[4].hindex, 1.01f) << "cell of zero height";
    EXPECT_FLOAT_EQ(p[5].hindex, 1.01f);
}

TEST(GroundSeeds, OnlyLowLastReturnsOfAdmittedClassesBecomeGround)
{
    std::vector<CF_Point> pts = {point(0, 0, 0), point(0.1, 0, 0, 1, 0), point(0.2, 0, 0, 7), point(0.3, 0, 5)};
    pts[0].hindex = 0.001f;
    pts[1].hindex = 0.0f;
    pts[2].hindex = 0.0f;
    pts[3].hindex = 0.0011f;
    auto ctx = quietContext(pts);
    runOnColumns(*ctx, 5.0, maskExcept({7}), [&] {
        ctx->hindex_limit = 0.001f;
        ctx->ground_class = 2;
        ctx->find_ground_seeds();
    });
    EXPECT_EQ(classesOf(*ctx), (std::vector<int>{2, 1, 7, 1}));
}

TEST(ResetClasses, ResetsEveryAdmittedPointOrOnlyThoseNearTheMagnet)
{
    const std::vector<CF_Point> pts = {point(0, 0, 0, 10), point(1, 0, 0, 11), point(5, 0, 0, 10), point(0.5, 0, 0, 6),
                                       point(2, 2, 0, 3)};
    auto all = quietContext(pts);
    runOnColumns(*all, 3.0, maskOnly({10, 11}), [&] {
        all->target_class = 1;
        all->reset_distance = 0.0;
        all->reset_classes();
    });
    EXPECT_EQ(classesOf(*all), (std::vector<int>{1, 1, 1, 6, 3}));

    auto near = quietContext(pts);
    runOnColumns(*near, 3.0, maskOnly({10, 11, 6}), [&] {
        near->target_class = 6;
        near->magnet_class = 6;
        near->reset_distance = 1.0;
        const std::string out = printed([&] { near->reset_classes(); });
        EXPECT_THAT(out, HasSubstr("Range: 1, Class: 6"));
    });
    // Within 1 of the building point: the first two; the magnet point itself qualifies.
    EXPECT_EQ(classesOf(*near), (std::vector<int>{6, 6, 10, 6, 3}));
}

namespace {

// A flat ground of last returns 0.5 apart with upward normals, one seed at the corner, and
// above it objects that must not grow into the ground.
std::vector<CF_Point> groundScene()
{
    std::vector<CF_Point> pts;
    for (const CF_Point& p : plane(10, 10, 0.5))
        pts.push_back(withNormal(p, 0, 0, 1));
    pts[0].class_idx = 2;
    pts.push_back(withNormal(point(5.1, 5.1, 0.03, 1, 0), 0, 0, 1));   // not a last return
    pts.push_back(withNormal(point(3.1, 3.1, 2.0), 0, 0, 1));          // a box top, 2 m up
    return pts;
}

void grow(Classification_GPU_Data& ctx, int iterations)
{
    ctx.target_class = 2;
    ctx.grow_iterations = iterations;
    ctx.grow_distance_from_plane = 0.05;
    ctx.grow_min_angle_cos = static_cast<float>(std::cos(92.0 * 3.141592653589793 / 180.0));
    ctx.grow_search_range = 1.0;
    ctx.grow_max_angle_cos = static_cast<float>(std::cos(10.0 * 3.141592653589793 / 180.0));
    ctx.grow_height_diff = 0.2;
    ctx.grow_lowest_range = 0.0;
    ctx.grow_ground();
}

} // namespace

TEST(GroundGrowth, GrowsOverTheFlatGroundButNotOntoObjectsOrFirstReturns)
{
    auto ctx = quietContext(groundScene());
    std::string out;
    runOnColumns(*ctx, 1.0, maskExcept({2}), [&] {
        ctx->set_message_level(2);
        out = printed([&] { grow(*ctx, 70); });
    });
    const auto c = classesOf(*ctx);
    const std::size_t n = c.size();
    for (std::size_t i = 0; i + 2 < n; ++i)
        ASSERT_EQ(c[i], 2) << i;
    EXPECT_EQ(c[n - 2], 1) << "not a last return";
    EXPECT_EQ(c[n - 1], 1) << "straight above the ground";
    EXPECT_THAT(out, HasSubstr("Ground points difference:  0\n"));   // the last iteration added nothing
}

TEST(GroundGrowth, ZeroIterationsChangeNothingAndPrintNothing_AMarkedPointBecomesGround)
{
    auto pts = groundScene();
    pts[5].class_idx = 250;
    auto ctx = quietContext(pts);
    runOnColumns(*ctx, 1.0, maskExcept({2}), [&] {
        ctx->set_message_level(4);
        EXPECT_EQ(printed([&] { grow(*ctx, 0); }), "");
    });
    EXPECT_EQ(classesOf(*ctx)[5], 250);
    EXPECT_EQ(classesOf(*ctx)[1], 1);
    runOnColumns(*ctx, 1.0, maskExcept({2}), [&] { grow(*ctx, 1); });
    EXPECT_EQ(classesOf(*ctx)[5], 2);
}

// A search wider than 5 m samples every cell (step count / 1000) and reads only its ground:
// the nearest ground point decides, the sampled ones only, and of two at the same distance the
// one first in the cell, wherever they lie in the cell (cells of 10 m are searched by parts of
// 2 m, the point's own part first).
TEST(GroundGrowth, AWideSearchTakesTheNearestSampledGroundFirstInTheCell)
{
    const CF_Point candidate = withNormal(point(5, 5, 0.1), 0, 0, 1);
    const CF_Point accepting = withNormal(point(4, 5, 0, 2), -0.1, 0, 1);   // p lies on its tangent plane
    const CF_Point refusing = withNormal(point(6, 5, 0, 2), 0, 0, 1);       // p 0.1 above its plane
    const CF_Point fartherRefusing = withNormal(point(5, 7, 0, 2), 0, 0, 1);
    // Near a part's edge: the nearest ground lies in the next part, a farther one in its own.
    const CF_Point edgeCandidate = withNormal(point(5.9, 5, 0.1), 0, 0, 1);
    const CF_Point ownPartRefusing = withNormal(point(4, 5, 0, 2), 0, 0, 1);
    const CF_Point nextPartAccepting = withNormal(point(6.1, 5, 0, 2), 0.5, 0, 1);
    struct Case {
        const char* name;
        std::vector<CF_Point> points;   // in point order, so in the cell's order
        int fillers;                    // above, enough to make the cell sampled
        int expected;
    };
    const Case cases[] = {
        {"tie: the accepting one first", {candidate, accepting, refusing}, 0, 2},
        {"tie: the refusing one first", {candidate, refusing, accepting}, 0, 1},
        {"nearer ground not sampled", {candidate, accepting, fartherRefusing}, 1998, 1},
        {"nearer ground sampled", {candidate, fartherRefusing, accepting}, 1998, 2},
        {"nearer ground in the next part", {edgeCandidate, ownPartRefusing, nextPartAccepting}, 0, 2},
        {"the same, the nearer ground left out", {edgeCandidate, ownPartRefusing}, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<CF_Point> pts = c.points;
        for (int k = 0; k < c.fillers; ++k)
            pts.push_back(withNormal(point(0.1 + (k % 90) * 0.1, 0.1 + (k / 90) * 0.1, 5.0), 0, 0, 1));
        auto ctx = quietContext(pts);
        runOnColumns(*ctx, 10.0, maskExcept({2}), [&] {
            ctx->target_class = 2;
            ctx->grow_iterations = 1;
            ctx->grow_distance_from_plane = 0.05;
            ctx->grow_min_angle_cos = static_cast<float>(std::cos(92.0 * 3.141592653589793 / 180.0));
            ctx->grow_search_range = 8.0;
            ctx->grow_max_angle_cos = static_cast<float>(std::cos(10.0 * 3.141592653589793 / 180.0));
            ctx->grow_height_diff = 0.3;
            ctx->grow_lowest_range = 0.0;
            ctx->grow_ground();
        });
        EXPECT_EQ(classesOf(*ctx)[0], c.expected) << c.name;
    }
}

namespace {

// A ground cell with a low point under it, and an empty cell next to it holding another low
// point, on columns of 2 m.
std::vector<CF_Point> lowPointScene(double depthInCell, double depthNextCell)
{
    return {withNormal(point(0.5, 0.5, 0, 2), 0, 0, 1), withNormal(point(1.5, 1.5, 0, 2), 0, 0, 1),
            point(1.0, 1.0, -depthInCell, 7), point(3.0, 1.0, -depthNextCell, 7), point(5.5, 1.0, 0, 1)};
}

void correct(Classification_GPU_Data& ctx)
{
    ctx.correction_range = 1.0;
    ctx.ground_class = 2;
    ctx.lowpoints_class = 7;
    ctx.target_class = 0;
    ctx.correct_low_points();
}

} // namespace

TEST(LowPointCorrection, KeepsOnlyPointsClearlyBelowTheLocalGround)
{
    struct Case {
        const char* name;
        double inCell, nextCell;
        int expectInCell, expectNextCell;
    };
    const Case cases[] = {
        {"half a metre below: neutral", 0.5, 0.5, 0, 0},
        {"one and a half below: low point", 1.5, 1.5, 7, 7},
        {"above the ground: neutral", -0.3, -0.3, 0, 0},
    };
    for (const Case& k : cases) {
        auto ctx = quietContext(lowPointScene(k.inCell, k.nextCell));
        runOnColumns(*ctx, 2.0, maskAll(), [&] { correct(*ctx); });
        const auto c = classesOf(*ctx);
        EXPECT_EQ(c[2], k.expectInCell) << k.name;
        EXPECT_EQ(c[3], k.expectNextCell) << k.name << " (model spread from the neighbour cell)";
        EXPECT_EQ(c[0], 2);
    }
}

TEST(LowPointCorrection, SpreadsTheModelOneRingPerPassAndStopsWhenNothingChanges)
{
    // Ground only in the first of five columns in a row.
    auto ctx = quietContext({withNormal(point(0.5, 0.5, 0, 2), 0, 0, 1), point(9.5, 0.5, 0), point(5.0, 0.5, -3, 7)});
    std::string out;
    runOnColumns(*ctx, 2.0, maskAll(), [&] {
        ctx->set_message_level(4);
        out = printed([&] { correct(*ctx); });
    });
    EXPECT_THAT(out, HasSubstr("Info spread 4\n"));
    EXPECT_THAT(out, HasSubstr("Info spread:  3\n"));
    EXPECT_THAT(out, HasSubstr("Info spread:  0\n"));
    EXPECT_THAT(out, Not(HasSubstr("Info spread:  4\n")));
    EXPECT_EQ(classesOf(*ctx)[2], 7) << "3 m below the spread ground plane";
}

// The ground model covers every cell of the grid: too little free memory, or a memory budget
// the run's arrays and the model together would exceed, leaves every class as it was.
TEST(LowPointCorrection, TooLittleMemoryChangesNothing)
{
    for (bool byBudget : {false, true}) {
        auto ctx = quietContext(lowPointScene(0.5, 0.5));
        std::string out;
        runOnColumns(*ctx, 2.0, maskAll(), [&] {
            if (byBudget)
                ctx->set_memory_budget(1024);   // less than the run already holds
            else
                ctx->set_cpu_free_memory(56 * 3);
            out = printed([&] { correct(*ctx); });
        });
        EXPECT_THAT(out, HasSubstr("ERROR! Low point correction aborted - too little memory!")) << byBudget;
        EXPECT_EQ(classesOf(*ctx)[2], 7) << byBudget;
    }
}
