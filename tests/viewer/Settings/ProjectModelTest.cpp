// The project model without any window: its rows keep their places and states until the
// user removes them, what the project file holds of a kind, the server downloads waiting on
// their connections' rows, and the one door every discard goes through, with what each action
// takes of the work its parts hold.
#include "Settings/ProjectModel.h"
#include "support/RecordingDiscardAsker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <unistd.h>

namespace {

// A part that holds the work it is given, and learns when the project keeps it.
class HeldWork : public IUnsavedWorkSource {
public:
    UnsavedWork held;
    bool data = false;
    int kept = 0;
    void addUnsavedWork(UnsavedWork& work) const override
    {
        work.editedClouds << held.editedClouds;
        work.changedMarkerFiles << held.changedMarkerFiles;
        work.ownMarkersChanged = work.ownMarkersChanged || held.ownMarkersChanged;
        work.renamedGroups << held.renamedGroups;
        work.sheetItemsChanged = work.sheetItemsChanged || held.sheetItemsChanged;
        work.classTableEdited = work.classTableEdited || held.classTableEdited;
        work.exportsRunning += held.exportsRunning;
    }
    void workKept() override
    {
        ++kept;
        held = UnsavedWork();
    }
    bool holdsData() const override { return data; }
};

SDoubleBBox box(double x)
{
    SDoubleBBox b;
    b.m_XMin = x;
    b.m_XMax = x + 10;
    b.m_YMin = b.m_ZMin = 0;
    b.m_YMax = b.m_ZMax = 1;
    return b;
}

} // namespace

TEST(ProjectModel, RowsKeepTheirPlaceAndStateUntilTheUserRemovesThem)
{
    ProjectModel m;
    m.listRow(ProjectRowKind::Raster, "/d/a.tif", ProjectRowState::Read);
    m.listRow(ProjectRowKind::Raster, "/mnt/gone/b.tif", ProjectRowState::Missing, "not mounted");
    m.listRow(ProjectRowKind::MarkerFile, "/mnt/gone/marks.txt", ProjectRowState::Missing);
    m.listRow(ProjectRowKind::Raster, "/d/c.tif", ProjectRowState::Failed, "no raster");
    m.listRow(ProjectRowKind::Raster, "", ProjectRowState::Read); // no key: nothing listed
    // Listed again: the state changes, the place stays.
    m.listRow(ProjectRowKind::Raster, "/d/a.tif", ProjectRowState::Edited);

    EXPECT_EQ(m.keys(ProjectRowKind::Raster), (QStringList{"/d/a.tif", "/mnt/gone/b.tif", "/d/c.tif"}));
    EXPECT_EQ(m.keysNotRead(ProjectRowKind::Raster), (QStringList{"/mnt/gone/b.tif", "/d/c.tif"}));
    EXPECT_EQ(m.row(ProjectRowKind::Raster, "/mnt/gone/b.tif")->reason, "not mounted");
    EXPECT_EQ(m.row(ProjectRowKind::Raster, "/d/a.tif")->state, ProjectRowState::Edited);
    EXPECT_FALSE(m.row(ProjectRowKind::MarkerFile, "/d/a.tif")) << "a key is a row of its own kind only";
    EXPECT_TRUE(m.setRowState(ProjectRowKind::Raster, "/mnt/gone/b.tif", ProjectRowState::Read));
    EXPECT_FALSE(m.setRowState(ProjectRowKind::Mission, "/mnt/gone/b.tif", ProjectRowState::Read));

    // The file holds the rows read, in their list's order, then those not read.
    EXPECT_EQ(m.rowsToWrite(ProjectRowKind::Raster, {"/d/x.tif", "/d/c.tif"}), (QStringList{"/d/x.tif", "/d/c.tif"}));
    EXPECT_EQ(m.rowsToWrite(ProjectRowKind::MarkerFile, {"/d/m.kml"}), (QStringList{"/d/m.kml", "/mnt/gone/marks.txt"}));

    m.removeRow(ProjectRowKind::MarkerFile, "/mnt/gone/marks.txt");
    EXPECT_TRUE(m.rowsToWrite(ProjectRowKind::MarkerFile, {}).isEmpty()) << "removed by the user: gone";
    m.removeRows(ProjectRowKind::Raster);
    EXPECT_TRUE(m.keys(ProjectRowKind::Raster).isEmpty());
    m.listRow(ProjectRowKind::Mission, "/mnt/gone/run.mis", ProjectRowState::Missing);
    m.setCamerasHeld(false); // read without cameras, nothing shown yet
    m.clear();
    EXPECT_TRUE(m.keys(ProjectRowKind::Mission).isEmpty());
    EXPECT_TRUE(m.camerasHeld()) << "a new project's cameras are the user's";
}

