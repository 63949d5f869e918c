// The renderer against the recording engine: the frame, portions and requests, the budget,
// views on layout changes with close, swap and link, presets, projections, locks, zooms,
// cursors, clouds attached per view, and the project's "Cameras" and "DisplayModes".
#include "RendererTestSupport.h"

#include "Common/ErrorText.h"
#include "Renderer/CoordsConverter.h"
#include "RenderingEngine/RenderingPortionDataFeed.h"
#include "Views/View.h"
#include "support/WaitFor.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>

// One input row for pointsRenderLimit. The expected values fit 2 * 5^(detail / 50) points per
// pixel, divided by the point size: detail 0 gives 2, detail 50 gives 10 and detail 100 gives 50
// for each pixel.
struct BudgetCase {
    // Becomes the suffix of the generated test's name, so it has to be unique in the list and hold
    // only letters, digits or underscores.
    const char* name;
    int detail, width, height;
    double pointSize;
    int expected;
};

// Needs no renderer or engine, since pointsRenderLimit is called on the class, so it builds
// directly on gtest's parameter fixture.
class RendererBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(RendererBudget, GrowsWithTheAreaAndShrinksWithThePointSize)
{
    const BudgetCase& c = GetParam();
    EXPECT_EQ(Renderer::pointsRenderLimit(c.detail, c.width, c.height, c.pointSize), c.expected);
}

