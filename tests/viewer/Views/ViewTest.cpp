// The view against the recording engine and a real feed thread: request ids and the planes
// each request carries, stale portions handed back undrawn, the blit once a portion of the
// current request is drawn, the depth map's edges, the range, the provider list, and the
// feed stopped with the view.
#include "FakePointsProvider.h"
#include "RecordingRenderingEngine.h"
#include "ViewTestSupport.h"
#include "RenderingEngine/RenderingPortionDataFeed.h"
#include "RenderingEngine/ScanScene.h"
#include "Views/View.h"
#include "support/WaitFor.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ViewTest : public ::testing::Test, public ViewStage {
protected:
    ViewPtr makeView(int id = 1) { return ViewStage::makeView(Viewport(0, 0, 400, 300, id, 0)); }

    static FeedRequest lastRequest(const QSignalSpy& spy) { return spy.last().at(0).value<FeedRequest>(); }
};

} // namespace

TEST_F(ViewTest, FreshViewBlitsUntilItsFirstRequest)
{
    ViewPtr view = makeView();
    EXPECT_EQ(view->getRenderRequestId(), 0);
    EXPECT_EQ(view->getRenderResultId(), 0);
    view->render(engine);
    EXPECT_TRUE(engine.calls.join('\n').contains("bindTexture"));

    view->requestFullRender();
    engine.calls.clear();
    view->render(engine);
    EXPECT_FALSE(engine.calls.join('\n').contains("bindTexture")); // previews until a portion is drawn
}

TEST_F(ViewTest, RequestsCarryIdsPlanesModeAndBudget)
{
    ViewPtr view = makeView();
    portions.budget = 1234;
    view->getDisplayOptions().setCloudClasses({2});
    view->setCrossSectionClippingPlanes({CPlane(CVector3d(0, 0, 1), 5)}, {CPlane(CVector3d(0, 0, 1), 7)});
    QSignalSpy started(view.data(), &View::newRenderingStarted);

    view->requestFullRender();
    FeedRequest r = lastRequest(started);
    EXPECT_EQ(r.renderRequestId, 1);
    EXPECT_EQ(r.view, view.data());
    EXPECT_EQ(r.globalPlanes.size(), 1 + 4); // the section, then the orthographic camera's sides
    EXPECT_DOUBLE_EQ(r.globalPlanes[0].GetShift(), 5.0);
    EXPECT_EQ(r.externalPlanes.size(), 1 + 4);
    EXPECT_EQ(r.pointBudget, 1234);
    EXPECT_EQ(r.classes, QSet<quint16>{2});
    EXPECT_EQ(r.readContext.origin.y, 2000.0) << "the scene's read context, taken with the request";
    EXPECT_TRUE(view->isWaitingForPortion());

    view->requestFullRender(false); // the same id: portions on their way stay valid
    EXPECT_EQ(lastRequest(started).renderRequestId, 1);
    view->requestFullRender();
    EXPECT_EQ(lastRequest(started).renderRequestId, 2);
}

TEST_F(ViewTest, ProfileViewReadsOnlyTheProfileBoxAndAnExportCameraOnlyItsSections)
{
    ViewPtr view = makeView(2);
    QSignalSpy started(view.data(), &View::newRenderingStarted);
    profile.viewId = 2;
    view->requestFullRender();
    FeedRequest r = lastRequest(started);
    ASSERT_EQ(r.globalPlanes.size(), 6);
    EXPECT_TRUE(r.externalPlanes.isEmpty());
    EXPECT_DOUBLE_EQ(r.globalPlanes[0].GetShift(), 1.0); // x >= -1

    profile.viewId = -1;
    view->camera->convertToHiResCamera();
    view->setClippingBoxClippingPlanes({CPlane(CVector3d(1, 0, 0), 0)}, {CPlane(CVector3d(1, 0, 0), 1000)});
    view->requestFullRender();
    r = lastRequest(started);
    EXPECT_EQ(r.globalPlanes.size(), 1);
    EXPECT_EQ(r.externalPlanes.size(), 1);
}

TEST_F(ViewTest, PortionsOfTheCurrentRequestAreDrawnAndStaleOnesOnlyGoBack)
{
    ViewPtr view = makeView();
    QSignalSpy released(view.data(), &View::renderingPortionReleased);
    view->requestFullRender();
    view->requestFullRender();

    auto stale = RenderingPortionPtr::create(view.data(), 1, 10);
    stale->isLast = true;
    view->processRenderingPortion(stale);
    EXPECT_TRUE(portions.drawn.isEmpty());
    EXPECT_TRUE(view->isWaitingForPortion());
    EXPECT_EQ(released.size(), 1);

    auto current = RenderingPortionPtr::create(view.data(), 2, 10);
    current->isLast = true;
    view->processRenderingPortion(current);
    ASSERT_EQ(portions.drawn.size(), 1);
    EXPECT_FALSE(view->isWaitingForPortion());
    EXPECT_EQ(view->getRenderResultId(), 2);
    EXPECT_EQ(released.size(), 2);
}

TEST_F(ViewTest, CloudIsReadThroughTheFeedThreadToTheLastPortion)
{
    ViewPtr view = makeView();
    auto cloud = QSharedPointer<FakePointsProvider>::create("cloud", 450);
    view->attachPointsProvider(cloud->getCopy());
    view->attachPointsProvider(cloud->getCopy()); // same source name: ignored
    EXPECT_EQ(view->getPointsProviders().size(), 1);

    view->requestFullRender({}, {}); // no camera planes: every point is read
    VX_ASSERT_WITHIN(15000, !view->isWaitingForPortion());
    int points = 0;
    for (const auto& d : portions.drawn) {
        EXPECT_EQ(d.first, 1);
        points += d.second;
    }
    EXPECT_EQ(points, 450);
    EXPECT_FLOAT_EQ(view->getPortionRenderingProgress(), 1.0f);

    view->detachPointsProvider("cloud");
    EXPECT_TRUE(view->getPointsProviders().isEmpty());
}

