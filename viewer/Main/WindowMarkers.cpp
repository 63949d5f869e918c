/*
 * Carries marker work between the project panel, the placement dialogs and the view window's
 * function stack. A tool request from the panel enters through startMarkerTool: picking tools
 * start at once, placing tools get their dialog prepared and go on through the main window. The
 * tool methods start a function on the stack with a bundle from toolParts. For the project file,
 * markers are converted between Marker and SProjectMarker on their way to and from the panel. The
 * destructor still calls the marker parts, the panel and the views, so all three must outlive this
 * object.
 */
#include "Main/WindowMarkers.h"

#include "Main/MainWindow.h"

#include "FunctionStack/FunctionStack.h"
#include "Markers/Dialogs/MarkerPlacementDialogs.h"
#include "Markers/DzMarkerFunction.h"
#include "Markers/MarkerParts.h"
#include "Markers/MarkerPickingTools.h"
#include "Markers/MarkerPlacingTools.h"
#include "Markers/NewCircleMarkerFunction.h"
#include "Markers/NewShowDataOnTrajectoryPoint.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/treeModel.h"
#include "Renderer/Renderer.h"
#include "Settings/IProjectLoadTarget.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

#include <QAction>
#include <QDialog>
#include <QToolBar>

WindowMarkers::WindowMarkers(MainWindow& window, MarkerParts& markers, ProjectManagerWidget& panel, ViewWindow& views)
    : m_window(window), m_markers(markers), m_panel(panel), m_views(views)
{
    MarkerGroupsProperties& groups = markers.groups();
    // Markers without a group belong to "Default" (red): a new user has it from the start.
    groups.getMarkerGroup(QString());
    // The dialogs are held as plain pointers because their parent window deletes them; the
    // destructor must not. They stay valid as long as the window does.
    m_point = new PointMarkerDialog(groups, &window);
    m_shape = new ShapeMarkerDialog(groups, &window);
    m_circle = new CircleMarkerDialog(groups, &window);
    m_dz = new DzMarkerDialog(groups, appstate.precisionDzMarkers, [&window] { window.forceRenderingEngineRepaint(); },
                              &window);
    // The casts give the braced list one element type, which the loop needs. QDialog::finished
    // comes after accepting as well as rejecting, so either way of closing a placement dialog
    // returns the stack to the idle tool.
    for (QDialog* d : {static_cast<QDialog*>(m_point), static_cast<QDialog*>(m_shape),
                       static_cast<QDialog*>(m_circle), static_cast<QDialog*>(m_dz)})
        QObject::connect(d, &QDialog::finished, &views, [&views] { views.getFunctionStack().startIdleFunction(); });
    QObject::connect(&views, &ViewWindow::NewPointMarkerFunctionOutput, m_point,
                     &PointMarkerDialog::pointMarkerOutput);
    QObject::connect(&views, &ViewWindow::DzMarkerFunctionOutput, m_dz, &DzMarkerDialog::setRelativeLenght);

    // The panel files the markers from now on; the markers already listed stay listed.
    markers.list().setSink(&panel);
    // The panel receives this object as its way back to the tools. The four dialogs must exist by
    // now, since prepareDialog and resetMarkerCounters use their pointers without a null check.
    panel.setMarkers(markers.list(), groups, *this);
    // Connected by member pointer and not by lambda, so that the destructor can name the very same
    // connection and cut it.
    QObject::connect(&panel, &ProjectManagerWidget::markerAdded, &views, &ViewWindow::ChangeMarkerVisibility);
    connectActions();
}

WindowMarkers::~WindowMarkers()
{
    m_markers.groups().setGroupAdded({});
    // The list goes back to the sink of the marker parts. Otherwise it would keep the panel's
    // address after the panel is gone, and the next marker change would reach a dead object.
    m_markers.list().setSink(&m_markers.sink());
    QObject::disconnect(&m_panel, &ProjectManagerWidget::markerAdded, &m_views, &ViewWindow::ChangeMarkerVisibility);
}

