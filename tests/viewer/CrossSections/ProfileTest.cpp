// The profile: the unrolled coordinates of two-point and L-shaped polylines both ways, the
// boxes, containment and its snapshot for other threads, placing and the profile view,
// drawing slab by slab, the outline, and the project group "ProfilerManager".
#include "SectionTestSupport.h"

#include "CrossSections/ProfileShape.h"

namespace {

// The up direction is +Z in these shapes, so the segments are laid out in the XY plane.
ProfileShape shapeOf(QList<CVector3d> points, double width, double height = 4.0)
{
    return ProfileShape{std::move(points), CVector3d(0, 0, 1), height, width};
}

struct MappingCase {
    const char* name;
    bool lShaped;
    CVector3d global;
    CVector3d profile;
    // What contains() answers. It can be false although the point still maps, as before the open
    // start.
    bool inProfile;
    // False where the point maps to zero because no slab takes it; there is no way back from that.
    bool roundTrip;
};

// In profile coordinates X runs across the slab, negative to the left of the direction of travel,
// Y runs along the polyline from its middle, and Z follows up. For the straight shape, x = 5 gives
// Y = 5 - 10 / 2 = 0. On the second leg of the L, (10.5, 5) gives Y = 10 + 5 - 20 / 2 = 5. At the
// inner bend (9.8, 0.5) is 0.5 from the first leg and 0.2 from the second, so the second takes it.
// The height of 4 does not limit containment: z = 100 is still in.
const MappingCase kMappings[] = {
    {"StraightInside", false, {5, 0.5, 1}, {-0.5, 0, 1}, true, true},
    {"StraightHighAbove", false, {5, 0.9, 100}, {-0.9, 0, 100}, true, true},
    {"StraightBeyondWidth", false, {5, 1.1, 0}, {0, 0, 0}, false, false},
    {"StraightBeforeTheOpenStart", false, {-1, 0, 0}, {0, -6, 0}, false, true},
    {"SecondLeg", true, {10.5, 5, 0}, {0.5, 5, 0}, true, true},
    {"InnerBendNearerTheSecond", true, {9.8, 0.5, 0}, {-0.2, 0.5, 0}, true, true},
    {"InnerBendTieTakesTheFirst", true, {9.5, 0.5, 0}, {-0.5, -0.5, 0}, true, true},
    {"OuterWedge", true, {10.5, -0.5, 0}, {0, 0, 0}, false, false},
};

} // namespace

class ProfileMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ProfileMapping, UnrollsTheSlabsEndToEnd)
{
    const MappingCase& c = GetParam();
    const ProfileShape shape = c.lShaped ? shapeOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 2)
                                         : shapeOf({{0, 0, 0}, {10, 0, 0}}, 2);
    EXPECT_EQ(shape.contains(c.global), c.inProfile);
    const CVector3d p = shape.profileFromGlobal(c.global);
    EXPECT_TRUE(near3(p, c.profile));
    if (c.roundTrip) {
        EXPECT_TRUE(near3(shape.globalFromProfile(p), c.global));
    }
}

INSTANTIATE_TEST_SUITE_P(All, ProfileMapping, ::testing::ValuesIn(kMappings),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ProfileShapeTest, BoxesLengthsAndSegmentEnds)
{
    const ProfileShape straight = shapeOf({{0, 0, 0}, {10, 0, 0}}, 2);
    EXPECT_EQ(straight.totalLength(), 10.0);
    const SDoubleBBox p = straight.boxInProfileCoords();
    // The box is centred on the middle of the profile: half the width of 2, half the length of 10
    // and half the height of 4 on either side.
    EXPECT_EQ(p.m_XMin, -1.0);
    EXPECT_EQ(p.m_XMax, 1.0);
    EXPECT_EQ(p.m_YMin, -5.0);
    EXPECT_EQ(p.m_YMax, 5.0);
    EXPECT_EQ(p.m_ZMin, -2.0);
    EXPECT_EQ(p.m_ZMax, 2.0);

    const ProfileShape l = shapeOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 2);
    EXPECT_EQ(l.totalLength(), 20.0);
    // Y beyond the end maps through the last segment; a segment boundary through the next.
    EXPECT_TRUE(near3(l.globalFromProfile(CVector3d(0, 12, 0)), CVector3d(10, 12, 0)));
    // Y = 0 lies 10 from the start, exactly at the bend. The first leg would give (10, -0.5, 0);
    // the next one gives (10.5, 0, 0).
    EXPECT_TRUE(near3(l.globalFromProfile(CVector3d(0.5, 0, 0)), CVector3d(10.5, 0, 0)));

    const ProfileShape negative = shapeOf({{-100, -100, -50}, {-90, -100, -50}}, 2);
    // With the whole shape below zero, a box that began at the origin instead of empty would keep
    // a maximum of 0 and fail here.
    EXPECT_LT(negative.boxInGlobalCoords().m_XMax, 0.0);
    EXPECT_LT(negative.boxInGlobalCoords().m_ZMax, 0.0);
}

