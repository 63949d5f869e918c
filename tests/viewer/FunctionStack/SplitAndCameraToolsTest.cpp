// The split tools on a real split tree, and the define-camera tool with the camera
// definitions, as event sequences on the stack.
#include "FunctionStack/DefineCameraFunction.h"
#include "FunctionStack/SplitViewHorizontalFunction.h"
#include "FunctionStack/SplitViewVerticalFunction.h"
#include "ToolTestSupport.h"
#include "Views/Viewport.h"

#include <gtest/gtest.h>

namespace {

// Drives the split tools and the define-camera tool through a TwoLevelFunctionStack with
// window-pixel events, then checks the tools' state and what the fakes in FakeContext recorded.
// Both fixtures call startStack before the first event, so the idle tool is already running and
// its startup entries are out of the logs. A split press changes the viewport tree, so those tests
// look the viewport up again for each event, while the camera tests stay in view 1.
class SplitTools : public ::testing::Test {
protected:
    SplitTools() : ctx(800, 600) { ctx.startStack(); }
    TwoLevelFunctionStack& stack() { return *ctx.stack; }
    const Viewport& at(int x, int y) { return ctx.splitter.getViewportAt(x, y); }
    // The cast is unchecked, so call this only while a split tool is on top; once the idle tool
    // has taken over, it would refer to the wrong type.
    SplitViewFunction& tool() { return static_cast<SplitViewFunction&>(*stack().functionAt(stack().size() - 1)); }
    FakeContext ctx;
    QStringList log;
};

TEST_F(SplitTools, TheHorizontalToolPreviewsAndCutsIntoUpperAndLower)
{
    stack().startSplitViewHorizontalFunction();
    EXPECT_EQ(ctx.shell.calls, QStringList{"funcName SplitHz"});
    EXPECT_EQ(ctx.toolNames(), (QStringList{"Idle", "Split view"}));
    stack().dynamicUpdate(300, 250, Qt::NoModifier, at(300, 250));
    EXPECT_EQ(tool().getSplitLineStart(), QPoint(0, 250));
    EXPECT_EQ(tool().getSplitLineEnd(), QPoint(800, 250));

    stack().render(ctx.engine);
    EXPECT_TRUE(ctx.engine.calls.contains("setOrthoProjection 0 799 0 599 -1 1"));
    const auto lines = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].count, 1);
    EXPECT_FLOAT_EQ(lines[0].lineWidth, 1.5f);
    EXPECT_FALSE(lines[0].depthTest);
    EXPECT_FLOAT_EQ(lines[0].y(0), 250.0f);
    EXPECT_FLOAT_EQ(lines[0].x(1), 800.0f);
    EXPECT_EQ(lines[0].color(1), QColor(Qt::yellow));
    EXPECT_TRUE(ctx.engine.depthTest); // on again

    stack().dataPointBegin(300, 250, at(300, 250));
    EXPECT_EQ(ctx.splitter.getNumberOfViewports(), 2);
    EXPECT_EQ(at(300, 100).getId() != at(300, 500).getId(), true);
    EXPECT_EQ(tool().getSplitLineStart(), QPoint(-1, -1));
    // startStack does not clear views.calls, so the exact match also shows that the preview and
    // the render above asked for no redraw of their own.
    EXPECT_EQ(ctx.views.calls, QStringList{"renderAll"});
    EXPECT_EQ(stack().getFunctionOnTop(), SplitViewHorizontalId); // stays for further cuts
}

TEST_F(SplitTools, NoPreviewWhereTheViewportIsTooSmall)
{
    stack().startSplitViewVerticalFunction();
    stack().dynamicUpdate(50, 300, Qt::NoModifier, at(50, 300)); // 50 pixels from the left edge
    EXPECT_EQ(tool().getSplitLineStart(), QPoint(-1, -1));
    EXPECT_EQ(tool().getSplitLineEnd(), QPoint(-1, -1));
    stack().dynamicUpdate(400, 300, Qt::NoModifier, at(400, 300));
    EXPECT_EQ(tool().getSplitLineStart(), QPoint(400, 0));
    EXPECT_EQ(tool().getSplitLineEnd(), QPoint(400, 600));
}

