// The snapper: the search's portions and answers driven on the test's thread, then the worker
// thread behind the stack, with stale answers dropped and the GUI side editing what the
// request's snapshot holds while the search runs.
#include "FunctionStack/SnapSearch.h"
#include "FunctionStack/Snapper.h"
#include "ToolTestSupport.h"
#include "Views/Viewport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>

namespace {

using Point = ListProvider::Point;
const CVector3d kOrigin(1000.0, 2000.0, 100.0);

// A request looking straight down through (x, y), radius 0.5.
SnapRequest downAt(int snapId, double x, double y, QList<PointsProviderPtr> providers)
{
    SnapRequest r;
    r.viewId = 1;
    r.snapId = snapId;
    r.center = CVector3d(x, y, 0.0);
    r.direction = CVector3d(0.0, 0.0, 1.0);
    r.right = CVector3d(1.0, 0.0, 0.0);
    r.radius = 0.5;
    r.hasView = true;
    r.providers = std::move(providers);
    r.visibleClasses = {1, 2};
    r.globalOrigin = kOrigin;
    return r;
}

PointsProviderPtr cloud(const QString& name, std::vector<Point> points, std::shared_ptr<ListProvider::Log> log = {})
{
    return PointsProviderPtr(new ListProvider(name, std::move(points), kOrigin, std::move(log)));
}

// n points of class 1 spread along x from `from` to 0.4 off the line through (0, 0).
std::vector<Point> cluster(int n, float from = 0.0f)
{
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
        points.push_back({from + (0.4f - from) * float(i % 1000) / 1000.0f + 0.0001f, 0.0f, 0.0f, 1});
    return points;
}

class Search : public ::testing::Test {
protected:
    Search()
    {
        QObject::connect(&search, &SnapSearch::snapResult, [this](int id, const CVector3d& p) {
            answers << QStringLiteral("%1: %2 %3 %4").arg(id).arg(p.m_X).arg(p.m_Y).arg(p.m_Z);
        });
    }
    // Turns the event loop until the chain of portions ends.
    void finish()
    {
        for (int i = 0; i < 1000 && search.isSearching(); ++i)
            QCoreApplication::processEvents();
        ASSERT_FALSE(search.isSearching());
    }
    SnapSearch search;
    QStringList answers;
    std::shared_ptr<ListProvider::Log> log = std::make_shared<ListProvider::Log>();
};

TEST_F(Search, AnswersWithinTheRadiusOnly)
{
    search.snap(downAt(1, 0.0, 0.0, {cloud("a", {{0.49f, 0.0f, 3.0f, 1}})}));
    finish();
    EXPECT_EQ(answers, QStringList{"1: 0.49 0 3"});

    answers.clear();
    search.snap(downAt(2, 10.0, 0.0, {cloud("b", {{10.0f, 0.51f, 3.0f, 1}, {10.51f, 0.0f, 3.0f, 1}})}));
    finish();
    EXPECT_TRUE(answers.isEmpty()); // 5.1 pixels of 0.1 away
}

TEST_F(Search, ReportsEveryCloserPointAndKeepsTheFirstOfEqualOnes)
{
    std::vector<Point> far = cluster(199999, 0.2f);
    far.push_back({0.3f, 0.0f, 9.0f, 1});                 // first portion: 200000 points
    std::vector<Point> points = far;
    points.push_back({0.0f, -0.05f, 1.0f, 2});            // nearer, read in the first tick
    points.push_back({0.05f, 0.0f, 2.0f, 1});             // as near, read later: not taken
    search.snap(downAt(1, 0.0, 0.0, {cloud("a", points)}));
    finish();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0], "1: 0.2001 0 0");
    EXPECT_EQ(answers[1], "1: 0 -0.05 1");
}

TEST_F(Search, HiddenClassesClippedPointsAndPointsOffTheProfileAreNeverTaken)
{
    SnapRequest r = downAt(1, 0.0, 0.0,
                           {cloud("a", {{0.01f, 0.0f, -1.0f, 7},      // a hidden class
                                        {0.02f, 0.0f, 0.0f, 1},       // behind the clipping plane
                                        {-0.03f, 0.0f, -1.0f, 1},     // off the profile
                                        {0.04f, 0.0f, -1.0f, 2}})});  // the answer
    // Absolute z up to the origin's z less 0.5: relative z up to -0.5.
    r.clippingPlanes = {CPlane(CVector3d(0.0, 0.0, -1.0), kOrigin.m_Z - 0.5)};
    r.profileContains = [](const CVector3d& p) { return p.m_X >= 0.0; };
    search.snap(r);
    finish();
    EXPECT_EQ(answers, QStringList{"1: 0.04 0 -1"});
}

