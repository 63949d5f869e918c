// The window's server binding offscreen: without the plug-in every server feature says so
// and the window goes on; the binding's reports reach the project panel and the window;
// and, end to end, a stored connection opened through the plug-in built beside the tests
// and the stand-in data server on loopback, a range drawn with the range tool, downloaded,
// merged into the download's cache and shown in the panel.
#include "MainWindowPartsFakes.h"
#include "MainWindowTestSupport.h"

#include "FunctionStack/CreateBoundBoxServerFunction.h"
#include "FunctionStack/FunctionStack.h"
#include "PointProviders/VexalPP_Generic/GenericMessages.h"
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/cacheTools.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/VexalServerEntries.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "Server/Binding/VexalServerManager.h"
#include "Server/VexalServerConnectionInfos.h"
#include "Views/Window/ViewWindow.h"

#include "support/StandInDataServer.h"

#include <QAction>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// The application state's lists and folders as they were, restored when the test ends.
struct ServerStateGuard {
    ServerStateGuard() : cache(appstate.app_cache_dir) {}
    ~ServerStateGuard()
    {
        while (appstate.srvDownloads.count() > 0)
            appstate.srvDownloads.Remove(appstate.srvDownloads.count() - 1);
        appstate.app_cache_dir = cache;
        appstate.coordInfo.Reset();
    }
    QString cache;
};

FunctionStack& stackOf(MainWindow& w)
{
    return w.getViewWindow()->getFunctionStack();
}

CreateBoundBoxServerFunction& rangeTool(MainWindow& w)
{
    FunctionStack& stack = stackOf(w);
    return static_cast<CreateBoundBoxServerFunction&>(*stack.functionAt(stack.size() - 1));
}

