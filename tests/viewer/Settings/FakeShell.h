#pragma once
// Stands in for the main window and its project panel: records what the state asks.
#include "Settings/IApplicationShell.h"
#include "Settings/WmsSourceDef.h"

#include <QPair>

class FakeShell : public IApplicationShell {
public:
    QList<QPair<QString, MessageLevel>> statuses;
    QStringList messages; // "title|text"
    QStringList calls;    // panel calls in order
    QList<SServerConnectionRequest> connections;
    QList<SDoubleBBox> downloadBoxes;
    QStringList downloadNames;
    QList<SProjectMarker> addedMarkers;
    QList<wmssourcedef> addedWms;
    QStringList markerFileList;
    QList<SProjectMarker> unsaved;
    QByteArray geometry = "geo-bytes";
    QByteArray state = "state-bytes";
    QByteArray restoredGeometry, restoredState;

    bool hasStatus(const QString& text, MessageLevel level) const
    {
        return statuses.contains(qMakePair(text, level));
    }

    void showStatus(const QString& text, MessageLevel level) override { statuses.append({text, level}); }
    void showMessage(ShellMessageKind, const QString& title, const QString& text) override
    {
        messages << title + "|" + text;
    }
    QByteArray windowGeometry() const override { return geometry; }
    QByteArray windowState() const override { return state; }
    void restoreWindowGeometry(const QByteArray& g) override { restoredGeometry = g; }
    void restoreWindowState(const QByteArray& s) override { restoredState = s; }
    void setAsProjectFile(const QString& path) override { calls << "project:" + path; }
    void addCloudToProject(const QString& path, bool&) override { calls << "cloud:" + path; }
    void addImageToProject(const QString& path, bool) override { calls << "image:" + path; }
    bool readMissionFile(const QString& path) override
    {
        calls << "mission:" + path;
        return true;
    }
    void openServerConnection(const SServerConnectionRequest& r) override
    {
        calls << "connection:" + r.name;
        connections << r;
    }
    void downloadBoxesWhenConnected(const QStringList& names, const QList<SDoubleBBox>& boxes) override
    {
        calls << "downloads";
        downloadNames = names;
        downloadBoxes = boxes;
    }
    QStringList markerFiles() const override { return markerFileList; }
    QList<SProjectMarker> unsavedMarkers() const override { return unsaved; }
    bool readMarkersFile(const QString& path) override
    {
        calls << "markers:" + path;
        return true;
    }
    void addUnsavedMarker(const SProjectMarker& m) override
    {
        calls << "marker:" + m.name;
        addedMarkers << m;
    }
    void addWmsSource(wmssourcedef& d) override
    {
        calls << "wms:" + d.name;
        addedWms << d;
    }
    void redrawViews(bool rebuild) override { calls << (rebuild ? "redraw:rebuild" : "redraw"); }
    void syncDisplayModeSelector() override { calls << "displayMode"; }
};
