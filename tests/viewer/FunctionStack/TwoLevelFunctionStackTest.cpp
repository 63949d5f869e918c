// The two-level stack: editing and view levels, the temporary rotate mode, the preset's
// removal of a rotate tool, drawing order, and the idle tool.
#include "FunctionStack/IdleFunction.h"
#include "FunctionStack/RotateCameraFunction.h"
#include "FunctionStack/TwoLevelFunctionStack.h"
#include "ToolTestSupport.h"
#include "Views/Viewport.h"

#include <gtest/gtest.h>

namespace {

class TwoLevelStack : public ::testing::Test {
protected:
    void SetUp() override { ctx.startStack(); }
    BaseFunctionPtr editing(const QString& name) { return BaseFunctionPtr(new ProbeTool(ctx, name, log)); }
    BaseFunctionPtr viewTool(const QString& name) { return BaseFunctionPtr(new ProbeTool(ctx, name, log, true)); }
    TwoLevelFunctionStack& stack() { return *ctx.stack; }
    // A Ctrl+drag with one button, as the renderer routes it.
    void ctrlDrag(bool left)
    {
        const Viewport vp = ctx.viewport();
        stack().startRotateMode();
        left ? stack().dataPointBegin(100, 100, vp) : stack().breakPointBegin(100, 100, vp);
        stack().dynamicUpdate(110, 120, Qt::ControlModifier, vp);
        left ? stack().dataPointEnd(110, 120, vp) : stack().breakPointEnd(110, 120, vp);
        stack().endRotateMode();
    }

