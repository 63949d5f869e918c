#pragma once
// What the application state may ask of the window: status messages, message boxes, the
// window's geometry and the project panel while a project is loaded. Declared here, so
// that Settings never includes a header from Main/ or ProjectManager/. The main window
// implements it and registers itself in `appstate.shell`; while that is null the calls
// are skipped (and a project's data part cannot be loaded). GUI thread only.
#include "Common/BaseClass.h"

#include <QByteArray>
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
    QString password; // empty when neither the secret store nor the file had one: ask
    QString name;
    QString currentProject;
    QString overviewNumber;
};

enum class ShellMessageKind { Information, Warning, Critical };

class IApplicationShell {
public:
    virtual ~IApplicationShell() = default;

    // The status line of the window.
    virtual void showStatus(const QString& text, MessageLevel level) = 0;
    // A modal message box with an OK button, parented to the window when it exists.
    virtual void showMessage(ShellMessageKind kind, const QString& title, const QString& text) = 0;

    // QMainWindow::saveGeometry / saveState(0) and their restoring counterparts.
    virtual QByteArray windowGeometry() const = 0;
    virtual QByteArray windowState() const = 0;
    virtual void restoreWindowGeometry(const QByteArray& geometry) = 0;
    virtual void restoreWindowState(const QByteArray& state) = 0;

    // Project panel, while a project is loaded. `warnError` is shared by all clouds of one
    // load; the panel clears it when the user answers "Yes to all".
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

    // After a project was loaded: redraw (rebuilding the colour buffers) and show the
    // configuration's display mode in the selector.
    virtual void redrawViews(bool rebuildColors) = 0;
    virtual void syncDisplayModeSelector() = 0;
};
