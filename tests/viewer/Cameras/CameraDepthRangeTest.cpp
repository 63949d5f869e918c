#include "CameraTestSupport.h"

#include "VelkorGeometry/GeometricProc.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

Camera stereoCamera(const CVector3d& eye, const CVector3d& direction, const CVector3d& up)
{
    Camera c;
    c.setCamera(eye, direction, up, 85);
    c.setProjection(CAMERA_PROJECTION_STEREO);
    return c;
}

const CVector3d kDown(0, 0, -1);
const CVector3d kNorth(0, 1, 0);
const CVector3d kUp(0, 0, 1);

// --- change query ---

TEST(CameraChangeQuery, NewCamerasReportOnceThenTheMatrixFlag)
{
    Camera c;
    EXPECT_TRUE(c.hasChanged());
    EXPECT_FALSE(c.hasChanged());
    c.moveTo(CVector3d(1, 0, 0));
    const Camera copy(c);
    EXPECT_TRUE(c.hasChanged());
    EXPECT_TRUE(c.hasChanged()); // the flag stays until the view fits the camera
    c.applyChanges(SDoubleBBox{0, 0, 0, 1, 1, 1}, 10, 10);
    EXPECT_FALSE(c.hasChanged());

    Camera fresh(copy);
    EXPECT_TRUE(fresh.hasChanged());
    EXPECT_TRUE(fresh.hasChanged()); // the copied set was marked
}

TEST(CameraChangeQuery, StereoSeparationChangeIsReportedOnce)
{
    Camera c;
    c.hasChanged();
    c.modifyStereoSeparation(3.0);
    EXPECT_TRUE(c.hasChanged());
    EXPECT_FALSE(c.hasChanged());
    c.modifyStereoSeparation(std::nan(""));
    EXPECT_TRUE(c.hasChanged());
    EXPECT_TRUE(c.hasChanged()); // NaN never equals what was seen
}

// --- near and far ---

TEST(CameraDepthRange, NearAndFarEncloseTheSphereAroundTheBox)
{
    Camera c;
    c.moveTo(CVector3d(0, 0, 100));
    // Centre 100 in front, half diagonal 10.
    const double h = 10 / std::sqrt(3.0);
    c.applyChanges(SDoubleBBox{-h, -h, -h, h, h, h}, 300, 200);
    EXPECT_NEAR(c.getNearDistance(), 89, 1e-9);
    EXPECT_NEAR(c.getFarDistance(), 111, 1e-9);
    EXPECT_EQ(c.getEyeSeparation(), 1); // not stereo: untouched
}

// A cloud of one point: fitted from above, orthographic or not, the camera has a size to show
// it in and a depth range around it, so that it is drawn.
TEST(CameraDepthRange, ABoxOfOnePointIsFittedAndHasADepthToDrawIn)
{
    const SDoubleBBox point{512000, 5412000, 300, 512000, 5412000, 300};
    for (const bool ortho : {true, false}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Camera c;
        c.setCamera(CVector3d(512000, 5412000, 1300), kDown, kNorth);
        c.setProjection(ortho ? CAMERA_PROJECTION_ORTHO : CAMERA_PROJECTION_PERSPECTIVE);
        if (ortho) {
            c.zoomBoundingBox(point, 300, 200);
        } else {
            c.zoomBoundingBoxKeepFov(point);
        }
        c.applyChanges(point, 300, 200);
        EXPECT_TRUE(std::isfinite(c.getFrustum()) && c.getFrustum() > 0) << c.getFrustum();
        EXPECT_LT(c.getNearDistance(), c.getFarDistance());
        if (!ortho) {
            EXPECT_GT(c.getNearDistance(), 0) << "the eye stands off the point";
        }
    }
}

TEST(CameraDepthRange, EyeInsideTheBoxGivesANegativeNearDepth)
{
    Camera c;
    c.moveTo(CVector3d(5, 5, 5));
    c.applyChanges(SDoubleBBox{0, 0, 0, 100, 100, 100}, 300, 200);
    EXPECT_LT(c.getNearDistance(), 0);
    EXPECT_GT(c.getFarDistance(), 0);
}

