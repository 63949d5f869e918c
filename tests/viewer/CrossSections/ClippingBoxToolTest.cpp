// The clipping-box tool on the real manager, as tables of events: catching and dropping a
// side, dragging it along its normal, cancelling with the right button, turning the box by
// a right drag, snapped points, the outline of the side under the pointer, and what it
// publishes to the dock.
#include "BoxTestSupport.h"

#include "CrossSections/EditClippingBoxFunction.h"
#include "viewer/FunctionStack/ToolTestSupport.h"

namespace {

// Answers the tool's question which view the dock shows. viewId is 1 throughout these tests, so an
// event sent from view 2 comes from a view that is not the dock's.
class FakeBoxDock : public IClippingBoxToolDock {
public:
    int getCurrentViewport() const override { return viewId; }
    int viewId = 1;
};

} // namespace

class BoxToolTest : public BoxTest {
protected:
    // The tool starts last because it is handed the manager, the dock and the renderer. A failed
    // ASSERT in here keeps the test body from running, which is why the tests use tool without a
    // null check.
    void SetUp() override
    {
        BoxTest::SetUp();
        // Both cameras of view 1 look straight down on the block's middle.
        for (Camera* camera : {view(1)->camera.data(), &ctx.view(1).getCamera()}) {
            camera->setProjection(CAMERA_PROJECTION_ORTHO);
            camera->setCamera(CVector3d(50, 25, 500), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
        }
        view(1)->zoomBoundingBox(SDoubleBBox{0, 0, 0, 100, 50, 10});
        // Set again after the zoom, so that the eye stands over the block's middle whatever the
        // zoom did to the pose.
        view(1)->camera->setCamera(CVector3d(50, 25, 500), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
        // Lets at(2, ...) find a view for its events.
        ctx.views.views.insert(2, FakeViewPtr::create(2, 400, 600));
        ctx.startStack();
        ctx.stack->start<EditClippingBoxFunction>(ClippingBoxToolParts{*sections, dock, *renderer});
        tool = qobject_cast<EditClippingBoxFunction*>(ctx.stack->functionAt(ctx.stack->size() - 1).data());
        ASSERT_TRUE(tool);
        // Gives the box known sides to test against: x from 0 to 100, y from 0 to 50, top at 10.
        sections->resetClippingBox(1, ClippingBoxResetType::ResetOneBoxToBBoxSize);
        // Drops what starting and resetting published, so that a test counts its own outputs from
        // zero.
        ctx.outputs.clear();
    }
    void TearDown() override
    {
        // The stack has to go while everything the tool was handed still exists. Left to the
        // destructors it would outlive dock, which is declared after ctx and therefore destroyed
        // before it.
        ctx.views.stack = nullptr;
        ctx.stack.reset();
        BoxTest::TearDown();
    }

    // The event at a global point, with the pixel the renderer's view shows it at.
    FunctionParams at(int viewId, const CVector3d& p) const
    {
        FunctionParams params;
        params.viewportId = viewId;
        params.view = ctx.views.views.value(viewId);
        params.globalCoords = params.stableGlobalCoords = p;
        // Without such a view in the renderer, vx and vy keep their defaults.
        if (const ViewPtr v = renderer->getView(viewId))
            v->camera->project(p, v->width(), v->height(), params.vx, params.vy);
        return params;
    }
    // Keeps the global point fixed while the pixel varies, so whatever a drag built from these
    // events changes comes from the pixels.
    FunctionParams atPixel(int vx, int vy) const
    {
        FunctionParams params = at(1, CVector3d(50, 25, 5));
        params.vx = vx;
        params.vy = vy;
        return params;
    }
    // Asks the stack by id and not through tool, so it can still be called once the tool has
    // ended.
    bool onTop() const { return ctx.stack->getFunctionOnTop() == EditClippingBoxFunctionId; }

    FakeContext ctx{400, 600};
    FakeBoxDock dock;
    // Not owned: the stack holds the function. Don't dereference it after a step that may have
    // ended the tool.
    EditClippingBoxFunction* tool = nullptr;
};

TEST_F(BoxToolTest, StartingSwitchesBoxEditingOnAndEndingOff)
{
    EXPECT_EQ(tool->getName(), "EditClippingBoxFunction");
    EXPECT_EQ(sections->boxFunctionState(), ClippingBoxState::On);
    EXPECT_EQ(sections->boxes().keys(), QList<int>({1, 2}));
    EXPECT_TRUE(ctx.shell.calls.contains("funcName ClippingBox"));
    const int request = view(1)->getRenderRequestId();
    // Starting the idle function is what ends the tool here; no method of the tool is called for
    // it.
    ctx.stack->startIdleFunction();
    EXPECT_EQ(sections->boxFunctionState(), ClippingBoxState::Off);
    EXPECT_GT(view(1)->getRenderRequestId(), request); // the dock's view without the faces
}

TEST_F(BoxToolTest, AClickCatchesASideThatFollowsThePointerAlongItsNormalUntilTheNextClick)
{
    EXPECT_FALSE(tool->dataPointBegin(at(1, {0, 25, 5})));
    ASSERT_EQ(tool->getMode(), EditClippingBoxFunction::MoveHandle);
    EXPECT_EQ(tool->getHandle()->side, ClippingBoxPlane::Left);
    // Only the pointer's x counts for the left side.
    EXPECT_TRUE(tool->dynamicUpdate(at(1, {30, 40, 5})));
    EXPECT_NEAR(leftX(1), 30, 1e-9);
    ASSERT_EQ(ctx.outputs.size(), 1);
    EXPECT_EQ(ctx.outputs[0].first, "EditClippingBoxFunction");
    const FunctionOutputValues& out = ctx.outputs[0].second;
    EXPECT_EQ(out.value("idViewport").toInt(), 1);
    // Extents count from the box's middle: with the left side at 30 and the right at 100 the box
    // is 70 wide, so minX is -35. In y it is still 50 wide, hence maxY 25.
    EXPECT_NEAR(out.value("minX").toDouble(), -35, 1e-9);
    EXPECT_NEAR(out.value("maxY").toDouble(), 25, 1e-9);
    EXPECT_EQ(out.value("isRotationMode").toInt(), 0);
    EXPECT_EQ(out.value("positionX").toInt(), 0);
    EXPECT_EQ(out.value("rotationZ").toDouble(), 0.0);
    // A snapped point sets the side at once.
    FunctionParams snapped = at(1, {40, 10, 5});
    EXPECT_FALSE(tool->snap(snapped));
    EXPECT_NEAR(leftX(1), 40, 1e-9);

    const int request = view(1)->getRenderRequestId();
    EXPECT_FALSE(tool->dataPointBegin(at(1, {40, 40, 5})));
    EXPECT_EQ(tool->getMode(), EditClippingBoxFunction::PickHandle);
    EXPECT_GT(view(1)->getRenderRequestId(), request);
    // The side was dropped by the second click, so it stays at 40 although the pointer goes to 10.
    tool->dynamicUpdate(at(1, {10, 40, 5}));
    EXPECT_NEAR(leftX(1), 40, 1e-9);
}

struct ToolEvent {
    const char* name;
    int viewId;
    CVector3d point;
    // Whether the click has to catch a side; it decides both the expected mode and whether the
    // next move shifts the left side.
    bool caught;
};

class BoxToolClicks : public BoxToolTest, public ::testing::WithParamInterface<ToolEvent> {};

TEST_P(BoxToolClicks, CatchOnlyASideOfTheDocksView)
{
    const ToolEvent& e = GetParam();
    tool->dataPointBegin(at(e.viewId, e.point));
    EXPECT_EQ(tool->getMode(), e.caught ? EditClippingBoxFunction::MoveHandle : EditClippingBoxFunction::PickHandle);
    // The move tells a real catch from a mere change of mode: the left side goes to 30 if it was
    // caught and stays at 0 otherwise.
    tool->dynamicUpdate(at(e.viewId, CVector3d(30, 25, 5)));
    EXPECT_NEAR(leftX(1), e.caught ? 30 : 0, 1e-9);
}

// The second case repeats the caught point in view 2. The last two miss the box: y = 80 lies
// beyond its 50, z = 40 above its 10, and both have x = -10, left of the side at 0.
const ToolEvent kClicks[] = {
    {"TheLeftSide", 1, {0, 25, 5}, true},
    {"TheSameSideInAnotherView", 2, {0, 25, 5}, false},
    {"BesideTheBox", 1, {-10, 80, 5}, false},
    {"AboveTheBox", 1, {-10, 25, 40}, false},
};
// GoogleTest builds the test names from these strings, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, BoxToolClicks, ::testing::ValuesIn(kClicks),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BoxToolTest, TheRightButtonPutsBothSidesBackAndEndsTheTool)
{
    // Moved away from 100 first, so that the cancel below is seen to restore the side as it was
    // when the drag began, not the box's full size.
    sections->setClippingBoxPlane(ClippingBoxPlane::Right, CVector3d(60, 0, 0), 1);
    tool->dataPointBegin(at(1, {0, 25, 5}));
    tool->dynamicUpdate(at(1, {59.5, 25, 5}));
    ASSERT_NEAR(rightX(1), 60.5, 1e-9); // pushed by the minimum size
    // Pressing cancels the drag but leaves the tool on the stack; the release further down ends
    // it.
    EXPECT_TRUE(tool->breakPointBegin(at(1, {59.5, 25, 5})));
    EXPECT_NEAR(leftX(1), 0, 1e-9);
    EXPECT_NEAR(rightX(1), 60, 1e-9);
    EXPECT_EQ(tool->getMode(), EditClippingBoxFunction::PickHandle);
    EXPECT_TRUE(onTop());
    tool->breakPointEnd(at(1, {59.5, 25, 5}));
    EXPECT_FALSE(onTop());
}

TEST_F(BoxToolTest, ATopSideSeenFromAboveFollowsOnlySnappedPoints)
{
    tool->dataPointBegin(at(1, {50, 25, 5}));
    ASSERT_EQ(tool->getHandle()->side, ClippingBoxPlane::Top);
    // The top's normal runs along the line of sight, so moving the pointer over the screen says
    // nothing about height and the side stays at 10. A snapped point brings its own z, which is
    // taken as it is.
    tool->dynamicUpdate(at(1, {50, 25, 2}));
    EXPECT_NEAR(box(1).top.GetShift(), 10, 1e-9);
    tool->snap(at(1, {50, 25, 4}));
    EXPECT_NEAR(box(1).top.GetShift(), 4, 1e-9);
}

struct TurnCase {
    const char* name;
    int dx, dy; // the right drag, in pixels
    bool turns;
    double angle;
};

class BoxToolTurns : public BoxToolTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(BoxToolTurns, NeedMoreThanOnePixelBothWays)
{
    const TurnCase& c = GetParam();
    tool->breakPointBegin(atPixel(100, 100));
    tool->dynamicUpdate(atPixel(100 + c.dx, 100 + c.dy));
    EXPECT_EQ(tool->getMode(), c.turns ? EditClippingBoxFunction::RotateClippingBox : EditClippingBoxFunction::PickHandle);
    // Half the view's height (600) to the right turns by 90 degrees, to the left by -90.
    if (c.turns)
        tool->dynamicUpdate(atPixel(100 + (c.dx > 0 ? 300 : -300), 100 + c.dy));
    // The whole distance from the press counts: 300 pixels of a half height of 300 give 90
    // degrees, with the first 2 pixels neither lost nor added on top.
    EXPECT_NEAR(sections->getClippingBoxAngle(1), c.angle, 1e-9);
    if (c.turns) {
        ASSERT_FALSE(ctx.outputs.isEmpty());
        EXPECT_EQ(ctx.outputs.last().second.value("isRotationMode").toInt(), 1);
        EXPECT_NEAR(ctx.outputs.last().second.value("rotationZ").toDouble(), c.angle, 1e-9);
    }
    // Released at the pixel of the press, where a drag would measure zero; the angle checked below
    // must survive that.
    tool->breakPointEnd(atPixel(100, 100));
    EXPECT_EQ(onTop(), c.turns); // a right click without a turn ends the tool
    EXPECT_NEAR(sections->getClippingBoxAngle(1), c.angle, 1e-9);
}

// The sign of either distance doesn't matter for starting a turn, but both must exceed one pixel:
// 40 pixels straight up are not enough.
const TurnCase kTurns[] = {
    {"Right", 2, 2, true, 90},
    {"Left", -2, -3, true, -90},
    {"OnePixel", 1, 1, false, 0},
    {"OnlyUpwards", 0, 40, false, 0},
};
INSTANTIATE_TEST_SUITE_P(All, BoxToolTurns, ::testing::ValuesIn(kTurns),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BoxToolTest, TheSideUnderThePointerIsOutlinedInYellowAtWidthThree)
{
    // A move with nothing caught is what marks the side under the pointer; render then draws it.
    tool->dynamicUpdate(at(1, {0, 25, 5}));
    engine.clearRecord();
    tool->render(engine, at(1, {0, 25, 5}));
    const auto lines = engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 1u);
    // Four edges of a rectangle as separate lines, two vertices each, make 8.
    EXPECT_EQ(lines[0].count, 4);
    EXPECT_EQ(lines[0].vertexCount, 8);
    EXPECT_EQ(lines[0].lineWidth, 3.0f);
    // The width is put back after drawing, so later lines are not drawn thick.
    EXPECT_EQ(engine.lineWidth, 1.0f);
    EXPECT_EQ(lines[0].color(0), QColor(Qt::yellow));
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(lines[0].x(i), 0.0f); // the left side's rectangle
    // Not in another view, nor while a side is caught.
    engine.clearRecord();
    tool->render(engine, at(2, {0, 25, 5}));
    tool->dataPointBegin(at(1, {0, 25, 5}));
    tool->render(engine, at(1, {0, 25, 5}));
    // The record was not cleared between the two renders, so an empty one covers both.
    EXPECT_TRUE(engine.drawsOf(RecordingRenderingEngine::Lines).empty());
}
