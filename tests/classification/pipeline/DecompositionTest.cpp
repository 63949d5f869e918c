#include "pipeline/Classification_GPU_Data.h"

#include "PipelineTestSupport.h"

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

using namespace pipelinetest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::int64_t placeOf(const CF_DecompositionGridParameters& g, const CF_GroupCoordinates& c)
{
    return (static_cast<std::int64_t>(c.ix) * g.n_y + c.iy) * g.n_z + c.iz;
}

// Every point sits in the record of its own cell; the records are the occupied cells only, in
// ascending place, each a non-empty range of sorted positions following the previous one.
void expectConsistent(const Classification_GPU_Data& ctx)
{
    const auto g = ctx.get_grid();
    const auto pts = ctx.get_points();
    const auto itg = ctx.get_host_index_to_group();
    const auto groups = ctx.get_host_groups();
    const auto coords = ctx.get_host_group_coordinates();
    ASSERT_EQ(static_cast<std::int64_t>(groups.size()), ctx.get_groups_count());
    ASSERT_EQ(coords.size(), groups.size());
    ASSERT_LE(groups.size(), pts.size());
    ASSERT_EQ(itg.size(), pts.size());
    for (std::size_t s = 0; s < itg.size(); ++s) {
        const CF_Point& p = pts[itg[s].point_index];
        const CF_GroupCoordinates& c = coords[itg[s].group_index];
        ASSERT_EQ(c.ix, static_cast<int>((p.x - g.min_x) / g.size_x)) << s;
        ASSERT_EQ(c.iy, static_cast<int>((p.y - g.min_y) / g.size_y)) << s;
        ASSERT_EQ(c.iz, static_cast<int>((p.z - g.min_z) / g.size_z)) << s;
        if (s > 0) {
            ASSERT_LE(itg[s - 1].group_index, itg[s].group_index);
            if (itg[s - 1].group_index == itg[s].group_index) {
                ASSERT_LT(itg[s - 1].point_index, itg[s].point_index) << "stable within a cell";
            }
        }
        const CF_DecompositionGroups& cell = groups[itg[s].group_index];
        ASSERT_GE(static_cast<int>(s), cell.first);
        ASSERT_LT(static_cast<int>(s), cell.end);
    }
    for (std::size_t c = 0; c < groups.size(); ++c) {
        ASSERT_GT(groups[c].count, 0) << c;
        ASSERT_EQ(groups[c].count, groups[c].end - groups[c].first) << c;
        ASSERT_EQ(groups[c].first, c == 0 ? 0 : groups[c - 1].end) << c;
        if (c > 0) {
            ASSERT_LT(placeOf(g, coords[c - 1]), placeOf(g, coords[c])) << c;
        }
    }
    if (!groups.empty()) {
        EXPECT_EQ(groups.back().end, static_cast<int>(pts.size()));
    }
}

// The cells grow by multiples of 0.5 from the requested size: the smallest such size that fits
// the memory budget, so one step less does not fit and asks for the same size again.
void expectSmallestFittingSize(Classification_GPU_Data& ctx, double requested)
{
    ctx.set_message_level(1);
    const std::string out = printed([&] { ASSERT_TRUE(ctx.decompose_2d(requested, requested)); });
    const double chosen = ctx.get_grid().size_x;
    ASSERT_GT(chosen, requested);
    const double steps = (chosen - requested) / 0.5;
    EXPECT_DOUBLE_EQ(steps, std::round(steps));
    EXPECT_DOUBLE_EQ(ctx.get_grid().size_y, chosen);
    std::ostringstream expected;
    expected << "Not enough memory, increasing groups size:  " << chosen << "\n";
    EXPECT_EQ(out, expected.str());

    const std::string again = printed([&] { ASSERT_TRUE(ctx.decompose_2d(chosen - 0.5, chosen - 0.5)); });
    EXPECT_DOUBLE_EQ(ctx.get_grid().size_x, chosen) << "one step less fits as well";
    EXPECT_EQ(again, expected.str());
    EXPECT_EQ(printed([&] { ASSERT_TRUE(ctx.decompose_2d(chosen, chosen)); }), "");
    ctx.set_message_level(0);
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

TEST(Decomposition, SortsALargeCloudStablyOnAnyGridAndAfterAnyOther)
{
    // Enough points for several cores, on grids of a few hundred to several million places,
    // each sorted from the order of the one before.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 40.0);
    std::vector<CF_Point> pts;
    for (int i = 0; i < 40000; ++i)
        pts.push_back(point(u(rng), u(rng) * 0.5, u(rng) * 0.2));
    auto ctx = quietContext(pts);
    ctx->set_cpu_threads(4);
    for (const double size : {0.3, 4.0, 0.1, 25.0, 0.3}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(ctx->upload_and_decompose(size, size, size));
        ctx->sync_to_host();
        expectConsistent(*ctx);
    }
    ASSERT_TRUE(ctx->decompose_2d(0.2, 0.2));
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
    EXPECT_EQ(ctx->get_groups_count(), 3) << "only the occupied cells are held";
    const auto itg = ctx->get_host_index_to_group();
    EXPECT_EQ(itg.back().point_index, 1);
    EXPECT_EQ(itg.back().group_index, 2);
    const CF_GroupCoordinates last = ctx->get_host_group_coordinates()[2];
    EXPECT_EQ(last.ix, 10);
    EXPECT_EQ(last.iy, 0);
    EXPECT_EQ(last.iz, 0);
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

TEST(Decomposition, NoPointsGiveNoOccupiedCell)
{
    auto ctx = quietContext({});
    const CF_Point none;
    ctx->load_points(&none, 0);
    ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0));
    ctx->sync_to_host();
    EXPECT_EQ(ctx->get_grid().n_x, 1);
    EXPECT_EQ(ctx->get_groups_count(), 0);
    EXPECT_TRUE(ctx->get_host_groups().empty());
}

