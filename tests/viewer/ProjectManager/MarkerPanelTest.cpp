// The panel's marker branch: the Markers group with its files, groups and markers over the
// marker list, what the tools, files and batches add, sorting, the deletions and the groups
// file, the remove entry, saving and loading, renaming, the placing checks and the marker
// groups inspector. The model is checked by QAbstractItemModelTester throughout.
#include "PanelFixture.h"

#include "Markers/Marker.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkersList.h"
#include "ProjectManager/PropertyInspectors/MarkerGroupsInspector.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/velkorSrcList.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>

#include <gdal.h>

namespace {

// Writes down what the panel asks of the window, as text and in order, instead of doing it. A tool
// is noted by the number of its enum value, as in "tool 2", so the checks below depend on the
// values of MarkerTool.
class RecordingMarkerWindow : public IMarkerPanelWindow {
public:
    void startMarkerTool(MarkerTool tool) override { calls << QStringLiteral("tool %1").arg(int(tool)); }
    void startCenterView() override { calls << "center"; }
    void resetMarkerCounters() override { calls << "resetCounters"; }
    void redrawMarkers() override { calls << "redraw"; }
    QStringList calls;
};

// Builds a marker with a single coordinate. The type is worked out from the coordinates, so
// SetTypeFromCoords comes after they are set. Without a group name the panel files the marker
// under "Default".
Marker point(const QString& name, const QString& group = QString(), double x = 1.0)
{
    Marker m(name, x, 2.0, 3.0);
    m.SetGroup(group);
    m.SetTypeFromCoords();
    return m;
}

// Joins a marker list, its groups and a recording window to the panel of the base fixture. The
// panel works on the list and the groups without owning them, so the order in SetUp and the order
// in TearDown both matter.
class MarkerPanel : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        groups = std::make_unique<MarkerGroupsProperties>(scratch.filePath("home"), notifier);
        // Three groups are defined before the panel sees them, which is why "Cache" shows "/3" in
        // the tests.
        groups->addMarkerGroup("Default");
        groups->addMarkerGroup("Roads", QColor(0, 0, 255));
        groups->addMarkerGroup("Poles", QColor(0, 255, 0));
        list = std::make_unique<MarkersList>(*groups, appstate.coordInfo, notifier);
        list->setSink(panel.get());
        // Answers yes to what the list asks and keeps the text, apart from the questions that the
        // dialogs and the shell record.
        list->setQuestion([this](const QString& title, const QString& text) {
            listQuestions << title + "|" + text;
            return true;
        });
        // The tester is attached before setMarkers, so that the insertion of the marker branch is
        // checked as well.
        tester = std::make_unique<QAbstractItemModelTester>(panel->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        panel->setMarkers(*list, *groups, window);
    }
    void TearDown() override
    {
        // The tester watches the panel's model and goes first. The handler for new groups is
        // emptied before the panel is destroyed, since the groups live on for a moment and must
        // not call into it; list and groups go after the panel that uses them.
        tester.reset();
        groups->setGroupAdded({});
        panel.reset();
        list.reset();
        groups.reset();
        PanelFixture::TearDown();
    }
    velkorMarkers* markers() { return model().marker; }
    // Files are looked up by full path, and the markers of no file by "Cache".
    velkorMarkersFile* file(const QString& name) { return markers()->getMarkersFileByName(name); }
    // Gives null for a missing file as well as for a missing group, so a test can ask for either
    // without a check of its own. A group is looked up within its file: "Roads" under "Cache" and
    // "Roads" under a loaded file are two nodes.
    velkorMarkersFile* group(const QString& fileName, const QString& name)
    {
        velkorMarkersFile* f = file(fileName);
        return f ? f->getGroupMarker(name) : nullptr;
    }
    // The text a row shows, with its counts, as in "Roads(1/1)"; the bare group name comes from
    // getGroupName.
    QString text(node* n) { return n->data(node::nameCol).toString(); }
    QStringList names(velkorMarkersFile* g)
    {
        QStringList out;
        for (Marker* m : g->getMarkersFromGroup())
            out << m->GetName();
        return out;
    }

    RecordingMarkerWindow window;
    std::unique_ptr<MarkerGroupsProperties> groups;
    std::unique_ptr<MarkersList> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList listQuestions;
};

} // namespace

