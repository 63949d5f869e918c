// The clipping boxes of the cross-section manager on a headless renderer: a reset to the
// clouds' extent and a turn, the life cycle (reset types, copies, the current box, the
// editing function and the two modes), the edits (sides within the limits and the minimum
// size, the absolute turn, the push), picking a side from an orthographic and a perspective
// camera, the faces drawn, the queries, and the mended faults: boxes dropped without
// leaving the views culled, no box for a view without point data, limits without clouds.
#include "BoxTestSupport.h"

#include <cfloat>

// --- the model ---

TEST_F(BoxTest, AResetFillsTheCloudsExtentExactlyWithExternalPlanesOffTheOrigin)
{
    // With the origin at (1000, 2000, 0) the block's points lie at x 1000..1100 outside, yet at
    // 0..100 in global coordinates. Global and external planes therefore differ, and a mix-up of
    // the two would show here; with a zero origin both sets would be equal.
    moveOrigin();
    sections->resetClippingBox(1, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    ASSERT_EQ(sections->boxes().keys(), QList<int>({1}));
    const BoxClippingPlanes& b = box(1);
    // ResetOneBoxToBBoxSize leaves the new box On without onClippingBox() having been called: the
    // box's own state and the state of the editing function are separate.
    EXPECT_EQ(b.clippingBoxState, ClippingBoxState::On);
    EXPECT_EQ(b.rotationAngle, 0.0);
    EXPECT_TRUE(near3(b.clippingBoxToGlobal.GetTranslation(), CVector3d(50, 25, 5)));
    EXPECT_TRUE(near3(b.rotationPoint, CVector3d(50, 25, 5)));
    // The box's own frame has its origin at the centre, so the extent is plus and minus half the
    // size: 100 x 50 x 10 gives 50, 25 and 5. The position in the world is held by
    // clippingBoxToGlobal alone.
    EXPECT_TRUE(near3(CVector3d(b.bbox.m_XMin, b.bbox.m_YMin, b.bbox.m_ZMin), CVector3d(-50, -25, -5)));
    EXPECT_TRUE(near3(CVector3d(b.bbox.m_XMax, b.bbox.m_YMax, b.bbox.m_ZMax), CVector3d(50, 25, 5)));
    // Normals point into the box and a point is inside while normal * point + shift >= 0. For the
    // right side that is -x + 100 >= 0, hence x <= 100. A side at x = 30 seen from the left has
    // shift -30, which is why leftX() negates the shift and rightX() does not.
    EXPECT_TRUE(nearPlane(b.left, CVector3d(1, 0, 0), 0));
    EXPECT_TRUE(nearPlane(b.right, CVector3d(-1, 0, 0), 100));
    EXPECT_TRUE(nearPlane(b.front, CVector3d(0, 1, 0), 0));
    EXPECT_TRUE(nearPlane(b.back, CVector3d(0, -1, 0), 50));
    EXPECT_TRUE(nearPlane(b.bottom, CVector3d(0, 0, 1), 0));
    EXPECT_TRUE(nearPlane(b.top, CVector3d(0, 0, -1), 10));
    // The same sides with the origin added: the left one at x = 1000 has shift -1000, and the back
    // one, whose normal is reversed, has 2000 + 50 = 2050.
    EXPECT_TRUE(nearPlane(b.leftInExternal, CVector3d(1, 0, 0), -1000));
    EXPECT_TRUE(nearPlane(b.backInExternal, CVector3d(0, -1, 0), 2050));
    EXPECT_TRUE(nearPlane(b.limits.left, CVector3d(1, 0, 0), 0));
    EXPECT_TRUE(nearPlane(b.limits.top, CVector3d(0, 0, -1), 10));
    // A point on a side is inside.
    EXPECT_TRUE(inside(sections->getCurrentCrossingBoxPlanes(1), CVector3d(0, 50, 10)));
    EXPECT_FALSE(inside(sections->getCurrentCrossingBoxPlanes(1), CVector3d(-0.01, 25, 5)));
    // The view reads only what is inside.
    EXPECT_EQ(view(1)->clippingBoxPlanesInGlobalCoords.size(), 6);
    EXPECT_EQ(view(1)->clippingBoxPlanesInExternalCoords.size(), 6);
}

TEST_F(BoxTest, ATurnIsAbsoluteAndKeepsCentreAndSize)
{
    editView1();
    // The quarter turn runs from x towards y: the left side's inward normal (1, 0, 0) becomes (0,
    // 1, 0). The 100 long axis now lies along y, so the box reaches 25 - 50 = -25 to 25 + 50 = 75
    // there, beyond the clouds, as a turn does not trim the box.
    sections->changeAngle(1, 90);
    const BoxClippingPlanes& b = box(1);
    EXPECT_EQ(sections->getClippingBoxAngle(1), 90.0);
    EXPECT_TRUE(near3(b.clippingBoxToGlobal.GetTranslation(), CVector3d(50, 25, 5)));
    EXPECT_NEAR(b.bbox.m_XMax - b.bbox.m_XMin, 100, 1e-9);
    EXPECT_NEAR(b.bbox.m_YMax - b.bbox.m_YMin, 50, 1e-9);
    EXPECT_TRUE(near3(b.left.GetNormal(), CVector3d(0, 1, 0)));
    EXPECT_TRUE(near3(b.front.GetNormal(), CVector3d(-1, 0, 0)));
    // The box now spans x 25..75 and y -25..75.
    EXPECT_TRUE(inside(sections->getCurrentCrossingBoxPlanes(1), CVector3d(25.001, -24.999, 0.001)));
    EXPECT_FALSE(inside(sections->getCurrentCrossingBoxPlanes(1), CVector3d(20, 25, 5)));
    const QList<CPlane> before = sections->getCurrentCrossingBoxPlanes(1);
    // The angle given replaces the earlier one and is not added to it. Were it added, the second
    // call would end at 180 degrees and the left normal would be (-1, 0, 0).
    sections->changeAngle(1, 90);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(nearPlane(sections->getCurrentCrossingBoxPlanes(1)[i], before[i].GetNormal(), before[i].GetShift()));
    // The limits follow the turned frame: the left side stops at the clouds' y = 0.
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(50, -40, 5), 1);
    // The side asked for y = -40 ends at 0. It stood at -25 after the turn, so the limit applies
    // when a side is moved, not while turning.
    EXPECT_NEAR(-box(1).left.GetShift(), 0.0, 1e-9);
}

