// The relative-height markers drawn by the renderer's marker manager on the recording
// engine: the segments in the group colour, 1.5 pixels wide in the overlays' depth range,
// the green label 20 pixels off the raised end point, what hides them, and the profile view.
#include "MarkersTestSupport.h"
#include "RecordingRenderingEngine.h"

#include "Markers/MarkerManagerImplementation.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/View.h"

namespace {

// A profile shown in view 1 that holds the points with x below 50 and maps them by +1000 in x.
class FakeProfile : public IRendererProfile {
public:
    // The manager's tests need only the view number, the point test, the mapping and the draw
    // call; the rest are stubs.
    void render(RenderingEngine&, View&) override {}
    void writeToSettings(QSettings&) override {}
    void readFromSettings(QSettings&) override {}
    bool isEnabled() const override { return enabled; }
    int getViewId() const override { return 1; }
    SDoubleBBox getBoundingBoxInGlobalCoords() const override { return SDoubleBBox{0, 0, 0, 1, 1, 1}; }
    void removeProfile(int) override {}
    SDoubleBBox getBoundingBoxInProfileCoords() const override { return SDoubleBBox{0, 0, 0, 1, 1, 1}; }
    // The limit separates the two end points used below: x = 4 is held, x = 60 is not.
    bool containsPoint(const CVector3d& p) const override { return p.m_X < 50; }
    // The large shift makes a mapped label position differ from an unmapped one: x = 4 becomes
    // 1004.
    CVector3d getProfileFromGlobalCoords(const CVector3d& p) const override { return p + CVector3d(1000, 0, 0); }
    CVector3d getGlobalFromProfileCoords(const CVector3d& p) const override { return p; }
    CVector3d getCameraFromGlobalCoords(const CVector3d& p) const override { return p; }
    CVector3d getGlobalFromCameraCoords(const CVector3d& p) const override { return p; }
    // Notes primitive and count as text, such as "1 1", and passes nothing to the engine, so
    // segments drawn this way do not appear in segments().
    void drawWithProfile(RenderingEngine&, int primitive, const VertexBufferPtr&, int count) const override
    {
        drawn << QStringLiteral("%1 %2").arg(primitive).arg(count);
    }
    // Off by default, so the first two tests see view 1 without a profile; the last test switches
    // it on.
    bool enabled = false;
    // Mutable because the draw call that fills it is const.
    mutable QStringList drawn;
};

class MarkerManagerTest : public ::testing::Test, public MarkersStage {
protected:
    void SetUp() override
    {
        // This setting belongs to the whole process, so it is set here rather than taken as an
        // earlier test left it.
        appstate.crossSectionSettings.isBrokenSectionOn = false;
        renderer = std::make_unique<Renderer>(1000, SceneCapacities{1000, 1000, 1000, 1000});
        renderer->setRenderingEngine(&engine);
        manager = std::make_unique<MarkerManagerImplementation>(list, groups, *renderer);
        // The renderer gets plain pointers to the manager and the profile; the fixture keeps both
        // alive.
        RendererNeighbours parts;
        parts.markers = manager.get();
        parts.profiler = &profile;
        renderer->setNeighbours(parts);
        renderer->resize(800, 623);
        renderer->renderFrame(); // makes view 1
        // The width 7 is there to be ignored: segments are expected at 1.5 pixels. "Tall" and
        // "Quiet" differ in labels on and off.
        groups.addMarkerGroup(QStringLiteral("Tall"), QColor(10, 200, 30), 7, true);
        groups.addMarkerGroup(QStringLiteral("Quiet"), QColor(0, 0, 255), 1, false);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, which would end the manager before the renderer
        // that points to it. Resetting the renderer here turns that round.
        renderer.reset();
    }
    void frame()
    {
        // The record is emptied first, so the checks see the draws and texts of one frame only.
        engine.clearRecord();
        renderer->renderFrame();
    }
    // The line draws made at the overlays' depth range.
    std::vector<RecordingRenderingEngine::Draw> segments() const
    {
        // The far depth of 0.01 tells the manager's segments from other lines in the frame. The
        // exact comparison works because the value is passed through, not computed.
        std::vector<RecordingRenderingEngine::Draw> out;
        for (const auto& d : engine.drawsOf(RecordingRenderingEngine::Lines))
            if (d.depthFar == 0.01)
                out.push_back(d);
        return out;
    }
    QList<TextToPrint> greenTexts() const
    {
        // Green is what marks a text as the manager's label; other texts of the frame are left
        // out.
        QList<TextToPrint> out;
        for (const TextToPrint& t : engine.texts)
            if (t.color == QColor(Qt::green))
                out << t;
        return out;
    }

