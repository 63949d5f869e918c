/*
 * These tests check what a camera hands to a rendering engine: one projection window with its
 * depth limits, then the transformation that brings world points into camera space. The camera is
 * first given a pose, a field of view or scale, and a depth range; a setup call then pushes the
 * result into an engine that keeps the numbers for comparison. Orthographic, perspective, stereo
 * and tile rendering differ in how the window is derived and where the eye stands. The last test
 * reads the same view through the value object used for scene queries.
 */
#include "CameraTestSupport.h"

#include "RecordingRenderingEngine.h"
#include "RenderingEngine/SceneCamera.h"

#include <gmock/gmock.h>

#include <array>

namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;

// The recording engine, keeping the exact values of the last projection and transformation.
class ProjectionEngine : public RecordingRenderingEngine {
public:
    // Forwarding to the base comes first in each override, because the tests also read the call
    // log that the base fills.
    void setOrthoProjection(float l, float r, float b, float t, float n, float f) override
    {
        RecordingRenderingEngine::setOrthoProjection(l, r, b, t, n, f);
        ortho = true;
        window = {l, r, b, t, n, f};
    }
    void setFrustumProjection(float l, float r, float b, float t, float n, float f) override
    {
        RecordingRenderingEngine::setFrustumProjection(l, r, b, t, n, f);
        ortho = false;
        window = {l, r, b, t, n, f};
    }
    void setTransformation(const double m[]) override
    {
        RecordingRenderingEngine::setTransformation(m);
        std::copy(m, m + 16, transformation.m_Matrix);
    }

    bool ortho = false;
    // Order is left, right, bottom, top, near, far. The engine interface takes floats, so
    // expectations go through FloatEq rather than exact doubles.
    std::array<float, 6> window{};
    CMatrix3d transformation;
};

// The eye stands at y = -100 looking along +Y, so a box from y = -10 to 10 lies at depths 90 to
// 110. Stereo is selected after setCamera, since passing a field of view there selects
// perspective, and before applyChanges, which computes box depths and eye separation only in
// stereo.
Camera stereoOver(const SDoubleBBox& box)
{
    Camera c;
    c.setCamera(CVector3d(0, -100, 5), CVector3d(0, 1, 0), CVector3d(0, 0, 1), 85);
    c.setProjection(CAMERA_PROJECTION_STEREO);
    c.applyChanges(box, 400, 200);
    return c;
}

TEST(CameraEngineSetup, OrthographicWindowAndTransformation)
{
    Camera c;
    c.moveTo(CVector3d(10, 20, 30));
    // 0.1 units per pixel over 200 pixels is 20 units, so half the height is 10; the 400 pixel
    // width doubles that to 20. Near 1 and far 1000 are the values a new camera starts with.
    c.zoomToScale(0.1, 400, 200); // half height 10
    ProjectionEngine engine;
    c.setupProjection(engine, 400, 200);
    EXPECT_TRUE(engine.ortho);
    EXPECT_THAT(engine.window, ElementsAre(FloatEq(-20), FloatEq(20), FloatEq(-10), FloatEq(10),
                                           FloatEq(1), FloatEq(1000)));
    // The eye itself must land on the origin of camera space.
    EXPECT_VEC_NEAR(engine.transformation * CVector3d(10, 20, 30), CVector3d(0, 0, 0), 1e-12);
    ASSERT_EQ(engine.calls.size(), 2);
    EXPECT_TRUE(engine.calls[0].startsWith("setOrthoProjection"));
    EXPECT_TRUE(engine.calls[1].startsWith("setTransformation"));
}

TEST(CameraEngineSetup, PerspectiveWindowIsGivenAtTheClampedNearDistance)
{
    Camera c;
    c.setCamera(CVector3d(0, 0, 0), CVector3d(0, 0, -1), CVector3d(0, 1, 0), 90); // frustum 1
    // A negative near depth arises when the eye is inside the box, but a perspective projection
    // needs a positive one. It is raised to 0.01, so the half height is 0.01 * 1 and the half
    // width 0.01 * 300 / 100 = 0.03.
    setDepthRange(c, -5, 400);
    ProjectionEngine engine;
    c.setupProjection(engine, 300, 100);
    EXPECT_FALSE(engine.ortho);
    EXPECT_THAT(engine.window, ElementsAre(FloatEq(-0.03f), FloatEq(0.03f), FloatEq(-0.01f),
                                           FloatEq(0.01f), FloatEq(0.01f), FloatEq(400)));

    // A positive near depth is used as it is: half height 2 * 1 = 2, half width 2 * 3 = 6.
    setDepthRange(c, 2, 400);
    c.setupProjection(engine, 300, 100);
    EXPECT_THAT(engine.window, ElementsAre(FloatEq(-6), FloatEq(6), FloatEq(-2), FloatEq(2),
                                           FloatEq(2), FloatEq(400)));
}

TEST(CameraEngineSetup, StereoWithoutEngineSupportDrawsAsPerspective)
{
    const Camera stereo = stereoOver(SDoubleBBox{-10, -10, 0, 10, 10, 10});
    // Copied after applyChanges, so both cameras have the same pose and depth range and only the
    // projection differs. Equal logs then mean that stereo fell back to the plain perspective
    // calls.
    Camera perspective(stereo);
    perspective.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    ProjectionEngine a, b;
    stereo.setupProjection(a, 400, 200);
    perspective.setupProjection(b, 400, 200);
    EXPECT_EQ(a.calls, b.calls);
}