// --- the life cycle ---

TEST_F(BoxTest, TheFirstActivationMakesABoxPerShownViewAndASecondNone)
{
    // No box exists yet, so this call makes one for view 1 and one for view 2. They start Off:
    // being made by the activation does not make a box the current one.
    sections->onClippingBox();
    EXPECT_EQ(sections->boxFunctionState(), ClippingBoxState::On);
    ASSERT_EQ(sections->boxes().keys(), QList<int>({1, 2}));
    for (int id : {1, 2}) {
        EXPECT_EQ(box(id).clippingBoxState, ClippingBoxState::Off);
        EXPECT_NEAR(rightX(id), 100, 1e-9);
    }
    // An edit marks the box, so that a later activation which replaced it would be noticed: the
    // left side would be back at 0 instead of 30.
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 1);
    sections->offClippingBox();
    EXPECT_EQ(sections->boxFunctionState(), ClippingBoxState::Off);
    sections->onClippingBox();
    EXPECT_EQ(sections->boxes().size(), 2);
    EXPECT_NEAR(leftX(1), 30, 1e-9);

    // Without point data the function goes on and nothing is made.
    sections->removeAllClippingBox();
    // The clouds stay attached to the views here; taking the one file from the list is enough for
    // the activation to make no box.
    appstate.LASfiles.Remove(0);
    sections->onClippingBox();
    EXPECT_TRUE(sections->boxes().isEmpty());
}

// Each reset type is preceded by an edit of a side or an angle, since a reset of an untouched box
// could not be told from no reset.
TEST_F(BoxTest, ResetTypesCreateResetAllOrReplaceOne)
{
    sections->onClippingBox();
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 1);
    sections->changeAngle(2, 45);

    // Resetting all boxes returns both to their views' extents, keeping their states.
    box(1).clippingBoxState = ClippingBoxState::On;
    // The view number does not narrow this type: called for view 2, it also moves view 1's left
    // side from 30 back to 0.
    sections->resetClippingBox(2, ClippingBoxResetType::ResetAllBoxToBBoxSize);
    EXPECT_NEAR(leftX(1), 0, 1e-9);
    EXPECT_EQ(box(1).clippingBoxState, ClippingBoxState::On);
    EXPECT_EQ(box(2).rotationAngle, 0.0);
    EXPECT_EQ(box(2).clippingBoxState, ClippingBoxState::Off);

    // One box is replaced by a new current box; the other keeps its state until the dock
    // makes view 2's box the current one.
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 2);
    // The address is kept for comparison and is not read after the reset. References from box()
    // into a replaced box must likewise be fetched again.
    const BoxClippingPlanes* old = &box(2);
    sections->resetClippingBox(2, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    EXPECT_NE(&box(2), old);
    EXPECT_NEAR(leftX(2), 0, 1e-9);
    EXPECT_EQ(box(2).clippingBoxState, ClippingBoxState::On);
    EXPECT_EQ(box(1).clippingBoxState, ClippingBoxState::On);
    // A reset of one box turns it On without turning the others Off, so two boxes can be On for a
    // while. This call settles it: view 2's box stays On and view 1's goes Off.
    sections->onCurrentClippingBox(2);
    EXPECT_EQ(box(1).clippingBoxState, ClippingBoxState::Off);
    EXPECT_EQ(box(2).clippingBoxState, ClippingBoxState::On);

    // A view with a box: creating changes nothing. No view: nothing at all.
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 2);
    sections->resetClippingBox(2, ClippingBoxResetType::CreateNewClippingBox);
    EXPECT_NEAR(leftX(2), 30, 1e-9);
    // The fixture has views 1 and 2. An unknown number must not leave an entry in the map, as
    // later loops over the boxes would meet a box without a view.
    sections->resetClippingBox(3, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    EXPECT_FALSE(sections->boxes().contains(3));
}

