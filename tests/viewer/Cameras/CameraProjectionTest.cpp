/*
 * Checks the mapping between pixels and scene points, together with the defaults, copying, pixel
 * sizes and clipping planes it rests on. Many checks go in a circle: a pixel is unprojected to a
 * scene point at a chosen depth, and that point is projected back or tested against the planes.
 * Orthographic and perspective cameras are covered separately because depth scales the window in
 * perspective only. There the frustum is the half height at distance 1; in an orthographic view it
 * is the half height itself.
 */
#include "CameraTestSupport.h"

#include "VelkorGeometry/GeometricProc.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <string>

namespace {

// Copies the raw matrix into a std::array so that EXPECT_EQ compares and prints the values; two
// plain arrays would be compared by address. The copy is not bounds checked and relies on m_Matrix
// having 16 elements.
std::array<double, 16> elements(const CMatrix3d& m)
{
    std::array<double, 16> a;
    std::copy(std::begin(m.m_Matrix), std::end(m.m_Matrix), a.begin());
    return a;
}

const std::array<double, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Converts the Qt list to the plane container the geometry routine takes. The tests use it to
// judge a region by points just inside and just outside, without depending on the order of the
// planes.
bool inside(const QList<CPlane>& planes, const CVector3d& p)
{
    return GeometricProc::PointInsidePlanes(p, Planes(planes.begin(), planes.end()));
}

// A camera somewhere off the origin, looking along a slanted direction.
Camera slantedCamera(CameraProjectionType projection)
{
    Camera c;
    // Without a field of view setCamera leaves the projection as it is. The switch that follows
    // doesn't move the eye, because the default near distance of 1 is already in front of it.
    c.setCamera(CVector3d(120, -40, 300), CVector3d(0.3, 0.4, -1), CVector3d(0, 0, 1));
    c.setProjection(projection);
    return c;
}

TEST(CameraModel, DefaultLooksDownFromTheOriginOrthographic)
{
    const Camera c;
    EXPECT_EQ(c.getProjection(), CAMERA_PROJECTION_ORTHO);
    EXPECT_DOUBLE_EQ(c.getFrustum(), 458.6237525957204);
    // This is 85 degrees in radians. It agrees with the frustum above, which is tan(42.5 degrees)
    // times the middle depth of 500.5, so switching a new camera to perspective keeps this angle.
    EXPECT_DOUBLE_EQ(c.getVerticalFieldOfView(), 1.4835298641951802);
    EXPECT_EQ(elements(c.getCameraToGlobal()), kIdentity);
    EXPECT_EQ(elements(c.getGlobalToCamera()), kIdentity);
    EXPECT_EQ(c.getCalculatedDirectionName(), "Top");
    EXPECT_EQ(c.getGivenDirectionName(), "Top");
    EXPECT_EQ(c.getNearDistance(), 1);
    EXPECT_EQ(c.getFarDistance(), 1000);
    EXPECT_EQ(c.getEyeSeparation(), 1);
    EXPECT_EQ(c.getStereoSeparation(), 2.5);
    EXPECT_FALSE(c.getRotationLocked());
    EXPECT_FALSE(c.getZoomLocked());
    EXPECT_FALSE(c.isHiResCamera());
    EXPECT_FALSE(c.isLinked());
    EXPECT_FALSE(c.hasSavedState());
    EXPECT_EQ(c.getEditDepth(), 1);
}

TEST(CameraModel, CopyTakesTheViewButNotLinksSavedStateOrStereoSeparation)
{
    Camera leader;
    Camera original;
    original.linkTo(leader); // first: linking takes the leader's view
    original.setCamera(CVector3d(120, -40, 300), CVector3d(0.3, 0.4, -1), CVector3d(0, 0, 1), 60);
    original.lockZoom(true);
    original.convertToHiResCamera();
    // Differs from the default of 2.5, so the check on the copy can tell a copied value from a
    // fresh one.
    original.modifyStereoSeparation(7);
    original.save();
    Camera follower;
    follower.linkTo(original);

    const Camera copy(original);
    EXPECT_EQ(elements(copy.getCameraToGlobal()), elements(original.getCameraToGlobal()));
    EXPECT_EQ(copy.getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_EQ(copy.getFrustum(), original.getFrustum());
    EXPECT_TRUE(copy.getZoomLocked());
    EXPECT_TRUE(copy.isHiResCamera());
    EXPECT_EQ(copy.getStereoSeparation(), 2.5);
    EXPECT_FALSE(copy.isLinked());
    EXPECT_TRUE(copy.getFollowers().isEmpty());
    EXPECT_FALSE(copy.hasSavedState());
    // The leader still knows one follower, the original. A copy must not register itself, or it
    // would start to follow a camera it was never linked to.
    EXPECT_EQ(leader.getFollowers().size(), 1);
}

TEST(CameraModel, ProjectionNames)
{
    Camera c;
    EXPECT_EQ(c.getProjectionName(), "Ortho");
    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_EQ(c.getProjectionName(), "Perspective");
    c.setProjection(CAMERA_PROJECTION_STEREO);
    EXPECT_EQ(c.getProjectionName(), "Stereo");
}

TEST(CameraProjection, OrthographicUnprojectOfTheFirstPixel)
{
    const Camera c;
    const double f = c.getFrustum();
    const double ratio = 200.0 / 100.0;
    CVector3d cam, global;
    c.unproject(0, 0, 200, 100, 5.0, cam, global);
    // The result is the centre of the pixel, half a pixel in from the window's corner. With f
    // about 458.62 the window starts at x = -917.25 and a pixel is 9.17 wide, which gives x =
    // -912.66; likewise y = -454.04. Row 0 is at the negative y side.
    EXPECT_VEC_NEAR(cam, CVector3d(-f * ratio + f * ratio / 200, -f + f / 100, -5), 1e-9);
    EXPECT_VEC_NEAR(global, cam, 1e-9); // identity camera
}

TEST(CameraProjection, PerspectivePointInTheEyePlaneLandsInTheCentre)
{
    Camera c;
    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    int x = -1, y = -1;
    // The point has depth 0, so the perspective division has no result. It is placed at the centre
    // instead: 301 / 2 and 201 / 2, rounded down.
    c.project(CVector3d(37, -12, 0), 301, 201, x, y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 100);
}

TEST(CameraProjection, PointBehindTheEyeLandsOnItsMirrorImage)
{
    Camera c;
    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    int xFront, yFront, xBack, yBack;
    c.project(CVector3d(3, 2, -10), 400, 300, xFront, yFront);
    // Dividing by the signed depth would flip the point to the opposite side of the screen. Equal
    // pixels show that the size of the depth counts, not its sign.
    c.project(CVector3d(3, 2, 10), 400, 300, xBack, yBack);
    EXPECT_EQ(xFront, xBack);
    EXPECT_EQ(yFront, yBack);
}

TEST(CameraProjection, FarOffScreenPointsSaturateInsteadOfOverflowing)
{
    Camera c;
    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    int x = 0, y = 0;
    // The quotient of 1e300 and 1e-300 exceeds the range of a double, and converting such a value
    // to int is undefined in C++. The result must therefore be limited to the int range first,
    // keeping the sign of each axis.
    c.project(CVector3d(1e300, -1e300, -1e-300), 100, 100, x, y);
    EXPECT_EQ(x, std::numeric_limits<int>::max());
    EXPECT_EQ(y, std::numeric_limits<int>::min());
}

// A pixel, the viewport it belongs to and the distance in front of the eye at which it is
// unprojected.
struct RoundTrip {
    const char* name;
    CameraProjectionType projection;
    int x, y, width, height;
    double depth;
};

class CameraRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// A pixel taken to a scene point at some depth and projected back is the same pixel, and
// the point lies at that depth in front of the eye.
TEST_P(CameraRoundTrip, UnprojectThenProjectGivesThePixelBack)
{
    const RoundTrip& r = GetParam();
    const Camera c = slantedCamera(r.projection);
    CVector3d cam, global;
    // unproject returns the pixel's centre, which leaves half a pixel of margin on each side, so
    // small rounding errors can't push the projected point into a neighbour.
    c.unproject(r.x, r.y, r.width, r.height, r.depth, cam, global);
    EXPECT_DOUBLE_EQ(cam.m_Z, -r.depth);
    // Also shows that the two matrices are inverses of each other for a slanted, shifted camera.
    EXPECT_VEC_NEAR(c.getGlobalToCamera() * global, cam, 1e-7);
    int x = -1, y = -1;
    c.project(global, r.width, r.height, x, y);
    EXPECT_EQ(x, r.x);
    EXPECT_EQ(y, r.y);
}

// The corner and last pixels catch errors of one at the edges, and the tall viewport has a ratio
// below 1. Depths 0.5 and 5000 lie outside the default range of 1 to 1000, which must not limit
// unproject.
const RoundTrip kRoundTrips[] = {
    {"OrthoCorner", CAMERA_PROJECTION_ORTHO, 0, 0, 640, 480, 10},
    {"OrthoCentre", CAMERA_PROJECTION_ORTHO, 320, 240, 640, 480, 250},
    {"OrthoLastPixel", CAMERA_PROJECTION_ORTHO, 639, 479, 640, 480, 1},
    {"OrthoTall", CAMERA_PROJECTION_ORTHO, 13, 700, 200, 900, 40},
    {"PerspectiveCorner", CAMERA_PROJECTION_PERSPECTIVE, 0, 0, 640, 480, 10},
    {"PerspectiveNear", CAMERA_PROJECTION_PERSPECTIVE, 100, 400, 640, 480, 0.5},
    {"PerspectiveFar", CAMERA_PROJECTION_PERSPECTIVE, 639, 479, 640, 480, 5000},
    {"StereoAsPerspective", CAMERA_PROJECTION_STEREO, 77, 33, 300, 100, 123},
};
INSTANTIATE_TEST_SUITE_P(All, CameraRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CameraProjection, DepthPickerIsAskedAtThePixelCornerFractions)
{
    const Camera c = slantedCamera(CAMERA_PROJECTION_PERSPECTIVE);
    ConstantDepth picker(42);
    CVector3d camPicked, globalPicked, cam, global;
    c.unproject(50, 30, 200, 100, &picker, camPicked, globalPicked);
    // 50 / 200 and 30 / 100 are the pixel's corner; its centre would give 0.2525 for x. The point
    // itself is still computed for the centre, as the comparison with the plain depth call shows.
    EXPECT_DOUBLE_EQ(picker.lastFx, 0.25);
    EXPECT_DOUBLE_EQ(picker.lastFy, 0.3);
    c.unproject(50, 30, 200, 100, 42.0, cam, global);
    EXPECT_EQ(camPicked, cam);
    EXPECT_EQ(globalPicked, global);
}

TEST(CameraProjection, FrustumAtDepthAndMidDistance)
{
    Camera c;
    setDepthRange(c, -20, 180);
    EXPECT_DOUBLE_EQ(c.getFrustumAt(50), c.getFrustum());
    EXPECT_NEAR(c.getMidDistance(), 80, 1e-9); // orthographic takes a near depth behind the eye as it is

    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    // The range is set again because the switch to perspective steps back when the near depth is
    // negative, which would shift the depths.
    setDepthRange(c, -20, 180);
    EXPECT_DOUBLE_EQ(c.getFrustumAt(50), 50 * c.getFrustum());
    EXPECT_NEAR(c.getMidDistance(), (0.01 + 180) / 2, 1e-9); // perspective: never nearer than 0.01
}

TEST(CameraProjection, PixelSize)
{
    Camera c;
    // The visible height is twice the frustum, so a pixel measures 2 * 458.62 / 500, about 1.83
    // units.
    EXPECT_DOUBLE_EQ(c.calculatePixelSize(999, 500), 2 * c.getFrustum() / 500);
    EXPECT_DOUBLE_EQ(c.calculatePixelSize(1, 500), c.calculatePixelSize(5000, 500)); // width does not enter

    c.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    setDepthRange(c, 10, 90);
    // In perspective the size is taken at the middle depth, (10 + 90) / 2 = 50.
    EXPECT_NEAR(c.calculatePixelSize(400, 400), 2 * c.getFrustum() / 400 * 50, 1e-9);

    // A scene behind the eye gives a negative middle depth; the size stays positive.
    setDepthRange(c, -300, -100);
    // The near depth is raised to 0.01 but the far depth stays at -100, so the middle is (0.01 -
    // 100) / 2, about -50.
    EXPECT_LT(c.getMidDistance(), 0);
    EXPECT_GT(c.calculatePixelSize(400, 400), 0);
}

TEST(CameraClipping, OrthographicGivesFourSidePlanesAroundTheWindow)
{
    Camera c;
    c.zoomToScale(0.1, 200, 100); // half height 5, half width 10
    const QList<CPlane> planes = c.getClippingPlanes(200, 100, 1.0);
    ASSERT_EQ(planes.size(), 4);
    EXPECT_TRUE(inside(planes, CVector3d(9.9, 4.9, -1e6)));
    EXPECT_TRUE(inside(planes, CVector3d(-9.9, -4.9, 1e6))); // no near or far plane
    EXPECT_FALSE(inside(planes, CVector3d(10.1, 0, -5)));
    EXPECT_FALSE(inside(planes, CVector3d(0, -5.1, -5)));

    // The third argument widens the window about its centre: with 2.0 the half width goes from 10
    // to 20 and the half height from 5 to 10.
    const QList<CPlane> wide = c.getClippingPlanes(200, 100, 2.0);
    EXPECT_TRUE(inside(wide, CVector3d(19.9, 9.9, -5)));
    EXPECT_FALSE(inside(wide, CVector3d(20.1, 0, -5)));
}

TEST(CameraClipping, PerspectiveGivesThePyramidWithANearPlaneAtUnitDistance)
{
    Camera c;
    c.setCamera(CVector3d(0, 0, 0), CVector3d(0, 0, -1), CVector3d(0, 1, 0), 90); // frustum 1
    const QList<CPlane> planes = c.getClippingPlanes(200, 100, 1.0);
    ASSERT_EQ(planes.size(), 5);
    EXPECT_TRUE(inside(planes, CVector3d(0, 0, -1.01)));
    EXPECT_FALSE(inside(planes, CVector3d(0, 0, -0.99)));
    // At 90 degrees the half height equals the depth, so at depth 10 the window reaches 10 up and,
    // with ratio 2, 20 sideways. The points lie 0.1 to either side of those limits.
    EXPECT_TRUE(inside(planes, CVector3d(19.9, 9.9, -10)));
    EXPECT_FALSE(inside(planes, CVector3d(20.1, 0, -10)));
    EXPECT_FALSE(inside(planes, CVector3d(0, 10.1, -10)));
}

TEST(CameraClipping, TranslationMovesTheRegion)
{
    const Camera c = slantedCamera(CAMERA_PROJECTION_PERSPECTIVE);
    // The shift is far larger than the viewed region, so planes that ignored it, or applied it
    // with the wrong sign, would fail the checks below.
    const CVector3d shift(651000, 5412000, 200);
    const QList<CPlane> local = c.getClippingPlanes(300, 200, 2.0);
    const QList<CPlane> absolute = c.getClippingPlanes(300, 200, 2.0, shift);
    ASSERT_EQ(local.size(), absolute.size());
    CVector3d cam, p;
    // Left edge, middle and right edge of one row. The factor 2.0 leaves room around the window,
    // so the edge pixels are clearly inside.
    for (int x : {0, 150, 299}) {
        c.unproject(x, 100, 300, 200, 50.0, cam, p);
        EXPECT_TRUE(inside(local, p));
        EXPECT_TRUE(inside(absolute, p + shift));
        EXPECT_FALSE(inside(absolute, p));
    }
}

} // namespace
