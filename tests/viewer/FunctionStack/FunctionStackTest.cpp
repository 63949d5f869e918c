// The function stack: its idle start, the event record, forwarding to the top tool, the base
// push and pop, snap requests with their snapshot, answers by request id, the snap marker and
// the point-data check of the start slots.
#include "FunctionStack/FunctionStack.h"
#include "ToolTestSupport.h"
#include "Views/Viewport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Starts each test with the probe tool on top of a started stack. The probe writes the calls it
// receives to the log as text, so the tests compare lists of strings to check which calls came and
// in what order.
class FunctionStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx.startStack();
        probe = BaseFunctionPtr(new ProbeTool(ctx, "probe", log));
        ctx.stack->pushFunction(probe);
        // Pushing the probe has already logged its activation. The log is emptied so that a test
        // sees just what its own events cause.
        log.clear();
    }
    FakeContext ctx;
    QStringList log;
    BaseFunctionPtr probe;
};

TEST(FunctionStackStart, IsEmptyUntilTheEventLoopStartsTheIdleTool)
{
    FakeContext ctx;
    EXPECT_EQ(ctx.stack->size(), 0);
    // The spy is attached before the event loop runs, otherwise the push of the idle tool would go
    // unseen.
    QSignalSpy pushed(ctx.stack.get(), &FunctionStack::functionPushed);
    QCoreApplication::processEvents();
    EXPECT_EQ(ctx.toolNames(), QStringList{"Idle"});
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed[0][0].toString(), "Idle");
    EXPECT_EQ(pushed[0][1].toString(), "ok");
}

TEST(FunctionStackBase, PopKeepsTheLastToolAndPushCoversTheTop)
{
    FakeContext ctx;
    // A plain FunctionStack beside the one the context owns, to test push and pop of the base
    // class itself. It too gets its idle tool only from processEvents().
    FunctionStack plain(ctx);
    QCoreApplication::processEvents();
    QSignalSpy popped(&plain, &FunctionStack::functionPopped);
    // With one tool left the call does nothing and emits no signal, so the stack is not emptied by
    // a pop.
    plain.popFunction();
    EXPECT_EQ(plain.size(), 1);
    EXPECT_EQ(popped.size(), 0);

    QStringList log;
    plain.pushFunction(BaseFunctionPtr(new ProbeTool(ctx, "a", log)));
    plain.pushFunction(BaseFunctionPtr(new ProbeTool(ctx, "b", log)));
    plain.popFunction();
    // The order matters to tools that hold shared state: the covered tool is deactivated before
    // the new one is activated, and on a pop the top one is deactivated before the uncovered one
    // is activated again. Afterwards the idle tool and "a" remain, hence the size of 2.
    EXPECT_EQ(log, (QStringList{"a activate", "a deactivate", "b activate", "b deactivate", "a activate"}));
    EXPECT_EQ(plain.size(), 2);
    EXPECT_EQ(popped.size(), 1);
}

TEST_F(FunctionStackTest, EventsReachTheTopToolWithTheRecordFilled)
{
    const Viewport vp = ctx.viewport();
    EXPECT_TRUE(ctx.stack->dynamicUpdate(10, 20, Qt::ShiftModifier, vp));
    EXPECT_TRUE(ctx.stack->dataPointBegin(11, 21, vp));
    EXPECT_TRUE(ctx.stack->dataPointEnd(12, 22, vp));
    // Presses and releases carry no modifiers of their own; they use those of the last move. This
    // move without Shift is therefore what clears it for the right button events.
    ctx.stack->dynamicUpdate(13, 23, Qt::NoModifier, vp);
    EXPECT_TRUE(ctx.stack->breakPointBegin(14, 24, vp));
    EXPECT_TRUE(ctx.stack->breakPointEnd(15, 25, vp));
    EXPECT_TRUE(ctx.stack->wheel(-120));
    EXPECT_TRUE(ctx.stack->backspace());
    // A press after a Shift move sees Shift, though nothing moved since.
    EXPECT_EQ(log, (QStringList{"probe move 10 20 v1 shift", "probe press 11 21 v1 shift",
                                "probe release 12 22 v1 shift", "probe move 13 23 v1",
                                "probe rpress 14 24 v1", "probe rrelease 15 25 v1", "probe wheel -120",
                                "probe backspace"}));
    EXPECT_EQ(ctx.stack->getLastEventViewportId(), 1);
    // The probe reports the id of the distance tool, so this shows that the id comes from the tool
    // on top.
    EXPECT_EQ(ctx.stack->getFunctionOnTop(), MeasureDistanceFunctionId);
    const FunctionParams& p = ctx.stack->getFunctionParams();
    // The position is that of the right release, the last event that had one. The wheel and
    // backspace calls pass no coordinates and leave the record as it was.
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 25);
    EXPECT_NEAR(p.pixelSize, 0.1, 1e-12);
    EXPECT_NEAR(p.cameraCoords.m_Z, -50.0, 1e-9);
}