TEST_F(MarkerPanel, StartsWithCacheHoldingEveryDefinedGroupBetweenWmsAndTheMission)
{
    const QList<node*>& top = model().getRoot()->childs;
    EXPECT_EQ(top.indexOf(markers()), top.indexOf(model().WmsEntries) + 1);
    EXPECT_EQ(top.indexOf(model().missions), top.indexOf(markers()) + 1);
    ASSERT_EQ(markers()->childCount(), 1);
    // The counts of a file are about its groups, those of a group about its markers: "Cache(0/3)"
    // has three groups with nothing to show, "Default(0/0)" has no marker. One visible marker in
    // Roads later makes it "Cache(1/3)".
    EXPECT_EQ(text(markers()->child(0)), "Cache(0/3)");
    EXPECT_EQ(text(group("Cache", "Default")), "Default(0/0)");
    EXPECT_EQ(text(group("Cache", "Poles")), "Poles(0/0)");
    EXPECT_EQ(markers()->getMarkerFiles(), QStringList{"Cache"});
}

TEST_F(MarkerPanel, PlacedMarkersAreCopiedUnderCacheAndTheirGroup)
{
    QSignalSpy added(panel.get(), &ProjectManagerWidget::markerAdded);
    Marker placed = point("Pole12", "Roads");
    // The copy in the list has to come out visible although the marker given is hidden.
    placed.SetVisible(false);
    ASSERT_TRUE(panel->addMarker(placed, QString()));
    ASSERT_EQ(list->getCount(), 1u);
    // The list holds a copy, so the caller's marker may change or go out of scope without touching
    // the panel.
    EXPECT_NE(list->getMarkerPtr(0), &placed);
    EXPECT_TRUE(list->getMarkerPtr(0)->GetVisible());
    EXPECT_EQ(text(group("Cache", "Roads")), "Roads(1/1)");
    EXPECT_EQ(text(file("Cache")), "Cache(1/3)");
    EXPECT_EQ(text(group("Cache", "Roads")->child(0)), "Pole12");
    EXPECT_GE(added.size(), 1);

    panel->addMarker(point("Oak", "Trees"), QString());
    ASSERT_TRUE(group("Cache", "Trees")) << "a group without a node gets one";
    panel->addMarker(point("Plain"), QString());
    EXPECT_EQ(names(group("Cache", "Default")), QStringList{"Plain"});
    // Pole12, Oak and Plain came from no file, so the three wait to be saved, whichever group they
    // went to.
    EXPECT_EQ(markers()->getUnsavedMarkers().size(), 3);
}

TEST_F(MarkerPanel, AMarkerNodeShowsTheIconOfItsKind)
{
    Marker line("fence", 0, 0, 0);
    // A second point makes the marker a line. The area below gets four, (0,0), (5,0), (5,5) and
    // back to (0,0), which closes its ring.
    line.AddCoords(double3(5, 0, 0));
    line.SetTypeFromCoords();
    Marker area("plot", 0, 0, 0);
    for (const double3& v : {double3(5, 0, 0), double3(5, 5, 0), double3(0, 0, 0)})
        area.AddCoords(v);
    area.SetTypeFromCoords();
    for (const Marker& m : {point("pole", "Roads"), line, area})
        ASSERT_TRUE(panel->addMarker(m, QString()));
    // The pole lies in Roads and the other two, without a group, in Default, so both are searched.
    // A name not found gives a null image.
    const auto icon = [&](const QString& name) {
        for (node* g : {group("Cache", "Roads"), group("Cache", "Default")})
            for (int i = 0; g && i < g->childCount(); ++i)
                if (text(g->child(i)) == name)
                    return g->child(i)->getIcon().toImage();
        return QImage();
    };
    const auto resource = [](const char* name) {
        return QPixmap(QStringLiteral(":/icons/styles/tlo_ciemne/treeIcons/") + name).toImage();
    };
    // Two null images compare equal, so a resource that did not load could match a node that was
    // not found. This line rules it out for the marker icon.
    ASSERT_FALSE(resource("marker.png").isNull());
    EXPECT_EQ(icon("pole"), resource("marker.png"));
    EXPECT_EQ(icon("fence"), resource("vector-line.png"));
    EXPECT_EQ(icon("plot"), resource("vector-area.png"));
    EXPECT_NE(resource("vector-line.png"), resource("vector-area.png"));
}

