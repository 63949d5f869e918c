// The markers in the window: the subsystem is built once the renderer exists, its overlay
// source and relative-height drawing are installed on the view window and the renderer,
// its list answers "Delete all markers", marker files from the command line and projects
// are read into it, and the project file's "Marker files" and "Markers" come from it.
#include "Main/MainWindow.h"

#include "Main/IMainWindowDialogs.h"
#include "Main/WindowMarkers.h"
#include "Main/WindowUnsavedRecord.h"

#include "Markers/MarkerParts.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

void MainWindow::createMarkers()
{
    Renderer& renderer = *getRendererPtr();
    m_markers = std::make_unique<MarkerParts>(appstate.userHomeDirPath, appstate.coordInfo, *this, renderer);
    MarkersList& list = m_markers->list();
    list.setQuestion([this](const QString& title, const QString& text) {
        return dialogs().question(this, title, text, true);
    });
    list.setHasData([] {
        return appstate.LASfiles.count() > 0 || appstate.srvDownloads.count() > 0 || appstate.IMGfiles.count() > 0;
    });
    list.CreateActions([](const QString& path) { return MainWindow::getCustomIcon(path); });
    connect(&list, &MarkersList::statusInfo, this, &MainWindow::statusInfo);
    connect(&list, &MarkersList::statusWarning, this, &MainWindow::statusWarning);
    connect(&list, &MarkersList::statusError, this, &MainWindow::statusError);
    connect(&list, &MarkersList::statusSuccess, this, &MainWindow::statusSuccess);
    connect(&list, &MarkersList::zoomToAll, &renderer, qOverload<>(&Renderer::zoomAll));
    m_markers->sink().setMarkersAdded([this] { viewWindow->ChangeMarkerVisibility(); });

    viewWindow->setMarkerLayerSource(&m_markers->layerSource());
    RendererNeighbours parts = renderer.getNeighbours();
    parts.markers = &m_markers->relativeHeightDrawing();
    renderer.setNeighbours(parts);
}

void MainWindow::createMarkerTools()
{
    m_windowMarkers = std::make_unique<WindowMarkers>(*this, *m_markers, *projectMngr, *viewWindow);
    WindowParts windowParts;
    windowParts.markerTools = m_windowMarkers.get();
    windowParts.markers = m_windowMarkers.get();
    windowParts.toolDialogs = m_windowMarkers->toolDialogs();
    setParts(windowParts);
    m_unsavedRecord = std::make_unique<WindowUnsavedRecord>(*this, *projectMngr);
}

QStringList MainWindow::markerFiles() const
{
    return m_windowMarkers ? m_windowMarkers->markerFiles() : m_markers->markerFiles();
}

QList<SProjectMarker> MainWindow::unsavedMarkers() const
{
    return m_windowMarkers ? m_windowMarkers->unsavedMarkers() : m_markers->unsavedMarkers();
}

// Without the panel (before it is built) markers are filed by the list's plain sink, which
// knows of no edits.
bool MainWindow::editedMarkerFile(const QString& path, QList<SProjectMarker>& markers) const
{
    return m_windowMarkers && m_windowMarkers->editedMarkerFile(path, markers);
}

void MainWindow::addEditedMarkerFile(const QString& path, const QList<SProjectMarker>& markers)
{
    if (m_windowMarkers) {
        m_windowMarkers->addEditedMarkerFile(path, markers);
        return;
    }
    QList<Marker> made;
    for (const SProjectMarker& m : markers)
        made << MarkerParts::fromProjectMarker(m);
    m_markers->sink().addMarkersList(made, path);
}

void MainWindow::markerEditsKept()
{
    if (m_windowMarkers)
        m_windowMarkers->markerEditsKept();
}

// False when nothing was read; other problems are reported on the status line.
bool MainWindow::readMarkersFile(const QString& given)
{
    // A file the panel lists already (a project naming it twice, by any spelling) replaces its
    // row, never doubles its markers.
    const std::optional<QString> toRead = projectMngr ? projectMngr->markerFileToRead(given) : given;
    if (!toRead)
        return true; // kept as it was: nothing failed
    const QString path = *toRead;
    QString errInfo;
    const TevStatus result = m_markers->list().Load(path, errInfo);
    if (result != tvSuccess) {
        QString text = tr("There were errors during markers loading.");
        if (!errInfo.isEmpty())
            text += QLatin1Char(' ') + errInfo;
        statusError(text);
    }
    // A project's marker file that gave nothing stays in the project, said on its node.
    if (result == tvError)
        projectMngr->keepUnreadMarkerFile(path, errInfo);
    else
        appstate.project.setRowState(ProjectRowKind::MarkerFile, path, ProjectRowState::Read);
    return result != tvError;
}

void MainWindow::addUnsavedMarker(const SProjectMarker& marker)
{
    if (m_windowMarkers)
        m_windowMarkers->addUnsavedMarker(marker);
    else
        m_markers->addUnsavedMarker(marker);
}
