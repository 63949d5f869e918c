// Pivot, range, local box and the depth map from preview points.
#include "Common/BaseClass.h"
#include "RenderingEngine/PreviewQueries.h"

#include <gtest/gtest.h>

#include <vector>

using namespace PreviewQueries;

namespace {

// A camera at (0, 0, 10) looking down -Z: camera coordinates = global minus the eye.
SceneCamera topCamera(bool orthographic)
{
    SceneCamera c;
    c.origin = CVector3d(0, 0, 10);
    // The two translations undo each other. A point at z = 2 gets camera z 2 - 10 = -8, which is
    // depth 8.
    c.globalToCamera.SetTranslation(CVector3d(0, 0, -10));
    c.cameraToGlobal.SetTranslation(CVector3d(0, 0, 10));
    c.frustumAt1 = orthographic ? 5.0 : 0.5;
    c.nearDistance = 1.0;
    c.orthographic = orthographic;
    return c;
}

std::vector<float> depthMap()
{
    // Filled with -1, which no check expects, so a cell that renderDepthMap() left untouched would
    // show.
    return std::vector<float>(MAP_RES * MAP_RES, -1.0f);
}

} // namespace

TEST(PreviewQueries, CentreIsTheMeanOfThePointsInTheViewVolume)
{
    const std::vector<CVector3d> sample = {{1, 1, 0}, {3, 1, 0}, {100, 0, 0}}; // the last is outside
    const std::vector<CVector3d> ring = {{2, 4, 0}};
    const Planes planes = viewVolumePlanes(topCamera(true), 1.0);
    CVector3d centre;
    // The two point lists count as one set: x is (1 + 3 + 2) / 3 and y is (1 + 1 + 4) / 3, both 2.
    ASSERT_TRUE(centerOfPointsInside(planes, {{sample.data(), 3}, {ring.data(), 1}}, centre));
    EXPECT_DOUBLE_EQ(centre.m_X, 2.0);
    EXPECT_DOUBLE_EQ(centre.m_Y, 2.0);
    // Starts at the third sample point, the one outside, so no point is left to average and the
    // result is false.
    EXPECT_FALSE(centerOfPointsInside(planes, {{sample.data() + 2, 1}}, centre));
    EXPECT_FALSE(centerOfPointsInside(planes, {}, centre));
}

TEST(PreviewQueries, RangeStopsAfterTheLimitAndHonoursThePlanes)
{
    std::vector<CVector3d> pts;
    for (int i = 0; i < 600; ++i)
        pts.emplace_back(i, -i, 1);
    SDoubleBBox box;
    ASSERT_TRUE(rangeOfPointsInside({}, {{pts.data(), 600}}, box));
    EXPECT_EQ(box.m_XMin, 0);
    EXPECT_EQ(box.m_XMax, 499) << "only the first 500 points count";
    EXPECT_EQ(box.m_YMin, -499);
    const Planes aboveTen = {CPlane(CVector3d(1, 0, 0), -10.0)}; // x >= 10
    // The limit counts accepted points, not visited ones: x = 0 to 9 fail the plane, and the next
    // 500 run from 10 to 509.
    ASSERT_TRUE(rangeOfPointsInside(aboveTen, {{pts.data(), 600}}, box));
    EXPECT_EQ(box.m_XMin, 10);
    EXPECT_EQ(box.m_XMax, 509);
    // The first five points have x = 0 to 4, so none passes and there is no range.
    EXPECT_FALSE(rangeOfPointsInside(aboveTen, {{pts.data(), 5}}, box));
}

TEST(PreviewQueries, LocalBoxOfNothingIsEmpty)
{
    const SDoubleBBox empty = boxInLocalSpace(CMatrix3d(), {});
    // The largest double as minimum marks a box that holds nothing; whatever point is added would
    // lower it.
    EXPECT_EQ(empty.m_XMin, 1.7976931348623157e308);
    const std::vector<CVector3d> pts = {{1, 2, 3}, {-1, 5, 0}};
    CMatrix3d shift;
    shift.SetTranslation(CVector3d(10, 0, 0));
    // The matrix is applied to the points before they are boxed: x = -1 and 1 become 9 and 11.
    const SDoubleBBox box = boxInLocalSpace(shift, {pts.data(), 2});
    EXPECT_EQ(box.m_XMin, 9);
    EXPECT_EQ(box.m_XMax, 11);
    EXPECT_EQ(box.m_YMax, 5);
}

