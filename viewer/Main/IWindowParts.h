#pragma once
// What the window's actions reach in subsystems built after the window: the tools of the
// measurements, markers, sections, clipping boxes and trajectory; the markers list; the
// cross-section dock; the mission view with its photos and videos; the settings and
// point-cloud options dialogs (the settings subsystem's), the density-map dialog and the
// hot-keys dialog; where download requests go (the
// window's own server binding unless a test installs another). Each subsystem hands its part to MainWindow::setParts; until then the window
// says on the status line that the function is not available. GUI thread only.
#include "DisplayOptions/Dialogs/ISettingsDialogFactory.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class IServerAreaRequests;
class IWholeModelLoader;
class IZoomRectTopViewSender;
class QAction;
class QComboBox;
class QDialog;
class QWidget;

// The tools the view window gets from later subsystems, started by the window's actions.
class IWindowTools {
public:
    virtual ~IWindowTools() = default;
    virtual void distance3D() = 0;
    virtual void area2D() = 0;
};

// The markers' tools in the views, and the trajectory point tool.
class IMarkerTools {
public:
    virtual ~IMarkerTools() = default;
    virtual void pointMarker() = 0;
    virtual void lineMarker() = 0;
    virtual void shapeMarker() = 0;
    virtual void circleMarker() = 0;
    virtual void dzMarker() = 0;
    virtual void startRenameFunction() = 0;
    virtual void deleteMarker() = 0;
    // Starts or stops the show-data-on-trajectory tool.
    virtual void showDataOnTrajectoryPoint(bool active) = 0;
    virtual void ShowDataOnTrajectory() = 0;
};

// The cross-section, profile (broken cross-section) and clipping-box tools.
class ISectionTools {
public:
    virtual ~ISectionTools() = default;
    virtual void crossProfile() = 0;
    virtual void brokenCrossProfile() = 0;
    // Edits the box of the clipping-box dock's view.
    virtual void editClippingBox() = 0;
};

// The project's markers, as "Delete all markers" sees them.
class IMarkerList {
public:
    virtual ~IMarkerList() = default;
    virtual int getCount() const = 0;
    // Empties the list; new markers are named from "MyMarker" again.
    virtual void DeleteAll() = 0;
};

// The cross-section dock, as the cross-section tool bar drives it.
class ICrossSectionDock {
public:
    virtual ~ICrossSectionDock() = default;
    // Moves the section by the dock's word ("Forward", "SlowLeft", "FastBackward", ...).
    virtual void moveClick(const QString& direction) = 0;
    // The destination-view combo that the tool bar copies.
    virtual QComboBox* getComboDestView() = 0;
    // Applies the combo's choice.
    virtual void changeViewportData() = 0;
    virtual void setAction(QAction* action) = 0;
};

// The mission's photos and videos that follow a trajectory point.
class IMissionView {
public:
    virtual ~IMissionView() = default;
    virtual void processMissionView(const CVector3d& position, const CVector3d& direction, bool showPhotosOnly) = 0;
    virtual void processMissionView_Update(const CVector3d& position, const CVector3d& direction,
                                           bool showPhotosOnly) = 0;
};

// The statistics subsystem's density-map dialog. The create call makes a dialog with
// `parent` for one run; null when the subsystem is not there.
class IDensityDialogFactory {
public:
    virtual ~IDensityDialogFactory() = default;
    virtual std::unique_ptr<QDialog> createDensityDialog(QWidget* parent) = 0;
    // Stores an accepted density-map dialog's settings in the display configuration.
    virtual void saveDensityConfig(QDialog& densityDialog) = 0;
};

// A photo window of the mission subsystem: a top-level window with the main window as
// parent, deleted when it closes.
class IPhotoWindow {
public:
    virtual ~IPhotoWindow() = default;
    virtual QWidget* widget() = 0;
    // Loads the picture and shows the window at that place; throws std::runtime_error with
    // the text for the user when the picture cannot be read.
    virtual void viewPhoto(const QString& file, int x, int y, int w, int h) = 0;
};

// A video window, made like the photo windows.
class IVideoWindow {
public:
    virtual ~IVideoWindow() = default;
    virtual QWidget* widget() = 0;
    // Toggles between play and pause.
    virtual void viewMovie() = 0;
};

class IMediaWindowFactory {
public:
    virtual ~IMediaWindowFactory() = default;
    // Null when no window can be made. The window belongs to its widget.
    virtual IPhotoWindow* createPhotoWindow(QWidget* parent, const QString& file) = 0;
    // `updateView` is called whenever the video moves the trajectory position.
    virtual IVideoWindow* createVideoWindow(QWidget* parent, const QString& movie,
                                            std::function<void()> updateView) = 0;
};

// The tool dialogs of later subsystems that the window shows and hides around its tools.
struct ToolDialogs {
    QDialog* distance = nullptr;
    QDialog* area = nullptr;
    QDialog* pointMarker = nullptr;
    QDialog* shapeMarker = nullptr;
    QDialog* circleMarker = nullptr;
    QDialog* dzMarker = nullptr;
    QDialog* trajectoryPoint = nullptr;
};

// Everything MainWindow::setParts takes; a member left null keeps what the window had.
struct WindowParts {
    IWindowTools* tools = nullptr;
    IMarkerTools* markerTools = nullptr;
    IMarkerList* markers = nullptr;
    ICrossSectionDock* crossSection = nullptr;
    ISectionTools* sectionTools = nullptr;
    IMissionView* mission = nullptr;
    ISettingsDialogFactory* settingsDialogs = nullptr; // the settings subsystem's
    IDensityDialogFactory* densityDialogs = nullptr;   // the statistics subsystem's
    IMediaWindowFactory* media = nullptr;
    IServerAreaRequests* server = nullptr;
    IZoomRectTopViewSender* commandLink = nullptr;
    IWholeModelLoader* wholeModel = nullptr; // the models subsystem's "Load entire model"
    ToolDialogs toolDialogs;
};