TEST_F(Search, LaterPortionsTakeEachProviderInTurnUntilAllAreEmpty)
{
    search.snap(downAt(1, 0.0, 0.0, {cloud("A", cluster(30000), log), cloud("B", cluster(40000), log),
                                     cloud("C", cluster(30000), log)}));
    finish();
    EXPECT_EQ(log->take(), (QStringList{"A 30000", "B 20000", "C 20000", "A 0", "C 10000", "B 20000", "C 0",
                                        "B 0"}));
}

TEST_F(Search, ANewRequestTakesOverTheRunningSearch)
{
    search.snap(downAt(1, 0.0, 0.0, {cloud("A", cluster(250000), log)}));
    ASSERT_TRUE(search.isSearching());
    search.snap(downAt(2, 50.0, 0.0, {cloud("B", {{50.2f, 0.0f, 0.0f, 1}, {50.1f, 0.0f, 0.0f, 1}}, log)}));
    finish();
    EXPECT_EQ(log->take(), (QStringList{"A 200000", "B 2", "B 0"}));
    EXPECT_EQ(answers.last(), "2: 50.1 0 0");
    for (const QString& a : answers.mid(1))
        EXPECT_TRUE(a.startsWith("2: ")) << a.toStdString();
}

TEST_F(Search, ThePreviousAnswerStandsWhileItLiesWithinTheRadius)
{
    search.snap(downAt(1, 0.0, 0.0, {cloud("a", {{0.1f, 0.0f, 0.0f, 1}})}));
    finish();
    answers.clear();
    // Only a farther point is read for the new line; the old answer comes at once.
    search.snap(downAt(2, 0.2, 0.0, {cloud("b", {{0.65f, 0.0f, 0.0f, 1}})}));
    EXPECT_EQ(answers, QStringList{"2: 0.1 0 0"});
    finish();
}

TEST_F(Search, SearchAllTakesTheNearestPointWithinReachOfEveryProviderAtOnce)
{
    // The nearest point overall lies in the second provider, behind a nearer one of a hidden
    // class; the first provider's points are farther.
    const auto request = [&](QList<PointsProviderPtr> providers) {
        return downAt(1, 0.0, 0.0, std::move(providers));
    };
    const std::optional<CVector3d> found = SnapSearch::searchAll(request(
        {cloud("A", cluster(250000, 0.2f), log),
         cloud("B", {{0.01f, 0.0f, 1.0f, 7}, {0.0f, 0.03f, 2.0f, 2}, {0.3f, 0.0f, 3.0f, 1}}, log)}));
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->m_X, 0.0, 1e-6);
    EXPECT_NEAR(found->m_Y, 0.03, 1e-6);
    EXPECT_NEAR(found->m_Z, 2.0, 1e-6); // relative to the request's origin
    EXPECT_EQ(log->take(), (QStringList{"A 200000", "A 50000", "A 0", "B 3", "B 0"})) << "every point is read";
    EXPECT_TRUE(answers.isEmpty()) << "nothing is signalled";
    EXPECT_FALSE(search.isSearching());

    // Nothing within the radius, no view, no provider: no point.
    EXPECT_FALSE(SnapSearch::searchAll(request({cloud("C", {{0.51f, 0.0f, 0.0f, 1}, {0.0f, -0.6f, 0.0f, 2}})})));
    SnapRequest noView = request({cloud("D", {{0.0f, 0.0f, 0.0f, 1}})});
    noView.hasView = false;
    EXPECT_FALSE(SnapSearch::searchAll(noView));
    EXPECT_FALSE(SnapSearch::searchAll(request({})));
}

// Claims points for the pass and delivers none.
class EmptyProvider : public ListProvider {
public:
    EmptyProvider() : ListProvider("empty", {}, kOrigin) {}
    qint64 getVisiblePointsCount() const override { return 1; }
};

TEST_F(Search, AnEmptyFirstPortionEndsTheRequestWithoutAnswer)
{
    search.snap(downAt(1, 0.0, 0.0, {PointsProviderPtr(new EmptyProvider)}));
    EXPECT_FALSE(search.isSearching());
    EXPECT_TRUE(answers.isEmpty());

    SnapRequest noView = downAt(2, 0.0, 0.0, {cloud("a", {{0.0f, 0.0f, 0.0f, 1}})});
    noView.hasView = false;
    search.snap(noView);
    EXPECT_FALSE(search.isSearching());
    EXPECT_TRUE(answers.isEmpty());
}