TEST_F(BoxTest, CopiesCarryTheStateOnlyOverAnExistingBox)
{
    // The source box is On after this reset, which makes the two copies below differ: the first
    // makes box 3 and leaves it Off, the second finds box 3 and gives it the source's On.
    sections->resetClippingBox(1, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    // The target needs no view: 3 is no view of the fixture and still gets a box with the source's
    // geometry, its right side at 100.
    sections->copyClippingBox(1, 3);
    EXPECT_EQ(box(3).clippingBoxState, ClippingBoxState::Off);
    EXPECT_NEAR(rightX(3), 100, 1e-9);
    sections->copyClippingBox(1, 3);
    EXPECT_EQ(box(3).clippingBoxState, ClippingBoxState::On);
    sections->resetClippingBox(2, ClippingBoxResetType::CreateNewClippingBox);
    EXPECT_EQ(box(2).clippingBoxState, ClippingBoxState::Off);
    sections->copyClippingBox(1, 2);
    EXPECT_EQ(box(2).clippingBoxState, ClippingBoxState::On);
    // Box 4 does not exist. Looking up a missing source must not insert one under its key.
    sections->copyClippingBox(4, 2);
    EXPECT_FALSE(sections->boxes().contains(4));
    EXPECT_EQ(view(2)->clippingBoxPlanesInGlobalCoords.size(), 0); // copies hand no planes
}

// What clips where, for each state of the box, the editing function and the mode.
struct ClipCase {
    // The first three flags set up the case and the last five are what is expected. In the rows
    // below, shader follows clips, edits follows functionOn, feed and snapping need boxOn and
    // clips together, and drawn needs boxOn and functionOn.
    const char* name;
    bool boxOn, functionOn, clips; // clips: mode OnWithoutClippedPoints
    bool shader, feed, snapping, drawn, edits;
};

// Joins the fixture to the table's parameter, so each row runs on a renderer, boxes and modes set
// up anew.
class ClippingBoxEffects : public BoxTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClippingBoxEffects, FollowTheTable)
{
    const ClipCase& c = GetParam();
    // The manager starts in the clipping mode, so only rows with clips false switch it below. The
    // reset comes first because it sets the box On, which the row's own state then overrides.
    sections->resetClippingBox(1, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    if (c.functionOn)
        sections->onClippingBox();
    if (!c.clips)
        sections->onClippingBoxWithPoints();
    // The state is written straight into the box, which tells nobody. The call after it hands the
    // planes to the view according to the new state; without it the view would keep what the
    // earlier calls gave it.
    box(1).clippingBoxState = c.boxOn ? ClippingBoxState::On : ClippingBoxState::Off;
    sections->setClippingPlanesToView(1);

    ViewportType type = withoutPlane;
    EXPECT_EQ(sections->getCurrentCrossSectionClippingPlanes(1, type)->clippingBoxPlanes.size(), c.shader ? 6 : 0);
    EXPECT_EQ(view(1)->clippingBoxPlanesInGlobalCoords.size(), c.feed ? 6 : 0);
    EXPECT_EQ(view(1)->clippingBoxPlanesInExternalCoords.size(), c.feed ? 6 : 0);
    EXPECT_EQ(sections->getClippingBoxPlanesInExternalCoords(1).size(), c.snapping ? 6 : 0);
    EXPECT_EQ(sections->getClippingBoxPlanesInGlobalCoords(1).size(), c.snapping ? 6 : 0);
    // The six planes come in each row, whatever the states: this query describes the box and says
    // nothing about whether it clips.
    EXPECT_EQ(sections->getCurrentCrossingBoxPlanes(1).size(), 6);
    engine.clearRecord();
    sections->render(engine, *view(1));
    // A drawn box makes two draws of the same triangles, one for the far faces and one for the
    // near ones.
    EXPECT_EQ(engine.drawsOf(RecordingRenderingEngine::Triangles).size(), c.drawn ? 2u : 0u);
    // The edit comes last because it would change the planes that the checks above count and draw.
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 1);
    EXPECT_NEAR(leftX(1), c.edits ? 30 : 0, 1e-9);
}

