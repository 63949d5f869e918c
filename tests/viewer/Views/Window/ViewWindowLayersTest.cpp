// The view window's overlays: one provider of a kind set on every view under its per-view
// name, markers filtered and styled by their groups, the car sign under the one name its
// removers use, rasters through their sources, and the lowest Z of the loaded clouds.
#include "../../Settings/FakeDataFiles.h"
#include "ViewWindowTestSupport.h"

#include "Settings/ViewerState.h"
#include "Renderer/IMarkerLayerSource.h"
#include "Renderer/IMissionLayerSource.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A vector overlay that draws nothing.
template <class Overlay>
class Undrawn : public Overlay {
public:
    void reset(const vectorprovider::Planes&) override {}
    void reset(int) override {}
    // The comma sets the count to zero before false is returned, so a caller that looks only at
    // the count finds nothing either. The array is left untouched.
    bool getTriangles(int& count, vectorprovider::Triangle*) override { return count = 0, false; }
    bool getLines(int& count, vectorprovider::Line*) override { return count = 0, false; }
    bool getTexts(int& count, vectorprovider::Text*) override { return count = 0, false; }
};
using EmptyOverlay = Undrawn<NewVectorProvider>;

class RecordingMarkerOverlay : public Undrawn<IMarkerOverlay> {
public:
    void addMarker(const CVector3d& at, const QString& name, const QColor& color, float width,
                   bool showNames) override
    {
        // The height is not recorded, and the flag for names is written as 1 or 0.
        entries << QStringLiteral("point %1 (%2 %3) %4 %5 %6")
                       .arg(name).arg(at.m_X).arg(at.m_Y).arg(color.name()).arg(width).arg(showNames);
    }
    void addMarkerAreal(const QVector<CVector3d>& coords, const QString& name, const QColor& color, float width,
                        bool showNames) override
    {
        // Only the number of points is kept, so a wrong coordinate in a line or an area would not
        // show up here.
        entries << QStringLiteral("areal %1 %2 points %3 %4 %5")
                       .arg(name).arg(coords.size()).arg(color.name()).arg(width).arg(showNames);
    }
    QStringList entries;
};

// One object serves as both sources, so a test sets up markers and mission overlays in a single
// place.
class FakeLayerSources : public IMarkerLayerSource, public IMissionLayerSource {
public:
    QList<OverlayMarker> markers() const override { return markerList; }
    // An unknown group gives a default-made look instead of a failure.
    MarkerGroupLook markerGroup(const QString& name) const override { return groups.value(name); }
    MarkerOverlayPtr newMarkerOverlay() override
    {
        // A new overlay for each call, also kept here: the test can read what the window wrote
        // into it, and can tell a replaced overlay from the earlier one.
        lastMarkers = QSharedPointer<RecordingMarkerOverlay>::create();
        return lastMarkers;
    }
    MarkerProviderPtr newMissionOverlay() override { return MarkerProviderPtr(new EmptyOverlay); }
    MarkerProviderPtr newVideoPositionsOverlay() override { return MarkerProviderPtr(new EmptyOverlay); }
    MarkerProviderPtr newMissionCarOverlay() override { return MarkerProviderPtr(new EmptyOverlay); }

    QList<OverlayMarker> markerList;
    QMap<QString, MarkerGroupLook> groups;
    QSharedPointer<RecordingMarkerOverlay> lastMarkers;
    QStringList log;
};

class ViewWindowLayers : public ::testing::Test, public ViewWindowStage {
protected:
    // EXPECT is used because gtest's ASSERT returns from the function, which a constructor does
    // not allow. If the split failed, the tests would go on with a single view.
    ViewWindowLayers()
    {
        window->setMarkerLayerSource(&sources);
        window->setMissionLayerSource(&sources);
        EXPECT_TRUE(renderer().getViewportSplitter().splitAt(400, 300, LeftRight));
        renderer().requestFullRenderAllViews(false);
    }
    // Gives a null pointer when nothing is set under the name, so the tests use it as a yes or no.
    MarkerProviderPtr set(const QString& name) { return renderer().getVectorProvider(name); }

    FakeLayerSources sources;
};

TEST_F(ViewWindowLayers, OneOverlayOfAKindIsSetOnEveryViewByName)
{
    window->ChangeMarkerVisibility();
    // Asserted first, because two missing providers would also compare equal on the next line.
    ASSERT_TRUE(set("markers_viewid=1"));
    EXPECT_EQ(set("markers_viewid=1"), set("markers_viewid=2"));
    EXPECT_EQ(set("markers_viewid=1"), MarkerProviderPtr(sources.lastMarkers));
    EXPECT_FALSE(set("markers_viewid=3"));

    window->ChangeMissionVisibility();
    ASSERT_TRUE(set("mission_viewid=2"));
    EXPECT_EQ(set("mission_viewid=1"), set("mission_viewid=2"));
    EXPECT_TRUE(set("vvector_viewid=1"));
    // Both come from the mission source, but they are separate overlays and not one under two
    // names.
    EXPECT_NE(set("vvector_viewid=1"), set("mission_viewid=1"));

    // A second call replaces the providers of the same names.
    const MarkerProviderPtr first = set("markers_viewid=1");
    window->ChangeMarkerVisibility();
    // The pointer in first keeps the old overlay alive, so the new one cannot get the same address
    // and pass for it.
    EXPECT_NE(set("markers_viewid=1"), first);
    window->DetachVectorProvider("markers_viewid=2");
    EXPECT_FALSE(set("markers_viewid=2"));
}

