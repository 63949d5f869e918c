/*
 * Turns each load step into a tagged line in calls and, for markers, connections, boxes and map
 * sources, keeps a copy of the data beside it. Answers are fixed: mission and marker files read
 * successfully, and a download is reported as not added. Edited marker files go into the same map
 * the saving side reads, so a loaded edit can be saved again.
 */
#include "support/RecordingProjectLoadTarget.h"

void RecordingProjectLoadTarget::setAsProjectFile(const QString& path)
{
    calls << "project:" + path;
}

void RecordingProjectLoadTarget::addCloudToProject(const QString& path, bool&)
{
    calls << "cloud:" + path;
}

void RecordingProjectLoadTarget::addImageToProject(const QString& path, bool)
{
    calls << "image:" + path;
}

bool RecordingProjectLoadTarget::readMissionFile(const QString& path)
{
    calls << "mission:" + path;
    return true;
}

void RecordingProjectLoadTarget::openServerConnection(const SServerConnectionRequest& request)
{
    calls << "connection:" + request.name;
    connections << request;
}

bool RecordingProjectLoadTarget::addDownloadToProject(const QString& entryName, const std::optional<SDoubleBBox>&)
{
    calls << "download:" + entryName;
    return false;
}

void RecordingProjectLoadTarget::downloadBoxesWhenConnected(const QStringList& names,
                                                            const QList<SDoubleBBox>& boxes)
{
    calls << "downloads";
    // Replaces the previous request: only the last call's names and boxes remain.
    downloadNames = names;
    downloadBoxes = boxes;
}

bool RecordingProjectLoadTarget::readMarkersFile(const QString& path)
{
    calls << "markers:" + path;
    return true;
}

void RecordingProjectLoadTarget::addEditedMarkerFile(const QString& path, const QList<SProjectMarker>& markers)
{
    calls << "editedMarkers:" + path;
    editedFiles[path] = markers;
}

void RecordingProjectLoadTarget::addUnsavedMarker(const SProjectMarker& marker)
{
    calls << "marker:" + marker.name;
    addedMarkers << marker;
}

void RecordingProjectLoadTarget::addWmsSource(wmssourcedef& definition, bool visible)
{
    // The visible flag survives only in this line, as the ending " (off)" for a hidden source.
    calls << "wms:" + definition.name + (visible ? "" : " (off)");
    addedWms << definition;
}

void RecordingProjectLoadTarget::syncDisplayModeSelector()
{
    calls << "displayMode";
}