// Every cell's neighbour list names exactly its adjacent occupied cells, in ascending place,
// on grids of one layer and of several.
TEST(Decomposition, FindsTheAdjacentOccupiedCellsOfEveryCell)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 9.0);
    std::vector<CF_Point> pts;
    for (int i = 0; i < 120; ++i)
        pts.push_back(point(u(rng), u(rng), u(rng) * 0.6));
    for (bool columns : {true, false}) {
        auto ctx = quietContext(pts);
        ASSERT_TRUE(columns ? ctx->decompose_2d(1.0, 1.0) : ctx->upload_and_decompose(1.0, 1.0, 1.0));
        ctx->sync_to_host();
        expectConsistent(*ctx);
        const auto g = ctx->get_grid();
        const auto coords = ctx->get_host_group_coordinates();
        std::map<std::int64_t, int> cellAt;
        for (std::size_t c = 0; c < coords.size(); ++c)
            cellAt[placeOf(g, coords[c])] = static_cast<int>(c);
        // What a walk over the 3 x 3 x 3 block finds, checked against a search of the held cells.
        for (std::size_t c = 0; c < coords.size(); ++c) {
            std::vector<int> expected;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        const CF_GroupCoordinates n{coords[c].ix + dx, coords[c].iy + dy, coords[c].iz + dz};
                        if (n.ix < 0 || n.iy < 0 || n.iz < 0 || n.ix >= g.n_x || n.iy >= g.n_y || n.iz >= g.n_z)
                            continue;
                        if (const auto it = cellAt.find(placeOf(g, n)); it != cellAt.end())
                            expected.push_back(it->second);
                    }
            EXPECT_EQ(ctx->neighbour_cells(static_cast<int>(c)), expected) << c << (columns ? " columns" : " cubes");
        }
    }
}

// A far point stretches the extent of a few points: the grid's columns stay within what the
// points justify (at most 65536, or 16 a point), the cells growing by 0.5 as when memory is
// short, while the occupied cells held stay as few as the points.
TEST(Decomposition, AFarPointGrowsTheCellsInsteadOfTheGrid)
{
    std::vector<CF_Point> pts{point(0, 0, 0), point(1, 0, 0), point(0, 1, 0), point(1, 1, 1), point(0.5, 0.5, 0.2),
                              point(40000, 30000, 150)};
    auto ctx = quietContext(pts);
    expectSmallestFittingSize(*ctx, 1.0);
    const auto g = ctx->get_grid();
    EXPECT_LE(static_cast<double>(g.n_x) * g.n_y, 65536.0);
    EXPECT_GT(static_cast<double>(std::trunc(40000 / (g.size_x - 0.5) + 1)) * std::trunc(30000 / (g.size_x - 0.5) + 1),
              65536.0);
    EXPECT_LE(ctx->get_groups_count(), 6);
    ctx->sync_to_host();
    expectConsistent(*ctx);

    // Cubes over the same extent: many layers cost nothing, as only occupied cells are held.
    ASSERT_TRUE(ctx->upload_and_decompose(g.size_x, g.size_x, 0.25));
    EXPECT_EQ(ctx->get_grid().n_z, 601);
    ctx->sync_to_host();
    expectConsistent(*ctx);
}

// A point far beyond any survey (a garbled file) needs more enlargements than doubles count
// one by one: the search still ends, on a grid within the limits.
TEST(Decomposition, APointBeyondExactStepCountsStillEnds)
{
    auto ctx = quietContext({point(0, 0, 0), point(1, 1, 0), point(8.3e34, 0, 0)});
    ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0));
    const auto g = ctx->get_grid();
    EXPECT_LE(static_cast<double>(g.n_x) * g.n_y, 65536.0);
    ctx->sync_to_host();
    expectConsistent(*ctx);
}

