/*
 * Turns abstract commands into calls on the main window. The object implements four command
 * interfaces at once, and targets() hands it out under each of them together with the renderer and
 * the notifier. Window operations mostly look up a form action by object name and trigger it,
 * while view requests go through the renderer and marker and classification requests through the
 * window's own parts. Parts are asked for again on each call rather than cached, so a part added
 * later is found. Where one is absent, a request ends as a log line, an empty result or no effect,
 * but the project panel must exist for marker placement and marker operations.
 */
#include "Main/WindowCommandTargets.h"

#include "Cameras/Dock/CameraDock.h"
#include "ClippingBox/ClippingBoxDock.h"
#include "Common/LogCategories.h"
#include "Main/MainWindow.h"
#include "Main/WindowEditor.h"
#include "Main/WindowMarkers.h"
#include "Markers/Dialogs/MarkerPlacementDialogs.h"
#include "Markers/MarkerGroupsProperties.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/View.h"

#include <QAction>
#include <QDockWidget>

// In the initialiser the outer name is the member and the inner one the parameter. Only a
// reference is kept, so the window must outlive this object.
WindowCommandTargets::WindowCommandTargets(MainWindow& window) : window(window)
{
}

// The bundle holds plain pointers to this object, the window and the renderer, so it must not be
// used after any of them is gone. The renderer is the one the window has at the time of the call,
// whereas hasView() asks the window afresh.
CommandTargets WindowCommandTargets::targets()
{
    CommandTargets t;
    t.window = this;
    t.views = this;
    t.markers = this;
    t.editor = this;
    t.viewManager = window.getRendererPtr();
    t.notifier = &window;
    return t;
}

// The lookup is by QObject name at run time, through all descendants of the window. Renaming an
// action in the form therefore still compiles, and the command then ends in partMissing() instead
// of running. Going through the action also keeps its enabled state in force and flips it if it is
// checkable.
void WindowCommandTargets::trigger(const char* actionName)
{
    // An if with an initialiser: the action found is in scope for both branches, and null means no
    // child action bears that name.
    if (QAction* action = window.findChild<QAction*>(actionName))
        action->trigger();
    else
        partMissing(actionName);
}

// Writes to the log and returns, so the caller carries on as if the command had finished.
void WindowCommandTargets::partMissing(const char* what)
{
    // Every part is installed in the program; only a window built for a test lacks some.
    qCWarning(lcWindow) << "command for a part this window does not hold:" << what;
}

void WindowCommandTargets::runOperation(WindowOperation operation)
{
    // There is no default label, so a compiler that checks enum switches can point out an
    // enumerator added without a case. Action names do not all mirror the enumerators:
    // SplitViewVertical triggers actionSplitView, and CrossProfile triggers actionCross_section.
    // Check the form before changing a string.
    switch (operation) {
    case WindowOperation::SplitViewHorizontal: trigger("actionSplit_view_horizontal"); break;
    case WindowOperation::SplitViewVertical: trigger("actionSplitView"); break;
    // Called on the window directly, so no action's enabled state is consulted here, unlike in the
    // cases that use trigger().
    case WindowOperation::CenterViewClick: window.centerViewClick(); break;
    case WindowOperation::CrossProfile: trigger("actionCross_section"); break;
    case WindowOperation::BrokenCrossProfile: trigger("actionBroken_cross_section"); break;
    case WindowOperation::Distance3D: trigger("actionDistance_3D"); break;
    case WindowOperation::Area2D: trigger("actionArea_2D"); break;
    case WindowOperation::SnapControlClick: window.snapControlClick(); break;
    case WindowOperation::PlacePointMarker: trigger("actionPlace_point_marker"); break;
    case WindowOperation::AddCloud: trigger("actionOpen_point_cloud"); break;
    case WindowOperation::AddImage: trigger("actionOpen_image"); break;
    case WindowOperation::AddWms: trigger("actionOpen_WMS"); break;
    case WindowOperation::DefineDownloadRange: window.getVexalServerAreaDefineTrigger(); break;
    case WindowOperation::ClearProject: trigger("actionClear_Project_Data"); break;
    case WindowOperation::LoadConfig: trigger("actionOpen_configuration"); break;
    case WindowOperation::SaveConfig: trigger("actionSave_configuration"); break;
    case WindowOperation::SaveConfigAs: trigger("actionSave_project_as"); break;
    case WindowOperation::ExportConfig: trigger("actionExport_project"); break;
    case WindowOperation::ChooseCoordinateSystem: trigger("actionSelect_coordinate_system"); break;
    case WindowOperation::CreateDensityMap: trigger("actionCreate_density_map"); break;
    case WindowOperation::ClearCache: trigger("actionClear_cache"); break;
    case WindowOperation::Settings: trigger("action_Settings"); break;
    case WindowOperation::HotKeysDialog: trigger("actionHot_Keys"); break;
    case WindowOperation::HelpIndex: trigger("actionIndex"); break;
    // close() sends a close event, which the window may refuse, so the program can still be
    // running afterwards.
    case WindowOperation::Exit: window.close(); break;
    case WindowOperation::ToggleDocks: window.toggleDockWindows(true); break;
    // Disabled while no mission is loaded: the hot key then does nothing, as the menu entry.
    case WindowOperation::ShowDataOnTrajectoryPoint: trigger("actionShow_data_on_trajectory_point"); break;
    case WindowOperation::SendViewCoords: trigger("actionSend_coords"); break;
    }
}

