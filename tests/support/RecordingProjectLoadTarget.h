#pragma once
// Stands in for the project panel and its neighbours while a project's data part is loaded
// or saved: records every call in order ("cloud:<path>", "marker:<name>", "displayMode",
// …) with what it carried, and hands out the marker files and markers a test sets.
// GUI thread only.
#include "Settings/IProjectLoadTarget.h"
#include "Settings/WmsSourceDef.h"

#include <QMap>

class RecordingProjectLoadTarget : public IProjectLoadTarget {
public:
    void setAsProjectFile(const QString& path) override;
    void addCloudToProject(const QString& path, bool& warnError) override;
    void addImageToProject(const QString& path, bool warnError) override;
    bool readMissionFile(const QString& path) override;
    void openServerConnection(const SServerConnectionRequest& request) override;
    // Read from no cache: the box goes to the connections.
    bool addDownloadToProject(const QString& entryName, const std::optional<SDoubleBBox>& box) override;
    void downloadBoxesWhenConnected(const QStringList& names, const QList<SDoubleBBox>& boxes) override;
    QStringList markerFiles() const override { return markerFileList; }
    QList<SProjectMarker> unsavedMarkers() const override { return unsaved; }
    bool editedMarkerFile(const QString& path, QList<SProjectMarker>& markers) const override
    {
        if (!editedFiles.contains(path))
            return false;
        markers = editedFiles.value(path);
        return true;
    }
    bool readMarkersFile(const QString& path) override;
    void addEditedMarkerFile(const QString& path, const QList<SProjectMarker>& markers) override;
    void addUnsavedMarker(const SProjectMarker& marker) override;
    void markerEditsKept() override { ++editsKept; }
    void addWmsSource(wmssourcedef& definition, bool visible) override;
    void syncDisplayModeSelector() override;

    QStringList calls;
    QList<SServerConnectionRequest> connections;
    QStringList downloadNames;
    QList<SDoubleBBox> downloadBoxes;
    QList<SProjectMarker> addedMarkers;
    QList<wmssourcedef> addedWms;
    // What the saving side reads.
    QStringList markerFileList;
    QList<SProjectMarker> unsaved;
    QMap<QString, QList<SProjectMarker>> editedFiles;
    int editsKept = 0; // times the saving side said every marker edit is kept
};