TEST(ProjectModel, ProjectDownloadsWaitOnTheirConnectionsRowsAndLeaveWithThem)
{
    ProjectModel m;
    m.awaitConnections({"north", "south"}, {box(0), box(100)});
    EXPECT_EQ(m.awaitedConnections(), (QStringList{"north", "south"}));
    EXPECT_TRUE(m.connectionOpened("other").isEmpty()) << "a connection the project did not list";
    EXPECT_TRUE(m.connectionOpened("north").isEmpty()) << "south is still awaited";
    const QList<SDoubleBBox> boxes = m.connectionOpened("south");
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].m_XMin, 100);
    EXPECT_TRUE(m.connectionOpened("south").isEmpty()) << "sent once";

    // A connection the user removes waits no more: the others' arrival sends the boxes.
    m.awaitConnections({"east", "west"}, {box(5)});
    m.removeRow(ProjectRowKind::ServerConnection, "west");
    EXPECT_EQ(m.connectionOpened("east").size(), 1);

    // New project, Open project, a cleared tree: the waits go with the rows.
    m.awaitConnections({"a"}, {box(1)});
    m.clear();
    EXPECT_TRUE(m.awaitedConnections().isEmpty());
    EXPECT_TRUE(m.awaitedBoxes().isEmpty());
    EXPECT_TRUE(m.connectionOpened("a").isEmpty()) << "the next project's connection of that name downloads nothing";
}