TEST_F(MarkerPanel, ABatchIsAnnouncedOnceAtItsEndAndDefinesItsGroups)
{
    QSignalSpy added(panel.get(), &ProjectManagerWidget::markerAdded);
    const QString path = scratch.filePath("walls.txt");
    panel->addMarkersList({point("a", "Walls"), point("b", "Walls"), point("c", "Walls")}, path);
    EXPECT_EQ(added.size(), 1);
    ASSERT_TRUE(group(path, "Walls"));
    EXPECT_EQ(group(path, "Walls")->childCount(), 3);
    EXPECT_TRUE(groups->getMarkerGroupExists("Walls"));
    EXPECT_TRUE(group("Cache", "Walls")) << "a newly defined group shows under Cache too";
    EXPECT_EQ(markers()->getMarkerFiles(), (QStringList{"Cache", path}));
    // Markers read from a file are already held by it, so they are not unsaved, unlike those
    // placed by hand.
    EXPECT_TRUE(markers()->getUnsavedMarkers().isEmpty());
}

TEST_F(MarkerPanel, SortingIgnoresCaseKeepsEqualNamesInOrderAndLeavesGroupsAlone)
{
    // "Alpha" and "alpha" are equal without case and stay in the order they were added. An order
    // by character code would give Alpha, Gamma, alpha, beta.
    for (const char* name : {"beta", "Alpha", "alpha", "Gamma"})
        panel->addMarker(point(name, "Roads"), QString());
    panel->addMarker(point("z"), QString());
    select({markers()});
    panel->dispatchMenuEntry(markers(), "Sort markers");
    EXPECT_EQ(names(group("Cache", "Roads")), (QStringList{"Alpha", "alpha", "beta", "Gamma"}));
    QStringList groupOrder;
    // Groups keep the order in which they were defined; sorted by name, Poles would stand before
    // Roads. The cast holds because a file's children here are group nodes, which share the class
    // of the file node.
    for (node* g : file("Cache")->childs)
        groupOrder << static_cast<velkorMarkersFile*>(g)->getGroupName();
    EXPECT_EQ(groupOrder, (QStringList{"Default", "Roads", "Poles"}));
}

// The file's node holds the deletion: it stays, empty and edited, so that the project keeps
// the file with no markers and the unsaved-work account names it.
TEST_F(MarkerPanel, DeletingTheLastMarkerOfAFileKeepsItsNodeEditedWithNoneWhileCacheStays)
{
    const QString path = scratch.filePath("one.txt");
    panel->addMarkersList({point("loaded", "Roads")}, path);
    panel->addMarker(point("placed", "Roads"), QString());
    // From here the project counts as holding the markers, so the deletion that follows is the one
    // edit that can show up.
    panel->markerEditsKept();
    panel->deleteMarker(group(path, "Roads")->getMarkersFromGroup().first());
    ASSERT_TRUE(file(path));
    EXPECT_TRUE(file(path)->getMarkers().isEmpty());
    EXPECT_EQ(panel->markerFilesWithEditsNotKept(), QStringList{path});
    // Starts with a null entry to show that the call empties the list it is given; otherwise
    // "edited, with no markers left" and "list not touched" would look the same.
    QList<Marker*> edited{nullptr};
    EXPECT_TRUE(panel->editedMarkerFile(path, edited));
    EXPECT_TRUE(edited.isEmpty());
    EXPECT_EQ(list->getCount(), 1u);
    EXPECT_TRUE(shell.calls.contains("redraw 0"));
    panel->deleteMarker(list->getMarkerPtr(0));
    ASSERT_TRUE(file("Cache"));
    EXPECT_EQ(text(file("Cache")), "Cache(0/3)");
    EXPECT_EQ(list->getCount(), 0u);
}

