// The navigation tools as event sequences on the stack, with their effects on the cameras,
// the renderer's calls, the overlays and the stack.
#include "FunctionStack/ZoomToScaleFunction.h"
#include "ToolTestSupport.h"
#include "Views/Viewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the stack through raw begin, end and move events in one viewport. The stack starts in the
// constructor, so a test can start a tool at once and put its views, boxes and locks into the
// fakes of ctx before the click that reads them. Data point events stand for the left button,
// break point events for the right.
class Navigation : public ::testing::Test {
protected:
    explicit Navigation(int width = 400, int height = 300) : ctx(width, height) { ctx.startStack(); }
    TwoLevelFunctionStack& stack() { return *ctx.stack; }
    void press(int x, int y) { stack().dataPointBegin(x, y, ctx.viewport()); }
    void release(int x, int y) { stack().dataPointEnd(x, y, ctx.viewport()); }
    void rpress(int x, int y) { stack().breakPointBegin(x, y, ctx.viewport()); }
    void rrelease(int x, int y) { stack().breakPointEnd(x, y, ctx.viewport()); }
    void move(int x, int y) { stack().dynamicUpdate(x, y, Qt::NoModifier, ctx.viewport()); }
    FakeContext ctx;
    QStringList log;
};

// View 2 names view 1 as its link and view 3 names none, so only view 2 may share the invalidation
// of the pivot.
TEST_F(Navigation, RotateTurnsAboutThePivotAndTheLeftReleaseEndsInIdle)
{
    auto linked = FakeViewPtr::create(2, 400, 300);
    linked->linkViewId = 1;
    auto other = FakeViewPtr::create(3, 400, 300);
    ctx.views.views.insert(2, linked);
    ctx.views.views.insert(3, other);
    FakeView& view = ctx.view();
    view.pivot = CVector3d(5.0, 0.0, -20.0);
    // Measured before the drag: a turn about the pivot keeps this distance, while a turn about
    // another point would change it.
    const double eyeToPivot = (view.camera.getOrigin() - view.pivot).GetLength();

    stack().startRotateCameraFunction();
    EXPECT_EQ(ctx.views.cursors.last(), RotateCursor);
    press(200, 0);
    move(200, 100);
    // The angle counts from the press, not from the last move: 150 of 300 pixels give 180 degrees.
    // If the two moves added up, 100 + 150 pixels would make 300 degrees, and the Z checked below
    // would be 0.5 instead of -1.
    move(200, 150); // half the viewport's height: half a turn
    EXPECT_EQ(view.camera.getEditDepth(), 2); // still a preview
    release(200, 150);

    // The release folds the preview level into the camera, so the depth falls from 2 to 1 and the
    // turn stays.
    EXPECT_EQ(view.camera.getEditDepth(), 1);
    EXPECT_NEAR(view.camera.getZAxis().m_Z, -1.0, 1e-9); // looks up from below now
    EXPECT_NEAR((view.camera.getOrigin() - view.pivot).GetLength(), eyeToPivot, 1e-9);
    EXPECT_EQ(view.pivotInvalidations, 1);
    EXPECT_EQ(linked->pivotInvalidations, 1);
    EXPECT_EQ(other->pivotInvalidations, 0);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

// A right drag pans from within the rotate tool, which must still be on the stack afterwards,
// whereas a left release ends it.
TEST_F(Navigation, RightPanKeepsTheRotateTool)
{
    auto linked = FakeViewPtr::create(2, 400, 300);
    linked->linkViewId = 1;
    ctx.views.views.insert(2, linked);
    const CVector3d eye = ctx.view().camera.getOrigin();
    stack().startRotateCameraFunction();
    rpress(100, 100);
    EXPECT_EQ(ctx.views.cursors.last(), PanCursor);
    move(120, 100);
    move(130, 100);
    rrelease(130, 100);
    // The start stays at the press point (100, 100) in the three calls, so a later call replaces
    // the pan of the one before. The last field is 1 only for the release, which makes the pan
    // final.
    EXPECT_EQ(ctx.view().translations, (QStringList{"100 100 120 100 0", "100 100 130 100 0", "100 100 130 100 1"}));
    // Adding up the three calls would give 20 + 30 + 30 pixels, a shift of 8.0 instead of 3.0.
    EXPECT_NEAR(ctx.view().camera.getOrigin().m_X, eye.m_X - 3.0, 1e-9); // 30 pixels of 0.1, once
    EXPECT_EQ(ctx.view().camera.getEditDepth(), 1);
    EXPECT_EQ(linked->pivotInvalidations, 1);
    EXPECT_EQ(ctx.toolNames(), (QStringList{"Idle", "Rotate camera"}));
}

// A release may arrive for a press the tool never saw. With no start point there is no drag to
// finish, so neither button may pan or turn the camera.
TEST_F(Navigation, AReleaseWithoutItsPressLeavesTheCameraAlone)
{
    stack().startRotateCameraFunction();
    const CVector3d z = ctx.view().camera.getZAxis();
    // The right release goes first because a left release can end the rotate tool.
    rrelease(300, 200);
    EXPECT_TRUE(ctx.view().translations.isEmpty());
    release(300, 200);
    EXPECT_EQ(ctx.view().camera.getZAxis(), z);
}

// With width and height unequal, a square drag shows whether the band is widened to the viewport's
// shape.
class ZoomRectangle : public Navigation {
protected:
    ZoomRectangle() : Navigation(400, 200) {} // a 2:1 viewport
};

TEST_F(ZoomRectangle, TheBandKeepsTheViewportsAspectAndTheSecondClickZooms)
{
    stack().startZoomRectFunction();
    EXPECT_EQ(ctx.views.cursors.last(), ZoomCursor);
    press(100, 50);
    release(100, 50);
    move(200, 150); // 10 by 10 in camera space
    stack().render(ctx.engine);
    auto lines = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 1u);
    // Corner 0 is the first point, corner 2 the last, widened to 20 by 10.
    EXPECT_NEAR(lines[0].x(2) - lines[0].x(1), 0.0, 1e-4);
    // The height of 10 is kept and the width becomes 10 * 400 / 200 = 20.
    EXPECT_NEAR(lines[0].x(4) - lines[0].x(1), 20.0, 1e-4);
    EXPECT_NEAR(lines[0].y(5) - lines[0].y(1), 10.0, 1e-4);
    EXPECT_EQ(lines[0].color(0), QColor(Qt::yellow));

    press(200, 150);
    // Without this the band drawn by the first render would still be in the record and the check
    // for no lines would fail.
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    EXPECT_TRUE(ctx.engine.drawsOf(RecordingRenderingEngine::Lines).empty()); // no band after the press
    release(200, 150);
    // Both axes agree because of the widening: 20 units over 400 pixels are 0.05 too. The size was
    // 0.1 before, so the view is enlarged twice.
    EXPECT_NEAR(ctx.view().getPixelSize(), 10.0 / 200.0, 1e-12); // 10 units high over 200 pixels
    EXPECT_EQ(ctx.views.calls, QStringList{"render 1"});
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

// The first right click finds a corner and only drops it; the second finds none and ends the tool.
// The distance tool below shows what happens to the rest of the stack in both cases.
TEST_F(ZoomRectangle, ARightClickRestartsOrEnds)
{
    stack().pushFunction(BaseFunctionPtr(new ProbeTool(ctx, "distance", log)));
    stack().startZoomRectFunction();
    press(100, 50);
    release(100, 50);
    move(200, 150);
    ctx.notifier.clear();
    QStringList prompts;
    // Connected after the tool has started, so the list holds only the prompt that the right click
    // brings back.
    QObject::connect(ctx.stack.get(), &FunctionStack::statusMessageSignal, [&](const QString& s) { prompts << s; });
    rpress(200, 150);
    EXPECT_EQ(prompts, QStringList{"Zoom rectangle: Select first corner"});
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    EXPECT_TRUE(ctx.engine.drawsOf(RecordingRenderingEngine::Lines).empty());
    EXPECT_EQ(ctx.toolNames(), (QStringList{"distance", "Zoom rect"}));
    rpress(200, 150); // no corner: the idle tool takes over, the distance tool ends too
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

// The scale is published on start. The first start has no last data point view and gives 0; the
// second finds view 1 and gives its 0.1 units per pixel. Starting twice still leaves one such tool
// on the stack, and it does not take clicks.
TEST_F(Navigation, ZoomToScalePublishesThePixelSizeOfTheLastDataPointView)
{
    stack().startZoomToScaleFunction();
    ctx.views.lastDataPointView = ctx.views.views[1];
    stack().startZoomToScaleFunction();
    ASSERT_EQ(ctx.outputs.size(), 2);
    EXPECT_EQ(ctx.outputs[0].first, "ZoomToScaleFunction");
    EXPECT_EQ(ctx.outputs[0].second.value("scale").toDouble(), 0.0);
    EXPECT_NEAR(ctx.outputs[1].second.value("scale").toDouble(), 0.1, 1e-12);
    EXPECT_EQ(ctx.toolNames(), (QStringList{"Idle", "Zoom to scale"}));
    EXPECT_FALSE(stack().dataPointBegin(10, 10, ctx.viewport()));
}

// The fit happens on the press and the release ends the tool. A box without extent cannot set a
// zoom, so a flat axis grows by 1 to both sides: x from 1..1 to 0..2, y to 1..3, z to 2..4.
TEST_F(Navigation, ZoomToSelectionFitsTheSelectionWidenedWhereItIsFlat)
{
    ctx.shell.selectedBox = SDoubleBBox{1, 2, 3, 1, 2, 3}; // one point
    stack().startChooseFunction();
    EXPECT_TRUE(stack().dynamicUpdate(5, 5, Qt::NoModifier, ctx.viewport()));
    press(50, 50);
    EXPECT_EQ(ctx.views.calls, QStringList{"fit 0 1 2 2 3 4 in 1"});
    release(50, 50);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

// The clicked view is the profiler's view, so the profile's box is fitted and no selection is
// needed. No side is flat, so the box goes through unchanged.
TEST_F(Navigation, ZoomToSelectionFitsTheProfileInTheProfileView)
{
    ctx.profiler.viewId = 1;
    ctx.profiler.box = SDoubleBBox{0, 0, 0, 10, 20, 30};
    stack().startChooseFunction();
    press(50, 50);
    EXPECT_EQ(ctx.views.calls, QStringList{"fit 0 0 0 10 20 30 in 1"});
}

// The lock is tested on the click, not on the start, so the user can unlock the zoom and click
// again with the same tool.
TEST_F(Navigation, ZoomToSelectionRefusesAZoomLockedCamera)
{
    ctx.view().camera.lockZoom(true);
    stack().startChooseFunction();
    press(50, 50);
    EXPECT_EQ(ctx.notifier.messageTexts(), QStringList{"VexalViewer|Zoom is locked. Unlock zoom before using this function."});
    EXPECT_TRUE(ctx.views.calls.isEmpty());
    EXPECT_EQ(ctx.stack->getFunctionOnTop(), chooseViewportFunctionId); // the tool stays
}

// Turning to the top needs a free rotation, so the lock is lifted for the turn and then set again.
// The page view of the clicked viewport is switched off as well.
TEST_F(Navigation, ZoomToSelectionOfRastersTurnsToTheTopAndKeepsTheRotationLock)
{
    ctx.shell.imagesSelected = true;
    ctx.shell.selectedBox = SDoubleBBox{0, 0, 0, 10, 10, 10};
    ctx.document.pageView = 1;
    ctx.view().camera.lockRotation(true);
    stack().startChooseFunction();
    // Drops what starting the tool may have recorded, so only the calls of the click are compared.
    ctx.shell.calls.clear();
    press(50, 50);
    EXPECT_EQ(ctx.shell.calls, (QStringList{"unlock 1", "lock 1"}));
    EXPECT_EQ(ctx.document.calls, QStringList{"disablePage 1"});
    EXPECT_EQ(ctx.views.calls, (QStringList{"top 1", "fit 0 0 0 10 10 10 in 1"}));
    EXPECT_TRUE(ctx.view().camera.getRotationLocked());
}

// The centre is the middle of the box on each axis: (0 + 10) / 2 = 5, (2 + 12) / 2 = 7, (4 + 14) /
// 2 = 9.
TEST_F(Navigation, CentreOnSelectionCentresOnTheBoxAndEnds)
{
    ctx.shell.selectedBox = SDoubleBBox{0, 2, 4, 10, 12, 14};
    stack().startCenterFunction();
    EXPECT_FALSE(stack().dynamicUpdate(5, 5, Qt::NoModifier, ctx.viewport()));
    press(50, 50);
    EXPECT_EQ(ctx.views.calls, QStringList{"center 5 7 9 in 1"});
    release(50, 50);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

TEST_F(Navigation, CentreOnPointCentresOnEveryClickUntilARightClick)
{
    stack().startCenterOnPointFunction();
    EXPECT_EQ(ctx.views.cursors.last(), GunpointCursorRed);
    press(200, 150);
    release(200, 150);
    // Copied before the second press, which overwrites the stack's parameters with its own point.
    const CVector3d first = ctx.stack->getFunctionParams().globalCoords;
    press(210, 150);
    release(210, 150);
    ASSERT_EQ(ctx.views.calls.size(), 2);
    EXPECT_EQ(ctx.views.calls[0], QStringLiteral("center %1 %2 %3 in 1").arg(first.m_X).arg(first.m_Y).arg(first.m_Z));
    EXPECT_EQ(ctx.toolNames(), QStringList{"Center on point"});
    rpress(10, 10);
    rrelease(10, 10);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_TRUE(ctx.views.cursors.contains(DefaultCursor));
}

} // namespace
