// The main window as the libraries below it see it: its saved layout, the project-load
// target, the conversion host, the tools' shell and the target of the files named at
// start-up. Most calls forward to the project panel, the view window or the mission part.
#include "Main/MainWindow.h"

#include "Main/IMainWindowDialogs.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowMissions.h"
#include "Main/WindowRasters.h"

#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Settings/HostApprovals.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "Widgets/FloatingWindowPlace.h"

#include <QAction>
#include <QFileInfo>

// --- IWindowLayout ---

QByteArray MainWindow::windowGeometry() const
{
    return saveGeometry();
}

QByteArray MainWindow::windowState() const
{
    return saveState(0);
}

void MainWindow::restoreWindowGeometry(const QByteArray& geometry)
{
    restorePlace(geometry);
}

void MainWindow::restoreWindowState(const QByteArray& state)
{
    // A project's state holds its own places of the floating docks: they open where the user had them.
    FloatingWindowPlace::keepThrough([&] { restoreState(state, 0); });
}

// --- IProjectLoadTarget ---

void MainWindow::setAsProjectFile(const QString& path)
{
    projectMngr->setAsProjectFile(path);
}

void MainWindow::addCloudToProject(const QString& path, bool& warnError)
{
    projectMngr->addLASFile(path, warnError, 0, 1);
}

void MainWindow::addImageToProject(const QString& path, bool warnError)
{
    projectMngr->addIMGfile(path, warnError);
}

bool MainWindow::readMissionFile(const QString& path)
{
    return m_windowMissions && m_windowMissions->readMissionFile(path);
}

// The connection details go to the server binding only: they are never logged. A project
// may name any host: the password goes to one this user has not logged in to only when the
// user says so.
void MainWindow::openServerConnection(const SServerConnectionRequest& request)
{
    if (!request.knownLogin
        && !dialogs().allowConnection(this, tr("Server connection"),
                                      tr("The project connects to the server %1, port %2, as %3. You have not logged "
                                         "in there from this viewer before. Log in and send the password to this "
                                         "server?")
                                          .arg(request.host, request.port, request.user))) {
        // Its row stays, and the project keeps it: only today's login was declined.
        const QString why = tr("the login to %1, port %2 was declined").arg(request.host, request.port);
        appstate.project.setRowState(ProjectRowKind::ServerConnection, request.name, ProjectRowState::Failed, why);
        projectMngr->listServerConnectionNotOpen(request.name, request.host, request.port, request.user, QString(),
                                                 request.currentProject, request.overviewNumber);
        statusWarning(tr("Server connection %1 not opened: %2").arg(request.name, why));
        return;
    }
    projectMngr->listServerConnectionNotOpen(request.name, request.host, request.port, request.user, request.password,
                                             request.currentProject, request.overviewNumber);
    emit InitiateConnectionFromMW(request.host, request.port, request.user, request.password, request.name,
                                  request.currentProject, request.overviewNumber);
}

bool MainWindow::addDownloadToProject(const QString& entryName, const std::optional<SDoubleBBox>& box)
{
    return projectMngr->addProjectDownload(entryName, box);
}

void MainWindow::downloadBoxesWhenConnected(const QStringList& connectionNames, const QList<SDoubleBBox>& boxes)
{
    projectMngr->downloadBBoxesWhenConnected(connectionNames, boxes);
}

// A project may name any map server: its sources ask for maps only from servers the user has
// accepted, once per server, as server connections ask before they log in. A declined source
// stays in the project as it was read (and is saved back unchanged), switched off; the WMS
// layer asks nothing of a server not accepted. A source the project keeps switched off asks
// nothing until it is switched on.
void MainWindow::addWmsSource(wmssourcedef& def, bool visible)
{
    if (!visible) {
        projectMngr->addWMS(def);
        appstate.WMSsources.setHidden(def.name);
        return;
    }
    const QString host = HostApprovals::hostOf(def.url);
    bool accepted = appstate.wmsHosts().isAccepted(def.url);
    if (!accepted && !host.isEmpty() && !m_declinedWmsHosts.contains(host)) {
        accepted = acceptWmsServer(def.url, tr("The project asks the map server %1 for maps (WMS source \"%2\").")
                                                .arg(host, def.name));
        if (!accepted)
            m_declinedWmsHosts.insert(host);
    }
    projectMngr->addWMS(def);
    if (!accepted) {
        appstate.WMSsources.holdForHost(def.name);
        appstate.project.setRowState(ProjectRowKind::WmsSource, def.name, ProjectRowState::Waiting,
                                     tr("its map server %1 is not accepted").arg(host));
        sayWmsSourceNotConnected(def.name, host);
    }
}