TEST(CameraDepthRange, ApplyChangesRecomputesTheNames)
{
    Camera c;
    c.setDirection(CAMERA_DIRECTION_FRONT);
    c.applyChanges(SDoubleBBox{0, 0, 0, 1, 1, 1}, 10, 10);
    EXPECT_EQ(c.getCalculatedDirectionName(), "Top");
    EXPECT_EQ(c.getGivenDirectionName(), "Front"); // a matched frame keeps the given name
}

// --- visible box points ---

TEST(CameraVisibleBox, BoxInsideTheViewGivesItsCornersInOrder)
{
    const Camera c = stereoCamera(CVector3d(0, 0, 100), kDown, kNorth);
    const QVector<CVector3d> points = c.getVisibleBBoxPoints(SDoubleBBox{-10, -10, 0, 10, 10, 10}, 100, 100);
    const QVector<CVector3d> corners = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0},
                                        {-10, -10, 10}, {10, -10, 10}, {10, 10, 10}, {-10, 10, 10}};
    EXPECT_EQ(points, corners);
}

TEST(CameraVisibleBox, OrthographicViewInsideALargeBoxPiercesItsTopAndBottom)
{
    Camera c;
    c.moveTo(CVector3d(0, 0, 100));
    c.zoomToScale(0.1, 200, 100); // half height 5, half width 10; near 1, far 1000
    const QVector<CVector3d> points =
        c.getVisibleBBoxPoints(SDoubleBBox{-1000, -1000, 0, 1000, 1000, 10}, 200, 100);
    ASSERT_EQ(points.size(), 8);
    // The bottom face (ZMin) is walked first, then the top face; each in edge order.
    const QVector<CVector3d> expected = {{-10, -5, 0},  {10, -5, 0},  {10, 5, 0},  {-10, 5, 0},
                                         {-10, -5, 10}, {10, -5, 10}, {10, 5, 10}, {-10, 5, 10}};
    for (int i = 0; i < 8; ++i)
        EXPECT_VEC_NEAR(points[i], expected[i], 1e-9);
}

TEST(CameraVisibleBox, PartlyVisibleBoxGivesPointsOnBothBoundaries)
{
    const Camera c = stereoCamera(CVector3d(0, 0, 100), kDown, kNorth);
    // Frustum half width at depth 100 is tan(42.5) * 100 = 91.6: the box reaches out of it.
    const SDoubleBBox box{50, -20, 0, 300, 20, 10};
    const QVector<CVector3d> points = c.getVisibleBBoxPoints(box, 100, 100);
    ASSERT_FALSE(points.isEmpty());
    const QList<CPlane> view = c.getClippingPlanes(100, 100, 1.0);
    Planes widened;
    for (const CPlane& p : view)
        widened.push_back(CPlane(p.GetNormal(), p.GetShift() + 1e-9));
    bool touchesViewSide = false;
    for (const CVector3d& p : points) {
        EXPECT_GE(p.m_X, 50 - 1e-9);
        EXPECT_LE(p.m_Z, 10 + 1e-9);
        EXPECT_TRUE(GeometricProc::PointInsidePlanes(p, widened));
        touchesViewSide |= p.m_X > 60;
    }
    EXPECT_TRUE(touchesViewSide);
    EXPECT_TRUE(points.contains(CVector3d(50, -20, 0)));
}

// --- stereo depth range and eye separation ---

TEST(CameraStereo, HorizontalViewSeparationFromNearestAndFarthestDepth)
{
    Camera c = stereoCamera(CVector3d(0, -100, 5), kNorth, kUp);
    c.applyChanges(SDoubleBBox{-10, -10, 0, 10, 10, 10}, 1000, 1000);
    EXPECT_NEAR(c.getBoxNearDistance(), 90, 1e-9);
    EXPECT_NEAR(c.getBoxFarDistance(), 110, 1e-9);
    // 25 pixels at depth 90, under the cap of 8 x 2.5 for a horizontal view.
    const double s = 25.0 / 1000 * c.getFrustum() * 90 * 2;
    EXPECT_NEAR(c.getEyeSeparation(), s * 110 / (110 - 90), 1e-9);
}