TEST(CameraEngineSetup, StereoEyesShareAScreenPlaneInTheMiddleOfTheBox)
{
    const Camera c = stereoOver(SDoubleBBox{-10, -10, 0, 10, 10, 10}); // box depths 90 to 110
    // The screen plane lies halfway between the box depths, (90 + 110) / 2 = 100, while the window
    // is given at the near depth of 90.
    const double n = 90, d = 100, f = c.getFrustum(), ratio = 2;
    // Sideways shift of the window per unit of depth. Multiplied by n it gives the shift at the
    // near plane, and at depth d it amounts to exactly half the eye separation.
    const double o = c.getEyeSeparation() / 2 / d;
    const CVector3d half = c.getXAxis() * (c.getEyeSeparation() / 2);

    ProjectionEngine engine;
    engine.stereo = true;
    engine.setStereoTarget(LEFT);
    c.setupProjection(engine, 400, 200);
    EXPECT_THAT(engine.window,
                ElementsAre(FloatEq(float((-f * ratio + o) * n)), FloatEq(float((f * ratio + o) * n)),
                            FloatEq(float(-f * n)), FloatEq(float(f * n)), FloatEq(90),
                            FloatEq(float(c.getFarDistance()))));
    // The left eye stands half the separation to the left of the camera's origin, so that point
    // becomes the origin of its space, while its window moves right.
    EXPECT_VEC_NEAR(engine.transformation * (c.getOrigin() - half), CVector3d(0, 0, 0), 1e-9);
    // The left eye sees the point in the middle of the screen plane shifted to the right by
    // exactly as much as its window is: the eyes agree on the screen plane.
    const CVector3d onScreen = engine.transformation * (c.getCameraToGlobal() * CVector3d(0, 0, -d));
    EXPECT_NEAR(onScreen.m_X / d, o, 1e-12);

    // BOTH gets the same values as RIGHT: eye moved to the right, window shifted left.
    for (StereoTarget other : {RIGHT, BOTH}) {
        engine.setStereoTarget(other);
        c.setupProjection(engine, 400, 200);
        EXPECT_THAT(engine.window,
                    ElementsAre(FloatEq(float((-f * ratio - o) * n)), FloatEq(float((f * ratio - o) * n)),
                                FloatEq(float(-f * n)), FloatEq(float(f * n)), FloatEq(90),
                                FloatEq(float(c.getFarDistance()))));
        EXPECT_VEC_NEAR(engine.transformation * (c.getOrigin() + half), CVector3d(0, 0, 0), 1e-9);
    }
}

// The tile's edges are passed on unchanged, in camera units, and the 60 degree perspective plays
// no part. Only the pose and the depth range, here 5 to 50, come from the camera.
TEST(CameraEngineSetup, HiResTileIsAnOrthographicWindowInAnyProjection)
{
    Camera c;
    c.setCamera(CVector3d(1, 2, 3), CVector3d(0, 0, -1), CVector3d(0, 1, 0), 60);
    setDepthRange(c, 5, 50);
    ProjectionEngine engine;
    c.setupHiResRenderingTileProjection(engine, -4, 4, -3, 3);
    EXPECT_TRUE(engine.ortho);
    EXPECT_THAT(engine.window, ElementsAre(FloatEq(-4), FloatEq(4), FloatEq(-3), FloatEq(3),
                                           FloatEq(5), FloatEq(50)));
    EXPECT_VEC_NEAR(engine.transformation * CVector3d(1, 2, 3), CVector3d(0, 0, 0), 1e-9);
}

TEST(CameraSceneValues, TheScenesQueriesSeeTheCamerasView)
{
    Camera c;
    c.setCamera(CVector3d(4, 5, 60), CVector3d(0.2, 0.1, -1), CVector3d(0, 1, 0), 70);
    setDepthRange(c, 12, 300);
    const SceneCamera s = c.getSceneCamera();
    EXPECT_FALSE(s.orthographic);
    EXPECT_EQ(s.frustumAt1, c.getFrustum());
    EXPECT_EQ(s.nearDistance, c.getNearDistance());
    EXPECT_EQ(s.origin, c.getOrigin());
    EXPECT_EQ(s.xAxis, c.getXAxis());
    EXPECT_EQ(s.zAxis, c.getZAxis());
    // The two matrices must be inverses of each other; the product is rounded, hence the
    // tolerance, whereas the values above are compared exactly.
    EXPECT_VEC_NEAR(s.globalToCamera * (s.cameraToGlobal * CVector3d(1, 2, 3)), CVector3d(1, 2, 3), 1e-9);
    c.setProjection(CAMERA_PROJECTION_ORTHO);
    EXPECT_TRUE(c.getSceneCamera().orthographic);
    // The frustum value is passed on in orthographic mode too, so a reader has to look at the
    // orthographic flag to know how to use it.
    EXPECT_EQ(c.getSceneCamera().frustumAt1, c.getFrustum());
}

} // namespace