void MainWindow::askForSwitchedOnWmsSource(const QString& name)
{
    SrcEntries& sources = appstate.WMSsources;
    int row = -1;
    for (int i = 0; i < sources.count(); ++i)
        if (sources.GetNameAt(i) == name)
            row = i;
    // The definition's URL, which an edit in the WMS dialog changes (the entry's own stays).
    wmssourcedef def;
    // Gone, off again, or accepted meanwhile (a source of the WMS dialog, a project's Yes).
    if (row < 0 || !sources.isVisible(row) || !sources.GetDataAt(row, &def) || appstate.wmsHosts().isAccepted(def.url))
        return;
    const QString url = def.url;
    const QString host = HostApprovals::hostOf(url);
    if (!host.isEmpty()
        && acceptWmsServer(url, tr("The WMS source \"%1\" asks the map server %2 for maps.").arg(name, host))) {
        // Its row waited for the server only: it is as the project holds it.
        if (const std::optional<SProjectRow> r = appstate.project.row(ProjectRowKind::WmsSource, name);
            r && r->state == ProjectRowState::Waiting)
            appstate.project.setRowState(ProjectRowKind::WmsSource, name, ProjectRowState::Read);
        return;
    }
    sources.holdForHost(name);
    sayWmsSourceNotConnected(name, host);
}

bool MainWindow::acceptWmsServer(const QString& url, const QString& what)
{
    const QString host = HostApprovals::hostOf(url);
    if (!dialogs().allowConnection(this, tr("WMS source"),
                                   what + QLatin1Char(' ')
                                       + tr("You have not accepted this server in this viewer before. Send map "
                                            "requests to it?")))
        return false;
    QString error;
    if (!appstate.wmsHosts().accept(url, &error))
        statusWarning(tr("The map server %1 is accepted for this session only: %2").arg(host, error));
    return true;
}

void MainWindow::sayWmsSourceNotConnected(const QString& name, const QString& host)
{
    statusWarning(host.isEmpty()
                      ? tr("WMS source %1 not connected: its URL names no map server").arg(name)
                      : tr("WMS source %1 not connected: the map server %2 is not accepted").arg(name, host));
}

// --- IConversionHost (the panel is gone once the window is being destroyed) ---

void MainWindow::lasConverted(const QString& fileName)
{
    // A server download's entry is named after its header ("hdr").
    if (!projectMngr)
        return;
    if (QFileInfo(fileName).suffix().contains(QLatin1String("hdr")))
        projectMngr->addDownloadConverted(fileName);
    else
        projectMngr->addLASConverted(fileName);
}

void MainWindow::changeLASProgress(const QString& progress, const QString& fileName)
{
    if (projectMngr)
        projectMngr->changeLASProgress(progress, fileName);
}

void MainWindow::changeDownloadProgress(const QString& progress, const QString& fileName)
{
    if (projectMngr)
        projectMngr->changeDownloadProgress(progress, fileName);
}

void MainWindow::conversionFailed(const QString& fileName, const QString& reason)
{
    if (projectMngr)
        projectMngr->conversionFailed(fileName, reason);
}

std::pair<int, int> MainWindow::getLoadedClouds()
{
    if (!projectMngr)
        return {0, 0};
    const QPair<int, int> loaded = projectMngr->getLoadedClouds();
    return {loaded.first, loaded.second};
}

void MainWindow::cloudsLocationChanged()
{
    if (projectMngr)
        projectMngr->cloudsLocationChanged();
}

int MainWindow::cacheEditsLost(const QString& fileName)
{
    int points = 0;
    if (editor) {
        points = editor->uncommittedEditPoints(fileName);
        editor->discardEdits(fileName); // the editor ends the row's Edited state itself
    }
    return points;
}

// --- IFunctionShell, IViewWindowShell, IProjectPanelShell ---

bool MainWindow::areImagesSelected() const
{
    return projectMngr && projectMngr->areImagesSelected();
}

bool MainWindow::rastersIdle() const
{
    return !m_rasters || m_rasters->layer().isIdle();
}

int MainWindow::viewCount() const
{
    return int(getRendererPtr()->getViewList()->size());
}

bool MainWindow::isRasterVisibleInView(int viewId) const
{
    const ViewPtr view = getRendererPtr()->getView(viewId);
    return view && view->getDisplayOptions().isRasterVisible();
}

void MainWindow::setRasterVisibleInView(int viewId, bool visible)
{
    if (const ViewPtr view = getRendererPtr()->getView(viewId))
        view->getDisplayOptions().setRasterVisibility(visible);
}

void MainWindow::zoomAllViewsToBox(const SDoubleBBox& box)
{
    getRendererPtr()->zoomBoundingBox(box);
}

SDoubleBBox MainWindow::getSelectedBBox() const
{
    return projectMngr->getSelectedBBox();
}

bool MainWindow::hasPointData() const
{
    return appstate.LASfiles.count() > 0 || appstate.srvDownloads.count() > 0;
}

bool MainWindow::isProfileView(int viewId) const
{
    const CrossSectionSettings& s = appstate.crossSectionSettings;
    return s.isBrokenSectionOn && s.ToView_id == viewId;
}

void MainWindow::startChooseViewport()
{
    viewWindow->getFunctionStack().startChooseFunction();
}

// --- IStartupFileTarget ---

void MainWindow::openCloud(const QString& path, bool& warnError, int index, int count)
{
    projectMngr->addLASFile(path, warnError, index, count);
}

void MainWindow::openImage(const QString& path, bool warnError)
{
    addImageToProject(path, warnError);
}

void MainWindow::openMarkersFile(const QString& path)
{
    readMarkersFile(path);
}

void MainWindow::openMissionFile(const QString& path)
{
    readMissionFile(path);
}

void MainWindow::information(const QString& title, const QString& text)
{
    dialogs().message(this, MessageKind::Information, title, text);
}