TEST(ProjectModel, EachActionTakesItsShareOfTheWorkAndAsksNamingIt)
{
    ProjectModel m;
    HeldWork panel, sheet;
    panel.held.editedClouds = QStringList{"/d/a.las", "/d/b.las"};
    panel.held.changedMarkerFiles = QStringList{"/d/marks.txt"};
    panel.held.renamedGroups = QStringList{"G1 \u2192 G2"};
    panel.held.exportsRunning = 1;
    sheet.held.sheetItemsChanged = true;
    m.addWorkSource(&panel);
    m.addWorkSource(&sheet);
    m.addWorkSource(&sheet); // once only

    struct Case {
        DiscardingAction action;
        QString name;
        QStringList clouds, markerFiles;
        bool groups, sheetItems;
        int exports;
    };
    const Case cases[] = {
        {DiscardingAction::NewProject, "", {"/d/a.las", "/d/b.las"}, {"/d/marks.txt"}, true, true, 0},
        {DiscardingAction::OpenProject, "", {"/d/a.las", "/d/b.las"}, {"/d/marks.txt"}, true, true, 0},
        {DiscardingAction::Exit, "", {"/d/a.las", "/d/b.las"}, {"/d/marks.txt"}, true, true, 1},
        {DiscardingAction::RemoveCloud, "/d/b.las", {"/d/b.las"}, {}, false, false, 0},
        {DiscardingAction::RemoveCloud, "/d/c.las", {}, {}, false, false, 0},
        {DiscardingAction::RemoveAllClouds, "", {"/d/a.las", "/d/b.las"}, {}, false, false, 0},
        {DiscardingAction::DeleteAllMarkers, "", {}, {"/d/marks.txt"}, true, false, 0},
        {DiscardingAction::RemoveMarkers, "/d/marks.txt", {}, {"/d/marks.txt"}, true, false, 0},
        {DiscardingAction::RemoveMarkers, "/d/other.kml", {}, {}, false, false, 0},
        {DiscardingAction::DeleteSheetItems, "", {}, {}, false, true, 0},
    };
    for (const Case& c : cases) {
        const UnsavedWork w = m.unsavedWork(c.action, c.name);
        SCOPED_TRACE(int(c.action));
        EXPECT_EQ(w.editedClouds, c.clouds);
        EXPECT_EQ(w.changedMarkerFiles, c.markerFiles);
        EXPECT_EQ(!w.renamedGroups.isEmpty(), c.groups);
        EXPECT_EQ(w.sheetItemsChanged, c.sheetItems);
        EXPECT_EQ(w.exportsRunning, c.exports);
    }
    sheet.held.classTableEdited = true;
    EXPECT_TRUE(m.unsavedWork(DiscardingAction::LoadClassTable).classTableEdited);
    EXPECT_FALSE(m.unsavedWork(DiscardingAction::LoadClassTable).sheetItemsChanged);
    EXPECT_FALSE(m.unsavedWork(DiscardingAction::DeleteSheetItems).classTableEdited);
    EXPECT_EQ(m.unsavedWork(DiscardingAction::ReplaceFile, "/d/p.qvp").replacedFile, "/d/p.qvp");
    EXPECT_TRUE(m.unsavedWork(DiscardingAction::ReplaceFile, "/d/p.qvp").editedClouds.isEmpty());

    // The one question names the work; without an asker nothing is thrown away unasked.
    EXPECT_FALSE(m.mayDiscard(DiscardingAction::DeleteSheetItems));
    RecordingDiscardAsker asker;
    m.setAsker(&asker);
    EXPECT_FALSE(m.mayDiscard(DiscardingAction::RemoveMarkers, "/d/marks.txt"));
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(asker.asked[0].contains("Markers of /d/marks.txt have been changed")) << asker.asked[0].toStdString();
    EXPECT_TRUE(asker.asked[0].contains("G1 \u2192 G2"));
    EXPECT_TRUE(m.mayDiscard(DiscardingAction::RemoveMarkers, "/d/other.kml")) << "nothing of it is lost: not asked";
    EXPECT_EQ(asker.asked.size(), 1);
    m.mayDiscard(DiscardingAction::NewProject);
    EXPECT_TRUE(asker.asked.last().contains("Items of the sheet")) << asker.asked.last().toStdString();
    asker.yes = true;
    EXPECT_TRUE(m.mayDiscard(DiscardingAction::Exit));

    // Removals made at once ask one question naming all they take; a lone part asks as
    // itself, and parts that lose nothing ask nothing.
    asker.yes = false;
    asker.asked.clear();
    const QVector<SDiscardPart> selection{{DiscardingAction::RemoveMarkers, "/d/marks.txt"},
                                          {DiscardingAction::RemoveCloud, "/d/b.las"},
                                          {DiscardingAction::RemoveCloud, "/d/c.las"}};
    const UnsavedWork taken = m.unsavedWork(selection);
    EXPECT_EQ(taken.editedClouds, QStringList{"/d/b.las"});
    EXPECT_EQ(taken.changedMarkerFiles, QStringList{"/d/marks.txt"});
    EXPECT_FALSE(taken.sheetItemsChanged);
    EXPECT_FALSE(m.mayDiscard(selection));
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(asker.asked[0].startsWith(QString::number(int(DiscardingAction::RemoveRows)) + "|"));
    for (const char* named : {"Markers of /d/marks.txt", "/d/b.las", "remove them without update?"})
        EXPECT_TRUE(asker.asked[0].contains(named)) << named << ": " << asker.asked[0].toStdString();
    EXPECT_TRUE(m.mayDiscard({{DiscardingAction::RemoveCloud, "/d/c.las"}, {DiscardingAction::RemoveMarkers, "/d/other.kml"}}));
    EXPECT_FALSE(m.mayDiscard({{DiscardingAction::RemoveCloud, "/d/a.las"}}));
    ASSERT_EQ(asker.asked.size(), 2);
    EXPECT_TRUE(asker.asked[1].startsWith(QString::number(int(DiscardingAction::RemoveCloud)) + "|/d/a.las|"));
    asker.yes = true;

    // Kept by a save: nothing is asked but the action's own plain question.
    m.workKept();
    EXPECT_EQ(panel.kept, 1);
    EXPECT_EQ(sheet.kept, 1);
    EXPECT_TRUE(m.unsavedWork(DiscardingAction::Exit).isEmpty());
    asker.asked.clear();
    EXPECT_TRUE(m.mayDiscard(DiscardingAction::DeleteSheetItems));
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_FALSE(m.holdsData());
    EXPECT_TRUE(m.mayDiscard(DiscardingAction::NewProject)) << "an empty project is cleared unasked";
    EXPECT_TRUE(m.mayDiscard(DiscardingAction::OpenDropped)) << "and replaced by a dropped one unasked";
    EXPECT_TRUE(asker.asked.isEmpty());
    m.listRow(ProjectRowKind::MarkerFile, "/mnt/gone/marks.txt", ProjectRowState::Missing);
    m.mayDiscard(DiscardingAction::NewProject);
    EXPECT_EQ(asker.asked.size(), 1) << "a row kept unread is the project's data: New project asks its question";
    m.removeWorkSource(&panel);
    m.removeWorkSource(&sheet);
}

