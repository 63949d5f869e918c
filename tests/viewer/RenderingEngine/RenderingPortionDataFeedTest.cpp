// The per-view feed: shares of the portion by visible points, clipping by the request's
// planes, the throttle at ten portions out, budgets, stale passes, progress, and its thread
// being stopped and waited for. Most cases drive an unstarted feed on the test thread (its
// timer ticks in the test's event loop); the thread cases start it for real.
#include "FakePointsProvider.h"
#include "RenderingEngine/RenderingPortionDataFeed.h"
#include "support/WaitFor.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

FeedRequest request(int id, qint64 budget = -1)
{
    FeedRequest r;
    r.renderRequestId = id;
    r.cloudDisplayMode = 2; // RGB
    r.pointBudget = budget;
    return r;
}

QSharedPointer<FakePointsProvider> cloud(const QString& name, int n)
{
    return QSharedPointer<FakePointsProvider>::create(name, n);
}

RenderingPortionPtr portionAt(const QSignalSpy& spy, int i)
{
    return spy.at(i).at(0).value<RenderingPortionPtr>();
}

// Runs the feed until its pass is done, giving every portion back as it comes.
QList<RenderingPortionPtr> runPass(RenderingPortionDataFeed& feed, const FeedRequest& r)
{
    QList<RenderingPortionPtr> seen;
    QObject::connect(&feed, &RenderingPortionDataFeed::renderingPortionReady, &feed,
                     [&](RenderingPortionPtr p) {
                         RenderingPortionPtr copy = RenderingPortionPtr::create(p->view, p->renderRequestId, p->count + 1);
                         copy->portionId = p->portionId;
                         copy->count = p->count;
                         copy->isLast = p->isLast;
                         copy->currentPortionState = p->currentPortionState;
                         std::copy(p->coords.get(), p->coords.get() + size_t(p->count) * 3, copy->coords.get());
                         seen << copy;
                         QMetaObject::invokeMethod(&feed, [&feed, p] { feed.reuseRenderingPortion(p); },
                                                   Qt::QueuedConnection);
                     });
    QSignalSpy done(&feed, &RenderingPortionDataFeed::portionsDone);
    feed.startProvidingPortions(r);
    EXPECT_TRUE(done.wait(60000));
    QObject::disconnect(&feed, &RenderingPortionDataFeed::renderingPortionReady, &feed, nullptr);
    return seen;
}

} // namespace

TEST(RenderingPortionDataFeed, SharesEachPortionByVisiblePoints)
{
    RenderingPortionDataFeed feed(200000);
    auto big = cloud("big", 3000000);
    auto small = cloud("small", 1000000);
    feed.attachPointsProvider(big);
    feed.attachPointsProvider(small);

    QSignalSpy ready(&feed, &RenderingPortionDataFeed::renderingPortionReady);
    feed.startProvidingPortions(request(1));
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_EQ(big->log()->readsSoFar().front(), 150000);
    EXPECT_EQ(small->log()->readsSoFar().front(), 50000);
    const RenderingPortionPtr first = portionAt(ready, 0);
    EXPECT_EQ(first->count, 200000);
    EXPECT_EQ(first->portionId, 0);
    EXPECT_FALSE(first->isLast);
    EXPECT_DOUBLE_EQ(first->currentPortionState, 200000.0 / 4000000.0);
}

TEST(RenderingPortionDataFeed, ProviderWhoseShareRoundsToNothingIsNotDrawn)
{
    RenderingPortionDataFeed feed(1000);
    auto crowd = cloud("crowd", 5000);
    auto single = cloud("single", 1);
    single->m_visible = 1;
    crowd->m_visible = 10000000;
    feed.attachPointsProvider(crowd);
    feed.attachPointsProvider(single);
    const QList<RenderingPortionPtr> portions = runPass(feed, request(1));
    EXPECT_TRUE(single->log()->readsSoFar().empty()); // asked for 0 points: dropped at once
    int total = 0;
    for (const auto& p : portions)
        total += p->count;
    EXPECT_EQ(total, 5000);
}

