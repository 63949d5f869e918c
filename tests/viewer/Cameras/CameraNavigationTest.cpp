/*
 * Checks how a Camera's pose, frustum and names respond to being aimed, locked, switched between
 * projections, moved, turned, panned, zoomed and fitted. Tests set up a known pose, run one
 * operation and compare the result with numbers worked out by hand; families of similar cases run
 * from tables through parameterised fixtures. The changed flag needs care: setDepthRange clears
 * it, but the first hasChanged call also reports a stereo separation not seen before. Tests that
 * expect an unset flag therefore make one query and discard it. The camera looks along its
 * negative z axis, so points ahead of the eye have negative camera z.
 */
#include "CameraTestSupport.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Passing a field of view to setCamera also makes the camera perspective, so no setProjection call
// is needed. The eye sits on the z axis, which lets tests read depths directly: from height 100, a
// point at z = 10 lies 90 ahead.
Camera perspectiveLookingDown(double height, double fovDegrees = 85)
{
    Camera c;
    c.setCamera(CVector3d(0, 0, height), CVector3d(0, 0, -1), CVector3d(0, 1, 0), fovDegrees);
    return c;
}

// --- direction names ---

struct Preset {
    // One frame and the name expected for it. The up vector need not be perpendicular to the
    // direction, as the isometric rows show. The field name labels the test case, so it has to be
    // unique and hold only letters and digits, while calculated may contain a space.
    const char* name;
    CVector3d direction;
    CVector3d up;
    const char* calculated;
};

class CameraDirectionNames : public ::testing::TestWithParam<Preset> {};

TEST_P(CameraDirectionNames, ExactPresetFramesAreNamed)
{
    Camera c;
    c.setDirection(CAMERA_DIRECTION_ISOMETRIC); // any earlier given name
    // No field of view is passed here, so the call changes the pose and leaves the projection
    // alone.
    c.setCamera(CVector3d(5, 6, 7), GetParam().direction, GetParam().up);
    EXPECT_EQ(c.getCalculatedDirectionName(), GetParam().calculated);
    // A named frame keeps the preset the caller gave; only "Free" overrides it.
    const std::string given = std::string(GetParam().calculated) == "Free" ? "Free" : "Isometric";
    EXPECT_EQ(c.getGivenDirectionName().toStdString(), given);
}

// The directions need not be unit vectors. The row turned by ten degrees (pi / 18) stays close to
// the top view and must still be "Free", which keeps the name matching from being too tolerant.
const Preset kPresets[] = {
    {"Top", {0, 0, -1}, {0, 1, 0}, "Top"},
    {"Bottom", {0, 0, 1}, {0, 1, 0}, "Bottom"},
    {"Left", {1, 0, 0}, {0, 0, 1}, "Left"},
    {"Right", {-1, 0, 0}, {0, 0, 1}, "Right"},
    {"Front", {0, 1, 0}, {0, 0, 1}, "Front"},
    {"Back", {0, -1, 0}, {0, 0, 1}, "Back"},
    {"TopTurnedTenDegrees", {0, std::sin(kPi / 18), -std::cos(kPi / 18)}, {0, 1, 0}, "Free"},
    {"Isometric", {1, 1, -1}, {0, 0, 1}, "Isometric"},
    {"IsometricBack", {-1, -1, -1}, {0, 0, 1}, "Isometric Back"},
    {"SlantedIsFree", {1, 2, -1}, {0, 0, 1}, "Free"},
};
INSTANTIATE_TEST_SUITE_P(All, CameraDirectionNames, ::testing::ValuesIn(kPresets),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CameraDirection, GivenNameComesFromThePresetAndSurvivesASetCameraOfThatPreset)
{
    Camera c;
    // The enum value is used as the index, so the order must follow CameraDirection, starting with
    // the top view at 0.
    const char* expected[] = {"Top",   "Left", "Front",     "Bottom",         "Right",
                              "Back", "Isometric", "Isometric Back", "Free"};
    for (int d = CAMERA_DIRECTION_TOP; d <= CAMERA_DIRECTION_FREE; ++d) {
        // setDirection records a name without turning the camera, so the calculated name stays
        // that of the default pose on each pass.
        c.setDirection(CameraDirection(d));
        EXPECT_EQ(c.getGivenDirectionName(), expected[d]);
        EXPECT_EQ(c.getCalculatedDirectionName(), "Top"); // the pose did not change
    }
}