QAction* actionOn(QToolBar* bar, const QString& text)
{
    for (QAction* a : bar->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

QToolBar* serverBar(MainWindow& w)
{
    for (QToolBar* bar : w.toolBars())
        if (bar->objectName() == "Server Tools")
            return bar;
    return nullptr;
}

sGenericCustomMessageOut* details(const QString& id, const QString& name, const QString& box)
{
    auto* r = new sPublishProjectConnectionDetails_Out;
    r->ConnectionId = id;
    r->HostName = "host";
    r->Port = "45654";
    r->Username = "demo";
    r->Password = "secret";
    r->ProjectId = "PRJ01";
    r->ConnectionName = name;
    r->ProjectBBox = box;
    r->OVIndex = 2;
    return r;
}

template <class Record, class Fill>
sGenericCustomMessageOut* response(Fill fill)
{
    auto* r = new Record;
    fill(*r);
    return r;
}

} // namespace

TEST(MainWindowServerBinding, WithoutThePluginEachServerRequestSaysSoAndTheWindowGoesOn)
{
    DebugLines debug;
    WindowStage stage;
    MainWindow& w = *stage.window;
    EXPECT_EQ(appstate.QSCons, &w.serverConnections());
    ASSERT_NE(w.getVexalServerManager(), nullptr);

    QToolBar* bar = serverBar(w);
    ASSERT_NE(bar, nullptr);
    QAction* range = actionOn(bar, "Define download range");
    ASSERT_NE(range, nullptr);
    range->trigger();
    EXPECT_THAT(stage.dialogs.messages,
                ElementsAre(QStringLiteral("%1|Information|There is no Vexal Server connection selected for download.")
                                .arg(int(MessageKind::Information))));

    // Adding a connection from the panel, and a project's stored one: each time the plug-in
    // is tried again, and the status line says why there is no server.
    ProjectManagerWidget& panel = *w.getProjectMngr();
    panel.dispatchMenuEntry(panel.model()->QSCEntries, "&Add");
    SServerConnectionRequest stored{"127.0.0.1", "1", "demo", "secret", "survey", "PRJ01", "0", true};
    w.openServerConnection(stored);
    const QStringList unavailable =
        DebugLines::lines().filter("StatusInfo: 3 The server plug-in is not available, server connections cannot be used");
    EXPECT_EQ(unavailable.size(), 2);
    EXPECT_FALSE(w.getVexalServerManager()->isLoaded());
    EXPECT_EQ(w.getVexalServerManager()->pluginDialog(), nullptr);
    // The project's connection keeps its row, shown not connected, with what it waits for.
    ASSERT_EQ(w.serverConnections().count(), 1);
    EXPECT_EQ(panel.model()->indexOf(panel.model()->QSCEntries->child(0), 0).data(Qt::DisplayRole).toString(),
              "survey (not connected)");

    // A host this user has not logged in to: declined, nothing is tried and nothing sent.
    stage.dialogs.questions.clear();
    SServerConnectionRequest unknown{"evil.example", "1", "demo", "secret", "survey", "PRJ01", "0", false};
    w.openServerConnection(unknown);
    ASSERT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_TRUE(stage.dialogs.questions.first().contains("evil.example, port 1, as demo"));
    EXPECT_EQ(DebugLines::lines().filter("StatusInfo: 3 The server plug-in is not available").size(), 2);

    // The rest of the window works.
    w.statusInfo("still here", mlInfo);
    EXPECT_EQ(DebugLines::lines().last(), "StatusInfo: 0 still here");
}

TEST(MainWindowServerBinding, TheBindingsReportsReachThePanelAndTheWindow)
{
    ServerStateGuard guard;
    DebugLines debug;
    WindowStage stage;
    MainWindow& w = *stage.window;
    appstate.coordInfo.Reset();
    RecordingParts parts;
    w.setParts(parts.all());
    VexalServerManager& m = *w.getVexalServerManager();
    ProjectManagerWidget& panel = *w.getProjectMngr();

    // A project's connection comes back: it is listed, selected, and the project's stored
    // range goes to it without a question.
    SDoubleBBox stored;
    stored.m_XMin = 5481100;
    stored.m_XMax = 5481200;
    stored.m_YMin = 6300;
    stored.m_YMax = 6400;
    w.downloadBoxesWhenConnected({"survey"}, {stored});
    m.collectCustomResponses(details("c1", "survey", "5481000#5482000#6000#7000#10#20"));
    m.collectCustomResponses(response<sPublishDLLUIExitStatus_Out>([](auto& r) { r.status = 1; }));
    VexalServerConnectionInfos& connections = w.serverConnections();
    ASSERT_EQ(connections.count(), 1);
    EXPECT_EQ(connections.GetNameAt(0), "survey");
    EXPECT_TRUE(connections.isVisible(0));
    EXPECT_EQ(panel.model()->QSCEntries->childCount(), 1);
    EXPECT_THAT(parts.calls, ElementsAre("request:survey:c1:PRJ01:2:5481100.0,5481200.0,6300.0,0.0"));
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());

    // "Download all data" of the connection: its whole project, back in world coordinates.
    parts.calls.clear();
    emit panel.serverDataRequested("survey");
    EXPECT_THAT(parts.calls, ElementsAre("request:survey:c1:PRJ01:2:5481000.0,5482000.0,6000.0,20.0"));

    // The plug-in asks for a range: the range tool starts.
    m.collectCustomResponses(new sGenericCustomMessageOut(PublishInitialAreaDefinitionRequest));
    EXPECT_EQ(stackOf(w).getFunctionOnTop(), CreateBoundBoxServerFunctionId);

    // A download is followed in "Server downloads"; one without data ends the downloading
    // state with a warning.
    node* downloads = panel.model()->dwnEntries;
    m.collectCustomResponses(response<sPublishFileDownoloadBegin_Out>([](auto& r) { r.FileName = "area"; }));
    ASSERT_EQ(downloads->childCount(), 1);
    EXPECT_TRUE(connections.IsDownloading());
    m.collectCustomResponses(response<sPublishDownloadProgress_Out>([](auto& r) {
        r.FileName = "area";
        r.Progress = 40;
    }));
    EXPECT_EQ(downloads->child(0)->data(0).toString(), "[1/2 - 40%]area.hdr");
    m.collectCustomResponses(response<sPublishFileDownloadEnd_Out>([](auto& r) { r.FileName = "area"; }));
    EXPECT_FALSE(connections.IsDownloading());
    EXPECT_EQ(DebugLines::lines().filter("Server has returned NO DATA for area").size(), 1);
    // The row keeps no progress it never reached: it is listed failed, saying why.
    EXPECT_EQ(downloads->child(0)->data(0).toString(), "area.hdr");
    const std::optional<SProjectRow> failed = appstate.project.row(ProjectRowKind::Download, "area.hdr");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->state, ProjectRowState::Failed);
    EXPECT_EQ(failed->reason, "Server has returned NO DATA for area");

    // Removing the downloads (the project's question answered Yes) asks the binding to abort
    // (nothing to abort without a plug-in).
    stage.dialogs.answers = {true};
    panel.removeServerDownloads_All();
    EXPECT_EQ(downloads->childCount(), 0);
}