// The rows whose data the project file holds itself (WMS sources, the sheet) say their own
// changes: each action takes its share, a save makes them read, and removing the sources asks
// the door's plain question when nothing of theirs would be lost.
TEST(ProjectModel, WmsSourceAndSheetRowsHoldTheirChangesUntilAFileKeepsThem)
{
    ProjectModel m;
    m.listRow(ProjectRowKind::WmsSource, "ortho", ProjectRowState::Read);
    m.listRow(ProjectRowKind::WmsSource, "roads", ProjectRowState::Edited);
    m.listRow(ProjectRowKind::WmsSource, "away", ProjectRowState::Waiting, "its server is not accepted");
    m.listRow(ProjectRowKind::Sheet, kSheetRow, ProjectRowState::Edited);
    struct Case {
        DiscardingAction action;
        QString name;
        QStringList sources;
        bool sheetItems;
    };
    const Case cases[] = {
        {DiscardingAction::NewProject, "", {"roads"}, true},
        {DiscardingAction::Exit, "", {"roads"}, true},
        {DiscardingAction::RemoveWmsSource, "roads", {"roads"}, false},
        {DiscardingAction::RemoveWmsSource, "ortho", {}, false},
        {DiscardingAction::RemoveAllWmsSources, "", {"roads"}, false},
        {DiscardingAction::DeleteSheetItems, "", {}, true},
        {DiscardingAction::RemoveAllClouds, "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        const UnsavedWork w = m.unsavedWork(c.action, c.name);
        EXPECT_EQ(w.changedWmsSources, c.sources);
        EXPECT_EQ(w.sheetItemsChanged, c.sheetItems);
    }
    RecordingDiscardAsker asker;
    m.setAsker(&asker);
    EXPECT_FALSE(m.mayDiscard(DiscardingAction::RemoveWmsSource, "roads"));
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(asker.asked[0].contains("WMS sources added or changed (roads)")) << asker.asked[0].toStdString();
    EXPECT_TRUE(m.mayDiscard(DiscardingAction::RemoveWmsSource, "ortho")) << "nothing of it is lost: not asked";

    m.workKept();
    EXPECT_EQ(m.row(ProjectRowKind::WmsSource, "roads")->state, ProjectRowState::Read);
    EXPECT_EQ(m.row(ProjectRowKind::Sheet, kSheetRow)->state, ProjectRowState::Read);
    EXPECT_EQ(m.row(ProjectRowKind::WmsSource, "away")->state, ProjectRowState::Waiting) << "it still waits";
    EXPECT_TRUE(m.unsavedWork(DiscardingAction::Exit).isEmpty());
    EXPECT_FALSE(m.mayDiscard(DiscardingAction::RemoveAllWmsSources));
    ASSERT_EQ(asker.asked.size(), 2);
    EXPECT_TRUE(asker.asked[1].endsWith("||Delete all WMS?")) << asker.asked[1].toStdString();
}

// The model's index of its rows against a plain list kept beside it, through a long mixed run:
// rows listed again, states set, single rows and whole ranges removed from the front, the
// middle and the end, a kind removed, another kind's row of the same key. Every row keeps its
// place, its state and its reason; removed rows are gone for every lookup.
TEST(ProjectModel, ItsIndexFollowsEveryListingAndRemovalInOrder)
{
    ProjectModel m;
    QVector<SProjectRow> plain;
    const auto at = [&](ProjectRowKind kind, const QString& key) {
        for (int i = 0; i < plain.size(); ++i)
            if (plain[i].kind == kind && plain[i].key == key)
                return i;
        return -1;
    };
    const auto list = [&](ProjectRowKind kind, const QString& key, ProjectRowState state, const QString& why = {}) {
        m.listRow(kind, key, state, why);
        if (const int i = at(kind, key); i >= 0)
            plain[i] = SProjectRow{kind, key, state, why, {}, std::nullopt};
        else
            plain << SProjectRow{kind, key, state, why, {}, std::nullopt};
    };
    const auto removeKeys = [&](ProjectRowKind kind, const QStringList& keys) {
        m.removeRows(kind, keys);
        for (const QString& key : keys)
            if (const int i = at(kind, key); i >= 0)
                plain.removeAt(i);
    };
    const auto cloud = [](int i) { return QString("/survey/strip-%1.las").arg(i); };
    const auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        for (ProjectRowKind kind : {ProjectRowKind::Cloud, ProjectRowKind::Raster, ProjectRowKind::MarkerFile}) {
            QStringList keys;
            for (const SProjectRow& r : plain)
                if (r.kind == kind)
                    keys << r.key;
            ASSERT_EQ(m.keys(kind), keys);
            for (const SProjectRow& r : plain) {
                if (r.kind != kind)
                    continue;
                const std::optional<SProjectRow> got = m.row(kind, r.key);
                ASSERT_TRUE(got) << r.key.toStdString();
                EXPECT_EQ(got->state, r.state) << r.key.toStdString();
                EXPECT_EQ(got->reason, r.reason) << r.key.toStdString();
            }
        }
    };

    for (int i = 0; i < 40; ++i) {
        list(ProjectRowKind::Cloud, cloud(i), i % 3 ? ProjectRowState::Missing : ProjectRowState::Read,
             i % 3 ? "not mounted" : "");
        if (i % 5 == 0)
            list(ProjectRowKind::Raster, cloud(i), ProjectRowState::Failed, "no raster"); // same key, other kind
    }
    list(ProjectRowKind::MarkerFile, "/survey/marks.txt", ProjectRowState::Read);
    list(ProjectRowKind::Cloud, cloud(7), ProjectRowState::Edited); // listed again: keeps its place
    same("listed");

    removeKeys(ProjectRowKind::Cloud, {cloud(39), cloud(38), cloud(37)}); // the last rows, as the panel goes
    same("the end");
    removeKeys(ProjectRowKind::Cloud, {cloud(0), cloud(1), cloud(2), cloud(3)}); // the front, forwards
    same("the front");
    removeKeys(ProjectRowKind::Cloud, {cloud(20), cloud(12), cloud(99), cloud(15), cloud(20)}); // scattered, twice, unlisted
    same("scattered");
    m.removeRow(ProjectRowKind::Cloud, cloud(10));
    plain.removeAt(at(ProjectRowKind::Cloud, cloud(10)));
    EXPECT_FALSE(m.row(ProjectRowKind::Cloud, cloud(10)));
    EXPECT_TRUE(m.row(ProjectRowKind::Raster, cloud(10))) << "the raster of that key stays";
    same("one row");

    // Listed again after removal: at the end, with its new state.
    list(ProjectRowKind::Cloud, cloud(1), ProjectRowState::Waiting);
    ASSERT_TRUE(m.setRowState(ProjectRowKind::Cloud, cloud(5), ProjectRowState::Failed, "truncated"));
    plain[at(ProjectRowKind::Cloud, cloud(5))] = SProjectRow{ProjectRowKind::Cloud, cloud(5), ProjectRowState::Failed, "truncated", {}, std::nullopt};
    EXPECT_FALSE(m.setRowState(ProjectRowKind::Cloud, cloud(0), ProjectRowState::Read)) << "removed";
    same("listed again");

    m.removeRows(ProjectRowKind::Raster);
    plain.erase(std::remove_if(plain.begin(), plain.end(),
                               [](const SProjectRow& r) { return r.kind == ProjectRowKind::Raster; }),
                plain.end());
    same("a kind");
    list(ProjectRowKind::Raster, cloud(0), ProjectRowState::Read);
    removeKeys(ProjectRowKind::Cloud, m.keys(ProjectRowKind::Cloud)); // every cloud at once
    same("every cloud");
    EXPECT_EQ(m.keys(ProjectRowKind::MarkerFile), QStringList{"/survey/marks.txt"});

    m.clear();
    plain.clear();
    list(ProjectRowKind::Cloud, cloud(3), ProjectRowState::Read);
    same("cleared");
}