// The car sign used to be set per view while every remover asked for "missionCar".
TEST_F(ViewWindowLayers, TheCarSignGoesWhenItsRemoversAskForIt)
{
    // Taken as a baseline, since setting up the window may already have caused repaints.
    const int repaints = engine->repaints;
    window->DrawMissionCarSign();
    ASSERT_TRUE(set("missionCar"));
    // Under a per-view name the remover below would miss it, and the sign would stay.
    EXPECT_FALSE(set("missionCar_viewid=1"));
    EXPECT_GT(engine->repaints, repaints);
    renderer().detachMissionCarVectorProvider();
    EXPECT_FALSE(set("missionCar"));
}

TEST_F(ViewWindowLayers, VisibleMarkersWithTheirGroupsLook)
{
    sources.groups["Roads"] = MarkerGroupLook{QColor(10, 20, 30), 3, false};
    sources.groups["Default"] = MarkerGroupLook{QColor(255, 0, 0), 1, true};
    sources.markerList = {
        {false, "hidden", "Default", {{1, 1, 1}}, OverlayMarker::Point},
        {true, "road", "Roads", {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}}, OverlayMarker::LineString},
        {true, "well", "Default", {{7, 8, 9}, {1, 1, 1}}, OverlayMarker::Point},
        {true, "field", "Default", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, OverlayMarker::Polygon},
        {true, "odd", "Default", {{0, 0, 0}}, OverlayMarker::Other},
    };
    window->ChangeMarkerVisibility();
    // The hidden marker and the one of kind Other are left out. A line and an area both go in as
    // areal, and a point uses just its first coordinate: (7 8), not the (1, 1, 1) that follows.
    // The group's colour 10, 20, 30 reads #0a141e.
    EXPECT_EQ(sources.lastMarkers->entries,
              (QStringList{"areal road 3 points #0a141e 3 0", "point well (7 8) #ff0000 1 1",
                           "areal field 3 points #ff0000 1 1"}));
}

TEST_F(ViewWindowLayers, ARasterShownOrHiddenRepaintsOnce)
{
    // A name the image list does not hold attaches nothing.
    const int repaints = engine->repaints;
    window->ChangeIMGVisibility("photo.tif", true);
    // Exactly one repaint more, even though nothing was attached.
    EXPECT_EQ(engine->repaints, repaints + 1);
    window->ChangeIMGVisibility("photo.tif", false);
    EXPECT_EQ(engine->repaints, repaints + 2);
}

TEST_F(ViewWindowLayers, LowestZGoesOutOnlyWithCloudsButViewsAlwaysRenderAgain)
{
    // The lists belong to the whole program, so this test depends on the others leaving them
    // empty.
    ASSERT_EQ(appstate.LASfiles.count(), 0);
    ASSERT_EQ(appstate.srvDownloads.count(), 0);
    QSignalSpy minZ(window.get(), &ViewWindow::publishMinZInformation);
    const int request = renderer().getView(1)->getRenderRequestId();
    window->SetMinZ(12.5);
    EXPECT_EQ(minZ.size(), 0);
    // A higher request id means the view was asked to render anew, with or without clouds.
    EXPECT_GT(renderer().getView(1)->getRenderRequestId(), request);
}

// A cloud listed both as a file and as a server download takes the colour in both, and with
// clouds listed the lowest Z goes out.
TEST_F(ViewWindowLayers, AFileColourReachesTheCloudAndTheDownloadOfThatName)
{
    FakeFileFactory files;
    // Declared after the factory it refers to, so it is destroyed before it.
    ScopedFileFactory installed(&files);
    const QString name = QStringLiteral("/survey/block.las");
    ASSERT_TRUE(appstate.LASfiles.Add(new ListEntry(name)));
    // A second entry of the same name, not the same object, so the colour has to be set in both
    // lists.
    ASSERT_TRUE(appstate.srvDownloads.Add(new ListEntry(name)));
    ASSERT_TRUE(appstate.LASfiles.Add(new ListEntry(QStringLiteral("/survey/other.las"))));

    window->setDedicatedColorToProvider(name, QColor(200, 10, 20));
    EXPECT_EQ(appstate.LASfiles.getListEntry(name)->getDedicatedColor(), QColor(200, 10, 20));
    EXPECT_EQ(appstate.srvDownloads.getListEntry(name)->getDedicatedColor(), QColor(200, 10, 20));
    // A colour that was never set is invalid, which shows that the file of another name was not
    // touched.
    EXPECT_FALSE(appstate.LASfiles.getListEntry(QStringLiteral("/survey/other.las"))->getDedicatedColor().isValid());

    QSignalSpy minZ(window.get(), &ViewWindow::publishMinZInformation);
    window->SetMinZ(-3.5);
    ASSERT_EQ(minZ.size(), 1);
    EXPECT_EQ(minZ.at(0).at(0).toDouble(), -3.5);

    // Empties the shared lists for the tests that expect none; the entry at 0 is removed until the
    // count reaches zero.
    while (appstate.LASfiles.count() > 0)
        appstate.LASfiles.Remove(0);
    while (appstate.srvDownloads.count() > 0)
        appstate.srvDownloads.Remove(0);
}

} // namespace