TEST_F(MarkerPanel, DeleteGroupRemovesExactlyTheGroupsWhoseNodesWent)
{
    panel->addMarker(point("r1", "Roads"), QString());
    panel->addMarker(point("Poles", "Poles"), QString()); // a marker named like a group
    QSignalSpy added(panel.get(), &ProjectManagerWidget::markerAdded);
    // The selection ends with a marker row whose name is also a group's. Deleting by the text of
    // the selected rows would take the group Poles with it.
    select({group("Cache", "Roads"), group("Cache", "Poles")->child(0)});
    panel->dispatchMenuEntry(group("Cache", "Roads"), "Delete group");
    EXPECT_FALSE(group("Cache", "Roads"));
    EXPECT_FALSE(groups->getMarkerGroupExists("Roads"));
    EXPECT_TRUE(groups->getMarkerGroupExists("Poles")) << "the last row was a marker, not a group";
    ASSERT_EQ(list->getCount(), 1u);
    EXPECT_EQ(list->getMarkerPtr(0)->GetName(), "Poles");
    EXPECT_GE(added.size(), 1);

    // With the two remaining groups gone Cache has no markers left, yet the node stays, because it
    // carries the fact that own markers were deleted.
    select({group("Cache", "Default"), group("Cache", "Poles")});
    panel->dispatchMenuEntry(group("Cache", "Default"), "Delete group");
    ASSERT_EQ(markers()->childCount(), 1) << "the file keeps its node, holding the deletion";
    EXPECT_TRUE(panel->unsavedWork(DiscardingAction::Exit).ownMarkersChanged);
    EXPECT_EQ(list->getCount(), 0u);
}

TEST_F(MarkerPanel, TheRemoveEntryDeletesTheMarkersOfTheRowsItRemoves)
{
    panel->addMarker(point("keep", "Roads"), QString());
    panel->addMarker(point("drop", "Roads"), QString());
    QSignalSpy added(panel.get(), &ProjectManagerWidget::markerAdded);
    select({group("Cache", "Roads")->child(1)});
    panel->dispatchMenuEntry(group("Cache", "Roads")->child(1), "&Remove");
    ASSERT_EQ(list->getCount(), 1u) << "no marker stays drawn without a node";
    EXPECT_EQ(list->getMarkerPtr(0)->GetName(), "keep");
    EXPECT_GE(added.size(), 1);

    select({group("Cache", "Roads")});
    // Removing a group's row takes the markers under it out of the list too.
    panel->dispatchMenuEntry(group("Cache", "Roads"), "&Remove");
    EXPECT_EQ(list->getCount(), 0u);
}

TEST_F(MarkerPanel, NodesAreToldApartByPlaceNotByText)
{
    // The marker's text starts like the name of the branch, and the path further down has a folder
    // of that name. Both would mislead code that tells rows apart by their text.
    panel->addMarker(point("Markers east", "Roads"), QString());
    select({group("Cache", "Roads")->child(0)});
    panel->dispatchMenuEntry(group("Cache", "Roads")->child(0), "Save selected markers");
    EXPECT_EQ(notifier.messageTexts().last(),
              "Information|Select the Markers entry, a markers file or a group to save their markers.");

    const QString path = scratch.filePath("Markers/roads.txt");
    panel->addMarkersList({point("in a Markers folder", "Roads")}, path);
    select({group(path, "Roads")->child(0)});
    panel->propertiesGroup(true);
    EXPECT_TRUE(panel->groupInspector().shownGroup().isEmpty()) << "a marker is no group";
    select({group(path, "Roads")});
    panel->propertiesGroup(true);
    EXPECT_EQ(panel->groupInspector().shownGroup(), "Roads");
}