TEST(CameraDirection, SetCameraBuildsARightHandedFrameLookingAlongTheDirection)
{
    Camera c;
    // The z axis is the reversed, normalised direction: (0, 2, 0) gives (0, -1, 0). The part of
    // the up vector along the direction is dropped, so (0, 0.5, 7) becomes (0, 0, 1), and x = y
    // cross z gives (1, 0, 0).
    c.setCamera(CVector3d(1, 2, 3), CVector3d(0, 2, 0), CVector3d(0, 0.5, 7)); // unnormalised
    EXPECT_VEC_NEAR(c.getZAxis(), CVector3d(0, -1, 0), 1e-12);
    EXPECT_VEC_NEAR(c.getXAxis(), CVector3d(1, 0, 0), 1e-12);
    EXPECT_VEC_NEAR(c.getYAxis(), CVector3d(0, 0, 1), 1e-12);
    EXPECT_EQ(c.getOrigin(), CVector3d(1, 2, 3));
    // The point is 10 further along y than the eye, which is the viewing direction, so it has
    // camera z = -10.
    EXPECT_VEC_NEAR(c.getGlobalToCamera() * CVector3d(1, 12, 3), CVector3d(0, 0, -10), 1e-12);
}

// --- locks ---

TEST(CameraLocks, RotationLockKeepsThePoseButNotTheFieldOfViewOrTheEyePosition)
{
    Camera c;
    // The lock is set before setCamera, so the call may still take over the field of view, and
    // with it the perspective projection, but neither the origin nor the axes.
    c.lockRotation(true);
    c.setCamera(CVector3d(10, 0, 0), CVector3d(1, 0, 0), CVector3d(0, 0, 1), 60);
    EXPECT_EQ(c.getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_NEAR(degrees(c.getVerticalFieldOfView()), 60, 1e-12);
    EXPECT_EQ(c.getOrigin(), CVector3d(0, 0, 0));
    EXPECT_EQ(c.getCalculatedDirectionName(), "Top");

    c.rotateByDelta(CVector3d(0.1, 0.2, 0), CVector3d(0, 0, -10));
    // Exact comparison is intended: a locked turn must not touch the axes at all, not even by
    // rounding.
    EXPECT_EQ(c.getZAxis(), CVector3d(0, 0, 1));

    c.moveTo(CVector3d(1, 2, 3));
    EXPECT_EQ(c.getOrigin(), CVector3d(1, 2, 3));
    ConstantDepth picker(10);
    // A pan of ten pixels to the right. Under the rotation lock the eye may still move, both
    // directly and by dragging.
    c.translateByVector(0, 0, 10, 0, 100, 100, picker);
    EXPECT_NE(c.getOrigin(), CVector3d(1, 2, 3));
}

// Wraps a zoom call with its arguments bound, so that calls with different signatures share one
// test body.
struct ZoomOperation {
    const char* name;
    std::function<void(Camera&)> apply;
};

class CameraZoomLock : public ::testing::TestWithParam<ZoomOperation> {};

TEST_P(CameraZoomLock, LockedZoomChangesNothing)
{
    Camera c = perspectiveLookingDown(100);
    setDepthRange(c, 10, 200); // clears the changed flag
    c.hasChanged();            // the first query reports the unseen stereo separation
    // Without this precondition a flag left over from the setup could be mistaken for one set by
    // the locked zoom.
    ASSERT_FALSE(c.hasChanged());
    // The snapshot is taken before locking, and the values are compared exactly because a locked
    // zoom must return before recomputing anything.
    const Camera before(c);
    c.lockZoom(true);
    GetParam().apply(c);
    EXPECT_EQ(c.getFrustum(), before.getFrustum());
    EXPECT_EQ(c.getVerticalFieldOfView(), before.getVerticalFieldOfView());
    EXPECT_EQ(c.getOrigin(), before.getOrigin());
    EXPECT_FALSE(c.hasChanged());
}

// Corners are given as minimum x, y, z followed by maximum x, y, z. The box is off centre, so an
// unlocked fit would move the eye as well as change the frustum.
const SDoubleBBox kBox{-10, -20, 0, 30, 40, 5};
const ZoomOperation kZoomOperations[] = {
    {"Zoom", [](Camera& c) { c.zoom(0.5); }},
    {"ZoomToPoint", [](Camera& c) { c.zoomToPoint(0.5, CVector3d(1, 2, 3)); }},
    {"ZoomBoundingBox", [](Camera& c) { c.zoomBoundingBox(kBox, 300, 200); }},
    {"ZoomCameraSpaceBoundingBox", [](Camera& c) { c.zoomCameraSpaceBoundingBox(kBox, 300, 200); }},
    {"ZoomBoundingBoxKeepFov", [](Camera& c) { c.zoomBoundingBoxKeepFov(kBox); }},
    {"ZoomCameraSpaceBoundingBoxKeepFov", [](Camera& c) { c.zoomCameraSpaceBoundingBoxKeepFov(kBox); }},
    {"ZoomRectInCameraSpace", [](Camera& c) { c.zoomRectInCameraSpace(SDoubleRect{0, 0, 5, 5}, 300, 200); }},
    {"ZoomToScale", [](Camera& c) { c.zoomToScale(0.1, 300, 200); }},
};
INSTANTIATE_TEST_SUITE_P(All, CameraZoomLock, ::testing::ValuesIn(kZoomOperations),
                         [](const auto& i) { return std::string(i.param.name); });

// The zoom lock covers neither moveOver, although it sets the distance to a point, nor
// setProjection, although it converts the frustum. From the default view down, moving over (5, 5,
// 0) at depth 50 puts the eye at z = 50.
TEST(CameraLocks, ZoomLockLeavesMoveOverAndProjectionSwitchesFree)
{
    Camera c;
    c.lockZoom(true);
    c.moveOver(CVector3d(5, 5, 0), 50);
    EXPECT_EQ(c.getOrigin(), CVector3d(5, 5, 50));
    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_EQ(c.getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_NE(c.getFrustum(), Camera().getFrustum());
}

// --- projection switch ---

TEST(CameraProjectionSwitch, PerspectiveAndBackKeepsTheExtentAtTheMiddleDepth)
{
    Camera c;
    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    // The divisor is the middle of the default depth range, (1 + 1000) / 2 = 500.5. The result is
    // about 0.916, the tangent of 42.5 degrees, so the default orthographic extent turns into the
    // default angle of 85 degrees.
    EXPECT_NEAR(c.getFrustum(), 458.6237525957204 / 500.5, 1e-12);
    EXPECT_NEAR(c.getVerticalFieldOfView(), 2 * std::atan(c.getFrustum()), 1e-12);
    EXPECT_EQ(c.getOrigin(), CVector3d(0, 0, 0)); // near 1: no step back
    c.setProjection(CAMERA_PROJECTION_STEREO); // nothing converted between these two
    EXPECT_NEAR(c.getFrustum(), 458.6237525957204 / 500.5, 1e-12);
    c.setProjection(CAMERA_PROJECTION_ORTHO);
    EXPECT_NEAR(c.getFrustum(), 458.6237525957204, 1e-9);

    // Only while near and far stay: the middle depth is the conversion factor.
    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    setDepthRange(c, 1, 100);
    c.setProjection(CAMERA_PROJECTION_ORTHO);
    // With depths 1 to 100 the middle is 50.5, so the frustum comes back as about 46.27 instead of
    // 458.62.
    EXPECT_NEAR(c.getFrustum(), 458.6237525957204 / 500.5 * 50.5, 1e-9);
}

TEST(CameraProjectionSwitch, EyeInsideTheSceneStepsBackBeforeTurningPerspective)
{
    Camera c;
    // A pixel size of 2 over a height of 100 pixels covers 200 units, and the frustum is half of
    // that.
    c.zoomToScale(2, 100, 100); // frustum 100
    // The near depth is 50 behind the eye, which a perspective view can't show. Stepping back by
    // twice that amount, 100, puts it 50 in front.
    setDepthRange(c, -50, 150);
    ASSERT_NEAR(c.getNearDistance(), -50, 1e-9);
    // Uses up the stereo report, so the flag checked at the end can come only from the projection
    // switch.
    c.hasChanged();
    ASSERT_FALSE(c.hasChanged());
    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_NEAR(c.getFrustum(), 1.0, 1e-9); // divided by |2 near| = 100
    EXPECT_VEC_NEAR(c.getOrigin(), CVector3d(0, 0, 100), 1e-9);
    EXPECT_TRUE(c.hasChanged());
}

TEST(CameraProjectionSwitch, FieldOfViewIsCappedAt170Degrees)
{
    Camera c;
    // With a viewport one pixel high the frustum is half the scale, 101 * tan 85. The switch
    // divides it by 100 for the near depth of -50, which leaves 1.01 * tan 85, just over the
    // limit.
    c.zoomToScale(2 * 100 * std::tan(kPi * 85 / 180) * 1.01, 100, 1); // frustum a bit above 100 tan 85
    setDepthRange(c, -50, 150);
    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_NEAR(degrees(c.getVerticalFieldOfView()), 170, 1e-9);
    // The frustum must be capped together with the angle, since it is the tangent of half of it.
    EXPECT_NEAR(c.getFrustum(), std::tan(kPi * 85 / 180), 1e-9);
}

// --- moves and turns ---

TEST(CameraMoves, MoveOverLooksAtThePointFromTheDepth)
{
    Camera c;
    c.setCamera(CVector3d(0, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1));
    // The eye goes to the point minus 15 along the viewing direction (0, 1, 0), so y is 20 - 15 =
    // 5 and the axes are unchanged.
    c.moveOver(CVector3d(10, 20, 30), 15);
    EXPECT_VEC_NEAR(c.getOrigin(), CVector3d(10, 5, 30), 1e-12);
    EXPECT_VEC_NEAR(c.getGlobalToCamera() * CVector3d(10, 20, 30), CVector3d(0, 0, -15), 1e-12);
}

// delta holds drag distances as fractions of a full turn: x turns about the global vertical, y
// about the camera's horizontal axis.
struct Rotation {
    const char* name;
    CVector3d delta;
};

class CameraRotation : public ::testing::TestWithParam<Rotation> {};

// The world turns about the pivot: the pivot keeps its place in the camera.
TEST_P(CameraRotation, PivotStaysWhereTheCameraSeesIt)
{
    Camera c;
    c.setCamera(CVector3d(50, -80, 60), CVector3d(-0.5, 1, -0.7), CVector3d(0, 0, 1));
    const CVector3d pivot(20, 10, 5);
    // The pivot's camera coordinates are taken before the turn. Keeping all three fixes its depth
    // as well as its place on the screen.
    const CVector3d before = c.getGlobalToCamera() * pivot;
    c.rotateByDelta(GetParam().delta, pivot);
    EXPECT_VEC_NEAR(c.getGlobalToCamera() * pivot, before, 1e-9);
    // A turn must leave the axes of unit length and perpendicular, or repeated drags would skew
    // the view.
    EXPECT_NEAR(c.getXAxis().GetLength(), 1, 1e-12);
    EXPECT_NEAR(c.getXAxis().DotProduct(c.getZAxis()), 0, 1e-12);
    EXPECT_TRUE(c.hasChanged());
}

// In degrees these are turns of 90, 36, and -108 combined with 25.2. The large unused z would show
// at once if it entered the result.
const Rotation kRotations[] = {
    {"AboutVertical", {0.25, 0, 0}},
    {"AboutHorizontal", {0, 0.1, 0}},
    {"Both", {-0.3, 0.07, 99}}, // z is not used
};
INSTANTIATE_TEST_SUITE_P(All, CameraRotation, ::testing::ValuesIn(kRotations),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CameraMoves, HorizontalDragTurnsAboutTheGlobalVerticalAndAFullHeightIsAFullTurn)
{
    Camera c;
    c.setCamera(CVector3d(0, -100, 50), CVector3d(0, 1, -0.5), CVector3d(0, 0, 1));
    const CMatrix3d start = c.getCameraToGlobal();
    c.rotateByDelta(CVector3d(0.25, 0, 0), CVector3d(0, 0, 0));
    // A quarter turn about the vertical axis through the pivot: height and tilt stay.
    EXPECT_NEAR(c.getOrigin().m_Z, 50, 1e-9);
    // Element 10 is the z component of the z axis, because the matrix stores its axes one after
    // another in groups of four. It measures the tilt.
    EXPECT_NEAR(c.getZAxis().m_Z, start.m_Matrix[10], 1e-12);
    EXPECT_NEAR(CVector3d(c.getOrigin().m_X, c.getOrigin().m_Y, 0).GetLength(), 100, 1e-9);
    // 0.25 + 0.75 makes one whole turn, so the complete matrix, position included, must return to
    // its start within rounding.
    c.rotateByDelta(CVector3d(0.75, 0, 0), CVector3d(0, 0, 0));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(c.getCameraToGlobal().m_Matrix[i], start.m_Matrix[i], 1e-9) << i;
}

TEST(CameraMoves, VerticalDragTiltsAView)
{
    Camera c; // looking down
    c.rotateByDelta(CVector3d(0, -0.25, 0), CVector3d(0, 0, -100));
    // A quarter turn about the camera's horizontal axis: the view is now horizontal.
    EXPECT_NEAR(c.getZAxis().m_Z, 0, 1e-12);
}

class CameraPan : public ::testing::TestWithParam<CameraProjectionType> {};

TEST_P(CameraPan, ScenePointUnderTheStartPixelEndsUnderTheEndPixel)
{
    Camera c;
    c.setCamera(CVector3d(10, 20, 300), CVector3d(0.1, 0.2, -1), CVector3d(0, 1, 0));
    c.setProjection(GetParam());
    // The picker returns the same depth that unproject gets below. Otherwise the grabbed point
    // would not be the one the pan holds on to.
    ConstantDepth picker(250);
    CVector3d cam, grabbed;
    c.unproject(40, 60, 400, 300, 250.0, cam, grabbed);
    c.translateByVector(40, 60, 300, 10, 400, 300, picker);
    // The depth is asked for at the start pixel, as fractions of the viewport: 40 / 400 and 60 /
    // 300. The end pixel plays no part in picking.
    EXPECT_DOUBLE_EQ(picker.lastFx, 0.1);
    EXPECT_DOUBLE_EQ(picker.lastFy, 0.2);
    int x = -1, y = -1;
    c.project(grabbed, 400, 300, x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 10);
}

INSTANTIATE_TEST_SUITE_P(All, CameraPan,
                         ::testing::Values(CAMERA_PROJECTION_ORTHO, CAMERA_PROJECTION_PERSPECTIVE));

// --- zooms and fits ---

TEST(CameraZoom, PerspectiveZoomScalesTheAngleUpTo170Degrees)
{
    Camera c = perspectiveLookingDown(10);
    // In perspective the factor applies to the angle, not to the frustum: 85 * 0.7 = 59.5 degrees.
    // A factor of 3 would give 255, so the second camera stops at the cap.
    c.zoom(0.7);
    EXPECT_NEAR(degrees(c.getVerticalFieldOfView()), 59.5, 1e-9);
    EXPECT_NEAR(c.getFrustum(), std::tan(c.getVerticalFieldOfView() / 2), 1e-15);
    Camera wide = perspectiveLookingDown(10);
    wide.zoom(3);
    EXPECT_NEAR(degrees(wide.getVerticalFieldOfView()), 170, 1e-9);
}

TEST(CameraZoom, OrthographicZoomScalesTheFrustumAndMarksNothing)
{
    Camera c;
    c.zoom(0.5);
    EXPECT_DOUBLE_EQ(c.getFrustum(), 458.6237525957204 / 2);
    c.hasChanged(); // the first query reports the unseen stereo separation
    // The discarded query can't hide a change of pose, since a set flag is still reported by later
    // queries. An orthographic zoom therefore really leaves it unset.
    EXPECT_FALSE(c.hasChanged());
}

TEST(CameraZoom, ZoomToPointHalvesTheDistanceAndZooms)
{
    Camera c = perspectiveLookingDown(100, 60);
    const CVector3d p(30, -20, 10);
    const double before = (p - c.getOrigin()).GetLength();
    // In perspective the factor acts twice: the eye moves to half the distance from the point, and
    // the angle goes from 60 to 30 degrees.
    c.zoomToPoint(0.5, p);
    EXPECT_NEAR((p - c.getOrigin()).GetLength(), before / 2, 1e-9);
    EXPECT_NEAR(degrees(c.getVerticalFieldOfView()), 30, 1e-9);

    Camera ortho;
    int x0, y0, x1, y1;
    ortho.project(p, 500, 400, x0, y0);
    ortho.zoomToPoint(0.5, p);
    ortho.project(p, 500, 400, x1, y1);
    EXPECT_EQ(x1, x0); // orthographic: the point keeps its place on the screen
    EXPECT_EQ(y1, y0);
    EXPECT_DOUBLE_EQ(ortho.getFrustum(), 458.6237525957204 / 2);
}

TEST(CameraZoom, ZoomToScale)
{
    Camera c;
    c.zoomToScale(0.1, 1234, 600);
    // The frustum is half the visible height: 0.1 * 600 / 2 = 30. The odd width of 1234 shows that
    // it does not enter.
    EXPECT_DOUBLE_EQ(c.getFrustum(), 30);

    Camera p = perspectiveLookingDown(100);
    setDepthRange(p, 20, 180);
    p.zoomToScale(0.1, 1234, 600);
    // The scale holds at the middle depth, (20 + 180) / 2 = 100, so the frustum is 30 / 100.
    EXPECT_NEAR(p.getFrustum(), 30.0 / 100, 1e-12);
    EXPECT_NEAR(p.getVerticalFieldOfView(), 2 * std::atan(0.3), 1e-12);
    EXPECT_NEAR(p.calculatePixelSize(1234, 600), 0.1, 1e-12);
}

TEST(CameraFit, RectangleTwiceAsWideAsTallInASquareViewport)
{
    Camera c;
    c.moveTo(CVector3d(0, 0, 50));
    // The rectangle is 40 wide and 20 high with its centre at (30, 30). In a square viewport the
    // half width of 20 decides, as it exceeds the half height of 10.
    c.zoomRectInCameraSpace(SDoubleRect{10, 20, 50, 40}, 300, 300);
    EXPECT_DOUBLE_EQ(c.getFrustum(), 20);
    EXPECT_EQ(c.getOrigin(), CVector3d(30, 30, 50)); // slides in its own plane
}

TEST(CameraFit, BoundingBoxFitsTheTighterSideAndCentresTheBox)
{
    Camera c;
    c.moveTo(CVector3d(0, 0, 500));
    const SDoubleBBox box{100, 200, 0, 300, 250, 10}; // 200 x 50
    c.zoomBoundingBox(box, 200, 100);                // ratio 2: the width decides
    // The half width of 100 divided by the ratio 2 gives 50, more than the half height of 25, so
    // 50 is needed to show the whole box.
    EXPECT_DOUBLE_EQ(c.getFrustum(), 50);
    EXPECT_EQ(c.getOrigin(), CVector3d(200, 225, 500));
    int x, y;
    // One pixel is now one unit. Points 0.001 inside the corners avoid the pixel borders: y =
    // 249.999 is 24.999 above the centre row at 50, so it falls in row 74.
    c.project(CVector3d(100.001, 200.001, 5), 200, 100, x, y);
    EXPECT_EQ(x, 0);
    c.project(CVector3d(299.999, 249.999, 5), 200, 100, x, y);
    EXPECT_EQ(x, 199);
    EXPECT_EQ(y, 74);
}

TEST(CameraFit, PerspectiveFitDividesByTheMiddleDepthWithoutCap)
{
    Camera c = perspectiveLookingDown(100);
    setDepthRange(c, 1, 3); // middle depth 2
    c.zoomCameraSpaceBoundingBox(SDoubleBBox{-1000, -1000, -5, 1000, 1000, 5}, 100, 100);
    // Half the box height, 1000, over the middle depth 2 gives 500. That is an angle of about
    // 179.8 degrees, so the cap that limits zoom does not apply to this fit.
    EXPECT_NEAR(c.getFrustum(), 500, 1e-9);
    EXPECT_GT(degrees(c.getVerticalFieldOfView()), 170);
}

TEST(CameraFit, KeepFovStepsBackUntilTheSphereFits)
{
    Camera c = perspectiveLookingDown(1000, 60);
    const SDoubleBBox box{0, 0, 0, 20, 40, 40}; // half diagonal 30, centre (10, 20, 20)
    c.zoomBoundingBoxKeepFov(box);
    // A sphere of radius 30 touches the sides of the viewing cone at distance r / sin(half angle),
    // not r / tan. Here that is 30 / 0.5 = 60, so the eye ends at z = 80.
    EXPECT_VEC_NEAR(c.getOrigin(), CVector3d(10, 20, 20 + 30 / std::sin(kPi / 6)), 1e-9);
    EXPECT_NEAR(degrees(c.getVerticalFieldOfView()), 60, 1e-12);

    Camera s = perspectiveLookingDown(1000, 60);
    // The box is given relative to the camera, so its centre lies at global z = 1000 - 100 = 900.
    // With the same radius of 30 the eye ends at 960.
    s.zoomCameraSpaceBoundingBoxKeepFov(SDoubleBBox{-10, -20, -120, 10, 20, -80}); // centre 100 ahead
    EXPECT_VEC_NEAR(s.getOrigin(), CVector3d(0, 0, 900 + 30 / std::sin(kPi / 6)), 1e-9);
}

} // namespace
