// The cross-section manager on a headless renderer: defining a section (geometry, fixed
// values, the destination camera, guarded degenerate steps), the shader records by which the
// views are clipped, removal with the camera given back, copies into a split view, the
// section camera, and the outlines drawn.
#include "SectionTestSupport.h"

TEST_F(SectionTest, AFreshManagerHoldsNothingAndAnswersTheSettingsViews)
{
    EXPECT_FALSE(sections->hasAnyCrossSection());
    EXPECT_FALSE(sections->hasCurrentCrossSection());
    for (int id = 1; id <= 4; ++id)
        EXPECT_FALSE(sections->viewContainsCrossSection(id));
    EXPECT_EQ(sections->getViewId(), 2);
    EXPECT_EQ(sections->getFromViewId(), 1);
    // The answer follows the settings at once, with no section defined and no call to tell the
    // manager.
    appstate.crossSectionSettings.ToView_id = 3;
    EXPECT_EQ(sections->getViewId(), 3);
}

TEST_F(SectionTest, ThreePointsGiveASlabAcrossTheSourceScreenWithOutlineArrowAndPlanes)
{
    // Left uncommitted, so the section is still the current one and can be edited further below.
    defineAcross(false);
    ASSERT_TRUE(sections->hasCurrentCrossSection());
    const CrossSection& s = *sections->current();
    EXPECT_TRUE(appstate.crossSectionSettings.isCrossSectionDefined);
    EXPECT_EQ(s.vertices.size(), 16);
    EXPECT_EQ(s.clippingPlanes.size(), 4);
    EXPECT_EQ(s.arrowVertives.size(), 14);
    // The slab reaches equally far to both sides of the picked line: 5 each way from y = 50 makes
    // a width of 10. The length is the distance from x = 20 to x = 80.
    EXPECT_NEAR(s.width, 10.0, 1e-9);
    EXPECT_NEAR(s.lenght, 60.0, 1e-9);
    EXPECT_NEAR(sections->rememberedAngle(), 0.0, 1e-9);
    EXPECT_EQ(s.viewSourceId, 1);
    EXPECT_EQ(s.viewId, 2);
    // y from 45 to 55 and x from 20 to 80, at any height.
    for (const CVector3d& p : {CVector3d(50, 50, 0), CVector3d(20, 45, 100), CVector3d(80, 55, -100)})
        EXPECT_TRUE(inside(s.clippingPlanes, p)) << p.m_X << " " << p.m_Y;
    // One point just beyond each of the four sides, 0.1 off, so a missing or reversed plane shows
    // up.
    for (const CVector3d& p : {CVector3d(50, 44.9, 0), CVector3d(50, 55.1, 0), CVector3d(19.9, 50, 0),
                               CVector3d(80.1, 50, 0)})
        EXPECT_FALSE(inside(s.clippingPlanes, p)) << p.m_X << " " << p.m_Y;
    // The outline spans the preview sample's depth; the arrow's tip is on the +N long edge.
    SDoubleBBox box = s.verticesBox();
    EXPECT_NEAR(box.m_ZMax - box.m_ZMin, 10.0, 1e-6);
    // N is (0, -1, 0) here, so its long edge is the one at y = 45 and not the one at 55.
    EXPECT_NEAR(s.arrowVertives.first().m_Y, 45.0, 1e-6);

    // Many preview steps keep the counts.
    for (int i = 0; i < 5; ++i)
        sections->edit(CVector3d(20, 50, 5), CVector3d(80 + i, 50, 5), CVector3d(20, 45, 5), view(1));
    EXPECT_EQ(sections->sections().size(), 1);
    EXPECT_EQ(s.vertices.size(), 16);
    EXPECT_EQ(s.arrowVertives.size(), 14);
}

TEST_F(SectionTest, ExternalPlanesAreTheGlobalOnesShiftedByTheOrigin)
{
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    defineAcross();
    // Taken from the list because a committed section is no longer the current one.
    const CrossSection& s = *sections->sections().first();
    for (int i = 0; i < 4; ++i) {
        const CPlane& g = s.clippingPlanes[i];
        const CPlane& e = s.clippingPlanesInExternalCoords[i];
        EXPECT_TRUE(near3(g.GetNormal(), e.GetNormal()));
        // Moving to external coordinates leaves the normals alone and changes the shift by the
        // origin's part along the normal. With a normal of (0, -1, 0) and an origin at y = 1000,
        // the shift grows by 1000.
        EXPECT_NEAR(e.GetShift(), g.GetShift() - g.GetNormal().DotProduct(origin), 1e-6);
    }
}