TEST_F(MarkerPanel, SavingWritesTheSelectedGroupAndRefusesSuffixesWithoutAWriter)
{
    panel->addMarker(point("road 1", "Roads"), QString());
    panel->addMarker(point("pole 1", "Poles"), QString());
    select({group("Cache", "Roads"), group("Cache", "Roads")->child(0)});
    // The chosen name has no suffix: "roads" with the filter "txt" becomes "roads.txt".
    dialogs.saveFile = scratch.filePath("roads");
    dialogs.saveSuffix = "txt";
    panel->on_actionSave_markers_triggered();
    QFile saved(scratch.filePath("roads.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "the chosen filter's suffix is added";
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(bytes.count("road 1"), 1) << "once, though selected through two rows";
    EXPECT_EQ(bytes.count("pole 1"), 0) << "only the selected group";

    select({group("Cache", "Poles")});
    dialogs.saveFile = scratch.filePath("poles");
    // The filter "*" gives no suffix to add, so the format stays unknown. The save is refused with
    // the list of suffixes that can be written, and nothing whose name starts with "poles" may be
    // left on disk.
    dialogs.saveSuffix = "*";
    notifier.clear();
    panel->on_actionSave_markers_triggered();
    ASSERT_EQ(notifier.messages.size(), 1);
    EXPECT_TRUE(notifier.messages[0].text.contains("kml, shp, txt or xyz")) << notifier.messages[0].text.toStdString();
    EXPECT_TRUE(QDir(scratch.path()).entryList({"poles*"}).isEmpty());
}

// The copies saved ask what the window's list asks; a Shapefile set is named file by file.
TEST_F(MarkerPanel, SavingRelativeHeightsAsShapefileAsksAndNamesTheFilesWritten)
{
    // GDAL offers no drivers until they are registered, and the Shapefile writer is one of them.
    GDALAllRegister();
    select({markers()});
    panel->on_actionSave_markers_triggered();
    EXPECT_EQ(notifier.messageTexts().last(), "Information|There is no marker to save.");

    panel->addMarker(point("pole", "Roads"), QString());
    // The drop runs from height 10 to 8.5, a difference of 8.5 - 10 = -1.5, which its name gives
    // as "-1.50". It has to keep its kind when the panel copies it, or markers_dz.shp below would
    // not be written.
    DzMarker drop(CVector3d(1, 2, 10), CVector3d(1, 2, 8.5));
    drop.SetName("-1.50");
    drop.SetGroup("Roads");
    panel->addMarker(drop, QString());
    select({group("Cache", "Roads")});
    dialogs.saveFile = scratch.filePath("markers.shp");
    notifier.clear();
    panel->on_actionSave_markers_triggered();
    EXPECT_EQ(listQuestions, QStringList{"Information|dZ markers will be saved into SHP format as point markers.\n"
                                         "Do you want to continue?"});
    EXPECT_TRUE(notifier.messages.isEmpty()) << notifier.messageTexts().join('\n').toStdString();
    for (const char* written : {"markers_point.shp", "markers_dz.shp"})
        EXPECT_TRUE(QFile::exists(scratch.filePath(written))) << written;
    // The chosen name serves as a stem: "markers.shp" becomes markers_point.shp and
    // markers_dz.shp, one for each kind present, and no file gets the chosen name itself.
    EXPECT_FALSE(QFile::exists(scratch.filePath("markers.shp")));
    ASSERT_FALSE(notifier.statuses.isEmpty());
    EXPECT_EQ(notifier.statuses.last().level, mlSuccess);
    EXPECT_EQ(notifier.statuses.last().text,
              "Markers saved to " + QDir::toNativeSeparators(scratch.filePath("markers_point.shp")) + ", "
                  + QDir::toNativeSeparators(scratch.filePath("markers_dz.shp")));
}

TEST_F(MarkerPanel, LoadingFilesItsMarkersUnderTheFileAndSaysWhenAFileFailed)
{
    // Added as b, a so that the order a, b after loading shows that sorting took place.
    panel->addMarker(point("b", "Roads"), QString());
    panel->addMarker(point("a", "Roads"), QString());
    select({markers()});
    dialogs.saveFile = scratch.filePath("all.txt");
    panel->on_actionSave_markers_triggered();
    const QString path = scratch.filePath("all.txt");
    ASSERT_TRUE(QFile::exists(path));

    dialogs.filesToOpen = {path};
    panel->on_actionLoad_markers_triggered();
    panel->on_actionLoad_markers_triggered();
    ASSERT_TRUE(file(path));
    EXPECT_EQ(markers()->childCount(), 2) << "one node for the file loaded twice";
    EXPECT_EQ(names(group(path, "Roads")), (QStringList{"a", "b"})) << "read again in place, never doubled";
    EXPECT_EQ(names(group("Cache", "Roads")), (QStringList{"a", "b"})) << "the load sorts";

    const QString xyz = scratch.filePath("points.xyz");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. An xyz file without a marker counts as a failed load.
    QFile(xyz).open(QIODevice::WriteOnly);
    dialogs.filesToOpen = {xyz};
    notifier.clear();
    panel->on_actionLoad_markers_triggered();
    EXPECT_TRUE(notifier.messageTexts().contains("Information|There were errors during markers loading."));

    dialogs.filesToOpen.clear();
    QSignalSpy added(panel.get(), &ProjectManagerWidget::markerAdded);
    panel->on_actionLoad_markers_triggered();
    EXPECT_EQ(added.size(), 1) << "a cancelled load still announces";
}

// A marker placed and kept by no project yet is named by the project's question; once the
// project holds it, the deletion is only confirmed, through the same door.
TEST_F(MarkerPanel, DeleteAllAsksThenLeavesCacheWithTheEmptyGroups)
{
    panel->addMarker(point("p"), QString());
    panel->addMarkersList({point("q", "Roads")}, scratch.filePath("q.txt"));
    shell.mayDiscard = false;
    panel->on_actionDelete_all_markers_triggered();
    EXPECT_EQ(shell.calls.filter("mayDiscard"),
              QStringList{QString("mayDiscard %1 ").arg(int(DiscardingAction::DeleteAllMarkers))});
    ASSERT_EQ(shell.questions.size(), 1);
    EXPECT_TRUE(shell.questions[0].endsWith("Do you want to delete all markers without update?"));
    EXPECT_EQ(list->getCount(), 2u);

    // After this nothing is unsaved and the question shrinks to a plain confirmation. It is still
    // refused, since mayDiscard stays false until it is set below.
    panel->markerEditsKept();
    panel->on_actionDelete_all_markers_triggered();
    EXPECT_EQ(shell.questions.last(), "Project Manager|Delete all Markers?");
    EXPECT_EQ(list->getCount(), 2u);
    shell.mayDiscard = true;
    panel->on_actionDelete_all_markers_triggered();
    EXPECT_EQ(list->getCount(), 0u);
    // Here q.txt loses its node together with its markers, unlike a file whose markers are deleted
    // one by one; Cache remains.
    ASSERT_EQ(markers()->childCount(), 1);
    EXPECT_EQ(text(file("Cache")), "Cache(0/3)");
    EXPECT_TRUE(window.calls.contains("resetCounters"));
    const qsizetype asked = shell.questions.size();
    panel->on_actionDelete_all_markers_triggered();
    EXPECT_EQ(shell.questions.size(), asked) << "nothing is left to delete: nothing is asked";
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "no question of the panel's own";
}

TEST_F(MarkerPanel, PlacingNeedsACloudAndPickingToolsSayWhatToDo)
{
    panel->placeLineMarker();
    EXPECT_EQ(notifier.messageTexts().last(),
              "Information|Place line marker function requires at least one point cloud file attached.");
    panel->placeDzMarker();
    EXPECT_EQ(notifier.messageTexts().last(),
              "Information|Relative point marker function requires at least one point cloud file attached.");
    EXPECT_TRUE(window.calls.isEmpty());
    addCloud("a.las", cloud(10));
    panel->placeShapeMarker();
    panel->dispatchMenuEntry(markers(), "Place point marker");
    // The shape tool was started by its method and the point tool by the menu entry, and both
    // reach the window the same way.
    EXPECT_EQ(window.calls, (QStringList{"tool 2", "tool 0"}));
    // Without a marker as argument this starts the picking: the user is told to choose one in the
    // view, and nothing is deleted yet.
    panel->deleteMarker();
    EXPECT_TRUE(notifier.hasStatus("Select marker in viewport", mlSuccess));
    EXPECT_EQ(window.calls.last(), "tool 5");
}

TEST_F(MarkerPanel, RenamingFromTheMenuNeedsAMarkerRowAndKeepsTheNameOnCancel)
{
    panel->addMarker(point("Pole12", "Roads"), QString());
    // The Markers entry is no marker, so the rename stops with a message before the dialog opens;
    // renameAsked below holds a single name, which proves it.
    select({markers()});
    panel->on_renameMarker_clicked();
    EXPECT_EQ(notifier.messageTexts().last(), "Rename Marker|Select marker to rename first");

    node* row = group("Cache", "Roads")->child(0);
    select({row});
    panel->on_renameMarker_clicked();
    // No answer is set yet, which counts as a cancel: the dialog was offered the present name and
    // the marker keeps it.
    EXPECT_EQ(dialogs.renameAsked, QStringList{"Pole12"});
    EXPECT_EQ(list->getMarkerPtr(0)->GetName(), "Pole12");
    dialogs.renameAnswer = QString("Pole 7");
    panel->on_renameMarker_clicked();
    EXPECT_EQ(list->getMarkerPtr(0)->GetName(), "Pole 7");
    EXPECT_EQ(text(row), "Pole 7");
    EXPECT_TRUE(window.calls.contains("redraw"));
}

// A marker file's markers changed after it was read (renamed in the list, by the tool or in
// the tree, deleted) are no longer what the file holds: the file is edited and its change
// waits for the project until the project is written. The markers of no file are the
// project's own. A file's markers saved whole over it make the file hold them again.
TEST_F(MarkerPanel, EditsOfAFilesMarkersWaitForTheProjectUntilItIsWritten)
{
    // Two files with two markers each, and one marker of no file. File a gets a rename, b a
    // deletion, and C1 belongs to the project itself; the checks tell the three apart.
    const QString a = scratch.filePath("a.txt"), b = scratch.filePath("b.txt");
    panel->addMarkersList({point("A1"), point("A2")}, a);
    panel->addMarkersList({point("B1"), point("B2")}, b);
    panel->addMarker(point("C1"), QString());
    EXPECT_TRUE(panel->markerFilesWithEditsNotKept().isEmpty()) << "read as the files hold them";
    // A marker of no file is the project's own: placed, it waits for the project too.
    EXPECT_TRUE(panel->unsavedWork(DiscardingAction::NewProject).ownMarkersChanged);
    panel->markerEditsKept();
    EXPECT_TRUE(panel->unsavedWork(DiscardingAction::Exit).isEmpty());

    select({group("Cache", "Default")->child(0)});
    dialogs.renameAnswer = QString("C7");
    panel->on_renameMarker_clicked();
    EXPECT_TRUE(panel->markerFilesWithEditsNotKept().isEmpty()) << "a marker of no file";
    EXPECT_TRUE(panel->unsavedWork(DiscardingAction::OpenProject).ownMarkersChanged);
    EXPECT_TRUE(panel->unsavedWork(DiscardingAction::RemoveAllClouds).isEmpty()) << "the markers stay";

    select({group(a, "Default")->child(0)});
    dialogs.renameAnswer = QString("A7");
    panel->on_renameMarker_clicked();
    panel->deleteMarker(group(b, "Default")->getMarkersFromGroup().at(1));
    EXPECT_EQ(panel->markerFilesWithEditsNotKept(), QStringList({a, b}));
    QList<Marker*> edited;
    ASSERT_TRUE(panel->editedMarkerFile(a, edited));
    // The whole content of the file is given, the untouched A2 with the renamed A7, and not just
    // the marker that changed.
    ASSERT_EQ(edited.size(), 2);
    EXPECT_EQ(edited[0]->GetName(), "A7");

    // Two states are kept apart: waiting for the project ends here, while differing from the file
    // goes on until the file itself is written.
    panel->markerEditsKept();
    EXPECT_TRUE(panel->markerFilesWithEditsNotKept().isEmpty());
    EXPECT_TRUE(panel->editedMarkerFile(b, edited)) << "kept by the project, still not the file's";

    // Renamed in the tree: the same edit.
    group(b, "Default")->child(0)->setData(node::nameCol, QString("B7"));
    EXPECT_EQ(panel->markerFilesWithEditsNotKept(), QStringList{b});
    // A group renamed: its markers carry the new name, its look goes with it, and it waits
    // for the project as an edit of its file.
    panel->markerEditsKept();
    ASSERT_TRUE(group(a, "Default")->setData(node::nameCol, QString("Hydrants")));
    EXPECT_EQ(group(a, "Hydrants")->getMarkersFromGroup().at(0)->GetGroupName(), "Hydrants");
    EXPECT_TRUE(groups->getMarkerGroupExists("Hydrants"));
    EXPECT_EQ(panel->markerFilesWithEditsNotKept(), QStringList{a});
    EXPECT_EQ(panel->unsavedWork(DiscardingAction::Exit).renamedGroups,
              QStringList{QString::fromUtf8("Default \u2192 Hydrants")});
    panel->markerEditsKept();
    EXPECT_TRUE(panel->unsavedWork(DiscardingAction::Exit).renamedGroups.isEmpty());

    markers()->markersSavedTo(b, file(b)->getMarkers());
    EXPECT_FALSE(panel->editedMarkerFile(b, edited));
    EXPECT_TRUE(panel->markerFilesWithEditsNotKept().isEmpty());
    // One of the two markers is saved, so the file on disk would lack the other and a still counts
    // as edited. File b above was saved whole and matches its markers again.
    markers()->markersSavedTo(a, {file(a)->getMarkers().first()});
    EXPECT_TRUE(panel->editedMarkerFile(a, edited)) << "part of its markers is not the file";
}

// A marker file the project lists and cannot read stays as an empty node saying why, and
// empty files closing never take it; "Delete marker" on it removes it from the project, and
// its markers read later make it an ordinary file.
TEST_F(MarkerPanel, AnUnreadMarkerFileStaysAsANodeUntilTheUserDeletesIt)
{
    const QString gone = scratch.filePath("gone/marks.txt"), later = scratch.filePath("later.txt");
    panel->keepUnreadMarkerFile(gone, "File not exists");
    panel->keepUnreadMarkerFile(later, "File not exists");
    ASSERT_TRUE(file(gone));
    EXPECT_EQ(file(gone)->trouble().words, "missing");
    EXPECT_TRUE(file(gone)->trouble().reason.startsWith(gone + " is missing: it stays in the project"));
    EXPECT_EQ(appstate.project.keysNotRead(ProjectRowKind::MarkerFile), (QStringList{gone, later}));
    panel->addMarkersList({point("A1")}, scratch.filePath("a.txt"));
    // The one marker of a.txt goes and leaves its file empty. The unread file has no markers
    // either, and this step shows that it is not swept away for that.
    panel->deleteMarker(file(scratch.filePath("a.txt"))->getMarkers().first());
    EXPECT_TRUE(file(gone)) << "an empty file closing leaves the unread one";

    panel->addMarkersList({point("L1")}, later);
    EXPECT_TRUE(file(later)->trouble().words.isEmpty()) << "read now";

    select({file(gone)});
    panel->deleteMarkerFromList();
    EXPECT_FALSE(file(gone));
    EXPECT_EQ(appstate.project.keysNotRead(ProjectRowKind::MarkerFile), QStringList{later});
    EXPECT_TRUE(shell.calls.filter("mayDiscard").isEmpty()) << "nothing of it was unsaved";
}

TEST_F(MarkerPanel, TheGroupsInspectorEditsColourAndNamesButNotTheGroupName)
{
    panel->addMarker(point("r", "Roads"), QString());
    select({group("Cache", "Roads")});
    panel->dispatchMenuEntry(group("Cache", "Roads"), "&Properties");
    MarkerGroupsInspector& inspector = panel->groupInspector();
    EXPECT_EQ(inspector.getName(), "Roads");
    EXPECT_EQ(inspector.getLineColor(), QColor(0, 0, 255));
    EXPECT_TRUE(inspector.getShowNames());
    EXPECT_TRUE(window.calls.isEmpty()) << "showing a group changes nothing";

    inspector.SetPropertyValue("Line color", QColor(255, 255, 0));
    EXPECT_EQ(groups->getMarkerGroup("Roads").lineColor, QColor(255, 255, 0));
    EXPECT_TRUE(window.calls.contains("redraw"));
    // The value 1 switches the names off; it must not be read as "true".
    inspector.SetPropertyValue("Marker names", 1);
    EXPECT_FALSE(groups->getMarkerGroup("Roads").labelsOn);
    // A second object on the same folder starts from the groups file, so it sees the change just
    // when the inspector's edit was written at once.
    MarkerGroupsProperties again(scratch.filePath("home"), notifier);
    EXPECT_FALSE(again.getMarkerGroup("Roads").labelsOn) << "written to the groups file";
    // A group is renamed through its row in the tree; here the new text is dropped, and neither
    // the inspector nor the groups change.
    inspector.SetPropertyValue("Group name", "Streets");
    EXPECT_EQ(inspector.getName(), "Roads");
    EXPECT_FALSE(groups->getMarkerGroupExists("Streets"));

    select({group("Cache", "Roads")->child(0)});
    EXPECT_EQ(inspector.shownGroup(), "Roads") << "a marker row leaves the inspector as it was";
}

TEST_F(MarkerPanel, HidingAGroupHidesItsMarkersWithOneAnnouncement)
{
    for (const char* name : {"a", "b", "c"})
        panel->addMarker(point(name, "Roads"), QString());
    QSignalSpy added(panel.get(), &ProjectManagerWidget::markerAdded);
    // Set through the model, as a click on the check box would do it: one change at the group
    // reaches its three markers, and one signal covers them.
    model().setData(indexOf(group("Cache", "Roads")), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(added.size(), 1);
    for (unsigned i = 0; i < list->getCount(); ++i)
        EXPECT_FALSE(list->getMarkerPtr(int(i))->GetVisible());
    // The first number counts the visible markers, the second those in the group.
    EXPECT_EQ(text(group("Cache", "Roads")), "Roads(0/3)");
    // Hidden markers still count as data of the panel.
    EXPECT_TRUE(panel->hasAnyData());
}
