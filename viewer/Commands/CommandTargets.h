#pragma once
// What the commands reach at each run: the main window's operations, docks and tool bars,
// the views, the markers, the class editor, the redraw requests and the notifier. The
// window's services object installs them once at start-up and removes them before the
// window goes; the interfaces are declared here so that the commands can be tested against
// fakes without the window. GUI thread only.
#include "Common/GeometryStructs.h"

#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

class INotifier;
class IViewManager;

// Operations of the main window that take no argument, one per forwarding command.
enum class WindowOperation {
    SplitViewHorizontal,
    SplitViewVertical,
    CenterViewClick,
    CrossProfile,
    BrokenCrossProfile,
    Distance3D,
    Area2D,
    SnapControlClick,
    PlacePointMarker,
    AddCloud,
    AddImage,
    AddWms,
    DefineDownloadRange,
    ClearProject,
    LoadConfig,
    SaveConfig,
    SaveConfigAs,
    ExportConfig,
    ChooseCoordinateSystem,
    CreateDensityMap,
    ClearCache,
    Settings,
    HotKeysDialog,
    HelpIndex,
    Exit,
    ToggleDocks,
    ShowDataOnTrajectoryPoint,
    SendViewCoords,
};

// The docks that commands show and hide.
enum class CommandDock {
    Camera,
    ClippingBox,
    CrossSection,
    ProjectManager,
    DisplayOptions,
    PropertyInspector,
    DisplayMode,
};

// Buttons of docks that commands press (only while their dock is visible).
enum class DockButton { CameraDefine, ClippingBoxReset, ClippingBoxPush, ClippingBoxEditFunction };

// The selection tools that commands push onto the renderer's function stack.
enum class SelectionTool { OverLine, UnderLine, Rectangle, Shape, Road, RectangleInfo, ShapeInfo };

class ICommandWindow {
public:
    virtual ~ICommandWindow() = default;
    virtual void runOperation(WindowOperation operation) = 0;
    virtual bool isDockVisible(CommandDock dock) const = 0;
    virtual void setDockVisible(CommandDock dock, bool visible) = 0;
    virtual void pressDockButton(DockButton button) = 0;
    // The texts of the eight automatic view layouts, in their order.
    virtual QStringList autoSplits() const = 0;
    // Rebuilds the view layout of that position (-1 acts as 0, the single view).
    virtual void autoSplit(int position) = 0;
    // Triggers the document tool bar's action at that position; nothing without actions.
    virtual void documentActionClick(int position) = 0;
    // Triggers the editor tool bar's action with exactly that text; nothing without one.
    virtual void operationToolBarClick(const QString& text) = 0;
    // Hands the text to the cross-section dock's move buttons, visible or not.
    virtual void crossSectionMove(const QString& text) = 0;
    // Pushes a new selection tool onto the renderer's function stack.
    virtual void startTool(SelectionTool tool) = 0;
};

// The views of the view window, by viewport id (1 to 4). An id without a view: the
// queries give empty answers and the changes do nothing.
class ICommandViews {
public:
    virtual ~ICommandViews() = default;
    virtual bool hasView(int viewId) const = 0;
    virtual QSet<quint16> cloudClasses(int viewId) const = 0;
    virtual QSet<quint16> modelClasses(int viewId) const = 0;
    // Stores the classes; the caller asks for the render.
    virtual void setCloudClasses(int viewId, const QSet<quint16>& classes) = 0;
    // Stores the classes and re-renders that view.
    virtual void setModelClasses(int viewId, const QSet<quint16>& classes) = 0;
    // The view's viewport in pixels.
    virtual QSize viewportSize(int viewId) const = 0;
    // Moves the scene as if dragged from window point (0, 0) to (dx, dy).
    virtual void translateCamera(int viewId, int dx, int dy) = 0;
    virtual void setCameraTop(int viewId) = 0;
    // Zooms the view to a box relative to the global origin.
    virtual void zoomBoundingBox(int viewId, const SDoubleBBox& box) = 0;
};

// The five kinds of marker placed by commands, each with its dialog.
enum class MarkerPlacement { Point, Line, Shape, Circle, RelativeZ };
enum class MarkerOperation { Rename, Delete, DeleteAll, Sort, Load, Save };

class ICommandMarkers {
public:
    virtual ~ICommandMarkers() = default;
    // Adds a marker group (red, line width 1, label shown) unless one of that name exists;
    // the empty name stands for "Default".
    virtual void addMarkerGroup(const QString& name) = 0;
    // Starts the placing tool and shows the marker's dialog, or tells the user that a
    // point cloud must be attached first.
    virtual void startPlacement(MarkerPlacement kind) = 0;
    virtual void setFixedName(MarkerPlacement kind, bool fixed, const QString& name) = 0;
    virtual void setGroup(MarkerPlacement kind, const QString& group) = 0;
    virtual void runOperation(MarkerOperation operation) = 0;
};

class ICommandEditor {
public:
    virtual ~ICommandEditor() = default;
    // The names of the saved classification layouts.
    virtual QStringList classificationLayouts() const = 0;
    // Loads the named layout into the classification settings and tells the editor.
    virtual void applyClassificationLayout(const QString& name) = 0;
    // Hides the classification settings dock when visible, else shows and raises it.
    virtual void toggleClassificationSettings() = 0;
    // The file names of the loaded point clouds, in list order.
    virtual QStringList loadedCloudFiles() const = 0;
    // Writes that file's pending class changes into it (none: the file is not touched).
    virtual void updateSourceFile(const QString& fileName) = 0;
};

struct CommandTargets {
    ICommandWindow* window = nullptr;
    ICommandViews* views = nullptr;
    ICommandMarkers* markers = nullptr;
    ICommandEditor* editor = nullptr;
    IViewManager* viewManager = nullptr;
    INotifier* notifier = nullptr;
};

// Installs the targets; every one must be set (std::logic_error otherwise).
void installCommandTargets(const CommandTargets& targets);
void removeCommandTargets();
// The installed targets; std::logic_error while none are installed.
const CommandTargets& commandTargets();