TEST(ProfileShapeTest, ZeroLengthSegmentsAreLeftOutEverywhere)
{
    // As right after placing starts: the start twice. Then a repeated vertex in the middle.
    const ProfileShape start = shapeOf({{3, 4, 0}, {3, 4, 0}}, 2);
    // A segment of length zero has no direction, and dividing by its length would bring in
    // non-numbers, so it makes no slab.
    EXPECT_TRUE(start.segments().isEmpty());
    EXPECT_FALSE(start.contains(CVector3d(3, 4, 0)));
    EXPECT_TRUE(near3(start.profileFromGlobal(CVector3d(3, 4, 0)), CVector3d()));
    // A NaN is not equal to itself, so comparing the value with itself fails for a NaN alone.
    EXPECT_EQ(start.boxInGlobalCoords().m_XMin, start.boxInGlobalCoords().m_XMin); // not a NaN
    EXPECT_GT(start.boxInGlobalCoords().m_XMin, start.boxInGlobalCoords().m_XMax); // empty

    const ProfileShape repeated = shapeOf({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 2);
    // Four points give three pairs, and the pair of equal points drops out. The mapping below is
    // then that of the plain L.
    EXPECT_EQ(repeated.segments().size(), 2);
    EXPECT_TRUE(near3(repeated.profileFromGlobal(CVector3d(10.5, 5, 0)), CVector3d(0.5, 5, 0)));
    const ProfileShape oneVertex = shapeOf({{1, 1, 1}}, 2);
    EXPECT_TRUE(oneVertex.segments().isEmpty());
}

class ProfileTest : public SectionTest {
protected:
    // A profile picked in view 1 along (0,50)-(50,50)-(50,100) at the top of the survey,
    // shown in view 2.
    void place(bool finishIt = true)
    {
        // The start goes in twice, so editLastPoint moves the second copy to the first bend.
        // Likewise addPoint adds a copy of the bend that the next edit moves to the end, which
        // leaves three points.
        profile->setVector(view(1)->camera->getZAxis(), CVector3d(0, 50, 10), *view(1));
        profile->editLastPoint(CVector3d(50, 50, 10));
        profile->addPoint(CVector3d(50, 50, 10));
        profile->editLastPoint(CVector3d(50, 100, 10));
        // Gives slabs of 2 to either side of the polyline, which the containment and outline tests
        // count on.
        appstate.crossSectionSettings.width = 4.0;
        if (finishIt)
            profile->finish();
    }
};

TEST_F(ProfileTest, PlacingTurnsTheDestinationIntoTheProfileView)
{
    profile->setVector(view(1)->camera->getZAxis(), CVector3d(0, 50, 10), *view(1));
    const CrossSectionSettings& s = appstate.crossSectionSettings;
    EXPECT_TRUE(s.isBrokenSectionOn);
    EXPECT_TRUE(s.isCrossSectionDefined);
    EXPECT_EQ(profile->points().size(), 2);
    EXPECT_TRUE(near3(profile->upDirection(), CVector3d(0, 0, 1)));
    EXPECT_NEAR(profile->height(), 10.0, 1e-6);
    EXPECT_EQ(profile->getViewId(), 2);
    // Right after the start the polyline has no slab: no non-numbers anywhere.
    const SDoubleBBox box = profile->getBoundingBoxInGlobalCoords();
    // Minimum above maximum marks an empty box.
    EXPECT_GT(box.m_XMin, box.m_XMax);
    EXPECT_TRUE(near3(profile->getGlobalFromProfileCoords(CVector3d()), CVector3d()));

    place();
    const Camera& camera = *view(2)->camera;
    EXPECT_EQ(camera.getProjection(), CAMERA_PROJECTION_ORTHO);
    // The last axis check of the placing: the first leg runs along +Y only after the bend, so the
    // view is set by the whole profile's frame and not by the picking view.
    EXPECT_TRUE(near3(camera.getZAxis(), CVector3d(1, 0, 0))); // looks along -X
    EXPECT_TRUE(camera.getRotationLocked());
    // Two legs of 50 make 100, and half of that lies beyond the middle.
    EXPECT_NEAR(profile->getBoundingBoxInProfileCoords().m_YMax, 50.0, 1e-9);
    EXPECT_NEAR(profile->getShiftOnZAxis(), 10.0, 1e-9);
}

TEST_F(ProfileTest, PickingInTheDestinationShowsTheProfileOnlyWhenFinished)
{
    // The view picked in is now the destination as well. It must not turn into the profile view
    // while points are still being picked in it, hence the -1 until finish().
    appstate.crossSectionSettings.ToView_id = 1;
    place(false);
    EXPECT_EQ(profile->getViewId(), -1);
    profile->finish();
    EXPECT_EQ(profile->getViewId(), 1);
    // The source view has become the profile view, so no separate source is left.
    EXPECT_EQ(profile->getFromViewId(), -1);
}

TEST_F(ProfileTest, RemovalActsOnlyOnTheProfileView)
{
    place();
    // View 3 does not show the profile, so the call changes nothing.
    profile->removeProfileByViewId(3);
    EXPECT_TRUE(profile->isEnabled());
    profile->removeProfileByViewId(2);
    EXPECT_FALSE(profile->isEnabled());
    EXPECT_TRUE(profile->points().isEmpty());
    EXPECT_EQ(profile->getViewId(), -1);
    EXPECT_TRUE(pages.disabled.contains(2));
    EXPECT_TRUE(near3(view(2)->camera->getZAxis(), CVector3d(0, 0, 1))); // from the top again

    // Empty lists stay as they are.
    profile->removeLastPoint();
    profile->editLastPoint(CVector3d(1, 1, 1));
    EXPECT_TRUE(profile->points().isEmpty());
}

TEST_F(ProfileTest, TheWidthIsTwiceTheDistanceFromTheLastSegmentOnTheScreen)
{
    place(false);
    // Takes off the end and puts the same point back, so the last segment still runs from (50, 50)
    // to (50, 100).
    profile->removeLastPoint();
    profile->addPoint(CVector3d(50, 100, 10));
    // The point is 3 from the line x = 50, which gives a width of 6. Its z is 0 while the profile
    // lies at 10; seen from the top, that difference does not count.
    profile->editWidth(CVector3d(53, 80, 0), *view(1));
    EXPECT_NEAR(appstate.crossSectionSettings.width, 6.0, 1e-9);
}

TEST_F(ProfileTest, TheSnapshotKeepsTheShapeItWasTakenFrom)
{
    place();
    // With a width of 4 the first slab spans y from 48 to 52, so 51 is in and 53 is out.
    const ProfileContainment contains = profile->profileContainment();
    EXPECT_TRUE(contains(CVector3d(25, 51, 3)));
    EXPECT_FALSE(contains(CVector3d(25, 53, 3)));
    profile->removeProfile();
    // The snapshot answers from the shape it was taken with, while the manager, asked directly,
    // has no profile any more.
    EXPECT_TRUE(contains(CVector3d(25, 51, 3)));
    EXPECT_FALSE(profile->profileContainsPoint(CVector3d(25, 51, 3)));
}

TEST_F(ProfileTest, BuffersAreDrawnOnceASlabInItsFrameAndClippedToIt)
{
    place();
    const VertexBufferPtr buffer = engine.createVertexBuffer(10);
    // Clears what was recorded during placing, so the counts below belong to drawWithProfile
    // alone.
    engine.clearRecord();
    profile->drawWithProfile(engine, 0, buffer, 10);
    const auto draws = engine.drawsOf(RecordingRenderingEngine::Points);
    ASSERT_EQ(draws.size(), 2u);
    for (const auto& d : draws) {
        // The whole buffer is drawn for each of the two slabs; the clipping planes of the slab cut
        // out its part.
        EXPECT_EQ(d.count, 10);
        EXPECT_EQ(d.clippingPlanes.size(), 4);
    }
    EXPECT_EQ(engine.calls.count("enterLocalCoordinateSystem"), 2);
    EXPECT_EQ(engine.calls.count("exitLocalCoordinateSystem"), 2);
    // Each frame entered has to be left and the clipping planes taken back, or whatever is drawn
    // next would be displaced or cut.
    EXPECT_EQ(engine.transformationDepth, 0);
    EXPECT_TRUE(engine.clippingPlanes.isEmpty());

    profile->removeProfile();
    engine.clearRecord();
    profile->drawWithProfile(engine, 1, buffer, 5);
    EXPECT_TRUE(engine.draws.empty());
}

TEST_F(ProfileTest, TheOutlineIsInPlaceInTheSourceAndUnrolledInTheProfileView)
{
    place();
    // Makes view 1 the source, where the outline is drawn in global coordinates and no local frame
    // is entered.
    appstate.crossSectionSettings.FromView_id = 1;
    engine.clearRecord();
    profile->render(engine, *view(1));
    auto lines = engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 2u); // one rectangle pair a slab
    EXPECT_EQ(lines[0].count, 8);
    EXPECT_EQ(lines[0].color(0), QColor(Qt::yellow));
    EXPECT_NEAR(lines[0].y(0), 48.0, 1e-4); // first slab at +-2 around y = 50
    EXPECT_EQ(engine.calls.count("enterLocalCoordinateSystem"), 0);

    engine.clearRecord();
    profile->render(engine, *view(2));
    EXPECT_EQ(engine.drawsOf(RecordingRenderingEngine::Lines).size(), 2u);
    // One frame for each slab, as the profile view shows the slabs unrolled.
    EXPECT_EQ(engine.calls.count("enterLocalCoordinateSystem"), 2);

    engine.clearRecord();
    // The points are still there; switching the flag off is enough to stop the drawing.
    appstate.crossSectionSettings.isBrokenSectionOn = false;
    profile->render(engine, *view(1));
    EXPECT_TRUE(engine.draws.empty());
}