TEST(RenderingPortionDataFeed, DuplicateAndNullProvidersAreIgnored)
{
    RenderingPortionDataFeed feed(100);
    feed.attachPointsProvider(cloud("a", 10));
    feed.attachPointsProvider(cloud("a", 99));
    feed.attachPointsProvider(PointsProviderPtr());
    EXPECT_EQ(feed.providerCount(), 1);
    feed.detachPointsProvider("unknown");
    EXPECT_EQ(feed.providerCount(), 1);
    feed.detachPointsProvider("a");
    EXPECT_EQ(feed.providerCount(), 0);
}

TEST(RenderingPortionDataFeed, DropsPointsOutsideThePlanesAndShrinksTheProgressTotal)
{
    RenderingPortionDataFeed feed(100);
    auto line = cloud("line", 100);
    feed.attachPointsProvider(line);
    FeedRequest r = request(1);
    r.globalPlanes = {CPlane(CVector3d(-1, 0, 0), 49.0)}; // x <= 49 inside, x = 49 on the plane
    r.externalPlanes = {CPlane(CVector3d(-1, 0, 0), 1049.0)};
    r.readContext.origin = {1000, 0, 0};
    const QList<RenderingPortionPtr> portions = runPass(feed, r);
    EXPECT_EQ(line->log()->lastOrigin.x, 1000.0) << "the providers read with the request's context";
    ASSERT_FALSE(portions.isEmpty());
    EXPECT_EQ(portions[0]->count, 50);
    EXPECT_FLOAT_EQ(portions[0]->coords[49 * 3], 49.0f);
    EXPECT_DOUBLE_EQ(portions[0]->currentPortionState, 1.0); // 50 of the 50 left
}

TEST(RenderingPortionDataFeed, ProgressOfAPassWhoseEveryPointIsClippedIsComplete)
{
    RenderingPortionDataFeed feed(100);
    feed.attachPointsProvider(cloud("line", 100));
    FeedRequest r = request(1);
    r.globalPlanes = {CPlane(CVector3d(0, 0, 1), -5.0)}; // z >= 5: nothing
    const QList<RenderingPortionPtr> portions = runPass(feed, r);
    ASSERT_FALSE(portions.isEmpty());
    EXPECT_EQ(portions[0]->count, 0);
    for (const auto& p : portions) {
        EXPECT_TRUE(std::isfinite(p->currentPortionState));
        EXPECT_DOUBLE_EQ(p->currentPortionState, 1.0);
    }
}

// No point in sight: no portion comes, and the view learns that its request has none (a pass
// that sent portions says nothing of the kind).
TEST(RenderingPortionDataFeed, RequestWithoutVisiblePointsEndsThePassSayingItHasNothingToDraw)
{
    RenderingPortionDataFeed feed(100);
    auto empty = cloud("empty", 0);
    feed.attachPointsProvider(empty);
    QSignalSpy ready(&feed, &RenderingPortionDataFeed::renderingPortionReady);
    QSignalSpy done(&feed, &RenderingPortionDataFeed::portionsDone);
    QSignalSpy nothing(&feed, &RenderingPortionDataFeed::nothingToDraw);
    feed.startProvidingPortions(request(7));
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(ready.size(), 0);
    EXPECT_EQ(done.size(), 1);
    ASSERT_EQ(nothing.size(), 1);
    EXPECT_EQ(nothing.at(0).at(0).toInt(), 7);

    RenderingPortionDataFeed drawing(100);
    drawing.attachPointsProvider(cloud("line", 150));
    QSignalSpy none(&drawing, &RenderingPortionDataFeed::nothingToDraw);
    EXPECT_FALSE(runPass(drawing, request(1)).isEmpty());
    EXPECT_EQ(none.size(), 0);
}

// The feed's tick timer; once it has stopped no tick comes until the feed starts it again,
// so a count taken then is final.
static bool ticking(RenderingPortionDataFeed& feed)
{
    const QTimer* timer = feed.findChild<QTimer*>();
    return timer && timer->isActive();
}

