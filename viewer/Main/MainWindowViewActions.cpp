// The actions on the views: manual splits and the eight automatic layouts, the tools (their
// helper windows follow the function stack, ToolHelperWindow), the view toggles, the
// cross-section tool bar and the removal of all markers.
#include "Main/MainWindow.h"

#include "Main/IMainWindowDialogs.h"
#include "Main/IWindowParts.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowDocument.h"
#include "Main/WindowMarkers.h"
#include "Main/WindowPageTools.h"
#include "ProjectManager/ProjectManagerWidget.h"

#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

#include <QAction>
#include <QComboBox>

#include <algorithm>
#include <map>

// Guards the tools that need points. It tells the user itself when no provider is there, so a
// caller only has to return on false and must not show a second message.
bool MainWindow::needsCloud(const QString& message)
{
    if (getRendererPtr()->hasPointProviders())
        return true;
    dialogs().message(this, MessageKind::Information, tr("Information"), message);
    return false;
}

// --- layouts ---

void MainWindow::splitViewHorizontal()
{
    viewWindow->startSplitViewHorizontalFunction();
    disableSplitsWhenFull();
}

void MainWindow::splitViewVertical()
{
    viewWindow->startSplitViewVerticalFunction();
    disableSplitsWhenFull();
}

// Called after each manual split. It only ever disables the two actions, and does so once four
// views exist; with three or fewer it leaves them as they are.
void MainWindow::disableSplitsWhenFull()
{
    if (getRendererPtr()->getViewportSplitter().getNumberOfViewports() >= 4) {
        ui->actionSplit_view_horizontal->setEnabled(false);
        ui->actionSplitView->setEnabled(false);
    }
}

QStringList MainWindow::getAutoSplits() const
{
    QStringList texts;
    for (const QAction* action : ui->autoSplitActions())
        texts << action->text();
    return texts;
}

// The index is used as the layout number without any mapping. A number that autoSplitFunc does not
// know ends in a single view.
void MainWindow::applyAutoSplit(int index)
{
    autoSplitFunc(short(index));
}

