// The server half of the project panel: connections reported by the server binding, the
// boxes of a loaded project, and downloads followed in their group.
#include "PanelFixture.h"

#include "ProjectManager/Tree/VexalServerEntries.h"
#include "Server/VexalServerConnectionInfos.h"

#include <QSignalSpy>

namespace {

class ServerPanel : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        panel.reset();
        ProjectPanelServices s = services();
        s.connections = &connections;
        panel = std::make_unique<ProjectManagerWidget>(s);
    }
    void report(const QString& name, const QString& box = "1000.000#2000.000#3000.000#4000.000#10.000#20.000")
    {
        panel->QSConnectionParams_Received("id-" + name, "host", "45654", "demo", "secret", "PRJ01", name, box, 7);
    }
    QStringList names() const
    {
        QStringList n;
        for (int i = 0; i < connections.count(); ++i)
            n << connections.GetNameAt(i);
        return n;
    }
    VexalServerConnectionInfos connections;
};

} // namespace

TEST_F(ServerPanel, ReportedConnectionsGetFreeNamesAndLocalBoxes)
{
    for (const char* name : {"Survey", "Survey", "Survey", "", ""}) {
        report(name);
        panel->QSConnectionUI_Closed(1);
    }
    EXPECT_EQ(names(), (QStringList{"Survey", "Survey_1", "Survey_2", "Unnamed", "Unnamed_1"}));
    VexalServerConnectionInfo* first = connections.at(0);
    EXPECT_EQ(first->m_TarselPasswd, "secret");   // in memory, for this run
    EXPECT_DOUBLE_EQ(first->m_bBox.m_XMin, 0.0);  // relative to the origin the box set
    EXPECT_DOUBLE_EQ(first->m_bBox.m_YMax, 1000.0);
    EXPECT_TRUE(connections.isVisible(0));

    panel->QSConnectionUI_Closed(0);
    report("Rejected");
    panel->QSConnectionUI_Closed(0);              // the dialog was cancelled
    EXPECT_EQ(connections.count(), 5);
}

TEST_F(ServerPanel, AnUnreadableBoxDropsTheReportInsteadOfAddingAnEarlierOne)
{
    report("Good");
    report("Bad", "1#2#3");
    panel->QSConnectionUI_Closed(1);
    EXPECT_EQ(connections.count(), 0);
}

TEST_F(ServerPanel, AProjectsBoxesGoOutOnceAllItsConnectionsAreBack)
{
    QSignalSpy boxes(panel.get(), &ProjectManagerWidget::serverBoxRequested);
    SDoubleBBox a, b, c;
    a.m_XMin = 1;
    b.m_XMin = 2;
    c.m_XMin = 3;
    panel->downloadBBoxesWhenConnected({"A", "B"}, {a, b, c});
    report("A");
    panel->QSConnectionUI_Closed(1);
    EXPECT_EQ(boxes.size(), 0);
    report("B");
    panel->QSConnectionUI_Closed(1);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2].first().value<SDoubleBBox>().m_XMin, 3.0);
    EXPECT_FALSE(boxes[0].at(1).toBool());
    report("C");
    panel->QSConnectionUI_Closed(1);
    EXPECT_EQ(boxes.size(), 3);
}

// The project's boxes wait on its connections' rows: a cleared tree (New project, Open
// project) takes them, and the next project's connection of that name downloads nothing.
TEST_F(ServerPanel, AProjectsWaitingBoxesLeaveWithTheClearedTree)
{
    QSignalSpy boxes(panel.get(), &ProjectManagerWidget::serverBoxRequested);
    SDoubleBBox a;
    a.m_XMin = 1;
    panel->downloadBBoxesWhenConnected({"A"}, {a});
    EXPECT_EQ(appstate.project.awaitedConnections(), QStringList{"A"});
    panel->clearTree();
    EXPECT_TRUE(appstate.project.awaitedConnections().isEmpty());
    report("A");
    panel->QSConnectionUI_Closed(1);
    EXPECT_EQ(boxes.size(), 0);
}