// BaseTruncatedFirst: 480000 pixels at 4.472 points each give 2146625, and half of that for point
// size 2 is 1073312 after cutting the fraction. HugeViewportIsBounded would come to 5e13, far more
// than an int holds, and is held at the largest int instead of overflowing.
INSTANTIATE_TEST_SUITE_P(All, RendererBudget,
                         ::testing::Values(BudgetCase{"Detail50", 50, 1000, 500, 1.0, 5000000},
                                           BudgetCase{"Detail0", 0, 1000, 500, 1.0, 1000000},
                                           BudgetCase{"Detail100", 100, 1000, 500, 1.0, 25000000},
                                           BudgetCase{"BaseTruncatedFirst", 25, 800, 600, 2.0, 1073312},
                                           BudgetCase{"OnePixel", 50, 1, 1, 1.0, 10},
                                           BudgetCase{"HugeViewportIsBounded", 100, 100000, 100000, 0.01,
                                                      2147483647}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(RendererTest, FrameClearsTitleStripsAndViewsAndDrawsTheToolOnlyInItsViewport)
{
    splitInTwo();
    // View 2 is the one with the page and also the one of the last tool event, which gives it a
    // white background and makes it the single place where the tool is drawn.
    fakeParts.pageView = 2;
    stack.lastEvent = 2;
    // Splitting has already called the engine; from here the record holds one frame only, which
    // the exact counts below rely on.
    engine.clearRecord();
    renderer->renderFrame();
    const QStringList& calls = engine.calls;
    EXPECT_EQ(calls.first(), "setStereoTarget BOTH");
    EXPECT_TRUE(calls.contains("clearColorBuffer #bababa"));
    EXPECT_EQ(calls.count("clearColorBuffer #999999"), 2); // one title strip a view
    EXPECT_EQ(calls.count("clearColorBuffer #000000"), 1);
    EXPECT_EQ(calls.count("clearColorBuffer #ffffff"), 1); // the view with the page
    const Viewport right = viewportOf(2);
    // The title strip sits directly on top of its view: it starts at the view's upper edge, has
    // the same width and is 23 pixels high.
    EXPECT_TRUE(calls.contains(QStringLiteral("setViewport %1 %2 %3 23").arg(right.getXMin()).arg(right.getYMax()).arg(right.getWidth())));
    // Two views were drawn but the tool only once, in the viewport of its last event.
    EXPECT_EQ(stack.log.count("render"), 1);
    EXPECT_TRUE(controls.log.contains("controls 1"));
    EXPECT_TRUE(controls.log.contains("controls 2"));
    // The frame ends with the target it began with, so drawing that follows is not left on one
    // eye.
    EXPECT_EQ(calls.last(), "setStereoTarget BOTH");
}

TEST_F(RendererTest, StereoViewIsDrawnForBothEyesOnlyOnAStereoEngine)
{
    renderer->renderFrame(); // view 1 exists
    controls.current = 1;
    renderer->setStereoProjection();
    ASSERT_TRUE(renderer->isStereoModeEnabled());

    engine.clearRecord();
    renderer->renderFrame();
    // A single view draws one title strip per pass, so counting strips counts the eyes drawn.
    EXPECT_EQ(engine.calls.count("clearColorBuffer #999999"), 1); // no stereo engine: one eye

    // Only the engine's ability changes here. The view has been in stereo since before, so both
    // conditions are needed for the second pass.
    engine.stereo = true;
    engine.clearRecord();
    renderer->renderFrame();
    EXPECT_EQ(engine.calls.count("clearColorBuffer #999999"), 2);
    EXPECT_TRUE(engine.calls.contains("setStereoTarget LEFT"));
    EXPECT_TRUE(engine.calls.contains("setStereoTarget RIGHT"));
    EXPECT_EQ(engine.calls.last(), "setStereoTarget BOTH");

    // The only stereo view back to ortho clears the flag and renders every view again.
    QSignalSpy unused(renderer.get(), &Renderer::viewVisibilityChanged);
    renderer->setOrthoProjection();
    EXPECT_FALSE(renderer->isStereoModeEnabled());
    EXPECT_TRUE(stack.log.contains("startIdleFunction"));
}

TEST_F(RendererTest, PortionsOfClosedViewportsAndDuringAnExportAreNotDrawn)
{
    splitInTwo();
    ViewPtr view2 = renderer->getView(2);
    ASSERT_TRUE(view2);
    // Carries the view's present request id, so the portion belongs to the request now running and
    // is not an outdated one.
    auto portion = RenderingPortionPtr::create(view2.data(), view2->getRenderRequestId(), 10);
    engine.clearRecord();
    renderer->processRenderingPortion(*view2, portion);
    EXPECT_TRUE(engine.calls.contains("beginPortionRendering"));
    EXPECT_EQ(engine.calls.last(), "repaint");

    renderer->closeView(2);
    EXPECT_TRUE(renderer->ifViewExists(2)); // the view stays for a later viewport of its id
    engine.clearRecord();
    // The very same portion that was drawn a moment ago: the only difference is that no viewport
    // shows view 2 any more.
    renderer->processRenderingPortion(*view2, portion);
    EXPECT_FALSE(engine.calls.contains("beginPortionRendering"));
}

TEST_F(RendererTest, RequestsForMissingViewsDoNothingAndPartialRequestsKeepTheId)
{
    // A request for an id without a view has to end quietly and must not create the view on the
    // way.
    renderer->requestFullRender(3, false);
    EXPECT_FALSE(renderer->ifViewExists(3));

    ViewPtr view = renderer->getView(1);
    ASSERT_TRUE(view);
    const int id = view->getRenderRequestId();
    // Precondition for the next step: the first request is still waiting for data, which is the
    // state in which a partial request is added to it.
    EXPECT_TRUE(view->isWaitingForPortion());
    renderer->requestPartialRender(view->viewport, {CPlane(CVector3d(1, 0, 0), 0)});
    EXPECT_EQ(view->getRenderRequestId(), id); // drawn over the picture, not restarted

    QSignalSpy started(view.data(), &View::newRenderingStarted);
    renderer->requestFullRender(1, false);
    // A full request takes a new id, the next number, by which portions of the old request can be
    // told from those of the new one.
    EXPECT_EQ(view->getRenderRequestId(), id + 1);
}

TEST_F(RendererTest, PartialRequestOfASettledViewReadsTheGrownRegion)
{
    ViewPtr view = renderer->getView(1);
    auto last = RenderingPortionPtr::create(view.data(), view->getRenderRequestId(), 10);
    // Marking the portion as the last one settles the view. Without it the view would still be
    // waiting and the partial request would take the other path, tested above.
    last->isLast = true;
    view->processRenderingPortion(last);
    ASSERT_FALSE(view->isWaitingForPortion());
    QSignalSpy started(view.data(), &View::newRenderingStarted);
    renderer->requestPartialRender(view->viewport, {CPlane(CVector3d(1, 0, 0), -5)});
    // A settled view has no running read to join, so the partial request has to start exactly one
    // of its own.
    ASSERT_EQ(started.size(), 1);
    const FeedRequest r = started.last().at(0).value<FeedRequest>();
    ASSERT_EQ(r.globalPlanes.size(), 1);
    // The region is grown by one unit before it is read: the plane's shift goes from -5 to -4.
    EXPECT_DOUBLE_EQ(r.globalPlanes[0].GetShift(), -4.0);
}

TEST_F(RendererTest, SplitGivesTheNewViewACopyOfItsParentsCameraLocksAndSection)
{
    ViewPtr view1 = renderer->getView(1);
    // The lock and the zoom are set before the split, because the new view takes its copy at the
    // moment it is made.
    view1->camera->lockRotation(true);
    view1->camera->zoomToPoint(0.5, CVector3d(1, 2, 3));
    QSignalSpy created(renderer.get(), &Renderer::publishNewViewCreationInfo);
    splitInTwo();
    ViewPtr view2 = renderer->getView(2);
    ASSERT_TRUE(view2);
    EXPECT_TRUE(view2->camera->getRotationLocked());
    EXPECT_NEAR(view2->camera->getFrustum(), view1->camera->getFrustum(), 1e-12);
    // The buttons of the new view follow its copied camera: rotation is locked, while the zoom,
    // which was never locked, is shown as unlocked.
    EXPECT_TRUE(controls.log.contains("lockCamera 2"));
    EXPECT_TRUE(controls.log.contains("unlockZoom 2"));
    ASSERT_EQ(created.size(), 1);
    // The signal carries the new view's id first and its parent's id second.
    EXPECT_EQ(created.first().at(0).toInt(), 2);
    EXPECT_EQ(created.first().at(1).toInt(), 1);
    // Here too the target comes first: view 2 receives the section of view 1.
    EXPECT_TRUE(partsLog.contains("copySection 2 1"));
}

TEST_F(RendererTest, ClosingAViewUnlinksItsFollowersAndItsViewComesBackWithItsId)
{
    splitInTwo();
    ViewPtr view1 = renderer->getView(1);
    ViewPtr view2 = renderer->getView(2);
    controls.current = 1;
    // Acts on the current view, so view 1 becomes the follower and view 2 the one it follows.
    renderer->linkView2();
    EXPECT_TRUE(view1->isLinked());
    // A follower gives up what is its own: its camera is unlocked so that it can move along, and
    // its section is removed.
    EXPECT_TRUE(controls.log.contains("unlockCamera 1"));
    EXPECT_TRUE(partsLog.contains("removeSection 1"));

    renderer->closeView(2);
    // Closing the followed view has to release view 1, which would otherwise stay tied to a view
    // that is no longer shown.
    EXPECT_FALSE(view1->isLinked());
    EXPECT_TRUE(partsLog.contains("removeSection 2"));
    EXPECT_EQ(renderer->getCurrentViewportList().keys(), QList<int>{1});

    splitInTwo();
    // Compares pointers: splitting again hands out id 2, and the renderer finds the kept view for
    // it instead of making a new one.
    EXPECT_EQ(renderer->getView(2), view2);
}

TEST_F(RendererTest, SwappingShowsAnotherViewInTheCurrentPlaceAndKeepsTheLockButtonsInStep)
{
    splitInTwo();
    // Takes away the viewport through the splitter and not through closeView, so none of the work
    // of closing is done and view 2 is merely out of sight.
    renderer->getViewportSplitter().removeViewport(2); // view 2 exists, hidden
    ViewPtr view1 = renderer->getView(1);
    ViewPtr view2 = renderer->getView(2);
    view1->camera->lockRotation(true);
    QSignalSpy locks(renderer.get(), &Renderer::cameraRotationLockRequested);
    controls.current = 1;
    // Puts view 2 into the place of the current view 1. The number of viewports stays at one, only
    // the id shown there changes.
    renderer->setView2();
    EXPECT_EQ(renderer->getCurrentViewportList().keys(), QList<int>{2});
    // The locks stay with the cameras; the main window hears of both.
    EXPECT_FALSE(view2->camera->getRotationLocked());
    EXPECT_TRUE(view1->camera->getRotationLocked());
    // Two signals for each swap: first the view that appears with its own lock state, then the
    // view that left with its own. Listeners that keep one button per view need both.
    ASSERT_EQ(locks.size(), 2);
    EXPECT_EQ(locks[0].at(0).toInt(), 2);
    EXPECT_FALSE(locks[0].at(1).toBool());
    EXPECT_EQ(locks[1].at(0).toInt(), 1);
    EXPECT_TRUE(locks[1].at(1).toBool());

    // The lock states are turned round before swapping back, so the test also fails if a swap
    // exchanges the locks between the cameras or goes by the earlier state.
    view2->camera->lockRotation(true);
    view1->camera->lockRotation(false);
    controls.current = 2;
    renderer->setView1();
    EXPECT_EQ(renderer->getCurrentViewportList().keys(), QList<int>{1});
    // The spy was not cleared: two signals from the first swap and two from this one.
    EXPECT_EQ(locks.size(), 4);
    EXPECT_FALSE(view1->camera->getRotationLocked());
    EXPECT_TRUE(view2->camera->getRotationLocked());
}

TEST_F(RendererTest, PresetsActOnTheCurrentOrTheNamedViewAndKeepTheDistance)
{
    splitInTwo();
    ViewPtr view1 = renderer->getView(1);
    ViewPtr view2 = renderer->getView(2);
    // Gives view 2 a known distance of 50 from the origin, which the preset has to keep while it
    // turns the camera.
    view2->camera->setCamera(CVector3d(0, 0, 50), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    controls.current = 2;
    renderer->setCameraRight();
    EXPECT_NEAR(view2->camera->getZAxis().m_X, 1.0, 1e-9); // looks along -X
    EXPECT_NEAR(view2->camera->getOrigin().GetLength(), 50.0, 1e-9); // the (empty) scene's centre is 0
    EXPECT_EQ(view2->camera->getGivenDirectionName(), Camera::directionName(CAMERA_DIRECTION_RIGHT));
    // A preset also takes a temporary rotate tool off the stack, since the user's next drag should
    // not go on rotating.
    EXPECT_TRUE(stack.log.contains("popIfRotateFunction"));

    // The argument names view 1 while view 2 is current, so the preset must not fall back to the
    // current view.
    renderer->setCameraTop(1);
    EXPECT_NEAR(view1->camera->getZAxis().m_Z, 1.0, 1e-9);

    renderer->setCameraIsometric();
    // The camera looks against its own z axis, hence the factor -1. The isometric view looks along
    // +x and +y and downwards in equal parts, each 1 / sqrt(3), about 0.577.
    const CVector3d look = view2->camera->getZAxis() * -1.0;
    EXPECT_NEAR(look.m_X, 1.0 / std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(look.m_Y, 1.0 / std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(look.m_Z, -1.0 / std::sqrt(3.0), 1e-9);
}

TEST_F(RendererTest, LocksZoomsAndCursors)
{
    ViewPtr view = renderer->getView(1);
    controls.current = 1;
    // The lock calls take no id and work on the view named by the controls as current.
    renderer->lockZoom();
    EXPECT_TRUE(view->camera->getZoomLocked());
    renderer->unlockZoom();
    renderer->lockCameraRotation();
    // The page is put on view 1 only after the lock, so the "disablePage 1" expected below comes
    // from unlocking a view that shows one.
    fakeParts.pageView = 1;
    renderer->unlockCameraRotation();
    EXPECT_FALSE(view->camera->getRotationLocked());
    EXPECT_TRUE(partsLog.contains("viewIsUnlocked 1"));
    EXPECT_TRUE(partsLog.contains("disablePage 1"));

    controls.current = 7; // no such view: nothing happens
    renderer->lockZoom();

    const double before = view->camera->getFrustum();
    // The zoom by 0.5 halves the frustum, so a zoomAll that reset or refitted the camera in the
    // empty scene would be noticed.
    view->camera->zoom(0.5);
    renderer->zoomAll(0); // zero and negative ids zoom every view; an empty scene leaves the camera
    EXPECT_NEAR(view->camera->getFrustum(), before * 0.5, 1e-9);

    renderer->setHaircrossEnabled(true);
    engine.clearRecord();
    renderer->setCursor(PanCursor);
    EXPECT_TRUE(engine.calls.isEmpty()); // ignored under the cross-hair
    // With the cross-hair off again the same call reaches the engine, exactly once. The record is
    // cleared first because switching the cross-hair may call the engine itself.
    renderer->setHaircrossEnabled(false);
    engine.clearRecord();
    renderer->setCursor(PanCursor);
    EXPECT_EQ(engine.calls.size(), 1);
}

TEST_F(RendererTest, CloudsAttachedToAViewNotMadeYetReachItWhenItIsMade)
{
    auto cloud = QSharedPointer<FakePointsProvider>::create("cloud", 100);
    renderer->attachPointsProvider(1, cloud);
    // View 2 does not exist yet. The renderer has to remember the cloud under the id and hand it
    // over once the split makes the view.
    renderer->attachPointsProvider(2, cloud);
    EXPECT_EQ(renderer->getView(1)->getPointsProviders().size(), 1);
    splitInTwo();
    EXPECT_EQ(renderer->getView(2)->getPointsProviders().size(), 1);

    auto other = QSharedPointer<FakePointsProvider>::create("other", 100);
    renderer->attachPointsProvider(1, other);
    renderer->detachPointsProvider(1, "cloud");
    // Detaching goes by name: "cloud" is taken out and the provider left on view 1 is "other", as
    // the next detach by that name empties the view.
    EXPECT_EQ(renderer->getView(1)->getPointsProviders().size(), 1);
    engine.clearRecord();
    renderer->detachPointsProvider(1, "other");
    // Removing a cloud has to ask for a repaint, or its points would stay on the screen.
    EXPECT_TRUE(engine.calls.contains("repaint"));
    EXPECT_TRUE(renderer->getView(1)->getPointsProviders().isEmpty());
    EXPECT_TRUE(renderer->hasPointProviders()); // view 2 keeps its cloud
}

// Memory short for a cloud's points comes back at every pass of every view showing it: the
// renderer says it once per cloud, naming the cloud and memory.
TEST_F(RendererTest, ACloudShortOfMemoryIsSaidOnceNamingItAndMemory)
{
    auto cloud = QSharedPointer<FakePointsProvider>::create("/d/survey.las", 100);
    // Set before the cloud is attached, so that already the first read finds memory short.
    cloud->memoryShortOnRead = true;
    splitInTwo();
    renderer->attachPointsProvider(1, cloud);
    renderer->attachPointsProvider(2, cloud);
    QSignalSpy said(renderer.get(), &Renderer::drawingShortOfMemory);
    // Every failed read's word, as the views' feeds send it on to the renderer (counted as it
    // is sent, after the renderer's own connection has queued it).
    std::atomic<size_t> sent{0};
    // Declared after the counter and therefore destroyed before it, which cuts the connections
    // while the counter still exists. It is the context object of the lambdas for this reason.
    const QObject counting; // the counts go with the test
    for (int id : {1, 2}) {
        ASSERT_TRUE(renderer->getView(id));
        // A direct connection runs the lambda in the thread that sends the signal, so the count is
        // right at once without an event loop. For the same reason the counter is atomic.
        QObject::connect(&renderer->getView(id)->feed(), &RenderingPortionDataFeed::memoryShort, &counting,
                         [&sent] { ++sent; }, Qt::DirectConnection);
    }
    for (int pass = 1; pass <= 3; ++pass) {
        renderer->requestFullRenderAllViews();
        // Both views read the cloud at every pass, so pass 1 needs at least 2 reads and pass 3 at
        // least 6. Waiting inside the loop keeps a new pass from replacing a request before it has
        // been read.
        VX_ASSERT_WITHIN(10000, cloud->log()->readsSoFar().size() >= size_t(2 * pass));
    }
    // Each read that failed has sent its word, and the renderer has taken them all.
    VX_ASSERT_WITHIN(10000, sent == cloud->log()->readsSoFar().size());
    // Delivers the reports still queued for the renderer. Without this a second message could be
    // on its way unseen, and the count of one would prove little.
    QCoreApplication::sendPostedEvents(renderer.get());
    // Six or more failed reads in two views lead to one message, because the renderer remembers
    // the cloud and not the view or the pass.
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), "/d/survey.las: not all of its points can be drawn: " + memoryShortText());
}

TEST_F(RendererTest, ProjectKeepsCamerasAndDisplayModesByViewId)
{
    splitInTwo();
    ASSERT_TRUE(renderer->getViewportSplitter().splitAt(600, 300, TopBottom)); // views 1, 2, 3
    // View 2 is hidden but not gone. It still has to be written, which is why both arrays are
    // expected to hold 3 entries and not 2.
    renderer->getViewportSplitter().removeViewport(2);
    renderer->getView(3)->camera->zoomToPoint(0.25, CVector3d(0, 0, 0));
    renderer->getView(3)->getDisplayOptions().setCloudDisplayMode(EDM_CLASS);
    QTemporaryDir dir;
    const QString path = dir.filePath("project.qvp");
    {
        // QSettings writes its pending values when it is destroyed, so the block makes sure that
        // the file is complete before it is opened for reading.
        QSettings out(path, QSettings::IniFormat);
        renderer->writeToSettings(out);
    }
    QSettings in(path, QSettings::IniFormat);
    EXPECT_EQ(in.value("Cameras/size").toInt(), 3);
    EXPECT_EQ(in.value("DisplayModes/size").toInt(), 3);
    EXPECT_TRUE(partsLog.contains("parts write"));

    // A second renderer that shares the engine but has had no splits, so whatever it knows of view
    // 3 must come from the file.
    Renderer other(1000, SceneCapacities{1000, 1000, 1000, 1000});
    other.setRenderingEngine(&engine);
    other.resize(800, 623);
    other.readFromSettings(in);
    // Reading creates the view from its stored id, even though this renderer was never split into
    // three.
    ASSERT_TRUE(other.getView(3));
    EXPECT_NEAR(other.getView(3)->camera->getFrustum(), renderer->getView(3)->camera->getFrustum(), 1e-9);
    EXPECT_EQ(other.getView(3)->getDisplayOptions().getCloudDisplayMode(), EDM_CLASS);
    // View 1 kept its own mode, which shows that modes are assigned by view id and not applied to
    // all views.
    EXPECT_EQ(other.getView(1)->getDisplayOptions().getCloudDisplayMode(), EDM_RGB);
}

TEST_F(RendererTest, CursorTextGroupsThousands)
{
    // Three decimals are written in every case: .1234 is cut to .123 and 123.5 is filled up to
    // 123.500. Spaces separate groups of three digits, and the minus sign stays directly before
    // its number.
    EXPECT_EQ(Renderer::formatCursorCoords(CVector3d(5000000.1234, 123.5, -7)), "5 000 000.123, 123.500, -7.000");
}

TEST_F(RendererTest, CoordinateConverterGoesThroughTheCameraOutsideTheProfileView)
{
    splitInTwo();
    ViewPtr view2 = renderer->getView(2);
    // A shifted and tilted camera, so that a conversion which did nothing would not pass the round
    // trip by chance.
    view2->camera->setCamera(CVector3d(10, 20, 30), CVector3d(0.3, 0.1, -1), CVector3d(0, 1, 0));
    CoordsConverter converter(*renderer);
    const CVector3d p(1, 2, 3);
    const CVector3d inCamera = converter.getCameraFromGlobalCoords(p, 2);
    const CVector3d back = converter.getGlobalFromCameraCoords(inCamera, 2);
    EXPECT_NEAR((back - p).GetLength(), 0.0, 1e-9);
    // Outside the profile view, render and global coordinates are the same. The way from camera to
    // render coordinates below therefore has to arrive at p as well.
    EXPECT_EQ(converter.getRenderFromGlobalCoords(p, 2).m_X, p.m_X);
    const CVector3d viaRender = converter.getRenderFromCameraCoords(inCamera, 2);
    EXPECT_NEAR((viaRender - p).GetLength(), 0.0, 1e-9);
}

// A profile that shifts x by 1000 into profile coordinates and by 2000 into its camera's.
class ShiftProfile : public IRendererProfile {
public:
    void render(RenderingEngine&, View&) override {}
    void writeToSettings(QSettings&) override {}
    void readFromSettings(QSettings&) override {}
    bool isEnabled() const override { return true; }
    // Names view 2 as the view of the profile, the same id that the test puts into the
    // cross-section settings.
    int getViewId() const override { return 2; }
    SDoubleBBox getBoundingBoxInGlobalCoords() const override { return {}; }
    void removeProfile(int) override {}
    SDoubleBBox getBoundingBoxInProfileCoords() const override { return {}; }
    bool containsPoint(const CVector3d&) const override { return true; }
    // The two shifts differ so that a result shows which way it came: x 1 becomes 1001 in profile
    // coordinates and 2001 in camera coordinates.
    CVector3d getProfileFromGlobalCoords(const CVector3d& g) const override { return g + CVector3d(1000, 0, 0); }
    CVector3d getGlobalFromProfileCoords(const CVector3d& p) const override { return p - CVector3d(1000, 0, 0); }
    CVector3d getCameraFromGlobalCoords(const CVector3d& g) const override { return g + CVector3d(2000, 0, 0); }
    CVector3d getGlobalFromCameraCoords(const CVector3d& c) const override { return c - CVector3d(2000, 0, 0); }
    void drawWithProfile(RenderingEngine&, int, const VertexBufferPtr&, int) const override {}
};

TEST_F(RendererTest, CoordinateConverterGoesThroughTheProfileInTheProfileViewOnly)
{
    ASSERT_TRUE(renderer->getViewportSplitter().splitAt(400, 300, LeftRight));
    // Splits the left half again, so view 2 is the right half, which will show the profile, and
    // views 1 and 3 are ordinary ones.
    ASSERT_TRUE(renderer->getViewportSplitter().splitAt(200, 300, TopBottom)); // views 1, 2, 3
    ShiftProfile profile;
    RendererNeighbours parts = renderer->getNeighbours();
    parts.profiler = &profile;
    renderer->setNeighbours(parts);
    CoordsConverter converter(*renderer);
    const CVector3d p(1, 2, 3);
    // Taken before the profile is switched on, as the value that view 3 must still give
    // afterwards.
    const CVector3d throughCamera = converter.getCameraFromGlobalCoords(p, 3);

    // Having a profiler is not enough: the converter goes through it only while this switch is on,
    // and only for the view named in ToView_id.
    appstate.crossSectionSettings.isBrokenSectionOn = true;
    appstate.crossSectionSettings.ToView_id = 2;
    EXPECT_EQ(converter.getCameraFromGlobalCoords(p, 2), CVector3d(2001, 2, 3));
    EXPECT_EQ(converter.getGlobalFromCameraCoords(CVector3d(2001, 2, 3), 2), p);
    EXPECT_EQ(converter.getRenderFromGlobalCoords(p, 2), CVector3d(1001, 2, 3));
    EXPECT_EQ(converter.getGlobalFromRenderCoords(CVector3d(1001, 2, 3), 2), p);
    // Passes through global coordinates: 2001 - 2000 = 1, and then 1 + 1000 = 1001 for the
    // profile.
    EXPECT_EQ(converter.getRenderFromCameraCoords(CVector3d(2001, 2, 3), 2), CVector3d(1001, 2, 3));
    // Views 3 and 1 are not the profile's view, so their results stay those of the camera and of
    // the plain global point.
    EXPECT_NEAR((converter.getCameraFromGlobalCoords(p, 3) - throughCamera).GetLength(), 0.0, 1e-12);
    EXPECT_EQ(converter.getRenderFromGlobalCoords(p, 1), p);

    appstate.crossSectionSettings.isBrokenSectionOn = false; // nothing cached: at once
    EXPECT_NEAR((converter.getCameraFromGlobalCoords(p, 2) - renderer->getView(2)->camera->getGlobalToCamera() * p)
                    .GetLength(),
                0.0, 1e-12);
    // The profile is a local object, and the renderer of the fixture lives longer, so the pointer
    // has to be taken back before this function returns.
    renderer->setNeighbours(RendererNeighbours{&stack, &fakeParts, nullptr, &fakeParts});
}

// An overlay that draws nothing: only whether the scene holds it matters here.
class EmptyOverlay : public NewVectorProvider {
public:
    void reset(const vectorprovider::Planes&) override {}
    void reset(int) override {}
    // Returning false at the first call ends each list at once, so the overlay is valid for the
    // scene but empty.
    bool getTriangles(int&, vectorprovider::Triangle*) override { return false; }
    bool getLines(int&, vectorprovider::Line*) override { return false; }
    bool getTexts(int&, vectorprovider::Text*) override { return false; }
};

TEST_F(RendererTest, TheMissionCarIsHeldApartAndNamedOverlaysGoToTheScene)
{
    auto car = MarkerProviderPtr(new EmptyOverlay);
    auto carOfView1 = MarkerProviderPtr(new EmptyOverlay);
    // Only the exact name "missionCar" is held apart. A name that merely starts with it, like the
    // one in the next line, is an ordinary overlay and goes to the scene.
    renderer->setVectorProvider("missionCar", car);
    renderer->setVectorProvider("missionCar_viewid=1", carOfView1);
    EXPECT_EQ(renderer->getVectorProvider("missionCar"), car);
    EXPECT_EQ(renderer->getScanScene().vectorProvider("missionCar"), MarkerProviderPtr()); // not drawn
    EXPECT_EQ(renderer->getScanScene().vectorProvider("missionCar_viewid=1"), carOfView1);

    // Takes away just the car held apart; the overlay with the longer name must survive, although
    // it begins with the same word.
    renderer->detachMissionCarVectorProvider();
    EXPECT_EQ(renderer->getVectorProvider("missionCar"), MarkerProviderPtr());
    EXPECT_EQ(renderer->getVectorProvider("missionCar_viewid=1"), carOfView1);
    renderer->detachVectorProvider("missionCar_viewid=1");
    EXPECT_EQ(renderer->getScanScene().vectorProvider("missionCar_viewid=1"), MarkerProviderPtr());
}

TEST_F(RendererTest, BoundingVolumeSwitchesRenderEveryViewAgainClosedOnesToo)
{
    splitInTwo();
    renderer->closeView(2);
    ASSERT_TRUE(renderer->ifViewExists(2));
    struct Switch {
        const char* name;
        // A pointer to the member function lets one loop run the same checks over all three
        // switches.
        void (Renderer::*show)(bool);
        bool repaints;
    };
    // The boxes ask for a repaint at once. The sphere only starts new renderings, so its row
    // expects none.
    const Switch switches[] = {{"box", &Renderer::showSceneBoundingBox, true},
                               {"server box", &Renderer::showVexalServerBoundingBox, true},
                               {"sphere", &Renderer::showSceneBoundingSphere, false}};
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        // Read afresh in each round, because the switch of the round before has already raised
        // both ids.
        const int id1 = renderer->getView(1)->getRenderRequestId();
        const int id2 = renderer->getView(2)->getRenderRequestId();
        engine.clearRecord();
        (renderer.get()->*s.show)(true);
        EXPECT_EQ(renderer->getView(1)->getRenderRequestId(), id1 + 1);
        // The closed view 2 gets a new request as well, so it will not come back with a picture
        // that lacks the change.
        EXPECT_EQ(renderer->getView(2)->getRenderRequestId(), id2 + 1);
        EXPECT_EQ(engine.calls.contains("repaint"), s.repaints);
    }
    engine.clearRecord();
    renderer->showCube(false);
    renderer->showAxes(true);
    EXPECT_TRUE(controls.log.contains("cube 0"));
    EXPECT_TRUE(controls.log.contains("axes 1"));
    // One repaint for the cube and one for the axes: each setting asks for its own.
    EXPECT_EQ(engine.calls.count("repaint"), 2);
}

TEST_F(RendererTest, ASecondStereoViewLeavesTheOtherViewsAlone)
{
    splitInTwo();
    controls.current = 1;
    renderer->setStereoProjection();
    ASSERT_TRUE(renderer->isStereoModeEnabled());
    // Taken after the first stereo view has set the flag, so any further rise would come from what
    // happens to view 2.
    const int id1 = renderer->getView(1)->getRenderRequestId();
    controls.current = 2;
    renderer->setStereoProjection();
    EXPECT_EQ(renderer->getView(1)->getRenderRequestId(), id1); // the flag did not change

    // Changes view 2, which is current. The flag stays set as long as one view is in stereo, and
    // view 1 must not be rendered again for it.
    renderer->setOrthoProjection(); // view 1 is still in stereo
    EXPECT_TRUE(renderer->isStereoModeEnabled());
    EXPECT_EQ(renderer->getView(1)->getRenderRequestId(), id1);
    // Read after view 2's own change back to ortho, so the one step expected below can only come
    // from rendering all views.
    const int id2 = renderer->getView(2)->getRenderRequestId();
    controls.current = 1;
    renderer->setOrthoProjection(); // the last one: every view renders again
    EXPECT_FALSE(renderer->isStereoModeEnabled());
    EXPECT_EQ(renderer->getView(2)->getRenderRequestId(), id2 + 1);
    EXPECT_EQ(renderer->getView(1)->getRenderRequestId(), id1 + 2); // its own change, then all views
}