TEST_F(SplitTools, TheFourthViewEndsInTheIdleTool)
{
    // The probe replaces Idle at the bottom, so an Idle at the end can only have been started
    // anew, not uncovered.
    stack().pushFunction(BaseFunctionPtr(new ProbeTool(ctx, "distance", log)));
    stack().startSplitViewVerticalFunction();
    stack().dataPointBegin(400, 300, at(400, 300));
    stack().dataPointBegin(200, 300, at(200, 300));
    EXPECT_EQ(ctx.splitter.getNumberOfViewports(), 3);
    EXPECT_EQ(stack().getFunctionOnTop(), SplitViewVerticallId);
    // Widths go from 800 to 400 and 400, then the left half to 200 and 200, and now the right half
    // likewise, which makes four views.
    stack().dataPointBegin(600, 300, at(600, 300));
    EXPECT_EQ(ctx.splitter.getNumberOfViewports(), 4);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

TEST_F(SplitTools, AHorizontalRightClickGivesTheToolBelowBackAVerticalOneEndsIt)
{
    stack().pushFunction(BaseFunctionPtr(new ProbeTool(ctx, "distance", log)));
    stack().startSplitViewHorizontalFunction();
    stack().breakPointBegin(300, 250, at(300, 250));
    EXPECT_EQ(ctx.toolNames(), QStringList{"distance"});

    stack().startSplitViewVerticalFunction();
    stack().breakPointBegin(300, 250, at(300, 250));
    // Starting the idle tool, an editing tool, takes off the probe below as well, where the
    // horizontal tool only gave way to it.
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

class DefineCamera : public ::testing::Test {
protected:
    DefineCamera()
    {
        ctx.startStack();
        ctx.stack->startDefineCameraFunction();
    }
    void press(int x, int y) { ctx.stack->dataPointBegin(x, y, ctx.viewport()); }
    void rpress() { ctx.stack->breakPointBegin(5, 5, ctx.viewport()); }
    void move(int x, int y) { ctx.stack->dynamicUpdate(x, y, Qt::NoModifier, ctx.viewport()); }
    // This is an event as well as a query: the move reaches the tool, so between the two clicks it
    // also shifts the target.
    CVector3d pointAt(int x, int y)
    {
        move(x, y);
        return ctx.stack->getFunctionParams().globalCoords;
    }
    DefineCameraFunction& tool() { return static_cast<DefineCameraFunction&>(*ctx.stack->functionAt(0)); }
    FakeContext ctx;
};

TEST_F(DefineCamera, TheTargetFollowsThePointerBetweenTheClicks)
{
    EXPECT_EQ(ctx.shell.calls, QStringList{"funcName Camera"});
    const CVector3d position = pointAt(100, 100);
    press(100, 100);
    EXPECT_EQ(ctx.cameras.current, 1);
    const CVector3d between = pointAt(150, 120);
    EXPECT_EQ(ctx.cameras.definitions[1], qMakePair(position, between));
    const CVector3d target = pointAt(200, 140);
    press(200, 140);
    EXPECT_EQ(tool().getMode(), DefineCameraFunction::Display);
    move(300, 10); // no longer followed
    EXPECT_EQ(ctx.cameras.definitions[1], qMakePair(position, target));
    EXPECT_FALSE(ctx.stack->dataPointBegin(250, 250, ctx.viewport())); // ignored

    // In Display mode the right click removes nothing, so number 1 stays taken and the next press
    // creates 2.
    rpress(); // keeps the finished definition
    press(10, 10);
    EXPECT_EQ(ctx.cameras.definitions.keys(), (QList<int>{1, 2}));
}

TEST_F(DefineCamera, ARightClickAfterThePositionRemovesTheNewDefinition)
{
    press(100, 100);
    rpress();
    EXPECT_TRUE(ctx.cameras.definitions.isEmpty());
    EXPECT_EQ(tool().getMode(), DefineCameraFunction::DefinePosition);
    press(100, 100);
    EXPECT_EQ(ctx.cameras.definitions.keys(), QList<int>{1}); // the same number again
}

TEST_F(DefineCamera, AClickRightAfterASnapAnswerUsesTheSnappedPoint)
{
    move(100, 100);
    // The answer has to arrive between the move and the press; the press then takes (7, 8, 9) and
    // not the unprojected point under the pointer.
    ctx.stack->snapResult(1, CVector3d(7.0, 8.0, 9.0));
    press(100, 100);
    EXPECT_EQ(ctx.cameras.definitions[1].first, CVector3d(7.0, 8.0, 9.0));

    // The new move discards the earlier answer; a kept one would make the target (7, 8, 9) again.
    const CVector3d cursor = pointAt(120, 120); // a move without an answer
    press(120, 120);
    EXPECT_EQ(ctx.cameras.definitions[1].second, cursor);
}

} // namespace
