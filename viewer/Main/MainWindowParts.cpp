// The parts of later subsystems that the window's actions reach.
#include "Main/MainWindow.h"

#include "Main/MediaWindowFactory.h"
#include "Main/ToolHelperWindow.h"
#include "Main/WindowDensityMaps.h"
#include "Main/WindowMissions.h"

#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"
#include "Missions/Windows/PhotoWindow.h"

// The window owns the factory and m_parts only borrows the pointer. This must run before playMovie
// or showImage, which use the media part without checking it.
void MainWindow::createMediaWindows()
{
    m_mediaWindows = std::make_unique<MediaWindowFactory>();
    m_parts.media = m_mediaWindows.get();
}

// Needs projectMngr and viewWindow, which are dereferenced here. Only the mission and its dialog
// are filled in; the parts set earlier survive because setParts skips null entries.
void MainWindow::createMissions()
{
    m_windowMissions = std::make_unique<WindowMissions>(*this, *projectMngr, *viewWindow);
    WindowParts parts;
    parts.mission = m_windowMissions.get();
    parts.toolDialogs.trajectoryPoint = &m_windowMissions->trajectoryPointDialog();
    setParts(parts);
}

void MainWindow::createDensityMaps()
{
    m_densityMaps = std::make_unique<WindowDensityMaps>(dialogs(), *m_displayDialogs, *this, *projectMngr);
    m_parts.densityDialogs = m_densityMaps.get();
}

// Merges instead of replacing: a null entry means "not given" and leaves the present one, so
// subsystems can register one after another. It follows that a part cannot be removed by passing
// null, and whoever owns a part must keep it alive while the window uses it.
void MainWindow::setParts(const WindowParts& newParts)
{
    auto take = [](auto*& mine, auto* given) {
        if (given)
            mine = given;
    };
    take(m_parts.tools, newParts.tools);
    take(m_parts.markerTools, newParts.markerTools);
    take(m_parts.markers, newParts.markers);
    take(m_parts.crossSection, newParts.crossSection);
    take(m_parts.sectionTools, newParts.sectionTools);
    take(m_parts.mission, newParts.mission);
    take(m_parts.settingsDialogs, newParts.settingsDialogs);
    take(m_parts.densityDialogs, newParts.densityDialogs);
    if (newParts.wholeModel)
        setWholeModelLoader(newParts.wholeModel);
    take(m_parts.media, newParts.media);
    take(m_parts.server, newParts.server);
    take(m_parts.commandLink, newParts.commandLink);
    const ToolDialogs& d = newParts.toolDialogs;
    take(distanceDialog, d.distance);
    take(areaDialog, d.area);
    take(pointMarkerDialog, d.pointMarker);
    take(shapeMarkerDialog, d.shapeMarker);
    take(circleMarkerDialog, d.circleMarker);
    take(dzMarkerDialog, d.dzMarker);
    take(trajectoryPointDialog, d.trajectoryPoint);
    // The helper gets the merged dialogs, not those just given: when createMissions brings only
    // trajectoryPoint, marker dialogs registered earlier are passed again. The values are matched
    // by position, so their order must follow the fields of ToolDialogs.
    m_toolHelper->setWindows(ToolDialogs{distanceDialog, areaDialog, pointMarkerDialog, shapeMarkerDialog,
                                         circleMarkerDialog, dzMarkerDialog, trajectoryPointDialog},
                             zoomToScaleDialog);
}
