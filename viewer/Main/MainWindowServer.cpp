// The remote data server in the window: the server binding (VexalServerManager) made and
// wired to the project panel, the project loading and the window's own actions; the
// download range drawn with the range tool and sent, after a confirmation, to every
// connection selected for download; whole projects downloaded from the panel.
#include "Main/MainWindow.h"

#include "Main/IMainWindowDialogs.h"
#include "Main/IWindowParts.h"
#include "Main/ViewerServices.h"

#include "FunctionStack/CreateBoundBoxServerFunction.h"
#include "FunctionStack/FunctionStack.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Server/Binding/VexalServerManager.h"
#include "Server/IServerAreaRequests.h"
#include "Server/VexalServerConnectionInfos.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QDebug>
#include <QToolBar>

#include <algorithm>

// Needs the project panel, the server tool bar and the services behind serverConnections() to
// exist already: all three are used here without a null check. Requests reach the binding through
// parts().server, and its answers come back as the signals connected below.
void MainWindow::createServerBinding(const MainWindowSetup& setup)
{
    // The plug-in is loaded only when a server feature is first used; until then, and for
    // good when it cannot be loaded, the rest of the window works without it.
    vexalManager = new VexalServerManager(appstate.getCacheDir(), appstate.usedLocale, this, setup.serverPlugin);
    VexalServerManager* m = vexalManager;
    ProjectManagerWidget* panel = projectMngr;
    m->setConnectionList(&serverConnections());
    m_parts.server = m;   // until a test installs its own

    connect(m, &VexalServerManager::publishRequestAreaFunctionTrigger, this, &MainWindow::getVexalServerAreaDefineTrigger);
    connect(m, &VexalServerManager::publishStatusMessage, this, &MainWindow::statusInfo);
    // The progress of a download goes straight from the binding to the panel; the window takes no
    // part in it after the request is sent.
    connect(m, &VexalServerManager::startedCacheDisplayRequest, panel, &ProjectManagerWidget::onStartDownload);
    connect(m, &VexalServerManager::progresCacheDisplayRequest, panel, &ProjectManagerWidget::onProgressDownload);
    connect(m, &VexalServerManager::failedCacheDisplayRequest, panel, &ProjectManagerWidget::onFailedDownload);
    connect(m, &VexalServerManager::publishCacheDisplayRequest, panel, &ProjectManagerWidget::onAddDownload);
    connect(m, &VexalServerManager::publish_QS_UI_ExitStatus, panel, &ProjectManagerWidget::QSConnectionUI_Closed);
    connect(m, &VexalServerManager::publish_QS_ConnectionSettings, panel,
            &ProjectManagerWidget::QSConnectionParams_Received);
    connect(m, &VexalServerManager::publish_QS_LoadRanges, panel, &ProjectManagerWidget::QSLoadRanges_Received);
    connect(m, &VexalServerManager::serverConnectionLost, panel, &ProjectManagerWidget::serverConnectionLost);
    // With m as the context object, Qt drops this connection when the binding is destroyed, so the
    // lambda never runs on a dead pointer. A reconnect ends in the same slot as a first login from
    // openServerConnection().
    connect(panel, &ProjectManagerWidget::serverReconnectRequested, m,
            [m](QString host, QString port, QString user, QString password, QString name, QString project,
                QString ovNr) { m->getAndForwardInitiateConnectionFromMW(host, port, user, password, name, project, ovNr); });
    connect(this, &MainWindow::InitiateConnectionFromMW, m, &VexalServerManager::getAndForwardInitiateConnectionFromMW);

    connect(panel, &ProjectManagerWidget::abortServerDownload, m, &VexalServerManager::emitAbortRequest);
    // The panel decides through its second argument whether the user is asked before the download
    // starts.
    connect(panel, &ProjectManagerWidget::serverBoxRequested, this,
            [this](const SDoubleBBox& box, bool ask) { getServerBoundBoxFromCommand(box, ask); });
    connect(panel, &ProjectManagerWidget::serverDataRequested, this, &MainWindow::getServerData);
    // The panel keeps a callback holding the bare pointer m, and unlike the connections above it
    // does not end with the binding: it must not be called after the binding is gone.
    panel->setServerDialogRequest([m] { m->set_QS_RequestUI(); });

    vexalServerToolbar->addAction(
        m->createDefineDownloadRangeAction(getCustomIcon(QStringLiteral(":/icons/doc/tlo_ciemne/34_open-cloud.png"))));
}

VexalServerConnectionInfos& MainWindow::serverConnections() const
{
    return m_services->serverConnections();
}

namespace {

// Keeps the list's order and returns pointers to its records, not copies, so use the result at
// once and do not store it across changes to the list.
QList<VexalServerConnectionInfo*> visibleConnections(const VexalServerConnectionInfos& list)
{
    QList<VexalServerConnectionInfo*> visible;
    for (int i = 0; i < list.count(); ++i)
        if (list.isVisible(i))
            visible << list.at(i);
    return visible;
}

} // namespace

