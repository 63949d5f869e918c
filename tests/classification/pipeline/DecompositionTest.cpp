#include "pipeline/Classification_GPU_Data.h"

#include "PipelineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

using namespace pipelinetest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

void expectConsistent(const Classification_GPU_Data& ctx)
{
    const auto g = ctx.get_grid();
    const auto pts = ctx.get_points();
    const auto itg = ctx.get_host_index_to_group();
    const auto groups = ctx.get_host_groups();
    ASSERT_EQ(static_cast<std::int64_t>(groups.size()), static_cast<std::int64_t>(g.n_x) * g.n_y * g.n_z);
    ASSERT_EQ(itg.size(), pts.size());
    for (std::size_t s = 0; s < itg.size(); ++s) {
        const CF_Point& p = pts[itg[s].point_index];
        const int ix = static_cast<int>((p.x - g.min_x) / g.size_x);
        const int iy = static_cast<int>((p.y - g.min_y) / g.size_y);
        const int iz = static_cast<int>((p.z - g.min_z) / g.size_z);
        ASSERT_EQ(itg[s].group_index, (ix * g.n_y + iy) * g.n_z + iz) << s;
        if (s > 0) {
            ASSERT_LE(itg[s - 1].group_index, itg[s].group_index);
            if (itg[s - 1].group_index == itg[s].group_index) {
                ASSERT_LT(itg[s - 1].point_index, itg[s].point_index) << "stable within a cell";
            }
        }
        const CF_DecompositionGroups& c = groups[itg[s].group_index];
        ASSERT_GE(static_cast<int>(s), c.first);
        ASSERT_LT(static_cast<int>(s), c.end);
    }
    std::size_t total = 0;
    for (const CF_DecompositionGroups& c : groups) {
        if (c.count == 0) {
            ASSERT_EQ(c.first, -1);
            ASSERT_EQ(c.end, -1);
        } else {
            ASSERT_EQ(c.count, c.end - c.first);
        }
        total += c.count;
    }
    EXPECT_EQ(total, pts.size());
}

} // namespace

TEST(Decomposition, SortsEveryPointIntoItsCellStably)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-20.0, 20.0);
    std::vector<CF_Point> pts;
    for (int i = 0; i < 3000; ++i)
        pts.push_back(point(u(rng), u(rng) * 0.5, u(rng) * 0.2));
    auto ctx = quietContext(pts);
    ASSERT_TRUE(ctx->upload_and_decompose(1.5, 2.0, 1.0));
    ctx->sync_to_host();
    expectConsistent(*ctx);
}

TEST(Decomposition, CountsCellsFromTheExtentAndPutsTheMaximumIntoTheLastCell)
{
    auto ctx = quietContext({point(0, 0, 0), point(10.2, 0, 0), point(5, 3, 1)});
    ASSERT_TRUE(ctx->upload_and_decompose(1.0, 1.0, 1.0));
    ctx->sync_to_host();
    const auto g = ctx->get_grid();
    EXPECT_EQ(g.n_x, 11);
    EXPECT_EQ(g.n_y, 4);
    EXPECT_EQ(g.n_z, 2);
    EXPECT_EQ(ctx->get_groups_count(), 11 * 4 * 2);
    const auto itg = ctx->get_host_index_to_group();
    EXPECT_EQ(itg.back().point_index, 1);
    EXPECT_EQ(itg.back().group_index, (10 * 4 + 0) * 2 + 0);
    expectConsistent(*ctx);
}

TEST(Decomposition, AColumnRequestMakesOneCellOverTheWholeHeight)
{
    auto ctx = quietContext({point(0, 0, -50), point(1, 1, 300), point(2, 2, 7)});
    ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0));
    EXPECT_EQ(ctx->get_grid().n_z, 1);
    EXPECT_DOUBLE_EQ(ctx->get_grid().size_z, 350.0 + 100.0);
}

