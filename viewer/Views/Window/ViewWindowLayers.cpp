// What the views show besides the point clouds: rasters, the overlays of markers and of the
// mission (trajectories, video positions, the car), the lowest Z of the loaded clouds and a
// cloud's file colour. An overlay is made once per call and the same object is set on every
// view of the renderer under the kind's prefix and the view's id.
#include "Views/Window/ViewWindow.h"

#include "Settings/ViewerState.h"
#include "Renderer/IMarkerLayerSource.h"
#include "Renderer/IMissionLayerSource.h"

#include <QDebug>

namespace {
const QString kMissionCar = QStringLiteral("missionCar");
}

void ViewWindow::setOnEveryView(const QString& prefix, const MarkerProviderPtr& provider)
{
    const QMap<int, ViewPtr>& views = *renderer.getViewList();
    for (auto it = views.cbegin(); it != views.cend(); ++it)
        renderer.setVectorProvider(prefix + QString::number(it.key()), provider);
}

// A raster shown goes to the renderer's raster layer by its list entry's provider (an
// entry without one attaches nothing); a hidden or removed one leaves it by name.
void ViewWindow::ChangeIMGVisibility(QString e, bool visible)
{
    // Each way repaints once.
    if (!visible)
        renderer.detachRasterProvider(e);
    else if (RasterProviderPtr provider = appstate.IMGfiles.GetRasterProvider(e))
        renderer.attachRasterProvider(provider);
    else
        renderer.forceRenderingEngineRepaint();
}

// The WMS layer reads the sources' visibility itself when it draws: the next frame drops a
// source switched off with its maps, and asks a source switched on for its maps.
void ViewWindow::ChangeWMSVisibility(QString, bool)
{
    renderer.forceRenderingEngineRepaint();
}

void ViewWindow::ChangeQSDVisibility(QString, bool, bool)
{
    renderer.requestFullRenderAllViews(true);
}

void ViewWindow::ChangeQSDVisibility(QStringList, bool, bool)
{
    renderer.requestFullRenderAllViews(true);
}

void ViewWindow::SetMinZ(double minZ)
{
    if (appstate.LASfiles.count() > 0 || appstate.srvDownloads.count() > 0)
        emit publishMinZInformation(minZ);
    renderer.requestFullRenderAllViews(true);
}

void ViewWindow::setDedicatedColorToProvider(QString fileName, QColor color)
{
    for (ListEntries* list : {&appstate.LASfiles, &appstate.srvDownloads})
        if (ListEntry* entry = list->getListEntry(fileName))
            entry->setDedicatedColor(color);
}

// Visible markers only, each with its group's colour, width and label switch: a point
// marker by its first point, an area or a line by all of its points.
void ViewWindow::ChangeMarkerVisibility()
{
    qDebug() << "ViewWindow::ChangeMarkerVisibility";
    if (!markerSource)
        return;
    MarkerOverlayPtr overlay = markerSource->newMarkerOverlay();
    for (const OverlayMarker& marker : markerSource->markers()) {
        if (!marker.visible || marker.coords.isEmpty())
            continue;
        const MarkerGroupLook look = markerSource->markerGroup(marker.groupName);
        const float width = float(look.lineWidth);
        switch (marker.shape) {
        case OverlayMarker::Point:
            overlay->addMarker(marker.coords.first(), marker.name, look.lineColor, width, look.labelsOn);
            break;
        case OverlayMarker::Polygon:
        case OverlayMarker::LineString:
            overlay->addMarkerAreal(marker.coords, marker.name, look.lineColor, width, look.labelsOn);
            break;
        case OverlayMarker::Other:
            break;
        }
    }
    setOnEveryView(QStringLiteral("markers_viewid="), overlay);
    // The views draw the new overlay in their next frame, which nothing else asks for when
    // the markers came from a file or a tick in the project panel.
    renderer.forceRenderingEngineRepaint();
}

void ViewWindow::ChangeMissionVisibility()
{
    if (!missionSource)
        return;
    MarkerProviderPtr trajectories = missionSource->newMissionOverlay();
    DrawVVectorInMission();
    setOnEveryView(QStringLiteral("mission_viewid="), trajectories);
    renderer.forceRenderingEngineRepaint();
}

void ViewWindow::DrawVVectorInMission()
{
    if (!missionSource)
        return;
    setOnEveryView(QStringLiteral("vvector_viewid="), missionSource->newVideoPositionsOverlay());
    renderer.forceRenderingEngineRepaint();
}

// One car for every view, under the name the renderer keeps apart as the car glyph and that
// the trajectory dialog, the trajectory deletion and the video windows take away.
void ViewWindow::DrawMissionCarSign()
{
    if (!missionSource)
        return;
    renderer.setVectorProvider(kMissionCar, missionSource->newMissionCarOverlay());
    renderer.forceRenderingEngineRepaint();
}

void ViewWindow::trajectoryControlsSetEnabled(bool enabled)
{
    if (!enabled)
        DetachVectorProvider(kMissionCar);
}