TEST_F(FunctionStackTest, EveryMoveRequestsASnapWithANewId)
{
    QSignalSpy started(ctx.stack.get(), &FunctionStack::snapStarted);
    // The planes are stored by view id, and 1 is the id of the view that the moves go to.
    ctx.sections.sectionPlanes[1] = {CPlane(CVector3d(1, 0, 0), 5.0)};
    ctx.sections.boxPlanes[1] = {CPlane(CVector3d(0, 1, 0), 6.0)};
    ctx.stack->dynamicUpdate(100, 100, Qt::NoModifier, ctx.viewport());
    ctx.stack->dynamicUpdate(120, 100, Qt::NoModifier, ctx.viewport());
    ASSERT_EQ(started.size(), 2);
    // The second request is examined in full, while the first is needed just for its id. Ids count
    // up from 1 on each new stack.
    const SnapRequest r = started[1][0].value<SnapRequest>();
    EXPECT_EQ(started[0][0].value<SnapRequest>().snapId, 1);
    EXPECT_EQ(r.snapId, 2);
    EXPECT_EQ(r.viewId, 1);
    EXPECT_EQ(r.center, ctx.stack->getFunctionParams().globalCoords);
    EXPECT_NEAR(r.radius, 0.5, 1e-12); // five pixels of 0.1
    EXPECT_EQ(r.direction, ctx.view().camera.getZAxis()); // orthographic: back to the viewer
    EXPECT_EQ(r.right, ctx.view().camera.getXAxis());
    // The lists are compared in order: the section planes come first and the box planes after
    // them.
    EXPECT_EQ(r.clippingPlanes, (QList<CPlane>{CPlane(CVector3d(1, 0, 0), 5.0), CPlane(CVector3d(0, 1, 0), 6.0)}));
}

TEST_F(FunctionStackTest, APerspectiveLineOfSightRunsToTheEye)
{
    // Set before the move, because the request takes its direction from the camera at the time of
    // the event.
    ctx.view().camera.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    QSignalSpy started(ctx.stack.get(), &FunctionStack::snapStarted);
    ctx.stack->dynamicUpdate(300, 40, Qt::NoModifier, ctx.viewport());
    const SnapRequest r = started[0][0].value<SnapRequest>();
    // In perspective the line of sight differs from pixel to pixel, so it is worked out from the
    // requested centre to the camera's origin and scaled to length 1. The pixel is well off the
    // middle of the view, where this differs from the camera's axis.
    const CVector3d expected = (ctx.view().camera.getOrigin() - r.center).GetNormalized();
    EXPECT_NEAR((r.direction - expected).GetLength(), 0.0, 1e-12);
}

TEST_F(FunctionStackTest, AListeningSnapperGetsASnapshotOfTheView)
{
    ctx.view().providers = {PointsProviderPtr(new ListProvider("a", {}, ctx.origin)),
                            PointsProviderPtr(new ListProvider("b", {}, ctx.origin))};
    ctx.view().options.setCloudClasses({2, 6});
    SnapRequest received;
    // The lambda plays the snapper. It is called directly within dynamicUpdate(), so the request
    // is filled in by the time that call returns.
    QObject::connect(ctx.stack.get(), &FunctionStack::snapStarted, [&](const SnapRequest& r) { received = r; });
    ctx.stack->dynamicUpdate(100, 100, Qt::NoModifier, ctx.viewport());
    EXPECT_TRUE(received.hasView);
    ASSERT_EQ(received.providers.size(), 2);
    // The pointers are compared, not the contents: a request that shared the view's providers
    // would fail here.
    EXPECT_NE(received.providers[0], ctx.view().providers[0]); // copies, not the view's own
    EXPECT_EQ(received.visibleClasses, (QSet<quint16>{2, 6}));
    EXPECT_EQ(received.globalOrigin, ctx.origin);
    EXPECT_FALSE(bool(received.profileContains));

    // The cloud classes 2 and 6 are still set but must drop out because clouds are not displayed,
    // which leaves the model class 9. Making view 1 the profile view in the same step is what
    // gives the request its profileContains function.
    ctx.view().options.setCloudDisplayMode(EDM_NONE); // clouds hidden, models shown
    ctx.view().options.setModelDisplayMode(EDM_CLASS);
    ctx.view().options.setModelClasses({9});
    ctx.shell.profileView = 1;
    ctx.stack->dynamicUpdate(100, 100, Qt::NoModifier, ctx.viewport());
    EXPECT_EQ(received.visibleClasses, (QSet<quint16>{9}));
    EXPECT_TRUE(bool(received.profileContains));
}