void WindowMarkers::connectActions()
{
    MarkersList& list = m_markers.list();
    ProjectManagerWidget* panel = &m_panel;
    // Skips actions that were not made, and drops the checked flag of QAction::triggered so that
    // slots without parameters fit. The receiver is also the connection's context: when the panel
    // is destroyed, Qt removes these connections and the captured pointer is not used again.
    auto on = [](QAction* action, auto* receiver, auto slot) {
        if (action)
            QObject::connect(action, &QAction::triggered, receiver, [receiver, slot] { (receiver->*slot)(); });
    };
    on(list.ActionPlacePointMarker, panel, &ProjectManagerWidget::placePointMarker);
    on(list.ActionPlaceLineMarker, panel, &ProjectManagerWidget::placeLineMarker);
    on(list.ActionPlaceShapeMarker, panel, &ProjectManagerWidget::placeShapeMarker);
    on(list.ActionPlaceCircleMarker, panel, &ProjectManagerWidget::placeCircleMarker);
    on(list.ActionPlaceDzMarker, panel, &ProjectManagerWidget::placeDzMarker);
    // deleteMarker is overloaded in the panel, and the helper's auto parameter cannot choose
    // between overloads. qOverload<> with no types picks the one without arguments.
    on(list.ActionDeleteMarker, panel, qOverload<>(&ProjectManagerWidget::deleteMarker));
    on(list.ActionRenameMarker, panel, &ProjectManagerWidget::renameMarker);
    on(list.ActionRenameMarkerFromList, panel, &ProjectManagerWidget::on_renameMarker_clicked);
    on(list.ActionDeleteMarkerFromList, panel, &ProjectManagerWidget::deleteMarkerFromList);
    on(list.ActionDeleteAllMarkers, panel, &ProjectManagerWidget::on_actionDelete_all_markers_triggered);
    on(list.ActionLoadMarkers, panel, &ProjectManagerWidget::on_actionLoad_markers_triggered);
    on(list.ActionSaveMarkers, panel, &ProjectManagerWidget::on_actionSave_markers_triggered);
    on(list.ActionSortMarkers, panel, &ProjectManagerWidget::on_actionSort_markers_triggered);
}

// Adds up to eleven of the thirteen connected actions: nine before the separator, then load and
// save. The two "FromList" actions are connected to the panel but left out of the bar. Null
// actions are skipped, while the separator is added in any case.
void WindowMarkers::fillToolBar(QToolBar& bar) const
{
    const MarkersList& list = m_markers.list();
    for (QAction* action : {list.ActionPlacePointMarker, list.ActionPlaceLineMarker, list.ActionPlaceShapeMarker,
                            list.ActionPlaceCircleMarker, list.ActionPlaceDzMarker, list.ActionRenameMarker,
                            list.ActionDeleteMarker, list.ActionDeleteAllMarkers, list.ActionSortMarkers})
        if (action)
            bar.addAction(action);
    bar.addSeparator();
    for (QAction* action : {list.ActionLoadMarkers, list.ActionSaveMarkers})
        if (action)
            bar.addAction(action);
}

MarkerGroupsProperties& WindowMarkers::groups() const { return m_markers.groups(); }

// Fills the four marker fields only; the others keep the defaults of ToolDialogs.
// WindowMeasures::toolDialogs supplies the distance and area fields in the same way.
ToolDialogs WindowMarkers::toolDialogs() const
{
    ToolDialogs d;
    d.pointMarker = m_point;
    d.shapeMarker = m_shape;
    d.circleMarker = m_circle;
    d.dzMarker = m_dz;
    return d;
}

MarkerToolParts WindowMarkers::toolParts()
{
    // Initialised by position, so the order must follow the fields of MarkerToolParts. The panel
    // is passed twice because it fills two places in the bundle.
    return MarkerToolParts{m_markers.list(), m_markers.groups(), m_markers.appearance(), m_panel, m_panel,
                           *m_point,         *m_shape,           *m_circle,               *m_dz,   appstate.precisionDzMarkers};
}

// ---- the tools ----

void WindowMarkers::pointMarker() { m_views.getFunctionStack().start<NewPointMarkerFunction>(toolParts()); }

// Lines and shapes share one function class; the flag is true for a line and false for a shape.
void WindowMarkers::lineMarker() { m_views.getFunctionStack().start<NewShapeMarkerFunction>(toolParts(), true); }

void WindowMarkers::shapeMarker() { m_views.getFunctionStack().start<NewShapeMarkerFunction>(toolParts(), false); }

void WindowMarkers::circleMarker() { m_views.getFunctionStack().start<NewCircleMarkerFunction>(toolParts()); }

void WindowMarkers::dzMarker() { m_views.getFunctionStack().start<DzMarkerFunction>(toolParts()); }

void WindowMarkers::startRenameFunction()
{
    m_views.getFunctionStack().start<RenameMarkerFunction>(toolParts());
}

void WindowMarkers::deleteMarker()
{
    m_views.getFunctionStack().start<deleteMarkerFunction>(toolParts());
}

void WindowMarkers::showDataOnTrajectoryPoint(bool active)
{
    FunctionStack& stack = m_views.getFunctionStack();
    if (active) {
        // Switching on starts the tool. Switching off pops it only while it is on top of the
        // stack, so a tool started over it in the meantime is not removed by mistake.
        ShowDataOnTrajectory();
    } else if (stack.getFunctionOnTop() == ShowDataOnTrajectoryFunctionId) {
        stack.popFunction();
    }
}