// A point some two billion cubes above the others: its layer index is near the largest an
// int holds, and the layers around it are found without passing it.
TEST(Decomposition, ALayerNearTheLargestIndexFindsItsNeighbours)
{
    auto ctx = quietContext({point(0, 0, 0), point(0.5, 0.5, 0.2), point(0.5, 0.5, 2147483646.5)});
    ASSERT_TRUE(ctx->upload_and_decompose(1.0, 1.0, 1.0));
    ctx->sync_to_host();
    expectConsistent(*ctx);
    const auto coords = ctx->get_host_group_coordinates();
    ASSERT_EQ(coords.size(), 2u);
    EXPECT_GT(coords[1].iz, 2147483000);
    EXPECT_EQ(ctx->neighbour_cells(1), std::vector<int>{1});
    EXPECT_EQ(ctx->neighbour_cells(0), std::vector<int>{0});
}

// The memory budget counts every array of the run (points, copies, cells, columns): a budget
// below what the requested grid needs coarsens it to the smallest fitting size.
TEST(Decomposition, TheMemoryBudgetCoarsensTheGridToTheSmallestFittingSize)
{
    std::vector<CF_Point> pts;
    for (int i = 0; i < 1000; ++i)
        pts.push_back(point(i * 1.0, (i % 51) * 4.0, 0));   // 999 m x 200 m: 250 x 51 columns of 4 m
    auto ctx = quietContext(pts);
    ASSERT_TRUE(ctx->decompose_2d(4.0, 4.0));
    ASSERT_DOUBLE_EQ(ctx->get_grid().size_x, 4.0) << "the default budget holds this grid";

    // Below what the ground model of 12750 columns needs, above what the points need.
    ctx->set_memory_budget(1000000);
    expectSmallestFittingSize(*ctx, 4.0);
    ctx->sync_to_host();
    expectConsistent(*ctx);

    // The device's free memory coarsens the grid in the same way.
    ctx->set_memory_budget(0);
    ctx->set_cpu_free_memory(400000);   // enough for the points' arrays, not for the 4 m columns
    ctx->set_message_level(1);
    const std::string out = printed([&] { ASSERT_TRUE(ctx->decompose_2d(4.0, 4.0)); });
    EXPECT_GT(ctx->get_grid().size_x, 4.0);
    EXPECT_THAT(out, HasSubstr("Not enough memory, increasing groups size: "));
}

// The memory budget setting (QUILLANT_MEMORY_BUDGET, in bytes) is the budget of every run
// started while it is set: below what the grid needs, the grid is coarsened as above.
TEST(Decomposition, TheMemoryBudgetSettingDrivesTheCoarsening)
{
    std::vector<CF_Point> pts;
    for (int i = 0; i < 1000; ++i)
        pts.push_back(point(i * 1.0, (i % 51) * 4.0, 0));
    ASSERT_EQ(setenv("QUILLANT_MEMORY_BUDGET", "1000000", 1), 0);
    auto ctx = quietContext(pts);
    unsetenv("QUILLANT_MEMORY_BUDGET");
    EXPECT_EQ(ctx->get_memory_budget(), 1000000u);
    expectSmallestFittingSize(*ctx, 4.0);

    // Not a number, or zero: the default budget, which holds this grid.
    for (const char* value : {"lots", "0"}) {
        ASSERT_EQ(setenv("QUILLANT_MEMORY_BUDGET", value, 1), 0);
        auto other = quietContext(pts);
        unsetenv("QUILLANT_MEMORY_BUDGET");
        EXPECT_GT(other->get_memory_budget(), 1000000u) << value;
        ASSERT_TRUE(other->decompose_2d(4.0, 4.0));
        EXPECT_DOUBLE_EQ(other->get_grid().size_x, 4.0) << value;
    }
}

TEST(Decomposition, AGridThatCannotBeHeldIsAClearError)
{
    struct Case {
        const char* name;
        std::uint64_t budget;
        double size;
        const char* error;
    };
    const Case cases[] = {
        {"too little memory even for one cell", 10, 1.0, "not enough device memory to decompose 3 points"},
        {"zero cell size", 0, 0.0, "cell sizes must be positive"},
    };
    for (const Case& c : cases) {
        auto ctx = quietContext({point(0, 0, 0), point(100000, 100000, 10), point(500, 700, 3)});
        ctx->set_memory_budget(c.budget);
        EXPECT_THAT([&] { ctx->upload_and_decompose(c.size, c.size, 1.0); },
                    ::testing::ThrowsMessage<std::runtime_error>(HasSubstr(c.error)))
            << c.name;
    }
}