TEST_F(FunctionStackTest, OnlyAnswersToTheLatestRequestReachTheTool)
{
    // Ten moves make the requests 1 to 10, and each new one outdates those before it, so only an
    // answer with id 10 still counts.
    for (int i = 0; i < 10; ++i)
        ctx.stack->dynamicUpdate(100 + i, 100, Qt::NoModifier, ctx.viewport());
    log.clear();
    for (int id = 1; id <= 9; ++id)
        ctx.stack->snapResult(id, CVector3d(id, 0, 0));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(ctx.stack->getSnapCoords().has_value());
    // Nine outdated answers, nine repaints, though none reaches the tool or sets the marker. The
    // ten moves made with the probe on top add nothing to the count.
    EXPECT_EQ(ctx.views.repaints, 9); // every answer repaints

    ctx.stack->snapResult(10, CVector3d(3.0, 4.0, 5.0));
    EXPECT_EQ(log, QStringList{"probe snap 3 4 5"});
    // The accepted answer replaces the picked point as well as filling the snap point, so a tool
    // that reads globalCoords gets the snapped position.
    EXPECT_EQ(ctx.stack->getFunctionParams().globalCoords, CVector3d(3.0, 4.0, 5.0));
    EXPECT_EQ(ctx.stack->getFunctionParams().globalSnapCoords, CVector3d(3.0, 4.0, 5.0));
    EXPECT_EQ(ctx.views.repaints, 10);

    // The next move hides the marker until its own answer comes.
    ctx.stack->dynamicUpdate(100, 100, Qt::NoModifier, ctx.viewport());
    EXPECT_FALSE(ctx.stack->getSnapCoords().has_value());
}

TEST_F(FunctionStackTest, TheSnapMarkerIsAYellowSquareOfTenPixels)
{
    ctx.stack->dynamicUpdate(100, 100, Qt::NoModifier, ctx.viewport());
    // Id 1 is right because this is the first move on a new stack. Another move placed before it
    // would need a higher id here, or the answer would be dropped as outdated.
    ctx.stack->snapResult(1, CVector3d(3.0, 4.0, 5.0));
    ctx.stack->render(ctx.engine);
    EXPECT_EQ(log.last(), "probe render"); // the tool draws first
    const auto lines = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 1u);
    const RecordingRenderingEngine::Draw& d = lines[0];
    // The count is of segments, and each has two vertices, so the loop below goes over eight. The
    // half side of 0.5 is five pixels of 0.1.
    EXPECT_EQ(d.count, 4);
    // Edges 3-0, 0-1, 1-2, 2-3 of the square with half side 0.5 around the point.
    const float xs[8] = {2.5f, 2.5f, 2.5f, 3.5f, 3.5f, 3.5f, 3.5f, 2.5f};
    const float ys[8] = {3.5f, 4.5f, 4.5f, 4.5f, 4.5f, 3.5f, 3.5f, 3.5f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(d.x(i), xs[i]) << i;
        EXPECT_FLOAT_EQ(d.y(i), ys[i]) << i;
        EXPECT_FLOAT_EQ(d.z(i), 5.0f) << i;
        EXPECT_EQ(d.color(i), QColor(Qt::yellow));
    }
}

TEST_F(FunctionStackTest, InTheProfileViewTheMarkerIsDrawnThroughTheProfile)
{
    // View 1 receives the events, so naming it as the profile view sends the marker through the
    // profiler.
    ctx.shell.profileView = 1;
    ctx.stack->dynamicUpdate(100, 100, Qt::NoModifier, ctx.viewport());
    ctx.stack->snapResult(1, CVector3d(3.0, 4.0, 5.0));
    ctx.stack->render(ctx.engine);
    EXPECT_EQ(ctx.profiler.profileDraws, 1);
    const auto lines = ctx.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 1u);
    // Vertex 1 is the corner at 3.0 - 0.5, the same place as in the plain view.
    EXPECT_FLOAT_EQ(lines[0].x(1), 2.5f); // laid out in profile coordinates, mapped back
}

// Neither a move nor an answer has come, so rendering leaves no lines at all in the record.
TEST_F(FunctionStackTest, NoMarkerWithoutAnAnswer)
{
    ctx.stack->render(ctx.engine);
    EXPECT_TRUE(ctx.engine.drawsOf(RecordingRenderingEngine::Lines).empty());
}

TEST_F(FunctionStackTest, StartSlotsThatNeedPointDataAskThroughTheNotifier)
{
    ctx.shell.pointData = false;
    // With no point data the call returns false and also sends the given text to the notifier,
    // once.
    EXPECT_FALSE(ctx.stack->requirePointData("Measure angle function requires at least one point cloud file attached."));
    EXPECT_EQ(ctx.notifier.messageTexts(),
              QStringList{"Information|Measure angle function requires at least one point cloud file attached."});
    EXPECT_EQ(ctx.notifier.messages[0].kind, MessageKind::Information);

    ctx.notifier.clear();
    ctx.shell.pointData = true; // a cloud or a server download
    // The text is needed only for the refusal, so with data present it goes nowhere and the
    // notifier stays empty.
    EXPECT_TRUE(ctx.stack->requirePointData("unused"));
    EXPECT_TRUE(ctx.notifier.messages.isEmpty());
}

} // namespace
