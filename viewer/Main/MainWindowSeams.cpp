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
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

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
    if (restoreGeometry(geometry))
        fitToScreen();
}

void MainWindow::restoreWindowState(const QByteArray& state)
{
    restoreState(state, 0);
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
        && !dialogs().question(this, tr("Server connection"),
                               tr("The project connects to the server %1, port %2, as %3. You have not logged in "
                                  "there from this viewer before. Log in and send the password to this server?")
                                   .arg(request.host, request.port, request.user),
                               false)) {
        statusWarning(tr("Server connection %1 not opened").arg(request.name));
        return;
    }
    emit InitiateConnectionFromMW(request.host, request.port, request.user, request.password, request.name,
                                  request.currentProject, request.overviewNumber);
}

void MainWindow::downloadBoxesWhenConnected(const QStringList& connectionNames, const QList<SDoubleBBox>& boxes)
{
    projectMngr->downloadBBoxesWhenConnected(connectionNames, boxes);
}

void MainWindow::addWmsSource(wmssourcedef& def)
{
    projectMngr->addWMS(def);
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

void MainWindow::deleteCloud(const QString& fileName)
{
    if (projectMngr)
        projectMngr->deleteCloud(fileName);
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