TEST(ServerEndToEnd, AStoredConnectionIsOpenedAndADrawnRangeIsDownloadedMergedAndShown)
{
    QStandardPaths::setTestModeEnabled(true);
    ServerStateGuard guard;
    DebugLines debug;
    QTemporaryDir data, cache;
    ASSERT_TRUE(data.isValid() && cache.isValid());
    SStandInOptions options;
    options.points = 3000;
    StandInDataServer server(data.path(), options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    appstate.app_cache_dir = cache.path();
    appstate.usedLocale = "en_US";

    WindowStage stage(false, QCoreApplication::applicationDirPath() + "/VexalPP_VexalServer");
    MainWindow& w = *stage.window;
    appstate.coordInfo.Reset();
    ProjectManagerWidget& panel = *w.getProjectMngr();
    VexalServerConnectionInfos& connections = w.serverConnections();

    // As a project with one stored connection and no stored ranges is loaded.
    w.openServerConnection({"127.0.0.1", QString::number(server.port), "demo", "secret", "survey", "PRJ01", "0", true});
    w.downloadBoxesWhenConnected({"survey"}, {});
    ASSERT_TRUE(w.getVexalServerManager()->hasProvider());
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1 && !connections.at(0)->m_ConnectionId.isEmpty(); },
                                 30000)) << DebugLines::lines().join('\n').toStdString();
    EXPECT_EQ(panel.model()->QSCEntries->child(0)->data(node::nameCol).toString(), "survey");
    EXPECT_EQ(w.getVexalServerManager()->pluginDialog(), nullptr);   // opened without its dialog

    // The range drawn over the whole project (the record's box is relative to the origin).
    w.getVexalServerAreaDefineTrigger();
    ASSERT_EQ(stackOf(w).getFunctionOnTop(), CreateBoundBoxServerFunctionId);
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    SDoubleBBox range = connections.at(0)->m_bBox;
    range.m_XMin += origin.m_X;
    range.m_XMax += origin.m_X;
    range.m_YMin += origin.m_Y;
    range.m_YMax += origin.m_Y;
    stage.dialogs.answers = {true};
    emit rangeTool(w).emitServerBoundBox(range);
    EXPECT_EQ(stage.dialogs.questions.size(), 1);

    // Downloaded, listed, merged into the download's own cache and shown.
    node* downloads = panel.model()->dwnEntries;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return downloads->childCount() == 1 && downloads->child(0)->data(node::visCol).toBool()
                && !downloads->child(0)->data(0).toString().contains('[');
        },
        60000))
        << DebugLines::lines().join('\n').toStdString();
    const QString entry = downloads->child(0)->data(velkorEntry::pureNameCol).toString();
    ASSERT_TRUE(entry.endsWith(".hdr"));
    EXPECT_FALSE(connections.IsDownloading());
    EXPECT_EQ(DebugLines::lines().filter("Added server cloud file " + entry).size(), 1);
    const QString target = cacheTools::getEncryptedFileName(entry);
    const std::optional<SCacheBox> merged =
        CacheBoxFile::read(cache.path() + "/VexalServerCache/Temp/" + target.left(4) + "/" + target + ".box");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->pointsCount, 3000);
    EXPECT_FALSE(QFileInfo::exists(w.getVexalServerManager()->cacheDirectory() + QFileInfo(entry).completeBaseName()
                                   + ".prehdr"));

    // Removed while the window stands (the project's question answered Yes); the plug-in is
    // asked to abort.
    stage.dialogs.answers = {true};
    panel.removeServerDownloads_All();
    EXPECT_EQ(downloads->childCount(), 0);
}

