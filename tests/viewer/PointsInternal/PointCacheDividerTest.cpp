#include "PointsInternal/PointCacheDivider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct IndexCase {
    const char* name;
    double edge;
    SVector3d origin;
    float point[3];
    int index[3];
    double boxMin[3];
};

void PrintTo(const IndexCase& c, std::ostream* os)
{
    *os << c.name;
}

class PointCacheDividerIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(PointCacheDividerIndex, CubeAndCellInAbsoluteCoordinates)
{
    const IndexCase c = GetParam();
    const PointCacheDivider divider(c.edge);
    const PointCacheBoxIndex index = divider.getBoxIndex(c.point, c.origin);
    EXPECT_EQ(index, PointCacheBoxIndex(c.index[0], c.index[1], c.index[2]));
    PointCacheBoxIndex batch;
    divider.getBoxIndices(c.point, 1, c.origin, &batch);
    EXPECT_EQ(batch, index);
    const SDoubleBBox box = divider.getBoxBoundingBox(index, c.origin);
    EXPECT_EQ(box.m_XMin, c.boxMin[0]);
    EXPECT_EQ(box.m_YMin, c.boxMin[1]);
    EXPECT_EQ(box.m_ZMin, c.boxMin[2]);
    EXPECT_EQ(box.m_XMax, c.boxMin[0] + c.edge);
    EXPECT_EQ(box.m_ZMax, c.boxMin[2] + c.edge);
}