TEST_F(ViewTest, DepthMapEdges)
{
    ViewPtr view = makeView();
    EXPECT_EQ(view->depthAt(1.0, 0.5), 0.0);  // column 256 lies outside
    EXPECT_EQ(view->depthAt(0.5, -0.01), 0.0); // row -2 lies outside
    // -0.512 truncates to column 0, which is inside; an empty scene holds 0 there too.
    EXPECT_EQ(view->depthAt(-0.002, 0.5), 0.0);
    const QImage image = view->depthMapImage(); // one value everywhere: no division by a zero range
    EXPECT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(qGray(image.pixel(0, 0)), 255);
}

// A grid of points at z = 5 seen from straight above at z = 100: the depth map and the pivot
// come from the scene's previews, and both are refreshed only after an invalidation.
TEST_F(ViewTest, DepthAndPivotComeFromThePreviewsAndAreRefreshedTogether)
{
    std::vector<float> grid;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            grid.insert(grid.end(), {float(x * 5), float(y * 5), 5.0f});
    ViewPtr view = makeView();
    view->attachPointsProvider(QSharedPointer<FakePointsProvider>::create("grid", grid));
    view->camera->setCamera(CVector3d(47.5, 47.5, 100), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    view->requestFullRender();
    view->render(engine); // no portion drawn yet: the previews are made and drawn
    ASSERT_GT(scene.getCpuPreviewSize(), 0);

    EXPECT_NEAR(view->depthAt(0.5, 0.5), 95.0, 1e-3);
    const CVector3d pivot = view->getPivot();
    EXPECT_NEAR(pivot.m_X, 47.5, 1e-6);
    EXPECT_NEAR(pivot.m_Y, 47.5, 1e-6);
    EXPECT_NEAR(pivot.m_Z, 5.0, 1e-6);

    // The camera comes down without telling the view: the depth map is the earlier one.
    view->camera->setCamera(CVector3d(47.5, 47.5, 60), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    EXPECT_NEAR(view->depthAt(0.5, 0.5), 95.0, 1e-3);
    view->invalidatePivot();
    EXPECT_NEAR(view->depthAt(0.5, 0.5), 55.0, 1e-3);
}

TEST_F(ViewTest, RangeIsTheExtentOfTheUnprojectedCornersOrTheProfileBox)
{
    ViewPtr view = makeView(3);
    const SDoubleRect range = view->getRange();
    EXPECT_LT(range.m_XMin, range.m_XMax);
    EXPECT_NEAR((range.m_XMax - range.m_XMin) / (range.m_YMax - range.m_YMin), 400.0 / 300.0, 1e-6);
    EXPECT_LE(range.m_XMin, 0.0);
    EXPECT_GE(range.m_XMax, 100.0);

    profile.viewId = 3;
    const SDoubleRect box = view->getRange();
    EXPECT_DOUBLE_EQ(box.m_XMin, -1);
    EXPECT_DOUBLE_EQ(box.m_YMax, 5);
}

TEST_F(ViewTest, CameraChangeStartsANewRequestAtTheNextFrame)
{
    ViewPtr view = makeView();
    QSignalSpy started(view.data(), &View::newRenderingStarted);
    view->prepareRender(); // without anything in the scene there is nothing to fit
    EXPECT_EQ(started.size(), 0);
    view->attachPointsProvider(QSharedPointer<FakePointsProvider>::create("cloud", 10));
    sceneContext.shown = view.data();
    view->prepareRender(); // a new camera reports a change once
    EXPECT_EQ(started.size(), 1);
    view->render(engine);
    view->prepareRender();
    EXPECT_EQ(started.size(), 1);
    view->zoomToPoint(0.5, CVector3d(50, 50, 0));
    view->prepareRender();
    EXPECT_EQ(started.size(), 2);
}

TEST_F(ViewTest, LinkFollowsTheOtherCameraAndUnlinkLetsGo)
{
    ViewPtr a = makeView(1);
    ViewPtr b = makeView(2);
    b->linkTo(a);
    EXPECT_TRUE(b->isLinked());
    EXPECT_EQ(b->getLinkViewId(), 1);
    b->unlink();
    EXPECT_FALSE(b->isLinked());
    EXPECT_EQ(b->getLinkViewId(), -1);
}

// The feed's thread is reading when the view goes: it is stopped and waited for, reads no
// more, and every copy of the cloud it held goes with it.
TEST_F(ViewTest, ViewWithARunningFeedGoesAway)
{
    std::shared_ptr<FakeProviderLog> log;
    {
        auto cloud = QSharedPointer<FakePointsProvider>::create("big", 200000);
        log = cloud->log();
        ViewPtr view = makeView();
        view->attachPointsProvider(cloud->getCopy());
        view->requestFullRender({}, {});
        VX_ASSERT_WITHIN(30000, !log->readsSoFar().empty());
        view.reset();
    }
    const size_t reads = log->readsSoFar().size();
    QCoreApplication::processEvents(); // portions posted to the gone view are delivered and dropped
    EXPECT_EQ(log->readsSoFar().size(), reads) << "nothing reads the cloud after the view has gone";
    EXPECT_EQ(log.use_count(), 1) << "no copy of the cloud is left on the feed's thread";
}
