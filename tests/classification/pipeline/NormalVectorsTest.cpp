#include "pipeline/Classification_GPU_Data.h"

#include "PipelineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace pipelinetest;
using ::testing::HasSubstr;

namespace {

constexpr int kOrder = 10, kChaos = 11, kLine = 13;

// Runs the normal computation as the normal-vector step does: cubic cells, then the classes.
void computeNormals(Classification_GPU_Data& ctx, const std::vector<int>& mask, double cell = 3.0,
                    double range = 3.0, int minimal = 3)
{
    ASSERT_TRUE(ctx.upload_and_decompose(cell, cell, cell));
    ctx.sync_to_host();
    setMask(ctx, mask);
    ctx.nn_search_range = range;
    ctx.inner = 100;
    ctx.minimal_number = minimal;
    ctx.target_class = kOrder;
    ctx.second_class = kChaos;
    ctx.third_class = kLine;
    ctx.calculate_normals();
    ctx.sync_to_host();
}

} // namespace

TEST(NormalVectors, AHorizontalPlaneGetsUpwardNormalsAndTheOrderClass)
{
    auto ctx = quietContext(plane(10, 10, 0.5));
    computeNormals(*ctx, maskAll());
    for (const CF_Point& p : ctx->get_points()) {
        ASSERT_NEAR(p.nz, 1.0, 1e-9);
        ASSERT_NEAR(p.nx, 0.0, 1e-9);
        // At the border the neighbourhood is a half disc, elongated enough to count as a line.
        if (p.x >= 3 && p.x <= 7 && p.y >= 3 && p.y <= 7) {
            ASSERT_EQ(p.class_idx, kOrder) << p.x << ", " << p.y;
        }
    }
}

TEST(NormalVectors, ASlopeGetsItsTiltedNormalPointingUp)
{
    auto ctx = quietContext(plane(10, 10, 0.5, 0.5, 0.0, 0.0));   // z = x / 2
    computeNormals(*ctx, maskAll());
    const double len = std::sqrt(1.25);
    for (const CF_Point& p : ctx->get_points()) {
        ASSERT_NEAR(p.nx, -0.5 / len, 1e-6);
        ASSERT_NEAR(p.ny, 0.0, 1e-6);
        ASSERT_NEAR(p.nz, 1.0 / len, 1e-6);
    }
}

TEST(NormalVectors, CrowdedNeighbourhoodsGetTheSameNormalsAsSparseOnes)
{
    // At 5 cm spacing and a 1.5 m range an inner point has some 2800 neighbours, a corner
    // point some 700: both the neighbour list and the walk taken when it is full must hold.
    auto ctx = quietContext(plane(4, 4, 0.05, 0.5, 0.0, 0.0));   // z = x / 2
    ASSERT_TRUE(ctx->upload_and_decompose(1.5, 1.5, 1.5));
    ctx->sync_to_host();
    setMask(*ctx, maskAll());
    ctx->nn_search_range = 1.5;
    ctx->inner = 1000000;   // every neighbour, no sampling
    ctx->minimal_number = 3;
    ctx->calculate_normals();
    ctx->sync_to_host();
    const double len = std::sqrt(1.25);
    for (const CF_Point& p : ctx->get_points()) {
        ASSERT_NEAR(p.nx, -0.5 / len, 1e-6) << p.x << ", " << p.y;
        ASSERT_NEAR(p.ny, 0.0, 1e-6);
        ASSERT_NEAR(p.nz, 1.0 / len, 1e-6);
    }
}

TEST(NormalVectors, AVerticalWallGetsHorizontalNormals)
{
    std::vector<CF_Point> wall;
    for (double y = 0; y <= 6.0; y += 0.4)
        for (double z = 0; z <= 6.0; z += 0.4)
            wall.push_back(point(2.0, y, z));
    auto ctx = quietContext(wall);
    computeNormals(*ctx, maskAll());
    for (const CF_Point& p : ctx->get_points()) {
        ASSERT_NEAR(std::fabs(p.nx), 1.0, 1e-9);
        ASSERT_NEAR(p.nz, 0.0, 1e-9);
    }
}

TEST(NormalVectors, LabelsOrderLineAndChaosAndKeepsMaskedClasses)
{
    std::vector<CF_Point> pts;
    for (double x = 0; x <= 8.0; x += 0.25)   // a sagging wire along x, 30 m away from the rest
        pts.push_back(point(x, 30.0 + 0.01 * std::sin(3 * x), 5.0 + 0.02 * std::cos(2 * x)));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 3.0);
    for (int i = 0; i < 400; ++i)             // a volumetric scatter (a crown)
        pts.push_back(point(30.0 + u(rng), u(rng), 10.0 + u(rng)));
    auto planar = plane(6, 6, 0.5, 0.0, 0.0, 0.0, 4);   // class 4 is masked out
    pts.insert(pts.end(), planar.begin(), planar.end());
    auto ctx = quietContext(pts);
    computeNormals(*ctx, maskExcept({4}));
    const auto out = ctx->get_points();
    int line = 0, chaos = 0;
    for (int i = 0; i < 33; ++i)
        line += out[i].class_idx == kLine;
    for (int i = 33; i < 433; ++i)
        chaos += out[i].class_idx == kChaos;
    EXPECT_GE(line, 30);
    EXPECT_GE(chaos, 390);
    for (std::size_t i = 433; i < out.size(); ++i) {
        ASSERT_EQ(out[i].class_idx, 4);
        ASSERT_NEAR(out[i].nz, 1.0, 1e-9);
    }
}

// Phase one needs at least minimal_number neighbours within the range (inclusive), phase two
// more than minimal_number strictly inside it.
TEST(NormalVectors, TooFewNeighboursLeaveNoNormal)
{
    // Four points on a square of side 1: each sees all four within range 1.5.
    std::vector<CF_Point> square = {point(0, 0, 0), point(1, 0, 0), point(0, 1, 0), point(1, 1, 0)};
    auto ctx = quietContext(square);
    computeNormals(*ctx, maskAll(), 3.0, 1.5, 4);   // k = 4: a mean, but no normal
    for (const CF_Point& p : ctx->get_points()) {
        ASSERT_EQ(p.nx, 0.0);
        ASSERT_EQ(p.ny, 0.0);
        ASSERT_EQ(p.nz, 0.0);
        ASSERT_EQ(p.class_idx, 1);
    }
    // A plus sign: the centre's four neighbours lie at exactly r = 1. Counted for the mean (5
    // of at least 3) but not for the covariance (1), so the centre gets no normal.
    auto plus = quietContext({point(0, 0, 0), point(1, 0, 0), point(-1, 0, 0), point(0, 1, 0), point(0, -1, 0)});
    computeNormals(*plus, maskAll(), 3.0, 1.0, 3);
    EXPECT_EQ(plus->get_points()[0].nz, 0.0);
}

TEST(NormalVectors, TooLittleMemoryLeavesThePointsAsTheyWere)
{
    auto ctx = quietContext(plane(4, 4, 0.5));
    ASSERT_TRUE(ctx->upload_and_decompose(3, 3, 3));
    ctx->set_cpu_free_memory(81 * 24);
    setMask(*ctx, maskAll());
    const std::string out = printed([&] { ctx->calculate_normals(); });
    EXPECT_THAT(out, HasSubstr("ERROR! Not enough memory, normal vector computation terminated"));
    ctx->sync_to_host();
    for (const CF_Point& p : ctx->get_points())
        ASSERT_EQ(p.nz, 0.0);
}