TEST(DepthMap, NearestPointWinsAndPointsNotInFrontAreSkipped)
{
    const SceneCamera cam = topCamera(false);
    std::vector<float> map(MAP_RES * MAP_RES, 0.0f);
    // Both on the axis: camera depths 5 and 8; one exactly on the near plane, one behind.
    const std::vector<CVector3d> pts = {{0, 0, 2}, {0, 0, 5}, {0.1, 0, 9}, {0, 0, 12}};
    renderDepthMapInner(cam, 1.0, map.data(), {pts.data(), 4});
    // The point at depth 8 comes first in the list and has to give way to the nearer one at depth
    // 5.
    EXPECT_FLOAT_EQ(map[128 * MAP_RES + 128], 5.0f);
    // The point on the near plane lies off the axis, so if it were drawn it would fill a second
    // cell.
    int filled = 0;
    for (float f : map)
        filled += f != 0.0f;
    EXPECT_EQ(filled, 1) << "the point on the near plane and the one behind stay out";
}

TEST(DepthMap, CellsFollowTheProjection)
{
    SceneCamera ortho = topCamera(true); // 5 units of half height: 25.6 cells a unit
    std::vector<float> map(MAP_RES * MAP_RES, 0.0f);
    const std::vector<CVector3d> pts = {{1, -2, 0}, {4.99, 4.99, 0}, {5.0, 0, 0}};
    // An aspect of 2 halves the cells per unit across. The first point falls in row 128 - 51.2 =
    // 76 and column 128 + 12.8 = 140, fractions cut off; the second reaches row 255, the last one.
    renderDepthMapInner(ortho, 2.0, map.data(), {pts.data(), 3});
    EXPECT_FLOAT_EQ(map[int(128 - 2 * 25.6) * MAP_RES + int(128 + 25.6 / 2)], 10.0f);
    EXPECT_FLOAT_EQ(map[int(128 + 4.99 * 25.6) * MAP_RES + int(128 + 4.99 * 25.6 / 2)], 10.0f);
}

TEST(DepthMap, SinglePointFillsTheWholeMapAndEmptySceneStaysZero)
{
    const SceneCamera cam = topCamera(true);
    std::vector<float> map = depthMap();
    DepthMapOverview overview;
    const std::vector<CVector3d> pts = {{0.3, -1.7, 3}};
    // The point has depth 10 - 3 = 7 and lands in one cell. The overview carries the 7 up to its
    // coarsest level, from which the remaining cells are filled.
    renderDepthMap(cam, 1.0, {{pts.data(), 1}}, map.data(), overview);
    ASSERT_EQ(overview.size(), kOverviewLevels);
    for (float f : map)
        ASSERT_FLOAT_EQ(f, 7.0f);
    EXPECT_FLOAT_EQ(overview[7].data()[0], 7.0f);

    // The map still holds 7 everywhere from the pass above, so the zeros prove that an empty scene
    // clears it.
    renderDepthMap(cam, 1.0, {}, map.data(), overview);
    for (float f : map)
        ASSERT_EQ(f, 0.0f);
}

TEST(DepthMap, OverviewIsTheMeanOfNonZeroCellsAndHolesTakeTheFinestCover)
{
    std::vector<float> map(MAP_RES * MAP_RES, 0.0f);
    map[0] = 2.0f;           // (0, 0)
    map[1] = 4.0f;           // (1, 0)
    map[MAP_RES * 3 + 3] = 9.0f; // (3, 3)
    DepthMapOverview overview;
    buildOverview(map.data(), overview);
    // Empty cells do not enter the mean: (2 + 4) / 2 = 3, not 6 / 4.
    EXPECT_FLOAT_EQ(overview[0].data()[0], 3.0f);
    EXPECT_FLOAT_EQ(overview[0].data()[1 * 128 + 1], 9.0f);
    // A mean of the level below, not of the map's own cells, which would give (2 + 4 + 9) / 3 = 5.
    EXPECT_FLOAT_EQ(overview[1].data()[0], 6.0f); // mean of 3 and 9
    fillHoles(map.data(), overview);
    EXPECT_FLOAT_EQ(map[MAP_RES * 1 + 0], 3.0f);     // (0, 1) from level 128
    EXPECT_FLOAT_EQ(map[MAP_RES * 2 + 2], 9.0f);     // (2, 2) from level 128
    EXPECT_FLOAT_EQ(map[MAP_RES * 0 + 2], 6.0f);     // (2, 0) from level 64
    EXPECT_FLOAT_EQ(map[MAP_RES * 255 + 255], 6.0f); // far corner from the 1 x 1 level
}
