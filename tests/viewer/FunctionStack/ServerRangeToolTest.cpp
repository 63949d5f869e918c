// The server download range tool as event sequences on the stack: the box it hands on, the
// rectangle it draws and how it ends.
#include "FunctionStack/CreateBoundBoxServerFunction.h"
#include "ToolTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Runs the range tool in a viewport of 400 by 300 pixels. There is no helper for the right
// release, since the tool restarts or ends on the right press alone.
class ServerRange : public ::testing::Test {
protected:
    ServerRange() : ctx(400, 300) { ctx.startStack(); }
    TwoLevelFunctionStack& stack() { return *ctx.stack; }
    void press(int x, int y) { stack().dataPointBegin(x, y, ctx.viewport()); }
    void release(int x, int y) { stack().dataPointEnd(x, y, ctx.viewport()); }
    void rpress(int x, int y) { stack().breakPointBegin(x, y, ctx.viewport()); }
    void move(int x, int y) { stack().dynamicUpdate(x, y, Qt::NoModifier, ctx.viewport()); }
    // Needs a recorded signal, because first() on an empty list is undefined; the tests assert the
    // count before they call it.
    SDoubleBBox box(const QSignalSpy& spy) const { return spy.first().first().value<SDoubleBBox>(); }
    FakeContext ctx;
};

} // namespace

// The box is handed on and the tool ends with the second press, without waiting for its release.
TEST_F(ServerRange, TwoCornersGiveTheAbsoluteBoxAndEndTheTool)
{
    CreateBoundBoxServerFunction* tool = stack().startCreateBoundBoxServer();
    // The spy must be attached before the corners are clicked, as it records only signals sent
    // after its creation.
    QSignalSpy emitted(tool, &CreateBoundBoxServerFunction::emitServerBoundBox);
    EXPECT_TRUE(ctx.shell.calls.contains("funcName PointsFromServer"));
    press(100, 50);
    release(100, 50);
    move(200, 150);
    stack().render(ctx.engine);
    auto lines = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color(0), QColor(Qt::yellow));
    // The band follows the drag as it is: 10 by 10 stays square although the viewport is 4:3.
    EXPECT_NEAR(lines[0].x(4) - lines[0].x(1), 10.0, 1e-4);   // 100 pixels of 0.1
    EXPECT_NEAR(lines[0].y(5) - lines[0].y(1), 10.0, 1e-4);

    press(200, 150);
    ASSERT_EQ(emitted.size(), 1);
    const SDoubleBBox b = box(emitted);
    EXPECT_NEAR(b.m_XMax - b.m_XMin, 10.0, 1e-9);
    EXPECT_NEAR(b.m_YMax - b.m_YMin, 10.0, 1e-9);
    // These loose bounds only tell absolute coordinates from relative ones; the size is checked
    // exactly above.
    EXPECT_GT(b.m_XMin, 900.0);   // the origin (1000, 2000, 100) added back
    EXPECT_GT(b.m_YMin, 1900.0);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}

// Both corners share a height, so the band has no area and is not drawn. The second press still
// hands on a box, 200 pixels * 0.1 = 20 wide and 0 high, so a receiver must cope with a side of
// zero.
TEST_F(ServerRange, AFlatDragDrawsNothingYetGivesItsBox)
{
    CreateBoundBoxServerFunction* tool = stack().startCreateBoundBoxServer();
    QSignalSpy emitted(tool, &CreateBoundBoxServerFunction::emitServerBoundBox);
    press(100, 50);
    release(100, 50);
    move(300, 50);   // same height
    stack().render(ctx.engine);
    EXPECT_TRUE(ctx.engine.drawsOf(RecordingRenderingEngine::Lines).empty());
    press(300, 50);
    ASSERT_EQ(emitted.size(), 1);
    EXPECT_NEAR(box(emitted).m_XMax - box(emitted).m_XMin, 20.0, 1e-9);
    EXPECT_NEAR(box(emitted).m_YMax - box(emitted).m_YMin, 0.0, 1e-9);
}

// The first right press drops the corner and keeps the tool, the second ends it. The signal count
// stays 0 through both, so a cancelled range never reaches the receiver.
TEST_F(ServerRange, ARightPressRestartsOrEndsWithoutABox)
{
    CreateBoundBoxServerFunction* tool = stack().startCreateBoundBoxServer();
    QSignalSpy emitted(tool, &CreateBoundBoxServerFunction::emitServerBoundBox);
    press(100, 50);
    release(100, 50);
    move(200, 150);
    rpress(200, 150);   // back to the first corner
    ctx.engine.clearRecord();
    stack().render(ctx.engine);
    EXPECT_TRUE(ctx.engine.drawsOf(RecordingRenderingEngine::Lines).empty());
    rpress(200, 150);   // no corner: the tool ends
    EXPECT_EQ(emitted.size(), 0);
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
}