struct FixedCase {
    const char* name;
    bool useLength, useWidth, useAngle;
    double length, width, angle;
    // Two points on either side of the limit that the fixed value sets, 0.1 from it.
    CVector3d inside, outside;
};

class SectionFixedValues : public SectionTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(SectionFixedValues, ReplaceWhatWasPicked)
{
    const FixedCase& c = GetParam();
    CrossSectionSettings& s = appstate.crossSectionSettings;
    // The settings must be in place before the section is defined, since they are applied while
    // its planes are built.
    s.useLength = c.useLength;
    s.length = c.length;
    s.useWidth = c.useWidth;
    s.width = c.width;
    s.useAngle = c.useAngle;
    s.angle = c.angle;
    defineAcross(false);
    const CrossSection& section = *sections->current();
    EXPECT_TRUE(inside(section.clippingPlanes, c.inside));
    EXPECT_FALSE(inside(section.clippingPlanes, c.outside));
    EXPECT_NEAR(section.lenght, 60.0, 1e-9); // the picked distance whatever is fixed
}

// A fixed length counts from the start point: 20 + 10 = 30, so 29.9 is in and 30.1 out. A fixed
// width is split over both sides of y = 50, so 2 reaches to 51. With an angle of 90 the line
// leaves (20, 50) along +y and ends at y = 60, whatever end was picked.
INSTANTIATE_TEST_SUITE_P(
    All, SectionFixedValues,
    ::testing::Values(FixedCase{"Length", true, false, false, 10, 0, 0, {29.9, 50, 0}, {30.1, 50, 0}},
                      FixedCase{"Width", false, true, false, 0, 2, 0, {50, 50.9, 0}, {50, 51.1, 0}},
                      FixedCase{"LengthAndAngle", true, false, true, 10, 0, 90, {20, 59.9, 0}, {20, 60.1, 0}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(SectionTest, TheDestinationLooksAcrossTheSlabAndGetsItsCameraBackOnRemoval)
{
    // Perspective differs from the orthographic projection the section sets, so the check after
    // the removal can tell a restored camera from one left as it was.
    view(2)->camera->setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    const CVector3d eye = view(2)->camera->getOrigin();
    defineAcross();
    const ViewPtr dest = view(2);
    ASSERT_TRUE(dest->savedCamera);
    EXPECT_EQ(dest->savedCamera->getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
    // The camera's z axis points against the direction of sight: a z axis of (0, -1, 0) means
    // looking along +y.
    const Camera& cam = *dest->camera;
    EXPECT_EQ(cam.getProjection(), CAMERA_PROJECTION_ORTHO);
    EXPECT_TRUE(cam.getRotationLocked());
    EXPECT_TRUE(near3(cam.getZAxis(), CVector3d(0, -1, 0)));   // looks along -N = +y
    EXPECT_TRUE(near3(cam.getYAxis(), CVector3d(0, 0, 1)));    // up the vertical
    EXPECT_TRUE(near3(cam.getXAxis(), CVector3d(1, 0, 0)));    // start on the left
    EXPECT_EQ(dest->clippingPlanesInGlobalCoords.size(), 4);
    EXPECT_TRUE(pages.disabled.contains(2));
    const CrossSection& s = *sections->sections().first();
    EXPECT_TRUE(near3(s.direction, CVector3d(0, 1, 0)));
    EXPECT_TRUE(s.camera);
    EXPECT_FALSE(view(1)->savedCamera); // the source keeps its camera

    // Removal undoes the whole change to the destination: the projection and eye return, the saved
    // camera is dropped and the view's planes are emptied. A saved camera left behind would pass
    // for the one to restore next time.
    sections->removeCrossSectionByViewId(2);
    EXPECT_FALSE(sections->hasAnyCrossSection());
    EXPECT_EQ(view(2)->camera->getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_TRUE(near3(view(2)->camera->getOrigin(), eye));
    EXPECT_FALSE(view(2)->savedCamera);
    EXPECT_TRUE(view(2)->clippingPlanesInGlobalCoords.isEmpty());
}

TEST_F(SectionTest, WithinOneViewOnlyTheWidthPointTurnsTheView)
{
    // Source and destination are now the same view, the one the points are picked in. Turning it
    // before the last point would take away the view from above that the picking relies on.
    appstate.crossSectionSettings.ToView_id = 1;
    const CVector3d before = view(1)->camera->getZAxis();
    defineAcross(true, 1);
    EXPECT_TRUE(near3(view(1)->camera->getZAxis(), before));
    // Nothing was turned yet, so there is no camera to keep.
    EXPECT_FALSE(view(1)->savedCamera);
    // Starts the second definition from an empty manager, so the turn checked next comes from it
    // alone.
    sections->removeCrossSection();
    defineAcross(true, 2);
    EXPECT_TRUE(near3(view(1)->camera->getZAxis(), CVector3d(0, -1, 0)));
}

TEST_F(SectionTest, DegenerateStepsAreIgnored)
{
    // Start and end one above the other: the same place on a view looking down.
    sections->edit(CVector3d(20, 50, 0), CVector3d(20, 50, 9), CVector3d(20, 45, 0), view(1));
    EXPECT_FALSE(sections->hasAnyCrossSection());
    EXPECT_FALSE(appstate.crossSectionSettings.isCrossSectionDefined);

    // No preview sample to take the depth from.
    renderer->detachPointsProvider(1, "survey");
    renderer->detachPointsProvider(2, "survey");
    renderer->renderFrame();
    ASSERT_EQ(renderer->getScanScene().getCpuPreviewSize(), 0);
    defineAcross();
    EXPECT_FALSE(sections->hasAnyCrossSection());

    // A destination without a view: outline and planes, no camera.
    renderer->attachPointsProvider(1, cloud);
    renderer->renderFrame();
    appstate.crossSectionSettings.ToView_id = 4;
    defineAcross();
    ASSERT_TRUE(sections->hasAnyCrossSection());
    for (const CPlane& p : sections->sections().first()->clippingPlanes)
        EXPECT_TRUE(std::isfinite(p.GetShift()));
}

struct RecordCase {
    const char* name;
    int from, to;
    // Uncommitted means still being defined; within one view this decides on which list the planes
    // land.
    bool committed;
    int view;
    int destination, source;
    ViewportType type; // the caller passes destinationViweport
};

class ShaderRecord : public SectionTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ShaderRecord, FollowsTheClippingRulesWithEachPlaneOnce)
{
    const RecordCase& c = GetParam();
    appstate.crossSectionSettings.FromView_id = c.from;
    appstate.crossSectionSettings.ToView_id = c.to;
    defineAcross(c.committed);
    // Passed by reference: the call may overwrite it. The cases expecting destinationViweport also
    // hold if it is left as passed, while withoutPlane and sourceViewport prove that it was
    // written.
    ViewportType type = destinationViweport;
    const CrossSectionShederDataPtr data = sections->getCurrentCrossSectionClippingPlanes(c.view, type);
    EXPECT_EQ(data->destinationPlanes.size(), c.destination);
    // The count is stored beside the list and has to agree with it.
    EXPECT_EQ(data->destinationPlanesSize, c.destination);
    EXPECT_EQ(data->sourcePlanes.size(), c.source);
    EXPECT_EQ(type, c.type);
}

// With two views the destination gets its 4 planes as destination planes and the source gets them
// as source planes, committed or not; a third view gets none. Within one view they are source
// planes while the section is being defined and become destination planes on commit.
INSTANTIATE_TEST_SUITE_P(
    All, ShaderRecord,
    ::testing::Values(RecordCase{"CommittedDestination", 1, 2, true, 2, 4, 0, destinationViweport},
                      RecordCase{"CommittedSource", 1, 2, true, 1, 0, 4, destinationViweport},
                      RecordCase{"CommittedOtherView", 1, 2, true, 3, 0, 0, withoutPlane},
                      RecordCase{"DefiningDestination", 1, 2, false, 2, 4, 0, destinationViweport},
                      RecordCase{"DefiningSource", 1, 2, false, 1, 0, 4, destinationViweport},
                      RecordCase{"OneViewDefining", 1, 1, false, 1, 0, 4, sourceViewport},
                      RecordCase{"OneViewCommitted", 1, 1, true, 1, 4, 0, destinationViweport}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(SectionTest, FiveSectionsAndABoxInOneViewKeepEveryPlaneWithinTheShadersLimit)
{
    // Lines at y = 10, 25, 40, 55 and 70, each slab reaching 5 to both sides, so the slabs lie
    // apart (5 to 15, 20 to 30 and so on) and no two sections share a plane.
    for (int i = 0; i < 5; ++i) {
        sections->edit(CVector3d(20 + i, 10 + 15 * i, 5), CVector3d(80 + i, 10 + 15 * i, 5),
                       CVector3d(20, 5 + 15 * i, 5), view(1), 2);
        // Without the commit the next edit would change this same section, and one would be left
        // instead of five.
        sections->commit("ppp");
    }
    QTemporaryDir dir;
    {
        QSettings qs(dir.filePath("p.ini"), QSettings::IniFormat);
        qs.beginGroup("CrossSectionManager");
        qs.setValue("drawBBox", true);
        qs.beginWriteArray("clippingBoxes", 1);
        qs.setArrayIndex(0);
        // The key is the id of the view the box belongs to, the destination of the five sections.
        qs.setValue("mapKey", 2);
        // The bottom is left unset on purpose for the check at the end, which expects a default
        // plane in the last place.
        BoxClippingPlanes box;
        box.left = CPlane(CVector3d(1, 0, 0), 0.0);
        box.right = CPlane(CVector3d(-1, 0, 0), 100.0);
        box.front = CPlane(CVector3d(0, 1, 0), 0.0);
        box.back = CPlane(CVector3d(0, -1, 0), 100.0);
        box.top = CPlane(CVector3d(0, 0, -1), 10.0);
        box.writeToSettings(qs);
        qs.endArray();
        qs.endGroup();
    }
    QSettings qs(dir.filePath("p.ini"), QSettings::IniFormat);
    sections->readFromSettings(qs);
    // Reading the box must leave the sections already there untouched.
    ASSERT_EQ(sections->sections().size(), 5);
    ASSERT_EQ(sections->boxes().size(), 1);
    ViewportType type = destinationViweport;
    const CrossSectionShederDataPtr data = sections->getCurrentCrossSectionClippingPlanes(2, type);
    // The 20 planes are the sections' alone; the box's 6 are not counted among them, which makes
    // 26 for the view in two lists.
    EXPECT_EQ(data->destinationPlanes.size(), 5 * 4);
    // The box in a list of its own, which the scene hands before the sections'.
    ASSERT_EQ(data->clippingBoxPlanes.size(), 6);
    EXPECT_EQ(data->clippingBoxPlanesSize, 6);
    EXPECT_EQ(data->clippingBoxPlanes.first(), CPlane(CVector3d(1, 0, 0), 0.0)); // its left side
    EXPECT_EQ(data->clippingBoxPlanes.last(), CPlane());                        // its bottom
}

TEST_F(SectionTest, CancellingDropsOnlyTheNewestAndRemovalWithoutSectionsRendersNothing)
{
    defineAcross();
    defineAcross(false);
    ASSERT_EQ(sections->sections().size(), 2);
    // Keeps the pointer, so the check below compares identity: the committed section itself has to
    // survive, not an equal one.
    const CrossSectionPtr first = sections->sections().first();
    stack.log.clear();
    // Both sections have view 2 as their destination, yet with true as second argument just the
    // unfinished one goes.
    sections->removeCrossSectionByViewId(2, true);
    ASSERT_EQ(sections->sections().size(), 1);
    EXPECT_EQ(sections->sections().first(), first);
    EXPECT_FALSE(sections->hasCurrentCrossSection());
    EXPECT_FALSE(view(2)->savedCamera); // given back with the newest

    sections->removeCrossSection();
    // Taken with the list already empty; an unchanged id after the next call means that no render
    // was asked for.
    const int requests = view(2)->getRenderRequestId();
    sections->removeCrossSection();
    EXPECT_EQ(view(2)->getRenderRequestId(), requests);
    sections->commit("nothing"); // no current section: no effect
    EXPECT_FALSE(sections->hasAnyCrossSection());
}

TEST_F(SectionTest, CopiesFollowTheSplitView)
{
    ASSERT_TRUE(renderer->getViewportSplitter().splitAt(600, 300, TopBottom));
    // The frame is rendered before view 3 is looked up, and the copies need it.
    renderer->renderFrame();
    ASSERT_TRUE(view(3));
    defineAcross();                                   // 1 -> 2
    appstate.crossSectionSettings.ToView_id = 1;
    defineAcross();                                   // 1 -> 1
    // The second argument picks sections by destination. View 1 is the source of both sections but
    // the destination of the second alone, so the two calls add one copy each and the list has 4,
    // not 5.
    sections->copyCrossSection(3, 2);
    sections->copyCrossSection(4, 1);
    const QList<CrossSectionPtr>& list = sections->sections();
    ASSERT_EQ(list.size(), 4); // view 4 does not exist; its copy is still made
    EXPECT_EQ(list[2]->viewSourceId, 1);
    EXPECT_EQ(list[2]->viewId, 3);
    // The copy looks across the same slab, so it has the same camera as the section it was made
    // from.
    EXPECT_EQ(list[2]->camera, list[0]->camera);
    EXPECT_EQ(list[3]->viewSourceId, 4); // defined within one view: its copy too
    EXPECT_EQ(list[3]->viewId, 4);
    EXPECT_EQ(view(3)->clippingPlanesInGlobalCoords.size(), 4);
}

TEST_F(SectionTest, TheSectionCameraSkipsSectionsWithoutAFinalStep)
{
    defineAcross(false); // never finished: no camera pose
    // Defining the section locked the rotation; it is released so that the test can set a pose of
    // its own.
    view(2)->camera->lockRotation(false);
    view(2)->camera->setCamera(CVector3d(0, 0, 100), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    sections->setCameraView(2);
    // Looking straight down has the z axis (0, 0, 1), so the pose set above is unchanged.
    EXPECT_TRUE(near3(view(2)->camera->getZAxis(), CVector3d(0, 0, 1)));
    EXPECT_TRUE(near3(view(2)->camera->getOrigin(), CVector3d(0, 0, 100)));

    // The same section gets its final step, without a commit: a camera pose is what counts, not
    // being committed.
    sections->edit(CVector3d(20, 50, 5), CVector3d(80, 50, 5), CVector3d(20, 45, 5), view(1), 2);
    view(2)->camera->lockRotation(false);
    // Looks down once more, because the final step itself turned the view. The direction checked
    // next can then come only from setCameraView.
    view(2)->camera->setCamera(CVector3d(0, 0, 100), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    sections->setCameraView(2);
    EXPECT_TRUE(near3(view(2)->camera->getZAxis(), CVector3d(0, -1, 0)));
}

TEST_F(SectionTest, OutlinesAreYellowAndHiddenOnlyInTheirOwnViewWhenSwitchedOff)
{
    defineAcross();
    auto linesIn = [&](int id) {
        // Cleared before each call, so the lines returned belong to that one view.
        engine.clearRecord();
        sections->render(engine, *view(id));
        return engine.drawsOf(RecordingRenderingEngine::Lines);
    };
    const auto source = linesIn(1);
    ASSERT_EQ(source.size(), 2u); // outline and arrow
    // Lines of two vertices each: the 16 of the outline make 8, the 14 of the arrow make 7.
    EXPECT_EQ(source[0].count, 8);
    EXPECT_EQ(source[1].count, 7);
    EXPECT_EQ(source[0].color(0), QColor(Qt::yellow));
    EXPECT_EQ(linesIn(2).size(), 2u);
    sections->setBoundBoxVisible(false);
    // View 1 is the section's source, so the switch leaves its outline there; view 2, which shows
    // the section, loses both lines.
    EXPECT_EQ(linesIn(1).size(), 2u);
    EXPECT_TRUE(linesIn(2).empty());
}

TEST_F(SectionTest, TheProfileViewShowsNoOutline)
{
    defineAcross();
    CrossSectionSettings& s = appstate.crossSectionSettings;
    // Set after the section is defined, so there is something to draw in view 1. These settings
    // are what suppresses it, not an empty manager.
    s.isBrokenSectionOn = true;
    s.isCrossSectionDefined = true;
    s.FromView_id = -1;
    s.ToView_id = 1;
    engine.clearRecord();
    sections->render(engine, *view(1));
    // Looks at all recorded draws, not just at the lines.
    EXPECT_TRUE(engine.draws.empty());
}