TEST(RenderingPortionDataFeed, StopsTickingWithTenPortionsOutAndResumesWhenOneComesBack)
{
    RenderingPortionDataFeed feed(10);
    feed.attachPointsProvider(cloud("line", 1000));
    QSignalSpy ready(&feed, &RenderingPortionDataFeed::renderingPortionReady);
    feed.startProvidingPortions(request(1));
    VX_ASSERT_WITHIN(30000, ready.size() >= 10 && !ticking(feed));
    EXPECT_EQ(ready.size(), RenderingPortionDataFeed::MAX_PORTION_COUNT);
    EXPECT_EQ(feed.portionsInUse(), 10);

    feed.reuseRenderingPortion(portionAt(ready, 0));
    EXPECT_TRUE(ticking(feed));
    VX_ASSERT_WITHIN(30000, ready.size() >= 11 && !ticking(feed));
    EXPECT_EQ(ready.size(), 11);
    // The reused portion carries the new sequence number; no eleventh portion was made.
    EXPECT_EQ(portionAt(ready, 10).data(), portionAt(ready, 0).data());
    EXPECT_EQ(portionAt(ready, 10)->portionId, 10);
}

TEST(RenderingPortionDataFeed, BudgetEndsThePassWithTheTickThatPassesIt)
{
    RenderingPortionDataFeed feed(100);
    feed.attachPointsProvider(cloud("line", 10000));
    const QList<RenderingPortionPtr> limited = runPass(feed, request(1, 250));
    ASSERT_EQ(limited.size(), 3); // 300 > 250 after the third portion
    EXPECT_TRUE(limited.last()->isLast);
    EXPECT_FALSE(limited[1]->isLast);

    const QList<RenderingPortionPtr> unlimited = runPass(feed, request(2, -1));
    // 100 full portions, then the tick that finds the cloud exhausted carries isLast.
    ASSERT_EQ(unlimited.size(), 101);
    EXPECT_EQ(unlimited.last()->count, 0);
    EXPECT_TRUE(unlimited.last()->isLast);
    EXPECT_DOUBLE_EQ(unlimited.last()->currentPortionState, 1.0);
}

TEST(RenderingPortionDataFeed, NewRequestRestartsPortionIdsAndOldPortionsComeBack)
{
    RenderingPortionDataFeed feed(10);
    feed.attachPointsProvider(cloud("line", 1000));
    QSignalSpy ready(&feed, &RenderingPortionDataFeed::renderingPortionReady);
    feed.startProvidingPortions(request(1));
    VX_ASSERT_WITHIN(30000, ready.size() >= 10 && !ticking(feed));
    ASSERT_EQ(ready.size(), 10);
    feed.startProvidingPortions(request(2));
    // The old request's portions are stale; given back, they serve the new one.
    for (int i = 0; i < 10; ++i)
        feed.reuseRenderingPortion(portionAt(ready, i));
    VX_ASSERT_WITHIN(30000, ready.size() > 10);
    EXPECT_EQ(portionAt(ready, 10)->renderRequestId, 2);
    EXPECT_EQ(portionAt(ready, 10)->portionId, 0);
}

TEST(RenderingPortionDataFeed, RequestForAViewShowingNoCloudIsIgnoredButNeverLeavesAnOwnerWaiting)
{
    RenderingPortionDataFeed feed(100);
    auto line = cloud("line", 100);
    feed.attachPointsProvider(line);
    FeedRequest none = request(1);
    none.cloudDisplayMode = 0;
    QSignalSpy done(&feed, &RenderingPortionDataFeed::portionsDone);
    QSignalSpy nothing(&feed, &RenderingPortionDataFeed::nothingToDraw);
    feed.startProvidingPortions(none);
    EXPECT_EQ(done.size(), 1);
    ASSERT_EQ(nothing.size(), 1);
    EXPECT_EQ(nothing.at(0).at(0).toInt(), 1);
    EXPECT_EQ(line->log()->resetsSoFar(), 0);
}

// A cloud that cannot be read, or that memory is short for, leaves the pass; the feed says
// which cloud memory was short for (not the one that is unreadable: its damage is said
// where the cache is read).
TEST(RenderingPortionDataFeed, UnreadableCloudLeavesThePassAndTheOthersGoOn)
{
    RenderingPortionDataFeed feed(100);
    auto broken = cloud("broken", 50);
    broken->throwOnRead = true;
    auto tooLarge = cloud("too large", 50);
    tooLarge->memoryShortOnRead = true;
    feed.attachPointsProvider(broken);
    feed.attachPointsProvider(tooLarge);
    feed.attachPointsProvider(cloud("fine", 50));
    QSignalSpy memoryShort(&feed, &RenderingPortionDataFeed::memoryShort);
    int total = 0;
    for (const auto& p : runPass(feed, request(1)))
        total += p->count;
    EXPECT_EQ(total, 50);
    ASSERT_EQ(memoryShort.size(), 1);
    EXPECT_EQ(memoryShort.at(0).at(0).toString(), "too large");
}

