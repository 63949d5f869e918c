#pragma once
// What the application state hands to the project panel and its neighbours while a
// project's data part is loaded (clouds, rasters, mission, markers, WMS sources, server
// connections), and what it reads back from them when the data part is saved (the marker
// files and the markers of no file). Declared here, so that Settings never includes a
// header from Main/ or ProjectManager/. The main window implements it (forwarding to the
// panel and the marker and mission managers); the services object installs it in the
// application state (ViewerState::setProjectLoadTarget). GUI thread only.
#include "Common/BaseClass.h"

#include <QList>
#include <QString>
#include <QStringList>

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
    virtual void downloadBoxesWhenConnected(const QStringList& connectionNames,
                                            const QList<SDoubleBBox>& boxes) = 0;
    virtual QStringList markerFiles() const = 0;
    virtual QList<SProjectMarker> unsavedMarkers() const = 0;
    virtual bool readMarkersFile(const QString& path) = 0;
    virtual void addUnsavedMarker(const SProjectMarker& marker) = 0;
    virtual void addWmsSource(wmssourcedef& definition) = 0;

    // After the data part was loaded and the views asked to redraw: show the
    // configuration's display mode in the selector.
    virtual void syncDisplayModeSelector() = 0;
};