// --- the worker thread behind the stack ---

// Blocks every read until the test opens the gate (shared by all copies).
class GateProvider : public ListProvider {
public:
    GateProvider(std::vector<Point> points, std::shared_ptr<QSemaphore> gate)
        : ListProvider("gate", std::move(points), kOrigin), m_gate(std::move(gate))
    {
    }
    PointsBufferPtr readPoints(int max) override
    {
        m_gate->acquire();
        m_gate->release();
        return ListProvider::readPoints(max);
    }
    PointsProviderPtr getCopy() const override
    {
        auto copy = new GateProvider(*this);
        copy->reset(0, {}, {});
        return PointsProviderPtr(copy);
    }

private:
    std::shared_ptr<QSemaphore> m_gate;
};

class SnapperThread : public ::testing::Test {
protected:
    SnapperThread()
    {
        ctx.startStack();
        ctx.stack->pushFunction(BaseFunctionPtr(new ProbeTool(ctx, "probe", log)));
        ctx.view().options.setCloudClasses({1});
        snapper.connectStack(*ctx.stack, true);
    }
    // The relative point under the cursor of a move to (x, y).
    CVector3d cursorAt(int x, int y)
    {
        ctx.stack->dynamicUpdate(x, y, Qt::NoModifier, ctx.viewport());
        return ctx.stack->getFunctionParams().globalCoords;
    }
    FakeContext ctx;
    QStringList log;
    Snapper snapper;
};

TEST_F(SnapperThread, OnlyTheLatestMovesAnswerReachesTheTool)
{
    const CVector3d c = cursorAt(200, 150);
    ctx.view().providers = {PointsProviderPtr(new ListProvider(
        "a", {{float(c.m_X + 0.2), float(c.m_Y), -5.0f, 1}, {float(c.m_X + 3.2), float(c.m_Y), -5.0f, 1}}, ctx.origin))};
    QSignalSpy answers(&snapper, &Snapper::snapResult);
    cursorAt(200, 150);  // request 2: the first point
    cursorAt(230, 150);  // request 3: the second point, 3 units to the right
    while (answers.size() < 2)
        ASSERT_TRUE(answers.wait(30000));
    EXPECT_EQ(answers[0][0].toInt(), 2);
    EXPECT_EQ(answers[1][0].toInt(), 3);
    EXPECT_EQ(log.filter(" snap ").size(), 1); // the answer for request 2 came too late
    EXPECT_TRUE(log.last().startsWith("probe snap ")) << log.last().toStdString();
    ASSERT_TRUE(ctx.stack->getSnapCoords().has_value());
    EXPECT_NEAR(ctx.stack->getSnapCoords()->m_X, c.m_X + 3.2, 1e-5);
}

