#pragma once
// The markers subsystem as the main window installs it: the user's groups, the one marker
// list, the plain sink the readers hand markers to, the source of the views' marker
// overlay, the drawing of relative-height markers and the pin for direct drawing; and the
// markers as the project file keeps them. Built once by the main window after the renderer
// exists. GUI thread only.
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkerLayerSource.h"
#include "Markers/MarkerListSink.h"
#include "Markers/MarkerManagerImplementation.h"
#include "Markers/MarkerVectorProvider.h"
#include "Markers/MarkersList.h"

#include <QList>

class CoordsysInfo;
class INotifier;
class ISceneContext;
struct SProjectMarker;

class MarkerParts {
public:
    MarkerParts(const QString& userHomeDir, CoordsysInfo& coords, INotifier& notifier, const ISceneContext& scene);

    MarkerGroupsProperties& groups() { return m_groups; }
    MarkersList& list() { return m_list; }
    MarkerListSink& sink() { return m_sink; }
    IMarkerLayerSource& layerSource() { return m_layerSource; }
    MarkerManagerImplementation& relativeHeightDrawing() { return m_drawing; }
    MarkerAppearanceManager& appearance() { return m_appearance; }

    // The project's "Marker files" and "Markers" (markers of no file, vertices relative to
    // the global origin).
    QStringList markerFiles() const { return m_sink.markerFiles(); }
    QList<SProjectMarker> unsavedMarkers() const;
    void addUnsavedMarker(const SProjectMarker& marker);
    // A marker as the project file keeps it, and back (a "Default" group is no group).
    static SProjectMarker toProjectMarker(const Marker& marker);
    static Marker fromProjectMarker(const SProjectMarker& marker);

private:
    MarkerGroupsProperties m_groups;
    MarkersList m_list;
    MarkerListSink m_sink;
    MarkerLayerSource m_layerSource;
    MarkerManagerImplementation m_drawing;
    MarkerAppearanceManager m_appearance;
};