const ClipCase kClipCases[] = {
    {"CurrentClippingWithTool", true, true, true, true, true, true, true, true},
    {"CurrentClippingWithoutTool", true, false, true, true, true, true, false, false},
    {"NotCurrentClippingWithTool", false, true, true, true, false, false, false, true},
    {"CurrentShownOnlyWithTool", true, true, false, false, false, false, true, true},
    {"NotCurrentShownOnly", false, false, false, false, false, false, false, false},
};
INSTANTIATE_TEST_SUITE_P(All, ClippingBoxEffects, ::testing::ValuesIn(kClipCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BoxTest, TheModesHandEmptyPlanesAtOnceAndTheBoxPlanesAtTheNextRefresh)
{
    // The reset inside editView1() already hands the planes to the view, so there are six to lose
    // when the mode changes.
    editView1();
    ASSERT_EQ(view(1)->clippingBoxPlanesInGlobalCoords.size(), 6);
    sections->onClippingBoxWithPoints();
    EXPECT_EQ(sections->boxMode(), ClippingBoxMode::OnWithClippedPoints);
    EXPECT_TRUE(view(1)->clippingBoxPlanesInGlobalCoords.isEmpty());
    // Switching back does not refill the view's planes, while the shader's planes asked for below
    // are worked out from the mode at once. Between this call and the next refresh the two
    // disagree: 6 for the shader, 0 for the view.
    sections->onClippingBoxWithoutPoints();
    EXPECT_TRUE(view(1)->clippingBoxPlanesInGlobalCoords.isEmpty());
    ViewportType type = withoutPlane;
    EXPECT_EQ(sections->getCurrentCrossSectionClippingPlanes(1, type)->clippingBoxPlanes.size(), 6);
    // Making a box the current one also hands its planes to its view, which is the refresh this
    // test relies on.
    sections->onCurrentClippingBox(1);
    EXPECT_EQ(view(1)->clippingBoxPlanesInGlobalCoords.size(), 6);
}

// --- mended faults ---

TEST_F(BoxTest, RemovingAllBoxesLeavesNoViewCullingWithTheOldPlanes)
{
    editView1();
    sections->onCurrentClippingBox(1);
    ASSERT_EQ(view(1)->clippingBoxPlanesInExternalCoords.size(), 6);
    // The view holds its own copy of the planes for reading points. Emptying the map alone would
    // leave that copy culling by a box nobody can see or edit any more, so both lists must be
    // emptied too.
    sections->removeAllClippingBox();
    EXPECT_TRUE(sections->boxes().isEmpty());
    EXPECT_TRUE(view(1)->clippingBoxPlanesInGlobalCoords.isEmpty());
    EXPECT_TRUE(view(1)->clippingBoxPlanesInExternalCoords.isEmpty());
}

TEST_F(BoxTest, AViewWithoutPointDataGetsNoBoxSoACloudShownLaterStaysVisible)
{
    // The cloud goes before any box is made, so neither the reset nor the activation finds an
    // extent for view 2. View 1 still has its cloud and gets its box.
    renderer->detachPointsProvider(2, QStringLiteral("block"));
    sections->resetClippingBox(2, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    sections->onClippingBox();
    EXPECT_EQ(sections->boxes().keys(), QList<int>({1}));
    ViewportType type = withoutPlane;
    EXPECT_TRUE(sections->getCurrentCrossSectionClippingPlanes(2, type)->clippingBoxPlanes.isEmpty());
    EXPECT_EQ(type, withoutPlane);

    // An existing box of a view that no longer shows data is left alone by every reset.
    renderer->attachPointsProvider(2, blockCloud);
    // With the cloud attached again a box can be made. Its left side is set to 30, so that either
    // reset below would show by moving it to 0.
    sections->resetClippingBox(2, ClippingBoxResetType::CreateNewClippingBox);
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 2);
    renderer->detachPointsProvider(2, QStringLiteral("block"));
    // Both routes are tried: through view 1, which has data, and directly on view 2, which has
    // none. Neither may overwrite the box with an empty extent.
    sections->resetClippingBox(1, ClippingBoxResetType::ResetAllBoxToBBoxSize);
    sections->resetClippingBox(2, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    EXPECT_NEAR(leftX(2), 30, 1e-9);
    EXPECT_NEAR(rightX(2), 100, 1e-9);
}

TEST_F(BoxTest, WithoutCloudsToBoundByTheLimitsAreAbsentAndTheMinimumSizeHolds)
{
    sections->onClippingBox();
    // Both boxes exist by now with limits from the clouds. The turn of view 2's box that follows
    // works the limits out again and finds nothing to bound by; the zero normal checked below is
    // the mark of an absent limit.
    renderer->detachPointsProvider(1, QStringLiteral("block")); // view 1 defines the limits
    sections->changeAngle(2, 30);
    for (const CPlane* p : {&box(2).limits.left, &box(2).limits.top})
        EXPECT_EQ(p->GetNormal(), CVector3d(0, 0, 0));
    const CVector3d centre = box(2).clippingBoxToGlobal.GetTranslation();
    // The matrix also moves the point, so the centre is subtracted to leave the pure direction of
    // the box's x axis, here turned by 30 degrees.
    const CVector3d xAxis = box(2).clippingBoxToGlobal * CVector3d(1, 0, 0) - centre;
    // Beyond the clouds, which bound nothing now.
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, centre - xAxis * 80.0, 2);
    // The right side stays 50 from the old centre and the left one goes to 80 on the other side:
    // 80 + 50 = 130. With a limit at the clouds the side would have stopped earlier.
    EXPECT_NEAR(box(2).bbox.m_XMax - box(2).bbox.m_XMin, 130, 1e-6);
    // Past the right side: the right side is pushed to the minimum size.
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, centre + xAxis * 500.0, 2);
    // The left side goes to 500 from the old centre and the right one stood at 50. No limit holds
    // the right side back, so it moves to 501 and leaves the minimum width of 1.
    EXPECT_NEAR(box(2).bbox.m_XMax - box(2).bbox.m_XMin, 1, 1e-6);
    for (const CPlane& p : sections->getCurrentCrossingBoxPlanes(2))
        EXPECT_TRUE(std::isfinite(p.GetShift()));
    // A push normally stops at the limits. With none there, the planes must still come out as
    // finite numbers.
    sections->setClippingBoxPlane(ClippingBoxPlane::Push, CVector3d(), 2);
    for (const CPlane& p : sections->getCurrentCrossingBoxPlanes(2))
        EXPECT_TRUE(std::isfinite(p.GetShift()));
}

// --- edits ---

struct SideMove {
    // left and right are the global x of both sides after the move, since moving one side can
    // shift the other.
    const char* name;
    ClippingBoxPlane side;
    double rightFirst; // the right side moved here first (100: not moved)
    double to;         // global x the side is moved to
    double left, right;
};