void MainWindow::getVexalServerAreaDefineTrigger()
{
    const QList<VexalServerConnectionInfo*> visible = visibleConnections(serverConnections());
    // Must come before the all_of test below, which is true for an empty list and would end the
    // call without any message.
    if (visible.isEmpty()) {
        dialogs().message(this, MessageKind::Information, tr("Information"),
                          tr("There is no Vexal Server connection selected for download."));
        return;
    }
    // Every connection chosen is lost: no range is drawn for nothing.
    if (std::all_of(visible.cbegin(), visible.cend(),
                    [](const VexalServerConnectionInfo* record) { return !record->refusal().isEmpty(); })) {
        // Called for its status message only; the result is already known to be true here.
        for (const VexalServerConnectionInfo* record : visible)
            refusedAsLost(*record);
        return;
    }
    CreateBoundBoxServerFunction* tool = viewWindow->getFunctionStack().startCreateBoundBoxServer();
    connect(tool, &CreateBoundBoxServerFunction::emitServerBoundBox, this,
            [this](const SDoubleBBox& box) { getServerBoundBoxFromCommand(box); });
}

void MainWindow::getServerBoundBoxFromCommand(const SDoubleBBox& bbox, bool warning)
{
    // Fixed notation with three decimals keeps large coordinates readable: 6543210.5 is logged as
    // 6543210.500, where the default format would give 6.54321e+06.
    qDebug().noquote() << QStringLiteral("XMIN:%1;XMAX:%2;YMIN:%3;YMAX:%4\n")
                              .arg(bbox.m_XMin, 0, 'f', 3)
                              .arg(bbox.m_XMax, 0, 'f', 3)
                              .arg(bbox.m_YMin, 0, 'f', 3)
                              .arg(bbox.m_YMax, 0, 'f', 3);
    // Collected afresh, not passed on from the start of the tool: the selection may have changed
    // while the range was being drawn, and the panel can also call this directly.
    const QList<VexalServerConnectionInfo*> visible = visibleConnections(serverConnections());
    if (visible.isEmpty()) {
        dialogs().message(this, MessageKind::Information, tr("Information"),
                          tr("None of the server connection is selected.\tTo download data, select at least one "
                             "connection."));
        return;
    }
    // A lost connection is refused before anything is asked: the question is for the others.
    QList<const VexalServerConnectionInfo*> open;
    // With three connections selected and one of them lost, the user gets one warning, then a
    // single question, and two requests go out.
    for (const VexalServerConnectionInfo* record : visible)
        if (!refusedAsLost(*record))
            open << record;
    if (open.isEmpty())
        return;
    // With warning false the dialog is never opened and the requests go out at once.
    if (warning
        && !dialogs().question(this, tr("Confirmation"),
                               tr("Do you want to download data in selected range?\nIt can take a while..."), false))
        return;
    for (const VexalServerConnectionInfo* record : std::as_const(open))
        parts().server->emitSetRequestArea(record->m_name, bbox, record->m_ConnectionId, record->m_CurrentProject,
                                           record->m_ovNr);
}

// Returns true when the record must not be used, and has then already shown the reason in the
// status bar, so callers add no message of their own. An empty refusal text means the connection
// can be used.
bool MainWindow::refusedAsLost(const VexalServerConnectionInfo& record)
{
    const QString refusal = record.refusal();
    if (refusal.isEmpty())
        return false;
    statusWarning(refusal);
    return true;
}

// Requests the whole box of one connection, found by name, whether or not it is selected for
// download and without a confirmation. A name not in the list sends nothing and shows no message.
void MainWindow::getServerData(const QString& connectionName)
{
    const VexalServerConnectionInfos& list = serverConnections();
    for (int i = 0; i < list.count(); ++i) {
        VexalServerConnectionInfo record;
        if (list.GetNameAt(i) != connectionName || !list.GetDataAt(i, &record))
            continue;
        // Returns instead of trying further rows: the first readable record with this name
        // decides, even if another has the same name.
        if (refusedAsLost(record))
            return;
        // The record's box is moved by the project's origin on all three axes before it is sent,
        // whereas getServerBoundBoxFromCommand() sends its box exactly as received.
        const CVector3d origin = appstate.coordInfo.GetOrigin();
        const SDoubleBBox box = GeometricProc::getMovedBBox(record.m_bBox, origin.m_X, origin.m_Y, origin.m_Z);
        parts().server->emitSetRequestArea(record.m_name, box, record.m_ConnectionId, record.m_CurrentProject,
                                           record.m_ovNr);
        return;
    }
}

void MainWindow::showVexalServerBoundingBox(bool visible)
{
    viewWindow->showVexalServerBoundingBox(visible);
}