// Rebuilds the layout from scratch: measure the views, keep their display options, reduce them to
// one view, split that again and give the options back by view id. Measuring and keeping must come
// first, because closing a view loses both its place and its options.
void MainWindow::autoSplitFunc(short autoId)
{
    Renderer& renderer = *getRendererPtr();
    ViewportSplitter& splitter = renderer.getViewportSplitter();

    // Half the extent of the views, in viewport pixels (origin bottom left).
    QList<int> ids;
    int right = 0;
    int top = 0;
    int firstWidth = 0;
    int firstHeight = 0;
    // The largest right and top edges give the extent of all views together, whatever the present
    // layout. Edges of 1000 and 800 give w = 500 and h = 400, the centre that the splits below are
    // built around.
    for (ViewportIteratorPtr it = splitter.getViewportIterator(); it->hasNext();) {
        const Viewport viewport = it->getNext();
        if (ids.isEmpty()) {
            firstWidth = viewport.getWidth();
            firstHeight = viewport.getHeight();
        }
        ids << viewport.getId();
        right = std::max(right, viewport.getXMax());
        top = std::max(top, viewport.getYMax());
    }
    const int w = right / 2;
    const int h = top / 2;

    // Each view's display options come back after the new layout, by view id.
    std::map<int, ViewDisplayOptions> kept;
    // An id without a view is skipped here and gets default options at the end if the new layout
    // uses it.
    for (int id : std::as_const(ids))
        if (const ViewPtr view = renderer.getView(id))
            kept.emplace(id, view->getDisplayOptions());

    // View 1 is the one that stays, so its id and options carry over. The loops run over the
    // copied ids, as closing views changes the splitter's own list.
    if (ids.contains(1)) {
        for (int id : std::as_const(ids))
            if (id != 1)
                renderer.closeView(id);
    } else {
        // Without view 1 a new view is split off before the old ones are closed, so that one is
        // left over. The new view is not closed with them, because ids was filled before this
        // split.
        splitter.splitAt(firstWidth / 2, firstHeight / 2);
        for (int id : std::as_const(ids))
            renderer.closeView(id);
    }

    // One cut: a point inside the view to be divided, and the direction.
    struct Split {
        int x, y;
        SplitType type;
    };
    QList<Split> splits;
    bool swapTwoAndThree = false;
    // The order of the cuts counts, since a later one divides a half made by the first. With w =
    // 500, layout 3 cuts at x = 500 and then at x = 499, inside the left half; layout 4 uses 501
    // and divides the right half. Y grows upwards, so h + 1 in layout 5 lies in the upper half and
    // h - 30 in layout 6 in the lower one.
    switch (autoId) {
    case 1: splits = {{w, h, LeftRight}}; break;
    case 2: splits = {{w, h, TopBottom}}; break;
    case 3: splits = {{w, h, LeftRight}, {w - 1, h, TopBottom}}; swapTwoAndThree = true; break;
    case 4: splits = {{w, h, LeftRight}, {w + 1, h, TopBottom}}; break;
    case 5: splits = {{w, h, TopBottom}, {w, h + 1, LeftRight}}; swapTwoAndThree = true; break;
    case 6: splits = {{w, h, TopBottom}, {w, h - 30, LeftRight}}; break;
    case 7: splits = {{w, h, LeftRight}, {w - 1, h, TopBottom}, {w + 1, h, TopBottom}}; break;
    default: break; // 0 ("Default") and unknown values: one view
    }
    for (const Split& s : std::as_const(splits))
        splitter.splitAt(s.x, s.y, s.type);
    // Layouts 3 and 5 divide the left or upper half again and have views 2 and 3 exchanged. This
    // must wait until all cuts are made, as both views have to exist.
    if (swapTwoAndThree)
        splitter.replace(2, 3);

    // keys() gives a list of its own, so the loop does not depend on the renderer's map while the
    // views are changed.
    for (int id : renderer.getCurrentViewportList().keys()) {
        const ViewPtr view = renderer.getView(id);
        if (!view)
            continue;
        const auto earlier = kept.find(id);
        // getDisplayOptions() gives a reference, so this writes into the view. Going from views 1
        // and 2 to layout 3, both get their earlier options back and view 3 starts with fresh
        // ones.
        view->getDisplayOptions() = earlier != kept.end() ? earlier->second : ViewDisplayOptions(id, renderer);
    }
    // Asked for last, so that the views are drawn with their restored options.
    renderer.requestFullRenderAllViews(false);
}

// --- tools ---

void MainWindow::distance3D()
{
    // Unlike the area tool, this one starts without a cloud check.
    parts().tools->distance3D();
}

void MainWindow::area2D()
{
    if (!needsCloud(tr("Area function requires at least one point cloud file attached.")))
        return;
    parts().tools->area2D();
}

// The three marker placements share one order: check for a cloud, prepare the marker dialog, then
// start the tool. Without m_windowMarkers the dialog step is left out and the tool still starts.
void MainWindow::placePointMarker()
{
    if (!needsCloud(tr("Place point marker function requires at least one point cloud file attached.")))
        return;
    if (m_windowMarkers)
        m_windowMarkers->prepareDialog(MarkerTool::Point);
    startMarkerPlacement(MarkerTool::Point);
}

void MainWindow::placeShapeMarker()
{
    if (!needsCloud(tr("Place shape marker function requires at least one point cloud file attached.")))
        return;
    if (m_windowMarkers)
        m_windowMarkers->prepareDialog(MarkerTool::Shape);
    startMarkerPlacement(MarkerTool::Shape);
}

void MainWindow::placeCircleMarker()
{
    if (!needsCloud(tr("Place circle marker function requires at least one point cloud file attached.")))
        return;
    if (m_windowMarkers)
        m_windowMarkers->prepareDialog(MarkerTool::Circle);
    startMarkerPlacement(MarkerTool::Circle);
}