// The side moves run on an unturned box, where global x is also the box's x axis and the expected
// positions can be read straight from the table.
class ClippingBoxSideMoves : public BoxTest, public ::testing::WithParamInterface<SideMove> {};

TEST_P(ClippingBoxSideMoves, StayWithinTheLimitsAndTheMinimumSize)
{
    const SideMove& m = GetParam();
    editView1();
    if (m.rightFirst != 100)
        sections->setClippingBoxPlane(ClippingBoxPlane::Right, CVector3d(m.rightFirst, 7, 3), 1);
    // The point's y 7 and z 3 lie off the sides' centres on purpose: for a left or right side only
    // the part along the side's own axis counts, and the front and top must stay where they are.
    sections->setClippingBoxPlane(m.side, CVector3d(m.to, 7, 3), 1);
    EXPECT_NEAR(leftX(1), m.left, 1e-9);
    EXPECT_NEAR(rightX(1), m.right, 1e-9);
    const BoxClippingPlanes& b = box(1);
    // Moving one side also moves the centre, because the extent is kept symmetric. For sides at 30
    // and 100 the extent is -35..35 and the centre 65.
    EXPECT_NEAR(b.bbox.m_XMax, (m.right - m.left) / 2, 1e-9);
    EXPECT_NEAR(b.bbox.m_XMin, -(m.right - m.left) / 2, 1e-9);
    EXPECT_NEAR(b.clippingBoxToGlobal.GetTranslation().m_X, (m.right + m.left) / 2, 1e-9);
    EXPECT_NEAR(b.front.GetShift(), 0, 1e-9); // the other sides stay
    EXPECT_NEAR(b.top.GetShift(), 10, 1e-9);
}

// The minimum width is 1. Left to 120 is first stopped by the right side, which is at its limit of
// 100 and cannot give way: 99. With the right side at 60 there is room, so left to 59.5 is taken
// and the right side moves to 60.5.
const SideMove kSideMoves[] = {
    {"LeftBeyondItsLimit", ClippingBoxPlane::Left, 100, -20, 0, 100},
    {"LeftInside", ClippingBoxPlane::Left, 100, 30, 30, 100},
    {"LeftPastTheRightLimit", ClippingBoxPlane::Left, 100, 120, 99, 100},
    {"LeftPushesTheRightSide", ClippingBoxPlane::Left, 60, 59.5, 59.5, 60.5},
    {"RightInside", ClippingBoxPlane::Right, 100, 70, 0, 70},
    {"RightBeyondItsLimit", ClippingBoxPlane::Right, 100, 130, 0, 100},
};
INSTANTIATE_TEST_SUITE_P(All, ClippingBoxSideMoves, ::testing::ValuesIn(kSideMoves),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BoxTest, ASideInTheBoxFrameIsMeasuredFromTheCentre)
{
    editView1();
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 1); // 70 wide, centre 65
    // The point is measured from the centre before the move: 65 + 25 = 90. The box is then 30..90,
    // so its centre goes to 60 and the half width is 30, not 25. A second call with the same point
    // would therefore not land in the same place.
    sections->setClippingBoxPlaneInClippingBoxCoords(ClippingBoxPlane::Right, CVector3d(25, 0, 0), 1);
    EXPECT_NEAR(box(1).bbox.m_XMin, -30, 1e-9);
    EXPECT_NEAR(box(1).bbox.m_XMax, 30, 1e-9);
    EXPECT_NEAR(box(1).clippingBoxToGlobal.GetTranslation().m_X, 60, 1e-9);
    // There is no view 0, so the call changes no box; the right side stays at 30 in the box's
    // frame.
    sections->setClippingBoxPlaneInClippingBoxCoords(ClippingBoxPlane::Right, CVector3d(20, 0, 0), 0);
    EXPECT_NEAR(box(1).bbox.m_XMax, 30, 1e-9);
}