    FakeContext ctx;
    QStringList log;
};

// A probe that also records being taken off for good.
class EndingProbe : public ProbeTool {
public:
    EndingProbe(FunctionContext& context, const QString& name, QStringList& log, QStringList& ends, bool viewTool)
        : ProbeTool(context, name, log, viewTool), m_ends(ends)
    {
    }
    void end() override { m_ends << getName(); }

private:
    QStringList& m_ends;
};

TEST_F(TwoLevelStack, AViewToolSitsAboveTheEditingToolAndAnEditingToolEndsBoth)
{
    stack().pushFunction(viewTool("zoom"));
    EXPECT_EQ(ctx.toolNames(), (QStringList{"Idle", "zoom"}));
    stack().pushFunction(editing("distance"));
    EXPECT_EQ(ctx.toolNames(), QStringList{"distance"});
    EXPECT_EQ(ctx.stackSignals, (QStringList{"push zoom|probing", "pop", "pop", "push distance|probing"}));
    // Only the top tool is deactivated; the idle tool was deactivated when covered.
    EXPECT_EQ(log, (QStringList{"zoom activate", "zoom deactivate", "distance activate"}));
}

TEST_F(TwoLevelStack, AViewToolReplacesTheViewToolAndKeepsTheEditingTool)
{
    stack().pushFunction(editing("distance"));
    stack().pushFunction(viewTool("zoom"));
    stack().pushFunction(viewTool("split"));
    EXPECT_EQ(ctx.toolNames(), (QStringList{"distance", "split"}));
    stack().popFunction();
    EXPECT_EQ(ctx.toolNames(), QStringList{"distance"});
    EXPECT_EQ(log.last(), "distance activate");
}

TEST_F(TwoLevelStack, PoppingTheLastToolStartsAFreshIdleTool)
{
    stack().pushFunction(editing("distance"));
    ctx.stackSignals.clear();
    stack().popFunction();
    EXPECT_EQ(ctx.stackSignals, (QStringList{"pop", "push Idle|ok"}));
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_EQ(log.last(), "distance deactivate");
}

TEST_F(TwoLevelStack, ToolsTakenOffForGoodAreEndedCoveredOnesAreNot)
{
    QStringList ends;
    const auto tool = [&](const QString& name, bool view) {
        return BaseFunctionPtr(new EndingProbe(ctx, name, log, ends, view));
    };
    stack().pushFunction(tool("distance", false));
    stack().pushFunction(tool("zoom", true)); // covers the distance tool
    stack().pushFunction(tool("split", true)); // replaces the zoom tool
    ctrlDrag(false);                           // the rotate mode covers and gives back
    EXPECT_EQ(ends, QStringList{"zoom"});
    stack().popFunction();                     // Escape
    stack().pushFunction(tool("area", false)); // another editing tool
    stack().popFunction();                     // the last tool: the idle tool follows
    EXPECT_EQ(ends, (QStringList{"zoom", "split", "distance", "area"}));
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

TEST_F(TwoLevelStack, CtrlRightDragPansAndGivesTheToolBack)
{
    stack().pushFunction(editing("distance"));
    log.clear();
    ctrlDrag(false);
    EXPECT_EQ(ctx.toolNames(), QStringList{"distance"});
    EXPECT_FALSE(stack().isInRotateMode());
    EXPECT_EQ(log, (QStringList{"distance deactivate", "distance activate"}));
    EXPECT_EQ(ctx.view().translations, (QStringList{"100 100 110 120 0", "100 100 110 120 1"}));
}

TEST_F(TwoLevelStack, CtrlLeftDragEndsTheEditingTool)
{
    stack().pushFunction(editing("distance"));
    ctrlDrag(true);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_FALSE(stack().isInRotateMode());
}

// The rotation's release starts the idle tool, an editing tool: it ends the view tool and the
// editing tool under it alike, as it does over an editing tool alone.
TEST_F(TwoLevelStack, CtrlLeftDragOverAViewToolEndsBothAndLeavesIdle)
{
    stack().pushFunction(editing("distance"));
    stack().pushFunction(viewTool("zoom"));
    ctx.stackSignals.clear();
    ctrlDrag(true);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    EXPECT_EQ(ctx.stackSignals,
              (QStringList{"push Rotate camera|Rotate", "pop", "pop", "pop", "push Idle|ok"}));
    EXPECT_FALSE(stack().isInRotateMode());
}

TEST_F(TwoLevelStack, RotateModeStartsOnce)
{
    stack().startRotateMode();
    stack().startRotateMode();
    EXPECT_EQ(ctx.toolNames(), (QStringList{"Idle", "Rotate camera"}));
    EXPECT_TRUE(stack().isInRotateMode());
    EXPECT_EQ(stack().getFunctionOnTop(), RotateCameraFunctionId);
    EXPECT_EQ(ctx.stackSignals, QStringList{"push Rotate camera|Rotate"});
    stack().endRotateMode();
    stack().endRotateMode();
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

TEST_F(TwoLevelStack, ACameraPresetRemovesARotateToolOnLevelOne)
{
    stack().startRotateCameraFunction(); // the free-camera command
    EXPECT_EQ(stack().getFunctionOnTop(), RotateCameraFunctionId);
    EXPECT_FALSE(stack().isInRotateMode());
    ctx.views.setCameraTop(1);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});

    stack().pushFunction(viewTool("zoom"));
    stack().popIfRotateFunction(); // not a rotate tool: stays
    EXPECT_EQ(ctx.toolNames(), (QStringList{"Idle", "zoom"}));
}

TEST_F(TwoLevelStack, TheEditingToolDrawsUnderTheViewTool)
{
    stack().pushFunction(editing("distance"));
    stack().pushFunction(viewTool("zoom"));
    log.clear();
    stack().render(ctx.engine);
    EXPECT_EQ(log, (QStringList{"distance render", "zoom render"}));

    stack().startRotateMode(); // the middle tool does not draw
    log.clear();
    stack().render(ctx.engine);
    EXPECT_EQ(log, QStringList{"distance render"});
}

TEST_F(TwoLevelStack, TheIdleToolRestoresTheIdlePromptAndDoesNothing)
{
    EXPECT_EQ(ctx.shell.calls, QStringList{});
    stack().pushFunction(editing("distance"));
    stack().popFunction();
    EXPECT_EQ(ctx.shell.calls, QStringList{"idlePrompt"});
    EXPECT_TRUE(ctx.views.cursors.isEmpty()); // leaves the cursor alone
    EXPECT_FALSE(stack().dataPointBegin(10, 10, ctx.viewport()));
    EXPECT_FALSE(stack().dynamicUpdate(10, 10, Qt::NoModifier, ctx.viewport()));
}

} // namespace