TEST_F(SnapperThread, SwitchedOffNothingAnswers)
{
    snapper.connectStack(*ctx.stack, false);
    const CVector3d c = cursorAt(200, 150);
    ctx.view().providers = {PointsProviderPtr(new ListProvider("a", {{float(c.m_X), float(c.m_Y), 0.0f, 1}}, ctx.origin))};
    QSignalSpy asked(&snapper, &Snapper::snap); // the one way to the search thread
    QSignalSpy answers(&snapper, &Snapper::snapResult);
    cursorAt(200, 150);
    ctx.stack->dataPointBegin(200, 150, ctx.viewport()); // nor is a click searched for
    EXPECT_TRUE(asked.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_FALSE(ctx.stack->getSnapCoords().has_value());
    EXPECT_TRUE(log.filter(" snap ").isEmpty());
    EXPECT_FALSE(ctx.stack->getFunctionParams().snapped);
}

// The pointer rests at one pixel until its answer comes, then jumps 30 units and clicks before
// the snapper answers there: the tool gets the point under the click, then the click; the
// snapper's later answers for the jump are stale. A click where the answer came gets it again
// (a tool may have dropped it), and a click with no point within reach gets none.
TEST_F(SnapperThread, AClickTakesTheAnswerForItsOwnPixelSearchedForAtOnceWhenNoneCameYet)
{
    const CVector3d first = cursorAt(80, 150), jumped = cursorAt(380, 150);
    ASSERT_GT(jumped.m_X - first.m_X, 25.0);
    ctx.view().providers = {PointsProviderPtr(new ListProvider(
        "a", {{float(first.m_X + 0.2), float(first.m_Y), 7.0f, 1}, {float(jumped.m_X - 0.1), float(jumped.m_Y), 9.0f, 1},
              {float(jumped.m_X + 0.3), float(jumped.m_Y), 8.0f, 1}},
        ctx.origin))};
    QSignalSpy answers(&snapper, &Snapper::snapResult);
    cursorAt(80, 150);
    ASSERT_TRUE(answers.wait(30000));
    QCoreApplication::processEvents(); // the answer reaches the stack
    ASSERT_TRUE(ctx.stack->getSnapCoords().has_value());
    EXPECT_NEAR(ctx.stack->getSnapCoords()->m_X, first.m_X + 0.2, 1e-5);

    log.clear();
    ctx.stack->dynamicUpdate(380, 150, Qt::NoModifier, ctx.viewport()); // no event loop turn after the jump
    ctx.stack->dataPointBegin(380, 150, ctx.viewport());
    ASSERT_EQ(log.size(), 3) << log.join(" | ").toStdString();
    EXPECT_TRUE(log[0].startsWith("probe move ")) << log[0].toStdString();
    EXPECT_EQ(log[1], QStringLiteral("probe snap %1 %2 9").arg(float(jumped.m_X - 0.1)).arg(float(jumped.m_Y)));
    EXPECT_TRUE(log[2].startsWith("probe press ")) << log[2].toStdString();
    EXPECT_TRUE(ctx.stack->getFunctionParams().snapped);
    EXPECT_NEAR(ctx.stack->getFunctionParams().globalSnapCoords.m_Z, 9.0, 1e-6);
    ASSERT_TRUE(ctx.stack->getSnapCoords().has_value()); // the marker shows the click's point
    EXPECT_NEAR(ctx.stack->getSnapCoords()->m_Z, 9.0, 1e-6);
    // The snapper's own answer for the jump comes later and is not delivered.
    while (answers.size() < 2)
        ASSERT_TRUE(answers.wait(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.filter(" snap ").size(), 1);

    // Where the answer is known, a click hands it over again.
    log.clear();
    ctx.stack->breakPointBegin(380, 150, ctx.viewport());
    ctx.stack->dataPointBegin(380, 150, ctx.viewport());
    EXPECT_EQ(log.filter(" snap ").size(), 1) << log.join(" | ").toStdString();
    EXPECT_EQ(log.filter(" snap ").value(0), QStringLiteral("probe snap %1 %2 9").arg(float(jumped.m_X - 0.1)).arg(float(jumped.m_Y)));

    // Nothing within reach of a click: no answer, and the marker goes.
    log.clear();
    ctx.stack->dataPointBegin(230, 150, ctx.viewport());
    EXPECT_TRUE(log.filter(" snap ").isEmpty()) << log.join(" | ").toStdString();
    EXPECT_FALSE(ctx.stack->getFunctionParams().snapped);
    EXPECT_FALSE(ctx.stack->getSnapCoords().has_value());
}

TEST_F(SnapperThread, TheSearchReadsTheSnapshotWhileTheGuiSideEditsTheState)
{
    auto gate = std::make_shared<QSemaphore>(0);
    const CVector3d c = cursorAt(200, 150);
    ctx.view().providers = {PointsProviderPtr(new GateProvider({{float(c.m_X + 0.1), float(c.m_Y), 2.0f, 1}}, gate))};
    ctx.profiler.minX = -1e9; // the profile holds the point
    ctx.shell.profileView = 1;
    QSignalSpy answers(&snapper, &Snapper::snapResult);
    cursorAt(200, 150); // the request with its snapshot is on its way; the read waits

    // The GUI thread changes everything the search would read if it read live state.
    ctx.view().providers.clear();
    ctx.view().options.setCloudClasses({});
    ctx.origin = CVector3d(-5.0, -5.0, -5.0);
    ctx.profiler.minX = 1e9;
    ctx.shell.profileView = -1;
    gate->release();

    ASSERT_TRUE(answers.wait(30000));
    EXPECT_EQ(answers[0][0].toInt(), 2);
    const CVector3d p = answers[0][1].value<CVector3d>();
    EXPECT_NEAR(p.m_X, c.m_X + 0.1, 1e-5); // relative to the origin of the snapshot
    EXPECT_NEAR(p.m_Z, 2.0, 1e-6);
    EXPECT_EQ(log.filter(" snap ").size(), 1);
}

} // namespace