TEST_F(BoxTest, APushGoesAlongTheThinnestAxisAndStopsFlushAtTheFarEnd)
{
    editView1();
    // 10 x 5 x 5: y wins the tie with z.
    sections->setClippingBoxPlane(ClippingBoxPlane::Right, CVector3d(10, 0, 0), 1);
    sections->setClippingBoxPlane(ClippingBoxPlane::Back, CVector3d(0, 5, 0), 1);
    sections->setClippingBoxPlane(ClippingBoxPlane::Top, CVector3d(0, 0, 5), 1);
    // The step is the box's own thickness, so the new place joins the old one without gap or
    // overlap: y 0..5 becomes 5..10 and the centre goes from 2.5 to 7.5. The point given plays no
    // part.
    sections->setClippingBoxPlane(ClippingBoxPlane::Push, CVector3d(), 1);
    EXPECT_TRUE(near3(box(1).clippingBoxToGlobal.GetTranslation(), CVector3d(5, 7.5, 2.5)));
    for (int i = 0; i < 20; ++i)
        sections->setClippingBoxPlane(ClippingBoxPlane::Push, CVector3d(), 1);
    // From 7.5 eight steps of 5 reach 47.5, where the back side is at 50. The remaining pushes of
    // the twenty change nothing, and the thickness is still 5.
    EXPECT_TRUE(near3(box(1).clippingBoxToGlobal.GetTranslation(), CVector3d(5, 47.5, 2.5)));
    EXPECT_NEAR(box(1).bbox.m_YMax - box(1).bbox.m_YMin, 5, 1e-9);

    // 10 x 50 x 4: along z by 4, then flush with the top.
    editView1();
    sections->setClippingBoxPlane(ClippingBoxPlane::Right, CVector3d(10, 0, 0), 1);
    sections->setClippingBoxPlane(ClippingBoxPlane::Top, CVector3d(0, 0, 4), 1);
    // Now z is thinnest with 4. The box goes from 0..4 to 4..8; a full second step would end at
    // 12, so it is cut to 2 and gives 6..10 with the thickness kept.
    sections->setClippingBoxPlane(ClippingBoxPlane::Push, CVector3d(), 1);
    EXPECT_NEAR(-box(1).bottom.GetShift(), 4, 1e-9);
    EXPECT_NEAR(box(1).top.GetShift(), 8, 1e-9);
    sections->setClippingBoxPlane(ClippingBoxPlane::Push, CVector3d(), 1);
    EXPECT_NEAR(-box(1).bottom.GetShift(), 6, 1e-9);
    EXPECT_NEAR(box(1).top.GetShift(), 10, 1e-9);
    sections->setClippingBoxPlane(ClippingBoxPlane::Push, CVector3d(), 1);
    EXPECT_NEAR(box(1).top.GetShift(), 10, 1e-9);
}

// The box is On and clipping here, yet both edits are ignored until onClippingBox() turns the
// function on. After that, numbers without a view or box are still refused, and no entry for them
// appears.
TEST_F(BoxTest, EditsNeedTheFunctionAViewAndABox)
{
    sections->resetClippingBox(1, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 1);
    sections->setClippingBoxPlane(ClippingBoxPlane::Rotate, CVector3d(45, 0, 0), 1);
    EXPECT_NEAR(leftX(1), 0, 1e-9);
    EXPECT_EQ(sections->getClippingBoxAngle(1), 0.0);
    sections->onClippingBox();
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 0);
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 4);
    EXPECT_NEAR(leftX(1), 0, 1e-9);
    EXPECT_FALSE(sections->boxes().contains(4));
}

// --- picking ---

class BoxPicking : public BoxTest {
protected:
    // The left side at 30 puts the box's centre at x 65, the point lookDown() aims at, and leaves
    // block points outside the box to the left.
    void SetUp() override
    {
        BoxTest::SetUp();
        editView1();
        sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 1); // x 30..100
    }
    // The y axis as up direction suits both views used here: it is at right angles to the line of
    // sight in each, whereas z would be parallel to it when looking straight down.
    void lookDown(CameraProjectionType projection, const CVector3d& eye)
    {
        Camera& camera = *view(1)->camera;
        camera.setProjection(projection);
        camera.setCamera(eye, CVector3d(65, 25, 5) - eye, CVector3d(0, 1, 0));
        SDoubleBBox b{0, 0, 0, 100, 50, 10};
        view(1)->zoomBoundingBox(b);
        // The camera is set once more after the zoom, so that the eye and direction asked for hold
        // whatever the fit did to them. The perspective test works with the exact eye position.
        camera.setCamera(eye, CVector3d(65, 25, 5) - eye, CVector3d(0, 1, 0));
    }
    // The manager gets the pixel and the global point together, as for a click on a cloud point.
    // The pixel is computed from the point, so the two agree.
    ClippingBoxPlaneHandlePtr pickAt(const CVector3d& global) const
    {
        int x = 0, y = 0;
        view(1)->camera->project(global, view(1)->width(), view(1)->height(), x, y);
        return sections->getClippingBoxPlaneHandle(*view(1), x, y, global);
    }
};

// side is compared only where hit is true.
struct PickCase {
    const char* name;
    CVector3d global;
    bool hit;
    ClippingBoxPlane side;
};

class BoxPickingFromAbove : public BoxPicking, public ::testing::WithParamInterface<PickCase> {};

TEST_P(BoxPickingFromAbove, FindsTheSideWhoseCentreIsNearest)
{
    const PickCase& c = GetParam();
    lookDown(CAMERA_PROJECTION_ORTHO, CVector3d(65, 25, 500));
    const ClippingBoxPlaneHandlePtr h = pickAt(c.global);
    // An assertion, not an expectation: the handle is read next, and a missing one must end the
    // test here.
    ASSERT_EQ(bool(h), c.hit);
    if (c.hit) {
        EXPECT_EQ(int(h->side), int(c.side));
    }
}