// Maps a tool to its call on the marker tools. It makes no cloud check of its own, so callers that
// need one do it first. The switch has no default: a new MarkerTool value does nothing until it
// gets a case here.
void MainWindow::startMarkerPlacement(MarkerTool tool)
{
    IMarkerTools& tools = *parts().markerTools;
    switch (tool) {
    case MarkerTool::Point:
        tools.pointMarker();
        break;
    case MarkerTool::Line:
    case MarkerTool::Shape:
        if (tool == MarkerTool::Line)
            tools.lineMarker();
        else
            tools.shapeMarker();
        break;
    case MarkerTool::Circle:
        tools.circleMarker();
        break;
    case MarkerTool::RelativeHeight:
        tools.dzMarker();
        break;
    case MarkerTool::Delete: tools.deleteMarker(); break;
    case MarkerTool::Rename: tools.startRenameFunction(); break;
    }
}

void MainWindow::zoomToScale()
{
    viewWindow->zoomToScale();
}

void MainWindow::crossProfile()
{
    // The cloud check stands first, so the user is told about a missing cloud even when there are
    // no section tools.
    if (needsCloud(tr("Cross profile requires at least one point cloud file attached.")) && parts().sectionTools)
        parts().sectionTools->crossProfile();
}

void MainWindow::brokenCrossProfile()
{
    if (needsCloud(tr("Cross profile requires at least one point cloud file attached.")) && parts().sectionTools)
        parts().sectionTools->brokenCrossProfile();
}

void MainWindow::defineCamera()
{
    viewWindow->defineCamera();
}

void MainWindow::editClippingBox()
{
    // The clipping box needs no cloud; without section tools the call does nothing.
    if (parts().sectionTools)
        parts().sectionTools->editClippingBox();
}

void MainWindow::startAltitudePointFunction()
{
    if (m_document)
        m_document->pageTools().starts().startAltitudePointFunction();
}

void MainWindow::startRenameMarkerFunction()
{
    parts().markerTools->startRenameFunction();
}

void MainWindow::on_actionDelete_all_markers_triggered()
{
    // The count is checked before the question, so nobody is asked to confirm the deletion of
    // nothing.
    if (parts().markers->getCount() == 0) {
        dialogs().message(this, MessageKind::Information, tr("Information"), tr("There are no markers to delete."));
        return;
    }
    // The project's one question, as the panel's own entry asks it.
    if (!mayDiscardWork(DiscardingAction::DeleteAllMarkers, QString()))
        return;
    parts().markers->DeleteAll();
    // The markers are gone from the list by now, so the redraw shows the views without them.
    ViewWindowRedraw(false);
}

void MainWindow::deleteMarker()
{
    // Goes through the project panel, whereas the Delete tool in startMarkerPlacement goes to the
    // marker tools.
    projectMngr->deleteMarker();
}

// --- toggles ---

void MainWindow::on_actionHaircross_triggered(bool checked)
{
    getRendererPtr()->setHaircrossEnabled(checked);
}

void MainWindow::on_actionCenterOnPoint_triggered(bool checked)
{
    getRendererPtr()->setCenterViewOnPoint(checked);
}

void MainWindow::on_actionSnap_control_triggered(bool checked)
{
    viewWindow->setSnapper(checked);
}

void MainWindow::on_actionView_perspective_triggered()
{
    // The state is stored before the redraw is requested. perspectiveToggled below neither stores
    // it nor asks for a redraw; it only tells the view window.
    appstate.isPerpectiveView = ui->actionView_perspective->isChecked();
    ViewWindowRedraw(false);
}

void MainWindow::perspectiveToggled(bool checked)
{
    viewWindow->perspectiveToggled(checked);
}

void MainWindow::showSceneBoundingBox(bool visible)
{
    viewWindow->showSceneBoundingBox(visible);
}

void MainWindow::showSceneBoundingSphere(bool visible)
{
    viewWindow->showSceneBoundingSphere(visible);
}