// A download's class edits are the user's work: removing its row, or the whole group, asks
// the project's question naming it (once, no plain question beside it), and No keeps the row
// and the edits.
TEST_F(ServerPanel, RemovingAnEditedDownloadAsksAndNoKeepsIt)
{
    dialogs.filesToOpen = {appstate.getCacheDir() + "/VexalServerCache/Downloaded/area7.prehdr"};
    node* group = model().dwnEntries;
    panel->dispatchMenuEntry(group, "&Open downloaded");
    ASSERT_EQ(group->childCount(), 1);
    const QString name = group->child(0)->data(velkorEntry::pureNameCol).toString();
    panel->addDownloadConverted(name); // read: only a cloud shown takes edits
    shell.edit(name);
    shell.mayDiscard = false;
    select({group->child(0)});
    panel->removeSelectedItems();
    panel->removeServerDownloads_All();
    EXPECT_EQ(shell.calls.filter("mayDiscard"),
              (QStringList{QString("mayDiscard %1 %2").arg(int(DiscardingAction::RemoveCloud)).arg(name),
                           QString("mayDiscard %1 %2").arg(int(DiscardingAction::RemoveAllDownloads)).arg(name)}));
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "the group's removal asks the one question alone: "
                                             << dialogs.questions.join('\n').toStdString();
    EXPECT_EQ(group->childCount(), 1);
    EXPECT_TRUE(shell.editedFiles.contains(name));
    shell.mayDiscard = true;
    panel->removeSelectedItems();
    EXPECT_EQ(group->childCount(), 0);
    EXPECT_FALSE(shell.editedFiles.contains(name)) << "discarded with the row";
}

TEST_F(ServerPanel, ADownloadIsListedOnceAndShowsItsProgress)
{
    panel->onStartDownload("area_2026");
    EXPECT_TRUE(connections.IsDownloading());
    node* group = model().dwnEntries;
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->data(velkorEntry::pureNameCol).toString(), "area_2026.hdr");
    panel->onStartDownload("area_2026");
    EXPECT_EQ(group->childCount(), 1);
    panel->onProgressDownload("area_2026", 40);
    EXPECT_EQ(group->child(0)->data(0).toString(), "[1/2 - 40%]area_2026.hdr");
    panel->onAddDownload("area_2026");
    EXPECT_FALSE(connections.IsDownloading());
}

// Only the removal of the row whose download runs stops it: removing a project's download
// that is missing, one opened from the cache, or the whole group while nothing runs leaves the
// running download alone; removing its row (alone or with the group) stops it once.
TEST_F(ServerPanel, OnlyTheRunningDownloadsOwnRowStopsIt)
{
    QSignalSpy aborts(panel.get(), &ProjectManagerWidget::abortServerDownload);
    velkorEntries* group = model().dwnEntries;
    EXPECT_FALSE(panel->addProjectDownload("north_1.hdr", makeBox(0, 0, 0, 10, 10, 5))); // missing
    dialogs.filesToOpen = {appstate.getCacheDir() + "/VexalServerCache/Downloaded/area7.prehdr"};
    panel->dispatchMenuEntry(group, "&Open downloaded");
    panel->onStartDownload("running");
    ASSERT_EQ(group->childCount(), 3);
    const auto rowOf = [&](const QString& key) {
        for (int i = 0; i < group->childCount(); ++i)
            if (pathOf(group->child(i)) == key)
                return group->child(i);
        return static_cast<velkorEntry*>(nullptr);
    };

    for (const char* other : {"north_1.hdr", "area7.hdr"}) {
        select({rowOf(other)});
        panel->removeSelectedItems();
        EXPECT_FALSE(rowOf(other)) << other;
        EXPECT_EQ(aborts.size(), 0) << other;
        EXPECT_TRUE(connections.IsDownloading()) << other;
    }
    select({rowOf("running.hdr")});
    panel->removeSelectedItems();
    EXPECT_EQ(aborts.size(), 1);
    EXPECT_FALSE(connections.IsDownloading());

    // The group's removal stops only what runs of it.
    panel->onStartDownload("second");
    panel->onAddDownload("second"); // came: nothing runs
    dialogs.answer = [](const QString&) { return true; };
    panel->removeServerDownloads_All();
    EXPECT_EQ(group->childCount(), 0);
    EXPECT_EQ(aborts.size(), 1) << "nothing ran";
    panel->onStartDownload("third");
    panel->removeServerDownloads_All();
    EXPECT_EQ(aborts.size(), 2);
    EXPECT_FALSE(connections.IsDownloading());
}