TEST(RenderingPortionDataFeed, ModeClassesAndExternalPlanesReachTheProviders)
{
    RenderingPortionDataFeed feed(100);
    auto line = cloud("line", 10);
    feed.attachPointsProvider(line);
    FeedRequest r = request(1);
    r.normalDisplayMode = dmClassification;
    r.classes = {2, 6};
    r.externalPlanes = {CPlane(CVector3d(1, 0, 0), 5.0)};
    runPass(feed, r);
    QMutexLocker lock(&line->log()->mutex);
    EXPECT_EQ(line->log()->lastMode, dmClassification);
    EXPECT_EQ(line->log()->lastClasses, (QSet<quint16>{2, 6}));
    ASSERT_EQ(line->log()->lastPlanes.size(), 1u);
    EXPECT_DOUBLE_EQ(line->log()->lastPlanes[0].GetShift(), 5.0);
}

// The feed on its own thread: portions arrive queued, a blocking detach returns only when
// the thread has dropped the cloud (the other cloud of the pass is read on without it), and
// stop() ends the thread while a pass is running.
TEST(RenderingPortionDataFeedThread, RunsOnItsOwnThreadAndStopsWhenAsked)
{
    auto feed = std::make_unique<RenderingPortionDataFeed>(1000);
    auto line = cloud("line", 1000000);
    auto other = cloud("other", 1000000);
    QThread* feedThread = nullptr;
    QObject receiver;
    int received = 0;
    QObject::connect(feed.get(), &RenderingPortionDataFeed::renderingPortionReady, &receiver,
                     [&](RenderingPortionPtr p) {
                         EXPECT_EQ(QThread::currentThread(), receiver.thread());
                         ++received;
                         feedThread = feed->thread();
                         QMetaObject::invokeMethod(feed.get(), "reuseRenderingPortion", Qt::QueuedConnection,
                                                   Q_ARG(RenderingPortionPtr, p));
                     });
    feed->start();
    QMetaObject::invokeMethod(feed.get(), "attachPointsProvider", Qt::QueuedConnection,
                              Q_ARG(PointsProviderPtr, line->getCopy()));
    QMetaObject::invokeMethod(feed.get(), "attachPointsProvider", Qt::QueuedConnection,
                              Q_ARG(PointsProviderPtr, other->getCopy()));
    QMetaObject::invokeMethod(feed.get(), "startProvidingPortions", Qt::QueuedConnection,
                              Q_ARG(FeedRequest, request(1)));
    VX_EXPECT_WITHIN(30000, received > 20);
    EXPECT_NE(feedThread, QThread::currentThread());

    feed->detachPointsProviderAndWait("line");
    const size_t readsAfterDetach = line->log()->readsSoFar().size();
    // Every tick reads both clouds of the pass: three more reads of the other are three ticks
    // that would have read the detached one too.
    const size_t otherAfterDetach = other->log()->readsSoFar().size();
    VX_EXPECT_WITHIN(30000, other->log()->readsSoFar().size() >= otherAfterDetach + 3);
    EXPECT_EQ(line->log()->readsSoFar().size(), readsAfterDetach); // nothing read any more

    feed->stop();
    EXPECT_EQ(feed->thread(), QThread::currentThread());
    feed.reset(); // destroyed on this thread without warnings
}

TEST(RenderingPortionDataFeedThread, DestroyingARunningFeedStopsItFirst)
{
    auto feed = std::make_unique<RenderingPortionDataFeed>(1000);
    QObject receiver;
    int received = 0;
    QObject::connect(feed.get(), &RenderingPortionDataFeed::renderingPortionReady, &receiver,
                     [&](RenderingPortionPtr) { ++received; });
    feed->start();
    QMetaObject::invokeMethod(feed.get(), "attachPointsProvider", Qt::QueuedConnection,
                              Q_ARG(PointsProviderPtr, cloud("line", 100000)));
    QMetaObject::invokeMethod(feed.get(), "startProvidingPortions", Qt::QueuedConnection,
                              Q_ARG(FeedRequest, request(1)));
    VX_ASSERT_WITHIN(30000, received > 0); // the pass is running
    feed.reset();
    SUCCEED();
}