// The box spans x 30..100, y 0..50, z 0..10. A point beside it still picks a side if it is off
// along one horizontal axis and within the height. The points (10, 25, 5) and (10, 25, 50) fall on
// the same pixel from straight above, so it is the global point's height that tells hit from miss.
const PickCase kPicksFromAbove[] = {
    {"TopOverBottomInsideTheOutline", CVector3d(65, 25, 0), true, ClippingBoxPlane::Top},
    {"OnTheOutlineOfTheLeftSide", CVector3d(30, 25, 5), true, ClippingBoxPlane::Left},
    {"LeftOfTheBoxWithinItsHeight", CVector3d(10, 25, 5), true, ClippingBoxPlane::Left},
    {"BeyondTheBackWithinItsHeight", CVector3d(65, 70, 5), true, ClippingBoxPlane::Back},
    {"AboveTheBoxOutsideItsOutline", CVector3d(10, 25, 50), false, ClippingBoxPlane::Bottom},
    {"DiagonallyOutside", CVector3d(10, 70, 5), false, ClippingBoxPlane::Bottom},
};
INSTANTIATE_TEST_SUITE_P(All, BoxPickingFromAbove, ::testing::ValuesIn(kPicksFromAbove),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BoxPicking, APerspectiveRayRunsFromTheEyeThroughThePoint)
{
    // The eye is left of the box and higher than it, so the left and top faces are both in sight
    // and rays to different points have different directions, unlike in the orthographic case.
    lookDown(CAMERA_PROJECTION_PERSPECTIVE, CVector3d(-100, 25, 60));
    // The left face seen from the left and above.
    const ClippingBoxPlaneHandlePtr left = pickAt(CVector3d(30, 25, 5));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->side, ClippingBoxPlane::Left);
    EXPECT_TRUE(near3(left->intersection, CVector3d(30, 25, 5)));
    // On its way from (-100, 25, 60) this ray is at about z 20.6 where x is 30, above the left
    // face, so it first meets the box on top. The ray to (200, 25, 40) is still at about z 46.7 at
    // x 100 and misses.
    const ClippingBoxPlaneHandlePtr top = pickAt(CVector3d(65, 25, 10));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->side, ClippingBoxPlane::Top);
    // A ray that passes above the box meets no side.
    EXPECT_FALSE(pickAt(CVector3d(200, 25, 40)));
}

TEST_F(BoxPicking, AHandleDescribesItsSideInTheBoxFrame)
{
    const BoxClippingPlanes& b = box(1);
    // For the left side the two axes in its plane are y and z, so their minimum and maximum come
    // first, then the side's own x and that of the opposite side. The handle's rect follows the
    // same order: its x is the box's y and its y is the box's z.
    const auto h = CrossSectionManagerImplementation::createSideHandle(
        ClippingBoxPlane::Left, b.bbox.m_YMin, b.bbox.m_ZMin, b.bbox.m_YMax, b.bbox.m_ZMax, b.bbox.m_XMin,
        b.bbox.m_XMax, b.clippingBoxToGlobal, b.globalToClippingBox);
    // The box is 70 wide, so its left side lies at -35 in the box's frame, while position gives
    // the same side's centre in global coordinates.
    EXPECT_EQ(h->z, -35);
    EXPECT_EQ(h->oppositeSide, ClippingBoxPlane::Right);
    EXPECT_TRUE(near3(h->position, CVector3d(30, 25, 5)));
    EXPECT_TRUE(near3(h->oppositePosition, CVector3d(100, 25, 5)));
    // The handle's normal points out of the box, opposite to the inward normal of the clipping
    // plane b.left.
    EXPECT_TRUE(near3(h->normal, CVector3d(-1, 0, 0)));
    EXPECT_EQ(h->rect.m_XMin, -25);
    EXPECT_EQ(h->rect.m_YMax, 5);
    // The box behind b is dropped from the manager here, so b is not used after this line. Picking
    // without a box gives an empty handle.
    sections->removeAllClippingBox();
    EXPECT_FALSE(sections->getClippingBoxPlaneHandle(*view(1), 10, 10, CVector3d(65, 25, 5)));
}

// --- drawing ---

TEST_F(BoxTest, TheFacesAreWoundOutwardsAndDrawnFarFirstThenNear)
{
    editView1();
    // With a turn of 30 degrees the faces at the sides no longer lie along the axes, so a winding
    // that is right only for an unturned box would be found.
    sections->changeAngle(1, 30);
    const BoxClippingPlanes& b = box(1);
    const CVector3d centre = b.clippingBoxToGlobal.GetTranslation();
    for (int t = 0; t < 12; ++t) {
        const auto& v = b.clippingBoxTriangle[size_t(t)].vertices;
        // The cross product follows the order of the corners. Since the centre is inside the box,
        // a positive product with the direction from the centre to the triangle means the corners
        // run counter-clockwise seen from outside; the culling in render() depends on that.
        const CVector3d n = (v[1] - v[0]).CrossProduct(v[2] - v[0]);
        const CVector3d mid = (v[0] + v[1] + v[2]) * (1.0 / 3.0);
        EXPECT_GT(n.DotProduct(mid - centre), 0) << "triangle " << t;
        // Two triangles make a face and two opposite faces share an index, so triangles 0..3 have
        // 0, 4..7 have 1 and 8..11 have 2. The index picks the colour.
        EXPECT_EQ(b.clippingBoxTriangle[size_t(t)].sideIndex, t / 4);
    }

    engine.clearRecord();
    sections->render(engine, *view(1));
    const auto draws = engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 12);
    EXPECT_EQ(draws[0].vertexCount, 36);
    // Transparent faces mix with what is already drawn, so the order matters: the far faces go
    // first and the near ones over them. Culling and transparency are switched off again at the
    // end, or they would affect whatever is drawn next.
    const QStringList expected = {"enableTransparency", "enableFaceCulling COUNTER_CLOCKWISE", "drawTriangles",
                                  "enableFaceCulling CLOCKWISE", "drawTriangles", "disableFaceCulling",
                                  "disableTransparency"};
    // Face culling keeps its first argument, the winding, because the two passes differ in nothing
    // else; the other calls are cut down to their names.
    QStringList order;
    for (const QString& call : engine.calls)
        if (call.startsWith("enable") || call.startsWith("disable") || call.startsWith("drawTriangles"))
            order << call.section(' ', 0, call.startsWith("enableFaceCulling") ? 1 : 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(draws[0].color(0), QColor(205, 205, 76, 50));  // front and back
    // Colours are stored per vertex. Four triangles of three corners make 12 vertices for each
    // pair of faces, so the pairs start at 0, 12 and 24.
    EXPECT_EQ(draws[0].color(12), QColor(155, 155, 70, 50)); // left and right
    EXPECT_EQ(draws[0].color(24), QColor(255, 255, 75, 50)); // top and bottom
    EXPECT_FLOAT_EQ(draws[0].x(0), float(b.clippingBoxTriangle[0].vertices[0].m_X));

    // A damaged side index draws nothing; so does another view.
    box(1).clippingBoxTriangle[5].sideIndex = 3;
    // Valid indices are 0 to 2, and triangle 5 should have 1. One bad index stops the whole box
    // from being drawn, not just its triangle. View 2 has a box from the activation, but it is
    // Off.
    engine.clearRecord();
    sections->render(engine, *view(1));
    sections->render(engine, *view(2));
    EXPECT_TRUE(engine.drawsOf(RecordingRenderingEngine::Triangles).empty());
}