TEST(CameraStereo, SeparationIsTruncatedToWholePixels)
{
    Camera a = stereoCamera(CVector3d(0, -100, 5), kNorth, kUp);
    Camera b = stereoCamera(CVector3d(0, -100, 5), kNorth, kUp);
    a.modifyStereoSeparation(2.55);
    b.modifyStereoSeparation(2.59);
    const SDoubleBBox box{-10, -10, 0, 10, 10, 10};
    a.applyChanges(box, 1000, 1000);
    b.applyChanges(box, 1000, 1000);
    EXPECT_EQ(a.getEyeSeparation(), b.getEyeSeparation());
    Camera c = stereoCamera(CVector3d(0, -100, 5), kNorth, kUp);
    c.modifyStereoSeparation(2.6);
    c.applyChanges(box, 1000, 1000);
    EXPECT_NEAR(c.getEyeSeparation() / a.getEyeSeparation(), 26.0 / 25.0, 1e-12);
}

TEST(CameraStereo, ViewStraightDownIsCappedAtOnePointSixTimesTheSetting)
{
    Camera c = stereoCamera(CVector3d(0, 0, 100), kDown, kNorth);
    c.applyChanges(SDoubleBBox{-10, -10, 0, 10, 10, 10}, 100, 100); // 25 px would be 41 units
    EXPECT_NEAR(c.getBoxNearDistance(), 90, 1e-9);
    EXPECT_NEAR(c.getBoxFarDistance(), 100, 1e-9);
    EXPECT_NEAR(c.getEyeSeparation(), 1.6 * 2.5 * 100 / 10, 1e-9);
}

TEST(CameraStereo, NothingVisibleGivesHalfTheCap)
{
    Camera c = stereoCamera(CVector3d(0, 0, 100), kDown, kNorth);
    c.applyChanges(SDoubleBBox{5000, 5000, 0, 5010, 5010, 10}, 100, 100);
    EXPECT_EQ(c.getBoxNearDistance(), 9999999);
    EXPECT_EQ(c.getBoxFarDistance(), -9999999);
    EXPECT_NEAR(c.getEyeSeparation(), 1.6 * 2.5 / 2, 1e-12);
}

TEST(CameraStereo, BoxSeenAtOneDepthKeepsThePreviousSeparation)
{
    Camera c = stereoCamera(CVector3d(0, 0, 100), kDown, kNorth);
    c.applyChanges(SDoubleBBox{-10, -10, 0, 10, 10, 10}, 100, 100);
    const double before = c.getEyeSeparation();
    // A flat box under a camera looking straight down: nearest and farthest depth are equal
    // and the formula divides by zero.
    c.applyChanges(SDoubleBBox{-10, -10, 0, 10, 10, 0}, 100, 100);
    EXPECT_EQ(c.getBoxNearDistance(), 100);
    EXPECT_EQ(c.getBoxFarDistance(), 100);
    EXPECT_EQ(c.getEyeSeparation(), before);
    EXPECT_TRUE(std::isfinite(c.getEyeSeparation()));
}

TEST(CameraStereo, DepthRangeIsNotComputedOutsideStereo)
{
    Camera c;
    c.setCamera(CVector3d(0, 0, 100), kDown, kNorth, 85);
    c.applyChanges(SDoubleBBox{-10, -10, 0, 10, 10, 10}, 100, 100);
    EXPECT_EQ(c.getBoxNearDistance(), 1);
    EXPECT_EQ(c.getBoxFarDistance(), 1000);
    EXPECT_EQ(c.getEyeSeparation(), 1);
}

} // namespace