// The server of an open connection goes away: its entry in the project tree says so where
// the tree shows it, with the reason as its tool tip, a box gives the whole reason, a
// download of it is refused with words before anything is asked, instead of failing on the
// server, and its menu's "Connect again" logs in anew once the server is back.
TEST(ServerEndToEnd, AConnectionWhoseServerWentAwaySaysSoAndConnectsAgain)
{
    QStandardPaths::setTestModeEnabled(true);
    ServerStateGuard guard;
    DebugLines debug;
    QTemporaryDir data, cache;
    ASSERT_TRUE(data.isValid() && cache.isValid());
    SStandInOptions options;
    options.points = 2000;
    auto server = std::make_unique<StandInDataServer>(data.path(), options);
    ASSERT_TRUE(server->started()) << server->error().toStdString();
    const quint16 port = server->port;
    appstate.app_cache_dir = cache.path();
    appstate.usedLocale = "en_US";

    WindowStage stage(false, QCoreApplication::applicationDirPath() + "/VexalPP_VexalServer");
    MainWindow& w = *stage.window;
    appstate.coordInfo.Reset();
    ProjectManagerWidget& panel = *w.getProjectMngr();
    VexalServerConnectionInfos& connections = w.serverConnections();
    w.openServerConnection({"127.0.0.1", QString::number(port), "demo", "secret", "survey", "PRJ01", "0", true});
    w.downloadBoxesWhenConnected({"survey"}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.count() == 1 && !connections.at(0)->m_ConnectionId.isEmpty(); },
                                 30000))
        << DebugLines::lines().join('\n').toStdString();
    node* entry = panel.model()->QSCEntries->child(0);
    // What the tree shows of the entry: its first column's text and its tool tip.
    const QModelIndex shown = panel.model()->indexOf(entry, 0);
    EXPECT_EQ(shown.data(Qt::DisplayRole).toString(), "survey");
    EXPECT_FALSE(shown.data(Qt::ToolTipRole).isValid());

    server.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connections.at(0)->m_lostReason.isEmpty(); }, 30000))
        << DebugLines::lines().join('\n').toStdString();
    EXPECT_EQ(shown.data(Qt::DisplayRole).toString(), "survey (connection lost)");
    const QString reason = shown.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(reason.contains("closed the connection")) << reason.toStdString();
    const QStringList boxes = stage.dialogs.messages.filter("is lost");
    ASSERT_EQ(boxes.size(), 1) << stage.dialogs.messages.join('\n').toStdString();
    EXPECT_TRUE(boxes.first().contains("survey (127.0.0.1:" + QString::number(port) + ")")
                && boxes.first().contains(connections.at(0)->m_lostReason) && boxes.first().contains("Connect again"))
        << boxes.first().toStdString();

    // "Download all data" in its menu, and a range drawn for it: refused, and nothing asked first.
    const qsizetype questionsBefore = DebugLines::lines().filter("question answered").size();
    panel.selectRow(shown, true);
    connections.setVisible("survey");
    panel.dispatchMenuEntry(entry, "&Download all data");
    w.getServerBoundBoxFromCommand(connections.at(0)->m_bBox, true);
    EXPECT_EQ(DebugLines::lines().filter("The server connection survey is lost").size(), 2);
    EXPECT_EQ(DebugLines::lines().filter("question answered").size(), questionsBefore)
        << DebugLines::lines().join('\n').toStdString();
    emit panel.serverDataRequested("survey");
    EXPECT_EQ(DebugLines::lines().filter("The server connection survey is lost").size(), 3);
    EXPECT_EQ(panel.model()->dwnEntries->childCount(), 0) << "nothing was asked of the closed connection";

    // The server is back on its port: "Connect again" reopens the same entry.
    SStandInOptions again = options;
    again.extra = {"--port", QString::number(port)};
    server = std::make_unique<StandInDataServer>(data.path(), again);
    ASSERT_TRUE(server->started()) << server->error().toStdString();
    panel.dispatchMenuEntry(entry, "Connect again");
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.at(0)->m_lostReason.isEmpty(); }, 30000))
        << DebugLines::lines().join('\n').toStdString();
    EXPECT_EQ(connections.count(), 1);
    EXPECT_EQ(shown.data(Qt::DisplayRole).toString(), "survey");
    EXPECT_EQ(stage.dialogs.messages.filter("is lost").size(), 1);

    // And it downloads again.
    emit panel.serverDataRequested("survey");
    node* downloads = panel.model()->dwnEntries;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return downloads->childCount() == 1 && !downloads->child(0)->data(0).toString().contains('['); }, 60000))
        << DebugLines::lines().join('\n').toStdString();
    panel.removeServerDownloads_All();
}
