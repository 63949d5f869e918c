#pragma once
// What the application state hands to the project panel and its neighbours while a
// project's data part is loaded (clouds, rasters, mission, markers, WMS sources, server
// connections), and what it reads back from them when the data part is saved (the marker
// files, the edited markers of a file and the markers of no file). Declared here, so that
// Settings never includes a header from Main/ or ProjectManager/. The main window implements
// it (forwarding to the panel and the marker and mission managers); the services object
// installs it in the application state (ViewerState::setProjectLoadTarget). GUI thread only.
#include "Common/BaseClass.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class wmssourcedef;

// A marker that belongs to no marker file, as the project file stores it.
struct SProjectMarker {
    QString name;
    int type = 0;
    QString groupName;
    QList<double3> coords;
};

// A stored server connection, as the window needs it to open the connection again.
struct SServerConnectionRequest {
    QString host;
    QString port;
    QString user;
    QString password; // the user's stored one; else an older file's; else empty
    QString name;
    QString currentProject;
    QString overviewNumber;
    // A password of this user is stored for this host, port and user: the user has logged
    // in there before. When false the window asks before it logs in.
    bool knownLogin = false;
};

class IProjectLoadTarget {
public:
    virtual ~IProjectLoadTarget() = default;

    // `warnError` is shared by all clouds of one load; the panel clears it when the user
    // answers "Yes to all".
    virtual void setAsProjectFile(const QString& path) = 0;
    virtual void addCloudToProject(const QString& path, bool& warnError) = 0;
    virtual void addImageToProject(const QString& path, bool warnError) = 0;
    virtual bool readMissionFile(const QString& path) = 0;
    virtual void openServerConnection(const SServerConnectionRequest& request) = 0;
    // A server download the project lists (its entry name), with the box it gave (absolute,
    // as stored): true when it is read from its cache; else its row stays, with the box,
    // and the box is asked of the project's connections again.
    virtual bool addDownloadToProject(const QString& entryName, const std::optional<SDoubleBBox>& box) = 0;
    virtual void downloadBoxesWhenConnected(const QStringList& connectionNames,
                                            const QList<SDoubleBBox>& boxes) = 0;
    virtual QStringList markerFiles() const = 0;
    virtual QList<SProjectMarker> unsavedMarkers() const = 0;
    // A marker file (of markerFiles()) whose markers were changed after it was read (renamed,
    // deleted): true, with its markers as they are now. The project keeps them, and reads
    // them back in place of the file's, which stays as the user has it.
    virtual bool editedMarkerFile(const QString& path, QList<SProjectMarker>& markers) const = 0;
    virtual bool readMarkersFile(const QString& path) = 0;
    // A marker file's markers as the project kept them after an edit, listed under the file
    // in place of reading it.
    virtual void addEditedMarkerFile(const QString& path, const QList<SProjectMarker>& markers) = 0;
    virtual void addUnsavedMarker(const SProjectMarker& marker) = 0;
    // The project file was written (or read) with its data part: it holds every marker as it
    // is now, and no edit of a marker file waits to be kept.
    virtual void markerEditsKept() = 0;
    // A WMS source of the project, shown or switched off as the project keeps it.
    virtual void addWmsSource(wmssourcedef& definition, bool visible) = 0;

    // After the data part was loaded and the views asked to redraw: show the
    // configuration's display mode in the selector.
    virtual void syncDisplayModeSelector() = 0;
};