    // Engine and profile stand before the renderer, which holds pointers to them, and so are
    // destroyed after it.
    RecordingRenderingEngine engine;
    FakeProfile profile;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<MarkerManagerImplementation> manager;
};

TEST_F(MarkerManagerTest, SegmentsInTheGroupColourAndAGreenLabelOffTheRaisedEndPoint)
{
    Marker* dz = add(new DzMarker(CVector3d(1, 2, 3), CVector3d(4, 5, 6)));
    dz->SetName("1.5");
    dz->SetGroup("Tall");
    // A point marker and a line marker in a labelled group: neither may add a segment or a green
    // label, so the counts below stay at one.
    add(new Marker(QStringLiteral("point"), 0, 0, 0));
    add(marker("line", wkbLineString25D, {{0, 0, 0}, {1, 1, 1}}, "Tall"));
    frame();
    const auto drawn = segments();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].count, 1);
    EXPECT_EQ(drawn[0].lineWidth, 1.5f);
    EXPECT_EQ(drawn[0].depthNear, 0.0);
    EXPECT_EQ(drawn[0].color(0), QColor(10, 200, 30));
    EXPECT_EQ(drawn[0].x(0), 1.0f);
    // The segment ends at the marker's own height of 6; only the label is raised.
    EXPECT_EQ(drawn[0].z(1), 6.0f);
    // Line width and depth range must be back at their defaults after the frame, or later draws
    // would inherit them.
    EXPECT_EQ(engine.lineWidth, 1.0f);
    EXPECT_EQ(engine.depthFar, 1.0);

    double x = 0, y = 0;
    // The label hangs on the end point raised by 2, from z = 6 to 8. Its projection is cut to
    // whole pixels before the 20 are added.
    renderer->getView(1)->project(CVector3d(4, 5, 8), x, y);
    const QList<TextToPrint> labels = greenTexts();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].text, "1.5");
    EXPECT_EQ(labels[0].x, int(x) + 20);
    EXPECT_EQ(labels[0].y, int(y) + 20);

    // A new name shows from the next frame on.
    dz->SetName("2.5");
    frame();
    ASSERT_EQ(greenTexts().size(), 1);
    EXPECT_EQ(greenTexts()[0].text, "2.5");
}

TEST_F(MarkerManagerTest, HiddenMarkersDrawNothingAndQuietGroupsOnlyTheirSegments)
{
    Marker* hidden = add(new DzMarker(CVector3d(1, 2, 3), CVector3d(4, 5, 6)));
    hidden->SetVisible(false);
    Marker* quiet = add(new DzMarker(CVector3d(1, 2, 3), CVector3d(4, 5, 6)));
    quiet->SetGroup("Quiet");
    quiet->SetName("q");
    // Three points make two segments in one draw, with the middle point stored twice: the x values
    // run 0, 1, 1, 2, so vertex 2 has x = 1.
    Marker* three = add(marker("3", wkbMultiPoint25D, {{0, 0, 0}, {1, 0, 0}, {2, 0, 5}}, "Tall"));
    three->SetVisible(true);
    frame();
    const auto drawn = segments();
    // One draw for the quiet marker and one for the three points, in list order; the hidden marker
    // adds none.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].color(0), QColor(0, 0, 255));
    EXPECT_EQ(drawn[1].count, 2); // first to second, second to third
    EXPECT_EQ(drawn[1].x(2), 1.0f);
    const QList<TextToPrint> labels = greenTexts();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].text, "3");
    double x = 0, y = 0;
    // The label belongs to the last point, (2, 0, 5), raised by 2 to z = 7.
    renderer->getView(1)->project(CVector3d(2, 0, 7), x, y);
    EXPECT_EQ(labels[0].x, int(x) + 20);
}

// In the profile view the segments go through the profile, and a label shows exactly when
// the profile holds the end point, whatever its group says.
TEST_F(MarkerManagerTest, TheProfileViewDrawsThroughTheProfileAndLabelsWhatItHolds)
{
    Marker* inside = add(new DzMarker(CVector3d(1, 2, 3), CVector3d(4, 5, 6)));
    inside->SetGroup("Quiet");
    inside->SetName("in");
    // The groups are set against the expected result: the held marker is in the group without
    // labels, the other in the group with them.
    Marker* outside = add(new DzMarker(CVector3d(1, 2, 3), CVector3d(60, 5, 6)));
    outside->SetGroup("Tall");
    outside->SetName("out");
    profile.enabled = true;
    frame();
    EXPECT_TRUE(segments().empty());
    // Both segments go through the profile, including the one whose end point at x = 60 it does
    // not hold; that test decides the label alone.
    EXPECT_EQ(profile.drawn.count("1 1"), 2);
    const QList<TextToPrint> labels = greenTexts();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].text, "in");
    double x = 0, y = 0;
    // The end point (4, 5, 6) is mapped by +1000 in x and raised by 2 in z before it is projected.
    renderer->getView(1)->project(CVector3d(1004, 5, 8), x, y);
    EXPECT_EQ(labels[0].x, int(x) + 20);
}

} // namespace