// A cloud's or download's row carries what the panel waits for on it. A row that is missing
// or failed frames nothing and keeps no camera when it is read later; only Read and Edited
// rows are read; class edits make a read row Edited and their end Read again, and nothing
// else. The waits leave with the row.
TEST(ProjectModel, CloudRowsCarryTheirWaitsThroughEveryState)
{
    struct Case {
        ProjectRowState state;
        bool read, notRead, waitsKept;
    };
    const Case cases[] = {
        {ProjectRowState::Waiting, false, false, true},
        {ProjectRowState::Read, true, false, true},
        {ProjectRowState::Edited, true, false, true},
        {ProjectRowState::Missing, false, true, false},
        {ProjectRowState::Failed, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        ProjectModel m;
        m.listRow(ProjectRowKind::Cloud, "/d/a.las");
        EXPECT_TRUE(m.setWaits(ProjectRowKind::Cloud, "/d/a.las", SRowWaits{true, true, true, false}));
        EXPECT_TRUE(m.setRowState(ProjectRowKind::Cloud, "/d/a.las", c.state, "why"));
        const SProjectRow row = *m.row(ProjectRowKind::Cloud, "/d/a.las");
        EXPECT_TRUE(row.waits.asked) << "asked stays whatever became of it";
        EXPECT_EQ(row.waits.framesAgain, c.waitsKept);
        EXPECT_EQ(row.waits.keepsCamera, c.waitsKept);
        EXPECT_EQ(m.isRead(ProjectRowKind::Cloud, "/d/a.las"), c.read);
        EXPECT_EQ(m.keysNotRead(ProjectRowKind::Cloud).contains("/d/a.las"), c.notRead);
        EXPECT_FALSE(m.isRead(ProjectRowKind::Download, "/d/a.las")) << "a key is a row of its own kind only";
        EXPECT_EQ(m.keysAsked(ProjectRowKind::Cloud), QStringList{"/d/a.las"});

        m.setEdited(ProjectRowKind::Cloud, "/d/a.las", true);
        const ProjectRowState edited = c.state == ProjectRowState::Read ? ProjectRowState::Edited : c.state;
        EXPECT_EQ(m.row(ProjectRowKind::Cloud, "/d/a.las")->state, edited);
        m.setEdited(ProjectRowKind::Cloud, "/d/a.las", false);
        const ProjectRowState kept =
            c.state == ProjectRowState::Edited || c.state == ProjectRowState::Read ? ProjectRowState::Read : c.state;
        EXPECT_EQ(m.row(ProjectRowKind::Cloud, "/d/a.las")->state, kept);

        m.removeRow(ProjectRowKind::Cloud, "/d/a.las");
        EXPECT_TRUE(m.keysAsked(ProjectRowKind::Cloud).isEmpty());
        m.listRow(ProjectRowKind::Cloud, "/d/a.las");
        EXPECT_FALSE(m.row(ProjectRowKind::Cloud, "/d/a.las")->waits.asked) << "listed again, it waits afresh";
    }
}

// A project's download not there keeps its row and the box the project gave; once its box
// goes to its server again, the next download started takes its row and box. A download
// started before that (the user's own) takes no row, and neither does one after.
TEST(ProjectModel, AProjectDownloadNotThereGivesItsRowToTheDownloadOfItsBox)
{
    ProjectModel m;
    m.listRow(ProjectRowKind::Download, "survey_2026-01-02-10-00.hdr", ProjectRowState::Read);
    m.listRow(ProjectRowKind::Download, "survey_2026-01-02-11-00.hdr", ProjectRowState::Missing, "not there");
    EXPECT_TRUE(m.setBox(ProjectRowKind::Download, "survey_2026-01-02-11-00.hdr", box(40)));
    EXPECT_FALSE(m.setBox(ProjectRowKind::Download, "never.hdr", box(40)));
    m.awaitConnections({"survey"}, {box(40)});

    EXPECT_TRUE(m.downloadStarted("mine.hdr").isEmpty()) << "its box has not gone out yet";
    EXPECT_EQ(m.connectionOpened("survey").size(), 1);
    EXPECT_EQ(m.downloadStarted("survey_2026-12-25-23-10.hdr"), "survey_2026-01-02-11-00.hdr");
    EXPECT_EQ(m.keys(ProjectRowKind::Download),
              (QStringList{"survey_2026-01-02-10-00.hdr", "mine.hdr", "survey_2026-12-25-23-10.hdr"}));
    const SProjectRow taken = *m.row(ProjectRowKind::Download, "survey_2026-12-25-23-10.hdr");
    EXPECT_EQ(taken.state, ProjectRowState::Waiting);
    EXPECT_TRUE(taken.reason.isEmpty());
    ASSERT_TRUE(taken.box);
    EXPECT_EQ(taken.box->m_XMin, 40.0) << "kept until its own box is read";
    EXPECT_TRUE(m.downloadStarted("later.hdr").isEmpty());
    EXPECT_EQ(m.keys(ProjectRowKind::Download).last(), "later.hdr");
    EXPECT_TRUE(m.downloadStarted("later.hdr").isEmpty()) << "started again: the same row";
    EXPECT_EQ(m.keys(ProjectRowKind::Download).size(), 4);
}

// A save onto a file the project lists names what the file is to it, by whichever spelling
// the save dialog gives (a link to it included), and asks even where the save dialog asked of
// that very name; a file the project does not list is asked of only where the dialog did not.
TEST(ProjectModel, AReplacingSaveOntoAListedFileNamesWhatItIsToTheProject)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cloud = dir.filePath("a.txt"), raster = dir.filePath("r.tif"), other = dir.filePath("o.txt");
    for (const QString& path : {cloud, raster, other}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("1 2 3\n") == 6);
    }
    ASSERT_TRUE(QFile::link(cloud, dir.filePath("link.txt")));
    ProjectModel m;
    m.listRow(ProjectRowKind::Cloud, cloud, ProjectRowState::Read);
    m.listRow(ProjectRowKind::Raster, raster, ProjectRowState::Missing);
    m.listRow(ProjectRowKind::Download, other, ProjectRowState::Read); // a download's name, not a file
    RecordingDiscardAsker asker;
    m.setAsker(&asker);
    const struct {
        QString path;
        const char* role;
    } cases[] = {
        {cloud, "a point cloud"},
        {dir.path() + "/./a.txt", "a point cloud"},
        {dir.filePath("link.txt"), "a point cloud"},
        {raster, "a raster"},
        {other, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(m.roleOfFile(c.path), c.role);
        asker.asked.clear();
        EXPECT_EQ(m.mayReplace(c.path, true), *c.role == 0) << "No keeps a listed file";
        ASSERT_EQ(asker.asked.size(), *c.role ? 1 : 0);
        if (*c.role) {
            EXPECT_TRUE(asker.asked[0].contains(c.path + " is " + c.role + " of this project: saving replaces its data."))
                << asker.asked[0].toStdString();
        }
    }
    asker.asked.clear();
    EXPECT_FALSE(m.mayReplace(other, false)) << "the dialog asked of another name";
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(asker.asked[0].contains(other + " already exists: saving replaces it."));
    EXPECT_TRUE(m.mayReplace(dir.filePath("new.txt"), false)) << "nothing there: nothing asked";
    m.setAsker(nullptr);
}