TEST_F(ServerPanel, EarlierDownloadsOpenFromTheCacheOnceEach)
{
    bool dialogAsked = false;
    panel->setServerDialogRequest([&] { dialogAsked = true; });
    panel->dispatchMenuEntry(model().QSCEntries, "&Add");
    EXPECT_TRUE(dialogAsked);

    const QString downloaded = appstate.getCacheDir() + "/VexalServerCache/Downloaded/";
    dialogs.filesToOpen = {downloaded + "area7.prehdr", downloaded + "notes.txt.bak", downloaded + "area7.prehdr",
                           downloaded + "block.2.hdr"};
    node* group = model().dwnEntries;
    panel->dispatchMenuEntry(group, "&Open downloaded");
    ASSERT_EQ(group->childCount(), 2);   // the base name up to its first dot, listed once
    EXPECT_EQ(group->child(0)->data(velkorEntry::pureNameCol).toString(), "area7.hdr");
    EXPECT_EQ(group->child(1)->data(velkorEntry::pureNameCol).toString(), "block.hdr");
    EXPECT_EQ(notifier.messageTexts(), QStringList{"Vexal Viewer|" + downloaded + "notes.txt.bak is not a point cloud!"});
    EXPECT_FALSE(connections.IsDownloading());

    // Adding under a download opens nothing.
    dialogs.filesToOpen = {downloaded + "other.prehdr"};
    panel->dispatchMenuEntry(group->child(0), "&Open downloaded");
    EXPECT_EQ(group->childCount(), 2);
}

// A project's download whose cache is not there keeps its row, missing, with the box the
// project gave; once that box goes to its server again, the download it brings takes the row's
// place (a download the user started before takes none). One whose cache is there is read
// from it; one that cannot be read keeps its row, failed, saying why.
TEST_F(ServerPanel, AProjectsDownloadKeepsItsRowUntilTheDownloadOfItsBoxTakesItsPlace)
{
    QSignalSpy boxes(panel.get(), &ProjectManagerWidget::serverBoxRequested);
    const SDoubleBBox given = makeBox(500010.1, 400020.1, 90.1, 500089.9, 400079.9, 149.9);
    velkorEntries* group = model().dwnEntries;
    EXPECT_FALSE(panel->addProjectDownload("north_1.hdr", given));
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(model().data(indexOf(group->child(0)), Qt::DisplayRole).toString(), "north_1.hdr (missing)");
    EXPECT_EQ(appstate.project.row(ProjectRowKind::Download, "north_1.hdr")->state, ProjectRowState::Missing);
    EXPECT_EQ(appstate.project.row(ProjectRowKind::Download, "north_1.hdr")->box->m_XMin, given.m_XMin);

    panel->downloadBBoxesWhenConnected({"A"}, {given});
    panel->onStartDownload("mine");
    report("A");
    panel->QSConnectionUI_Closed(1);
    ASSERT_EQ(boxes.size(), 1);
    panel->onStartDownload("north_2");
    QStringList rows;
    for (int i = 0; i < group->childCount(); ++i)
        rows << pathOf(group->child(i));
    EXPECT_EQ(rows, (QStringList{"mine.hdr", "north_2.hdr"}));
    EXPECT_EQ(appstate.project.keys(ProjectRowKind::Download), (QStringList{"mine.hdr", "north_2.hdr"}));
    EXPECT_EQ(appstate.project.row(ProjectRowKind::Download, "north_2.hdr")->box->m_YMax, given.m_YMax);
    EXPECT_EQ(appstate.project.row(ProjectRowKind::Download, "north_2.hdr")->state, ProjectRowState::Waiting);

    // The list of its delivered files is there: read from the cache, its box not asked again.
    const QString downloaded = appstate.getCacheDir() + "/VexalServerCache/Downloaded/";
    QDir().mkpath(downloaded);
    QFile list(downloaded + "south_1.prehdr");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    EXPECT_TRUE(panel->addProjectDownload("south_1.hdr", given));
    EXPECT_EQ(appstate.project.row(ProjectRowKind::Download, "south_1.hdr")->state, ProjectRowState::Waiting);
    EXPECT_TRUE(appstate.project.row(ProjectRowKind::Download, "south_1.hdr")->box);

    panel->onStartDownload("broken_3");
    panel->onAddDownload("broken_3");
    ASSERT_EQ(group->childCount(), 4) << "a download that cannot be read keeps its row";
    EXPECT_EQ(appstate.project.row(ProjectRowKind::Download, "broken_3.hdr")->state, ProjectRowState::Failed);
    EXPECT_TRUE(group->child(3)->failure().contains("cannot read broken_3.hdr")) << group->child(3)->failure().toStdString();

    select({group->child(3)});
    panel->removeSelectedItems();
    EXPECT_FALSE(appstate.project.row(ProjectRowKind::Download, "broken_3.hdr")) << "its row leaves with its tree row";
    panel->clearTree();
    EXPECT_TRUE(appstate.project.keys(ProjectRowKind::Download).isEmpty());
}