TEST_F(ProfileTest, TheProjectGroupRoundTripsAndAppends)
{
    place();
    QTemporaryDir dir;
    const QString ini = dir.filePath("p.ini");
    {
        QSettings qs(ini, QSettings::IniFormat);
        profile->writeToSettings(qs);
    }
    QSettings qs(ini, QSettings::IniFormat);
    EXPECT_EQ(qs.value("ProfilerManager/Points/size").toInt(), 3);
    ProfilerManagerImplementation other(*renderer);
    other.readFromSettings(qs);
    EXPECT_EQ(other.points(), profile->points());
    EXPECT_TRUE(near3(other.upDirection(), profile->upDirection()));
    EXPECT_EQ(other.height(), profile->height());
    other.readFromSettings(qs);
    // Points are appended and not replaced, 3 + 3 = 6, so a manager that already holds a profile
    // grows by the stored one.
    EXPECT_EQ(other.points().size(), 6);

    // The file does not exist, so the group is missing and the values read as zero.
    QSettings empty(dir.filePath("none.ini"), QSettings::IniFormat);
    ProfilerManagerImplementation fresh(*renderer);
    fresh.readFromSettings(empty);
    EXPECT_TRUE(fresh.points().isEmpty());
    EXPECT_TRUE(near3(fresh.upDirection(), CVector3d()));
    EXPECT_EQ(fresh.height(), 0.0);
}