TEST(Decomposition, AllPointsInOneCellOrASinglePoint)
{
    for (int n : {1, 5}) {
        std::vector<CF_Point> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back(point(0.1 * i, 0.1 * i, 0));
        pts.push_back(point(30, 30, 0));   // a far point makes the other cells
        auto ctx = quietContext(pts);
        ASSERT_TRUE(ctx->decompose_2d(5.0, 5.0));
        ctx->sync_to_host();
        const auto groups = ctx->get_host_groups();
        EXPECT_EQ(groups[0].first, 0);
        EXPECT_EQ(groups[0].end, n);
        EXPECT_EQ(groups[0].count, n);
        expectConsistent(*ctx);
    }
    auto single = quietContext({point(4, 5, 6)});
    ASSERT_TRUE(single->decompose_2d(1.0, 1.0));
    single->sync_to_host();
    ASSERT_EQ(single->get_host_groups_count(), 1);
    EXPECT_EQ(single->get_host_groups()[0].first, 0);
    EXPECT_EQ(single->get_host_groups()[0].end, 1);
    EXPECT_EQ(single->get_host_groups()[0].count, 1);
}

TEST(Decomposition, NoPointsGiveOneEmptyCell)
{
    auto ctx = quietContext({});
    const CF_Point none;
    ctx->load_points(&none, 0);
    ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0));
    ctx->sync_to_host();
    EXPECT_EQ(ctx->get_groups_count(), 1);
    EXPECT_EQ(ctx->get_host_groups()[0].count, 0);
}

// The estimate is 8 bytes a point and 12 a cell against 80 % of the free memory: 1000 points
// and 100 cells need 9200 bytes, exactly 80 % of 11500.
TEST(Decomposition, GrowsTheCellsOnlyWhileTheGridExceedsTheFreeMemory)
{
    std::vector<CF_Point> pts;
    for (int i = 0; i < 1000; ++i)
        pts.push_back(point(i * 0.0995, 0, 0));   // x spans 99.4: 100 cells of 1
    auto ctx = quietContext(pts);
    ctx->set_cpu_free_memory(11500);
    std::string out = printed([&] { ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0)); });
    EXPECT_EQ(ctx->get_grid().n_x, 100);
    EXPECT_THAT(out, Not(HasSubstr("Not enough memory")));

    ctx->set_cpu_free_memory(11499);
    ctx->set_message_level(1);
    out = printed([&] { ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0)); });
    EXPECT_EQ(out, "Not enough memory, increasing groups size:  1.5\n");
    EXPECT_DOUBLE_EQ(ctx->get_grid().size_x, 1.5);
    EXPECT_DOUBLE_EQ(ctx->get_grid().size_y, 1.5);
    EXPECT_EQ(ctx->get_grid().n_x, 67);
    ctx->sync_to_host();
    expectConsistent(*ctx);
}

// Small cells over a large tile: counted in 64 bits, the grid shrinks to what memory holds
// instead of wrapping around.
TEST(Decomposition, SmallCellsOverALargeTileFitTheMemoryWithoutOverflow)
{
    auto ctx = quietContext({point(0, 0, 0), point(100000, 100000, 10), point(500, 700, 3)});
    ctx->set_cpu_free_memory(1000000000);   // 1 GB
    ASSERT_TRUE(ctx->decompose_2d(0.001, 0.001));
    const auto g = ctx->get_grid();
    EXPECT_GT(g.size_x, 1.0);
    EXPECT_EQ(ctx->get_groups_count(), static_cast<std::int64_t>(g.n_x) * g.n_y * g.n_z);
    EXPECT_LE(ctx->get_groups_count() * 12.0, 0.8e9);
    ctx->sync_to_host();
    expectConsistent(*ctx);
}

TEST(Decomposition, AGridThatCannotBeHeldIsAClearError)
{
    struct Case {
        const char* name;
        std::uint64_t freeMemory;
        double size;
        const char* error;
    };
    const Case cases[] = {
        {"more cells than an index holds", 1ull << 62, 0.001, "cells a decomposition can index"},
        {"too little memory even for one cell", 10, 1.0, "not enough device memory to decompose 3 points"},
        {"zero cell size", 1ull << 30, 0.0, "cell sizes must be positive"},
    };
    for (const Case& c : cases) {
        auto ctx = quietContext({point(0, 0, 0), point(100000, 100000, 10), point(500, 700, 3)});
        ctx->set_cpu_free_memory(c.freeMemory);
        EXPECT_THAT([&] { ctx->upload_and_decompose(c.size, c.size, 1.0); },
                    ::testing::ThrowsMessage<std::runtime_error>(HasSubstr(c.error)))
            << c.name;
    }
}