void MainWindow::showModelWireframe(bool visible)
{
    getRendererPtr()->setModelWireframe(visible);
    // The repaint follows the switch, so the frame it forces is drawn in the new mode.
    getRendererPtr()->forceRenderingEngineRepaint();
}

void MainWindow::showCube(bool visible)
{
    viewWindow->showCube(visible);
}

void MainWindow::showAxes(bool visible)
{
    viewWindow->showAxes(visible);
}

// --- cross-section tool bar ---

void MainWindow::moveSection(char key, const char* fast, const char* slow, const char* normal)
{
    // The key picks one of the three words: 's' the fast one, 'c' the slow one, 'n' the normal
    // one. trig_actionMoveLeft('c') thus sends "SlowLeft"; other keys move nothing.
    ICrossSectionDock* dock = parts().crossSection;
    if (!dock)
        return;
    // The English words: the dock knows them in every language, as hot-key files give them.
    switch (key) {
    case 's': dock->moveClick(QLatin1String(fast)); break;
    case 'c': dock->moveClick(QLatin1String(slow)); break;
    case 'n': dock->moveClick(QLatin1String(normal)); break;
    default: break;
    }
}

void MainWindow::moveCrossSection(const QString& direction)
{
    // Here the direction is passed on as given, without the choice by key that moveSection makes.
    if (ICrossSectionDock* dock = parts().crossSection)
        dock->moveClick(direction);
}

void MainWindow::trig_actionMoveBack(char key)
{
    // QT_TR_NOOP only marks the words for the translation tools. At run time they stay English, as
    // the dock expects them.
    moveSection(key, QT_TR_NOOP("FastBackward"), QT_TR_NOOP("SlowBackward"), QT_TR_NOOP("Backward"));
}

void MainWindow::trig_actionMoveForw(char key)
{
    moveSection(key, QT_TR_NOOP("FastForward"), QT_TR_NOOP("SlowForward"), QT_TR_NOOP("Forward"));
}

void MainWindow::trig_actionMoveLeft(char key)
{
    moveSection(key, QT_TR_NOOP("FastLeft"), QT_TR_NOOP("SlowLeft"), QT_TR_NOOP("Left"));
}

void MainWindow::trig_actionMoveRight(char key)
{
    moveSection(key, QT_TR_NOOP("FastRight"), QT_TR_NOOP("SlowRight"), QT_TR_NOOP("Right"));
}

// Carries a choice from the tool bar's copy of the list to the dock's own list;
// update_comboDestViewCpy goes the other way. The position is passed on, so both lists must hold
// the same entries in the same order.
void MainWindow::activated_comboDestViewCpy(int index)
{
    ICrossSectionDock* dock = parts().crossSection;
    if (!dock || !dock->getComboDestView())
        return;
    dock->getComboDestView()->setCurrentIndex(index);
    // Called after the new index is set, and also when the same entry was picked again.
    dock->changeViewportData();
}

void MainWindow::update_comboDestViewCpy()
{
    // Cleared before the dock is looked for, so without a dock the copy is empty rather than out
    // of date.
    comboDestViewCpy->clear();
    ICrossSectionDock* dock = parts().crossSection;
    if (!dock || !dock->getComboDestView())
        return;
    const QComboBox& source = *dock->getComboDestView();
    for (int i = 0; i < source.count(); ++i)
        comboDestViewCpy->addItem(source.itemText(i));
    // Set after the items are in, because adding the first item to an empty combo box selects it.
    // An index of -1 leaves the copy without a selection, like its source.
    comboDestViewCpy->setCurrentIndex(source.currentIndex());
}

void MainWindow::replaceActionToCrossSection()
{
    if (parts().crossSection)
        parts().crossSection->setAction(ui->actionCross_section);
}

void MainWindow::replaceActionToBrokenSection()
{
    if (parts().crossSection)
        parts().crossSection->setAction(ui->actionBroken_cross_section);
}