INSTANTIATE_TEST_SUITE_P(
    All, PointCacheDividerIndex,
    ::testing::Values(
        // absolute x 999.9: floor(249.975) - trunc(250.125) = -1, cell 996 .. 1000
        IndexCase{"negativeIndex", 4.0, {1000.5, 2000.5, 10.5}, {-0.6f, 0, 0}, {-1, 0, 0}, {996, 2000, 8}},
        IndexCase{"onBoundaryGoesUp", 4.0, {0, 0, 0}, {4.0f, 8.0f, -4.0f}, {1, 2, -1}, {4, 8, -4}},
        // trunc rounds towards zero for a negative origin; the cell is still floor-based
        IndexCase{"negativeOrigin", 4.0, {-10.5, -1.0, 0}, {0, 0, 0}, {-1, -1, 0}, {-12, -4, 0}},
        IndexCase{"farFromOrigin", 64.0, {512000.0, 5403000.0, 100.0}, {1000.0f, -2000.0f, 0.5f},
                  {15, -31, 0}, {512960, 5400960, 64}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(PointCacheDividerTest, HashWrapsComponentsModuloAMillion)
{
    EXPECT_EQ(qHash(PointCacheBoxIndex(1, 0, 0)), 1u);
    EXPECT_EQ(qHash(PointCacheBoxIndex(0, 1, 0)), 1000000u);
    EXPECT_EQ(qHash(PointCacheBoxIndex(0, 0, 1)), 3567587328u);
    EXPECT_EQ(qHash(PointCacheBoxIndex(-1, 0, 0)), 967295u);    // 4294967295 mod 10^6
    EXPECT_EQ(qHash(PointCacheBoxIndex(1000000, 0, 0)), qHash(PointCacheBoxIndex(0, 0, 0)));
    EXPECT_NE(PointCacheBoxIndex(1000000, 0, 0), PointCacheBoxIndex(0, 0, 0));
}

TEST(PointCacheDividerTest, BadEdgesAndPointsAreRefused)
{
    for (double edge : {0.0, -4.0, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(PointCacheDivider{edge}, std::invalid_argument) << edge;
    const PointCacheDivider divider(1e-6);
    const float nan[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    const float far[3] = {1e9f, 0, 0};      // 1e15 cubes away
    EXPECT_THROW(divider.getBoxIndex(nan, {}), std::range_error);
    EXPECT_THROW(divider.getBoxIndex(far, {}), std::range_error);
}

// The batch form finds every point's cube as the single one does: points either side of the
// origin and of cube faces, on faces, beyond 2^23 cubes (whole floats) and near the int limit.
TEST(PointCacheDividerTest, ABatchFindsTheCubesOneByOneFinds)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> near(-300.0f, 300.0f);
    const struct {
        double edge;
        SVector3d origin;
        float scale;
    } grids[] = {{4.0, {1000.5, 2000.5, 10.5}, 1.0f},   {0.25, {-10.5, -1.0, 0}, 1.0f},
                 {64.0, {512000.0, 5403000.0, 100.0}, 1e3f}, {1e-6, {0, 0, 0}, 4e-3f},
                 {1e-3, {5e9, -5e9, 0}, 1e3f}};
    for (const auto& g : grids) {
        std::vector<float> points;
        for (int i = 0; i < 3000; ++i)
            points.push_back(near(random) * g.scale);
        for (const float face : {0.0f, -0.0f, 4.0f, -4.0f, 0.25f, -0.25f, 8388608.0f, -8388608.0f, 1e7f, -2e9f})
            points.insert(points.end(), {face, -face, face * 0.5f});
        const qint64 count = qint64(points.size() / 3);
        const PointCacheDivider divider(g.edge);
        std::vector<PointCacheBoxIndex> batch(static_cast<size_t>(count));
        bool batchThrew = false;
        try {
            divider.getBoxIndices(points.data(), count, g.origin, batch.data());
        } catch (const std::range_error&) {
            batchThrew = true;
        }
        bool anyOutside = false;
        for (qint64 i = 0; i < count; ++i) {
            try {
                const PointCacheBoxIndex one = divider.getBoxIndex(points.data() + 3 * i, g.origin);
                if (!batchThrew) {
                    ASSERT_EQ(batch[size_t(i)], one) << "edge " << g.edge << ", point " << i << ": "
                                                     << points[size_t(3 * i)] << " " << points[size_t(3 * i + 1)]
                                                     << " " << points[size_t(3 * i + 2)];
                }
            } catch (const std::range_error&) {
                anyOutside = true;
            }
        }
        EXPECT_EQ(batchThrew, anyOutside) << "edge " << g.edge;
    }
}

TEST(PointCacheDividerTest, ABatchRefusesItsFirstPointWithoutACubeAsTheSingleOneDoes)
{
    const PointCacheDivider divider(1e-6);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float points[] = {0.5f, 0, 0, 1e9f, 0, 0, 0, nan, 0};
    PointCacheBoxIndex cubes[3];
    std::string one, batch;
    try {
        divider.getBoxIndex(points + 3, {});
    } catch (const std::range_error& e) {
        one = e.what();
    }
    try {
        divider.getBoxIndices(points, 3, {}, cubes);
    } catch (const std::range_error& e) {
        batch = e.what();
    }
    EXPECT_THAT(one, ::testing::HasSubstr("has no cube index"));
    EXPECT_EQ(batch, one);
}

struct SizeCase {
    const char* name;
    double dims[3];
    qint64 points;
    double edge;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PointCacheDividerCubeSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PointCacheDividerCubeSize, EdgeHoldsAbout128CubedPointsWithinTheCubeCap)
{
    const SizeCase c = GetParam();
    const double edge = PointCacheDivider::getCubeSize(c.dims[0], c.dims[1], c.dims[2], c.points);
    EXPECT_EQ(edge, c.edge);
    if (std::isfinite(c.dims[0]) && c.dims[0] >= 0) {
        EXPECT_LE(PointCacheDivider::cellsSpanned(c.dims[0], c.dims[1], c.dims[2], edge),
                  double(PointCacheDivider::kMaxCubes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, PointCacheDividerCubeSize,
    ::testing::Values(
        // one point per cubic metre: 128^3 points in a 128 m cube
        SizeCase{"density", {1000, 1000, 1000}, 1000000000, 128},
        // the z extent counts as one edge: 1000 x 1000 x 128 holds 2^21 points in 139 m cubes
        SizeCase{"thinZCountsAsOneEdge", {1000, 1000, 100}, 100000000, 256},
        // fewer points than one cube holds: one edge spans the cloud
        SizeCase{"sparse", {1000, 1000, 100}, 1000, 1024},
        SizeCase{"noPoints", {1000, 1000, 100}, 0, 64},
        SizeCase{"noPointsNoExtent", {0, 0, 0}, 0, 4},
        SizeCase{"emptyExtent", {0, 0, 0}, 1, 4},
        // flat: z counts as one edge, so the edge holds 2^21 points per edge^2 of area
        SizeCase{"flat", {10000, 10000, 0}, 100000000, 2048},
        SizeCase{"line", {100000, 0, 0}, 100000000, 4096},
        SizeCase{"notFinite", {std::numeric_limits<double>::infinity(), 1, 1}, 10, 4},
        SizeCase{"negativeExtent", {-5, 100, 100}, 1000000, 128},
        // the density asks for 1024 m cubes; 99 x 99 x 2 cells are too many
        SizeCase{"capped", {100000, 100000, 1000}, 100000000000, 4096}),
    [](const auto& i) { return std::string(i.param.name); });

} // namespace