// One file under several spellings is one row: "./", "sub/..", a link and a hard link lead to
// the row first listed, which keeps its spelling; what the file holds is written once; a
// file not there is one row by its cleaned path; two files are two rows.
TEST(ProjectModel, OneFileIsOneRowWhateverItsSpelling)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    const QString marks = folder + "/marks.txt";
    ASSERT_TRUE(QDir(folder).mkdir("sub"));
    {
        QFile f(marks);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("T1 1 2 3\n");
    }
    ASSERT_TRUE(QFile::link(marks, folder + "/link.txt"));
    ASSERT_EQ(::link(QFile::encodeName(marks).constData(), QFile::encodeName(folder + "/hard.txt").constData()), 0);
    const QStringList spellings = {marks, folder + "/./marks.txt", folder + "/sub/../marks.txt", folder + "/link.txt",
                                   folder + "/hard.txt"};

    for (ProjectRowKind kind : {ProjectRowKind::MarkerFile, ProjectRowKind::Cloud, ProjectRowKind::Raster,
                                ProjectRowKind::Mission}) {
        SCOPED_TRACE(int(kind));
        ProjectModel model;
        for (const QString& spelt : spellings)
            model.listRow(kind, spelt, ProjectRowState::Read);
        EXPECT_EQ(model.keys(kind), QStringList{marks});
        for (const QString& spelt : spellings) {
            EXPECT_EQ(model.listedKey(kind, spelt), marks) << spelt.toStdString();
            EXPECT_TRUE(model.isRead(kind, spelt)) << spelt.toStdString();
        }
        EXPECT_EQ(model.rowsToWrite(kind, spellings), QStringList{marks});
        EXPECT_FALSE(model.roleOfFile(folder + "/link.txt").isEmpty());
        model.removeRow(kind, folder + "/link.txt");
        EXPECT_TRUE(model.keys(kind).isEmpty());
    }

    // Not there: by the cleaned absolute path only.
    ProjectModel model;
    model.listRow(ProjectRowKind::MarkerFile, folder + "/gone.txt", ProjectRowState::Missing);
    model.listRow(ProjectRowKind::MarkerFile, folder + "/sub/../gone.txt", ProjectRowState::Missing);
    model.listRow(ProjectRowKind::MarkerFile, marks, ProjectRowState::Read);
    EXPECT_EQ(model.keys(ProjectRowKind::MarkerFile), (QStringList{folder + "/gone.txt", marks}));
    // A name is no file: a connection's or source's rows are told apart by their text.
    model.listRow(ProjectRowKind::ServerConnection, "a/./b");
    model.listRow(ProjectRowKind::ServerConnection, "a/b");
    EXPECT_EQ(model.keys(ProjectRowKind::ServerConnection).size(), 2);

    // The file replaced under its row's name (a save renames a new file over it) is still
    // the row's; a hard link to the earlier file is another file now.
    ASSERT_TRUE(QFile::remove(marks));
    {
        QFile f(marks);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("T1 1 2 3\nT2 4 5 6\n");
    }
    EXPECT_EQ(model.listedKey(ProjectRowKind::MarkerFile, folder + "/./marks.txt"), marks);
    EXPECT_EQ(model.listedKey(ProjectRowKind::MarkerFile, folder + "/link.txt"), marks);
    EXPECT_TRUE(model.listedKey(ProjectRowKind::MarkerFile, folder + "/hard.txt").isEmpty());
}