void WindowMarkers::ShowDataOnTrajectory()
{
    FunctionStack& stack = m_views.getFunctionStack();
    stack.start<NewShowDataOnTrajectoryPoint>();
    // The started tool is looked up at the last index, size() - 1: with three functions on the
    // stack that is index 2. If another type lies there the cast gives null and nothing is
    // connected. Each start needs its own connection, because the signal belongs to the tool
    // object, not to the stack.
    if (auto tool = stack.functionAt(stack.size() - 1).dynamicCast<NewShowDataOnTrajectoryPoint>())
        QObject::connect(tool.data(), &NewShowDataOnTrajectoryPoint::showDataOnTrajectoryPoint, &m_window,
                         [this](const CVector3d& p, const CVector3d& d) { m_window.showDataAtTrajectoryPoint(p, d); });
}

void WindowMarkers::prepareDialog(MarkerTool tool)
{
    switch (tool) {
    case MarkerTool::Point: m_point->setFixedName(false, QString()); break;
    // Line and Shape use the same dialog, so the mode has to be set on each request; otherwise the
    // dialog would keep the mode of the tool used before.
    case MarkerTool::Line:
        m_shape->setLineMarker();
        m_shape->setFixedName(false, QString());
        break;
    case MarkerTool::Shape:
        m_shape->setShapeMarker();
        m_shape->setFixedName(false, QString());
        break;
    case MarkerTool::Circle: m_circle->setFixedName(false, QString()); break;
    // The remaining tools, the dz marker among them, have nothing to prepare here.
    default: break;
    }
}

void WindowMarkers::startMarkerTool(MarkerTool tool)
{
    // Delete and Rename work on existing markers and need no placement dialog, so they start
    // directly and return. A request for Line, for example, falls through: prepareDialog puts
    // m_shape in line mode, then the window starts the placement. The dialog must be ready before
    // that call.
    switch (tool) {
    case MarkerTool::Delete: deleteMarker(); return;
    case MarkerTool::Rename: startRenameFunction(); return;
    default: break;
    }
    prepareDialog(tool);
    m_window.startMarkerPlacement(tool);
}

void WindowMarkers::startCenterView() { m_views.getFunctionStack().startCenterFunction(); }

void WindowMarkers::resetMarkerCounters()
{
    m_circle->resetMarkerCounter();
    m_point->resetMarkerCounter();
    m_shape->resetMarkerCounter();
}

void WindowMarkers::redrawMarkers()
{
    // The overlay is brought up to date first, then the full render of all views is requested.
    m_views.ChangeMarkerVisibility();
    m_window.getRendererPtr()->requestFullRenderAllViews();
}

// ---- the list as the window's actions see it ----

int WindowMarkers::getCount() const { return int(m_markers.list().getCount()); }

void WindowMarkers::DeleteAll()
{
    // Empties the marker branch of the panel's tree, where WindowMarkerList::DeleteAll empties the
    // list directly.
    m_panel.model()->marker->removeAll();
    m_panel.checkGo();
}

// ---- the project file ----

QStringList WindowMarkers::markerFiles() const
{
    QStringList files = m_panel.getMarkerFiles();
    // Only entries equal to "Cache" in full and in the same case are dropped, however many there
    // are. A path that merely contains the word stays.
    files.removeAll(QStringLiteral("Cache"));
    return files;
}

QList<SProjectMarker> WindowMarkers::unsavedMarkers() const
{
    // The panel hands out pointers to its markers; the converted values returned here no longer
    // depend on them.
    QList<SProjectMarker> markers;
    for (const Marker* m : m_panel.getUnsavedMarkers())
        markers << MarkerParts::toProjectMarker(*m);
    return markers;
}

void WindowMarkers::addUnsavedMarker(const SProjectMarker& marker)
{
    // The empty second argument stands for no file, so the marker is filed as one that belongs to
    // none.
    m_panel.addMarker(MarkerParts::fromProjectMarker(marker), QString());
}

bool WindowMarkers::editedMarkerFile(const QString& path, QList<SProjectMarker>& markers) const
{
    QList<Marker*> edited;
    // On false the caller's list is left untouched. On true it is cleared before filling, so old
    // entries never mix with the file's markers; if the panel reports none, the result is true
    // with an empty list.
    if (!m_panel.editedMarkerFile(path, edited))
        return false;
    markers.clear();
    // as_const keeps the loop from detaching the Qt list, which would copy it if it were shared.
    for (const Marker* m : std::as_const(edited))
        markers << MarkerParts::toProjectMarker(*m);
    return true;
}

void WindowMarkers::addEditedMarkerFile(const QString& path, const QList<SProjectMarker>& markers)
{
    // All markers are converted first and handed over in one call, together with the path they
    // belong to.
    QList<Marker> made;
    for (const SProjectMarker& m : markers)
        made << MarkerParts::fromProjectMarker(m);
    m_panel.addEditedMarkerFile(path, made);
}

void WindowMarkers::markerEditsKept() { m_panel.markerEditsKept(); }