namespace {

// Translates the command's dock enumerator into the window's dock id. The result may be null, and
// both callers test it before use.
QDockWidget* dockOf(const MainWindow& window, CommandDock dock)
{
    switch (dock) {
    case CommandDock::Camera: return window.dock(MainWindow::CameraDockId);
    case CommandDock::ClippingBox: return window.dock(MainWindow::ClippingDockId);
    case CommandDock::CrossSection: return window.dock(MainWindow::CrossDockId);
    case CommandDock::ProjectManager: return window.dock(MainWindow::ProjectDockId);
    case CommandDock::DisplayOptions: return window.dock(MainWindow::DisplayOptionsDockId);
    case CommandDock::PropertyInspector: return window.dock(MainWindow::PropertyDockId);
    case CommandDock::DisplayMode: return window.dock(MainWindow::DisplayModeDockId);
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer;
    // callers then treat it as a missing dock.
    return nullptr;
}

} // namespace

bool WindowCommandTargets::isDockVisible(CommandDock dock) const
{
    QDockWidget* widget = dockOf(window, dock);
    // A missing dock counts as not visible. A dock docked in a window that is itself not shown
    // also gives false, since isVisible() takes the parents into account.
    return widget && widget->isVisible();
}

void WindowCommandTargets::setDockVisible(CommandDock dock, bool visible)
{
    if (QDockWidget* widget = dockOf(window, dock))
        widget->setVisible(visible);
}

// CameraDefine belongs to the camera dock and is settled first. The remaining buttons are taken to
// be on the clipping-box dock, so a button added for another dock needs its own branch ahead of
// that part.
void WindowCommandTargets::pressDockButton(DockButton button)
{
    if (button == DockButton::CameraDefine) {
        if (CameraDock* dock = window.getCameraDock())
            dock->pbDefineClick();
        return;
    }
    // qobject_cast gives null both for a null pointer and for a dock of another class, so the one
    // test below covers the two cases.
    auto* dock = qobject_cast<ClippingBoxDock*>(window.getClippingBoxDock());
    if (!dock)
        return;
    // Reset and push are tested by name and the last branch takes whatever is left, so a new
    // clipping-box button would run the function editor until it gets a test of its own.
    if (button == DockButton::ClippingBoxReset)
        dock->resetPbClick();
    else if (button == DockButton::ClippingBoxPush)
        dock->pushPbClick();
    else
        dock->editFuncPbClick();
}

QStringList WindowCommandTargets::autoSplits() const
{
    return window.getAutoSplits();
}

void WindowCommandTargets::autoSplit(int position)
{
    // A negative position means the first entry: -1 becomes 0, while 3 stays 3.
    window.applyAutoSplit(position < 0 ? 0 : position);
}

void WindowCommandTargets::documentActionClick(int position)
{
    // The position is narrowed to short, so callers must keep it within -32768 to 32767.
    window.documentActionClick(short(position));
}

void WindowCommandTargets::operationToolBarClick(const QString& text)
{
    window.operationTollBarClick(text);
}

void WindowCommandTargets::crossSectionMove(const QString& text)
{
    window.moveCrossSection(text);
}

void WindowCommandTargets::startTool(SelectionTool tool)
{
    // getEditorPtr() returns a reference despite its name. Casting its address, not the reference,
    // gives null instead of an exception when the window holds another IWindowEditor
    // implementation.
    auto* windowEditor = dynamic_cast<WindowEditor*>(&window.getEditorPtr());
    // The starting value only keeps the variable initialised; the cases below replace it for the
    // listed tools.
    EditorTool editorTool = EditorTool::Rect;
    switch (tool) {
    case SelectionTool::OverLine: editorTool = EditorTool::OverLine; break;
    case SelectionTool::UnderLine: editorTool = EditorTool::UnderLine; break;
    case SelectionTool::Rectangle: editorTool = EditorTool::Rect; break;
    case SelectionTool::Shape: editorTool = EditorTool::Shape; break;
    case SelectionTool::Road: editorTool = EditorTool::Road; break;
    case SelectionTool::RectangleInfo: editorTool = EditorTool::RectInfo; break;
    case SelectionTool::ShapeInfo: editorTool = EditorTool::ShapeInfo; break;
    }
    // Unlike the tool bars, a hot key only pushes the tool: the editor's mode (and a pending
    // ActiveZ definition) stays as the user left it.
    // A tool that cannot start (no cloud) says why itself.
    if (windowEditor)
        windowEditor->startSelectionTool(editorTool);
    else
        partMissing("selection tools");
}

// Guards the other view methods: they call it before reaching through the renderer, so an unknown
// id or a window without a renderer is harmless to them.
bool WindowCommandTargets::hasView(int viewId) const
{
    Renderer* renderer = window.getRendererPtr();
    return renderer && renderer->getView(viewId);
}

QSet<quint16> WindowCommandTargets::cloudClasses(int viewId) const
{
    // The second lookup runs only after hasView() has succeeded, which is what makes dereferencing
    // the renderer valid here.
    const ViewPtr view = hasView(viewId) ? window.getRendererPtr()->getView(viewId) : ViewPtr();
    // An unknown view and a view with no classes both give an empty set; call hasView() first
    // where the difference matters.
    return view ? view->getDisplayOptions().getCloudClasses() : QSet<quint16>();
}

QSet<quint16> WindowCommandTargets::modelClasses(int viewId) const
{
    const ViewPtr view = hasView(viewId) ? window.getRendererPtr()->getView(viewId) : ViewPtr();
    return view ? view->getDisplayOptions().getModelClasses() : QSet<quint16>();
}

void WindowCommandTargets::setCloudClasses(int viewId, const QSet<quint16>& classes)
{
    // Changes the display options without asking for a render here, unlike setModelClasses().
    if (hasView(viewId))
        window.getRendererPtr()->getView(viewId)->getDisplayOptions().setCloudClasses(classes);
}

void WindowCommandTargets::setModelClasses(int viewId, const QSet<quint16>& classes)
{
    if (!hasView(viewId))
        return;
    window.getRendererPtr()->getView(viewId)->getDisplayOptions().setModelClasses(classes);
    // The render is requested after the new classes are stored, so that it draws with them.
    window.getRendererPtr()->requestFullRender(viewId, true);
}

QSize WindowCommandTargets::viewportSize(int viewId) const
{
    // The default QSize is -1 by -1 and not valid, so callers can tell a missing view from an
    // empty viewport of 0 by 0.
    if (!hasView(viewId))
        return QSize();
    const Viewport& viewport = window.getRendererPtr()->getView(viewId)->getViewportRect();
    return QSize(viewport.getWidth(), viewport.getHeight());
}

void WindowCommandTargets::translateCamera(int viewId, int dx, int dy)
{
    if (hasView(viewId))
        window.getRendererPtr()->getView(viewId)->translateByVector(0, 0, dx, dy);
}

void WindowCommandTargets::setCameraTop(int viewId)
{
    if (hasView(viewId))
        window.getRendererPtr()->setCameraTop(viewId);
}

void WindowCommandTargets::zoomBoundingBox(int viewId, const SDoubleBBox& box)
{
    if (hasView(viewId))
        window.getRendererPtr()->getView(viewId)->zoomBoundingBox(box);
}

void WindowCommandTargets::addMarkerGroup(const QString& name)
{
    // New groups start in opaque red: full red, no green or blue, alpha 255.
    if (WindowMarkers* markers = window.windowMarkers())
        markers->groups().addMarkerGroup(name, QColor(255, 0, 0, 255), 1, true);
    else
        partMissing("marker groups");
}

void WindowCommandTargets::startPlacement(MarkerPlacement kind)
{
    // The panel is dereferenced before the switch, so it must exist even for Point, which goes
    // through a form action instead.
    ProjectManagerWidget& panel = *window.getProjectMngr();
    switch (kind) {
    case MarkerPlacement::Point: trigger("actionPlace_point_marker"); break;
    case MarkerPlacement::Line: panel.placeLineMarker(); break;
    case MarkerPlacement::Shape: panel.placeShapeMarker(); break;
    case MarkerPlacement::Circle: panel.placeCircleMarker(); break;
    case MarkerPlacement::RelativeZ: panel.placeDzMarker(); break;
    }
}

// Sets up the placement dialogs ahead of a later placement. Without marker parts the request is
// dropped without a log line, unlike in addMarkerGroup().
void WindowCommandTargets::setFixedName(MarkerPlacement kind, bool fixed, const QString& name)
{
    WindowMarkers* markers = window.windowMarkers();
    if (!markers)
        return;
    switch (kind) {
    case MarkerPlacement::Point: markers->pointDialog().setFixedName(fixed, name); break;
    // Lines and shapes share one dialog, so a name fixed for Line holds for Shape too, and the
    // later call wins.
    case MarkerPlacement::Line:
    case MarkerPlacement::Shape: markers->shapeDialog().setFixedName(fixed, name); break;
    case MarkerPlacement::Circle: markers->circleDialog().setFixedName(fixed, name); break;
    // Relative Z takes no fixed name here, though setGroup() does reach its dialog.
    case MarkerPlacement::RelativeZ: break;
    }
}

void WindowCommandTargets::setGroup(MarkerPlacement kind, const QString& group)
{
    WindowMarkers* markers = window.windowMarkers();
    if (!markers)
        return;
    switch (kind) {
    case MarkerPlacement::Point: markers->pointDialog().setGroup(group); break;
    // As with fixed names, the group set for Line is also the group for Shape.
    case MarkerPlacement::Line:
    case MarkerPlacement::Shape: markers->shapeDialog().setGroup(group); break;
    case MarkerPlacement::Circle: markers->circleDialog().setGroup(group); break;
    case MarkerPlacement::RelativeZ: markers->dzDialog().setGroup(group); break;
    }
}

// Overload chosen by the enum type. Deleting goes through form actions, the other operations
// straight to the panel, which must exist in either case.
void WindowCommandTargets::runOperation(MarkerOperation operation)
{
    ProjectManagerWidget& panel = *window.getProjectMngr();
    switch (operation) {
    case MarkerOperation::Rename: panel.renameMarker(); break;
    case MarkerOperation::Delete: trigger("actionDelete_marker"); break;
    case MarkerOperation::DeleteAll: trigger("actionDelete_all_markers"); break;
    case MarkerOperation::Sort: panel.on_actionSort_markers_triggered(); break;
    case MarkerOperation::Load: panel.on_actionLoad_markers_triggered(); break;
    case MarkerOperation::Save: panel.on_actionSave_markers_triggered(); break;
    }
}

QStringList WindowCommandTargets::classificationLayouts() const
{
    auto* windowEditor = dynamic_cast<WindowEditor*>(&window.getEditorPtr());
    return windowEditor ? windowEditor->editor().getClassOpDialogPtr().getOutLayouts() : QStringList();
}

void WindowCommandTargets::applyClassificationLayout(const QString& name)
{
    auto* windowEditor = dynamic_cast<WindowEditor*>(&window.getEditorPtr());
    // The editor can be present while its settings have no dock widget, so both are tested before
    // a layout is touched.
    if (!windowEditor || !windowEditor->editor().getClassOpDialogPtr().dockWidget()) {
        partMissing("classification layouts");
        return;
    }
    windowEditor->editor().getClassOpDialogPtr().layoutOverwrite(name);
    // The layout is written into the settings first, then the editor is told to take up the
    // current template. This is the slot that the settings dock's own signalUpdateCurrentTemplate
    // is connected to in WindowEditor.
    windowEditor->editor().slotSetCurrentTemplate();
}

void WindowCommandTargets::toggleClassificationSettings()
{
    // Asks through the IWindowEditor interface, so no cast to WindowEditor is needed here.
    QDockWidget* dock = window.getEditorPtr().classificationDock();
    if (!dock) {
        partMissing("classification settings");
        return;
    }
    if (dock->isVisible()) {
        dock->hide();
        return;
    }
    dock->show();
    // Showing alone can leave the dock behind others in a tab group or under another floating
    // window.
    dock->raise();
}

QStringList WindowCommandTargets::loadedCloudFiles() const
{
    QStringList files;
    // Names come in the order of the application-wide cloud list, read afresh on each call.
    for (int i = 0; i < appstate.LASfiles.count(); ++i)
        files << appstate.LASfiles.GetNameAt(i);
    return files;
}

void WindowCommandTargets::updateSourceFile(const QString& fileName)
{
    IWindowEditor& editor = window.getEditorPtr();
    // Saves only when the file has pending edits, so a file without them is not written by this
    // command.
    if (editor.hasUncommittedEdits(fileName))
        editor.saveEdits(fileName);
}