// --- queries ---

TEST_F(BoxTest, QueriesAnswerTheBoxOrTheirEmptyValues)
{
    // Even when the answer is false the box is written: its minimum is above its maximum, so it
    // can be extended by any point or box without a special case for the first.
    SDoubleBBox all;
    EXPECT_FALSE(sections->getClippingBoxBoundingBox(all));
    EXPECT_EQ(all.m_XMin, DBL_MAX);
    EXPECT_EQ(all.m_XMax, -DBL_MAX);
    EXPECT_EQ(sections->getClippingBoxAngle(1), 0.0);
    EXPECT_TRUE(sections->getCurrentCrossingBoxPlanes(1).isEmpty());
    SDoubleBBox grown;
    SDoubleBBox_init(grown);
    EXPECT_FALSE(sections->getClippingBoxBboxInGlobalCoords(grown, 1));

    moveOrigin();
    editView1();
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 1);
    const SDoubleBBox inBox = sections->getClippingBoxBBoxInClippingBoxCoords(1);
    EXPECT_NEAR(inBox.m_XMin, -35, 1e-9);
    EXPECT_NEAR(inBox.m_ZMax, 5, 1e-9);

    // Callers that go by position must mind the order: these lists run top, bottom, front, back,
    // left, right, whereas getCurrentCrossingBoxPlanes() runs back, bottom, front, left, right,
    // top.
    const QList<CPlane> external = sections->getClippingBoxPlanesInExternalCoords(1);
    const BoxClippingPlanes& b = box(1);
    ASSERT_EQ(external, QList<CPlane>({b.topInExternal, b.bottomInExternal, b.frontInExternal, b.backInExternal,
                                       b.leftInExternal, b.rightInExternal}));
    const QList<CPlane> global = sections->getClippingBoxPlanesInGlobalCoords(1);
    const QList<CPlane> expected = {b.top, b.bottom, b.front, b.back, b.left, b.right};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(nearPlane(global[i], expected[i].GetNormal(), expected[i].GetShift())) << i;
    EXPECT_EQ(sections->getCurrentCrossingBoxPlanes(1), QList<CPlane>({b.back, b.bottom, b.front, b.left, b.right, b.top}));

    SDoubleBBox_init(grown);
    // The query extends the box it is given and does not replace it. The clipping box ends at z
    // 10, so the 20 set here must survive, while x and y are taken from the clipping box.
    grown.m_ZMax = 20; // the caller's content stays
    EXPECT_TRUE(sections->getClippingBoxBboxInGlobalCoords(grown, 1));
    EXPECT_NEAR(grown.m_XMin, 30, 1e-9);
    EXPECT_NEAR(grown.m_YMax, 50, 1e-9);
    EXPECT_EQ(grown.m_ZMax, 20);
    sections->copyClippingBox(1, 2);
    // The copy is 70 x 50 around (65, 25). Turned by 90 degrees it covers x 40..90 and y -10..60,
    // so the common extent takes its least x, 30, from box 1 and its least y, -10, from box 2.
    sections->changeAngle(2, 90);
    EXPECT_TRUE(sections->getClippingBoxBoundingBox(all));
    EXPECT_NEAR(all.m_XMin, 30, 1e-9);
    EXPECT_NEAR(all.m_YMin, -10, 1e-9);

    // Without point data the extent in the box frame is all zeros.
    appstate.LASfiles.Remove(0);
    // Callers cannot tell this from a box without size, as the function returns the extent alone
    // and no flag.
    const SDoubleBBox none = sections->getClippingBoxBBoxInClippingBoxCoords(1);
    EXPECT_EQ(none.m_XMin, 0);
    EXPECT_EQ(none.m_XMax, 0);
}
