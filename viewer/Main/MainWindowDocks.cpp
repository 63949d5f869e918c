// The docks: their creation and placement, the group toggle with its remembered flags,
// bringing one to the front, the refresh after the set of views changed; the tool dialogs,
// the wiring after construction, and the view-window wrappers.
#include "Main/MainWindow.h"
#include "Main/WindowDocument.h"

#include "Main/MainWindowForm.h"
#include "Main/ViewerServices.h"
#include "Main/WindowMeasures.h"
#include "Main/WindowSections.h"

#include "Cameras/Dock/CameraDock.h"
#include "ClippingBox/ClippingBoxDock.h"
#include "CrossSections/Dock/CrossSectionDock.h"
#include "DisplayOptions/Dialogs/DisplayOptions.h"
#include "Documents/Document.h"
#include "FunctionStack/Dialogs/FunctionStackWidget.h"
#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/PropertyInspectors/PropertyInspectorWidget.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "Widgets/DockScrollArea.h"
#include "Widgets/FloatingWindowPlace.h"
#include "Widgets/ModalProgressDialog.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>

// The order of creation matters: the project panel comes first, since the display docks connect to
// it and the left-hand docks are tabbed onto it. The view window, the services and m_sections must
// exist beforehand. Each dock goes through place, so that it gets the same areas, menu entry and
// floating behaviour.
void MainWindow::createDocks(IProjectPanelDialogs& panelDialogs, const MainWindowSetup& setup)
{
    const Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
    // Any set of docks fits the screen: a dock of many controls scrolls them when a small
    // screen leaves it less than they want (the panel's tree and the inspector's browser
    // scroll on their own).
    enum Contents { Scrolled, ScrollingItself };
    // Wraps the contents before the dock enters the layout. The object name is read here, so a
    // dock needs its name before it is placed. The lambda captures locals by reference and must
    // not be kept beyond this call.
    auto place = [&](QDockWidget* dock, Qt::DockWidgetArea area, Contents contents = Scrolled) {
        if (contents == Scrolled)
            DockScrollArea::wrapContents(*dock);
        dock->setAllowedAreas(sides);
        addDockWidget(area, dock, Qt::Vertical);
        ui->menuWindow->addAction(dock->toggleViewAction());
        // Floated, it opens as every floating dock and tool window opens.
        FloatingWindowPlace::install(dock, this, dock->objectName());
    };

    ProjectPanelServices panel;
    // The window itself plays three roles for the panel: shell, notifier and inspector host.
    panel.shell = this;
    panel.notifier = this;
    panel.views = getRendererPtr();
    panel.inspectorHost = this;
    panel.dialogs = &panelDialogs;
    // conversions() goes through m_services, so the services have to be set before the docks are
    // created.
    panel.conversions = &conversions();
    panel.connections = &serverConnections();
    projectMngr = new ProjectManagerWidget(panel, this);
    place(projectMngr, Qt::LeftDockWidgetArea, ScrollingItself);

    // Also creates the display mode dock, which is placed further down together with the left-hand
    // group.
    createDisplayDocks(setup);
    place(displayOptions, Qt::RightDockWidgetArea);

    propertyInspectorDock = new PropertyInspectorWidget(this);
    place(propertyInspectorDock, Qt::RightDockWidgetArea, ScrollingItself);
    // This dock and the cross-section dock are made by m_sections; the window only fetches and
    // places them.
    clippingBdock = m_sections->boxDock();
    place(clippingBdock, Qt::RightDockWidgetArea);

    crossDlg = m_sections->dock();
    place(crossDlg, Qt::LeftDockWidgetArea);
    // Each dock of the left group is tabbed onto the project panel, which puts the newcomer on
    // top; hence the raise at the end.
    tabifyDockWidget(projectMngr, crossDlg);
    place(displayModeDock, Qt::LeftDockWidgetArea);
    tabifyDockWidget(projectMngr, displayModeDock);
    cameraDlg = new CameraDock(this);
    place(cameraDlg, Qt::LeftDockWidgetArea);
    tabifyDockWidget(projectMngr, cameraDlg);

    // The project panel is the front tab of its group until a saved state says otherwise.
    projectMngr->raise();
    modalProgressDialog = new ModalProgressDialog(this);
}

// Needs the view window, and has to run before initializeConnections, which connects
// zoomToScaleDialog.
void MainWindow::createToolDialogs()
{
    // The marker and trajectory dialogs come with their subsystems.
    zoomToScaleDialog = new ZoomToScaleDialog(this);
    m_measures = std::make_unique<WindowMeasures>(*this, *viewWindow);
    // Only the measuring entries are filled in, just as createHotKeys passes a WindowParts holding
    // only the command link.
    WindowParts measureParts;
    measureParts.tools = m_measures.get();
    measureParts.toolDialogs = m_measures->toolDialogs();
    setParts(measureParts);
}

void MainWindow::connectDockToggles()
{
    // Entry i must belong to the dock with DockId i, because the loop below pairs them by number.
    // A new DockId without an entry here would leave a null member pointer at the end of the
    // array.
    const std::array<void (MainWindow::*)(bool), DockCount> tabUps = {
        &MainWindow::tabUpProjectMngrDock, &MainWindow::tabUpDisplayDock,    &MainWindow::tabUpPropertyInspectorDock,
        &MainWindow::tabUpClippingBoxDock, &MainWindow::tabUpCrossDock,      &MainWindow::tabUpDisplayModeDock,
        &MainWindow::tabUpCameraDock};
    for (int i = 0; i < DockCount; ++i)
        connect(dock(DockId(i))->toggleViewAction(), &QAction::toggled, this, tabUps[size_t(i)]);
    // Unlike the toggle action, visibilityChanged also reports a tabbed dock being covered or
    // uncovered by its neighbours.
    connect(cameraDlg, &QDockWidget::visibilityChanged, this, &MainWindow::visCameraDock);
}

// The second stage of construction: it connects objects that must all exist by now, namely the
// view window, the docks and the tool dialogs. On a first run it also hides four docks, so that a
// new user starts with fewer panels.
void MainWindow::initializeConnections()
{
    viewWindow->initializeConnections();
    connectViewWindow();
    // Queued: a source switched on while it is added (a project's declined one is switched off
    // again at once) or by the panel's tick is looked at once that is over.
    connect(&appstate.WMSsources, &SrcEntries::visibleChanged, this,
            [this](const QString& name, bool visible) {
                // Switching a source off needs no question.
                if (visible)
                    askForSwitchedOnWmsSource(name);
            },
            Qt::QueuedConnection);
    connectSections();
    // Read once, so that both hiding steps below follow the same value whatever the calls between
    // them do.
    const bool firstRun = appstate.firstRun;
    if (firstRun) {
        clippingBdock->hide();
        crossDlg->hide();
    }
    // The camera dock is connected even if it is hidden just after, so it works as soon as the
    // user opens it.
    cameraDlg->initializeConnections(&viewWindow->getCameraManagerImplementation());
    connect(cameraDlg, &CameraDock::defineCameraRequested, viewWindow, &ViewWindow::defineCamera);
    if (firstRun) {
        cameraDlg->hide();
        propertyInspectorDock->hide();
    }
    // A sheet's export shows its progress (and keeps the window from being used meanwhile).
    if (m_document)
        connect(&m_document->document(), &Document::updatePageRenderingProgress, modalProgressDialog,
                &ModalProgressDialog::updateProgress);
}

// The renderer's and the function stack's reports reach the status bar and the docks.
void MainWindow::connectViewWindow()
{
    Renderer* renderer = getRendererPtr();
    connect(renderer, &Renderer::viewVisibilityChanged, this, &MainWindow::viewVisibilityChanged);
    connect(renderer, &Renderer::cursorCoordsChanged, this, &MainWindow::statusCoords);
    FunctionStack& stack = viewWindow->getFunctionStack();
    connect(&stack, &FunctionStack::statusMessageSignal, this, &MainWindow::statusMessage);
    connect(&stack, &FunctionStack::statusInfoSignal, this, &MainWindow::statusInfo);
    // Pushes and pops are both forwarded, so the widget's list follows the stack; with one of them
    // missing the two would drift apart.
    connect(&stack, &FunctionStack::functionPushed, ui->functionStackWidget, &FunctionStackWidget::pushFunction);
    connect(&stack, &FunctionStack::functionPopped, ui->functionStackWidget, &FunctionStackWidget::popFunction);
    connect(viewWindow, &ViewWindow::ZoomToScaleFunctionOutput, zoomToScaleDialog,
            &ZoomToScaleDialog::zoomToScaleOutput);
    // The reverse direction of the connection above: the dialog asks, and the renderer zooms.
    // qOverload picks the version taking a double, as the name alone would be ambiguous.
    connect(zoomToScaleDialog, &ZoomToScaleDialog::zoomToScale, renderer,
            qOverload<double>(&Renderer::zoomToScale));
}

// --- the dock group ---

QDockWidget* MainWindow::dock(DockId which) const
{
    // Reads the members as they are now, so the result is null for a dock that has not been
    // created yet. DockCount is a number of docks and not a dock; it too gives null.
    switch (which) {
    case ProjectDockId: return projectMngr;
    case DisplayOptionsDockId: return displayOptions;
    case PropertyDockId: return propertyInspectorDock;
    case ClippingDockId: return clippingBdock;
    case CrossDockId: return crossDlg;
    case DisplayModeDockId: return displayModeDock;
    case CameraDockId: return cameraDlg;
    case DockCount: break;
    }
    return nullptr;
}

// The position in this list is the index into rememberedVisible and rememberedFront. The
// classification dock is appended even when null, so the length stays DockCount + 1 and both
// arrays need that many entries.
QList<QDockWidget*> MainWindow::toggledDocks() const
{
    QList<QDockWidget*> docks;
    for (int i = 0; i < DockCount; ++i)
        docks << dock(DockId(i));
    docks << editor->classificationDock(); // may be null
    return docks;
}

// A dock covered by another tab still counts as visible. The editor's classification dock is not
// looked at here, although toggleDockWindows hides and restores it with the others.
bool MainWindow::dockWindowsAreHidden() const
{
    for (int i = 0; i < DockCount; ++i)
        if (dock(DockId(i))->isVisible())
            return false;
    return true;
}

// The argument is ignored: the docks' real state decides. If one is visible, the flags are
// recorded and the visible docks hidden; otherwise the flags of the last hiding are used to bring
// them back. Docks that were closed before the hiding stay closed.
void MainWindow::toggleDockWindows(bool)
{
    const QList<QDockWidget*> docks = toggledDocks();
    if (!dockWindowsAreHidden()) {
        for (int i = 0; i < docks.size(); ++i) {
            QDockWidget* d = docks.at(i);
            rememberedVisible[size_t(i)] = d && d->isVisible();
            // The tab in front of its group: the others of the group are visible but covered.
            rememberedFront[size_t(i)] = rememberedVisible[size_t(i)] && !d->visibleRegion().isEmpty();
            if (rememberedVisible[size_t(i)])
                d->hide();
        }
        return;
    }
    // Two passes are needed. Take tabs A and B with A remembered as front: showing A and then B
    // leaves B on top, and only the second pass raises A again. Raising within the first pass
    // would be undone by the next show.
    for (int i = 0; i < docks.size(); ++i)
        if (rememberedVisible[size_t(i)] && docks.at(i))
            docks.at(i)->show();
    // Showing a tabbed dock brings it to the front: each group's front tab goes back there.
    for (int i = 0; i < docks.size(); ++i)
        if (rememberedFront[size_t(i)] && docks.at(i) && !tabifiedDockWidgets(docks.at(i)).isEmpty())
            docks.at(i)->raise();
}

// Can bring docks back but not hide them: with one dock visible, the plain toggle would take the
// other branch.
void MainWindow::toggleDockWindowsIfHidden()
{
    if (dockWindowsAreHidden())
        toggleDockWindows(true);
}

// Switching off needs no work, as the toggle action has already hidden the dock. The dock is shown
// before it is raised, because setDockWidgetOnTop leaves an invisible one alone.
void MainWindow::tabUp(DockId which, bool show)
{
    if (!show)
        return;
    QDockWidget* d = dock(which);
    d->show();
    setDockWidgetOnTop(d);
}

// Re-tabs the widget onto each visible member of its group, which puts it on top. A dock without
// tab neighbours is left as it is. While the main window itself is not shown, isVisible is false
// and nothing happens.
void MainWindow::setDockWidgetOnTop(QDockWidget* widget)
{
    if (!widget || !widget->isVisible())
        return;
    // tabifiedDockWidgets returns a list of its own, so regrouping inside the loop does not
    // disturb the iteration.
    for (QDockWidget* other : tabifiedDockWidgets(widget))
        if (other->isVisible())
            tabifyDockWidget(other, widget);
}

// Runs whenever the renderer reports a changed set of views, and passes the new map on to the
// docks that list views. The document and the options dock may be absent; m_sections may not.
void MainWindow::viewVisibilityChanged(const QMap<int, QString>& views)
{
    // Four views are the limit: with three both split actions stay enabled, with four both are
    // switched off until a view closes.
    const bool full = views.size() == 4;
    ui->actionSplit_view_horizontal->setEnabled(!full);
    ui->actionSplitView->setEnabled(!full);
    m_sections->dock()->viewVisibilityChanged(views);
    m_sections->boxDock()->viewVisibilityChanged(views);
    if (m_document)
        m_document->viewsChanged(views);
    if (displayOptionsDock)
        displayOptionsDock->getViewSectionUpdate(views);
    // Requested last, after the docks have taken the new set of views.
    if (Renderer* renderer = getRendererPtr())
        renderer->requestFullRenderAllViews(false);
}

// More than a getter: each call also emits the list, so slots connected to the signal run before
// the caller has the result. Without a renderer both get an empty map.
QMap<int, QString> MainWindow::getCurrentViewportList()
{
    const Renderer* renderer = getRendererPtr();
    const QMap<int, QString> views = renderer ? renderer->getCurrentViewportList() : QMap<int, QString>();
    emit signalPublishCurrentViewportList(views);
    return views;
}

// --- accessors and small operations ---

Renderer* MainWindow::getRendererPtr() const
{
    // Null until the view window exists, which is why several callers test the result.
    return viewWindow ? viewWindow->getRendererPtr() : nullptr;
}

CloudConvertManager& MainWindow::conversions() const
{
    return m_services->conversionQueue();
}

ICrossSectionManager& MainWindow::getCrossSectionManager() const
{
    return viewWindow->getCrossSectionManager();
}

IProfilerManager& MainWindow::getProfileManager() const
{
    return viewWindow->getProfilerManager();
}

QWidget* MainWindow::getFunctionStackWidget() const
{
    return ui->functionStackWidget;
}

// Passing null installs a NoWindowEditor, so after this call the key handlers and toggledDocks can
// use editor without a check. The previous editor is destroyed here, and pointers taken from it
// become invalid.
void MainWindow::setEditor(std::unique_ptr<IWindowEditor> newEditor)
{
    editor = newEditor ? std::move(newEditor) : std::make_unique<NoWindowEditor>();
}

bool MainWindow::isSnapIconChecked() const
{
    return ui->actionSnap_control->isChecked();
}

void MainWindow::centerViewClick()
{
    // Goes through the action instead of calling the slot, so a click from elsewhere behaves like
    // one on the tool bar.
    ui->actionCenterOnPoint->trigger();
}

void MainWindow::snapControlClick()
{
    ui->actionSnap_control->trigger();
}

void MainWindow::documentActionClick(short index)
{
    // The index counts the tool bar's actions from 0, separators included, so inserting one shifts
    // the numbers after it. An index out of range is ignored.
    const QList<QAction*> actions = documentToolBar->actions();
    if (index >= 0 && index < actions.size())
        actions.at(index)->activate(QAction::Trigger);
}

void MainWindow::operationTollBarClick(const QString& text)
{
    // Compares the full label, including any & that marks a shortcut letter, and runs only the
    // first match. An unknown text does nothing.
    for (QAction* action : editorToolBar->actions())
        if (action->text() == text) {
            action->activate(QAction::Trigger);
            return;
        }
}

void MainWindow::showDocumentToolBar(bool show)
{
    documentToolBar->setVisible(show);
}

void MainWindow::trajectoryControlsSetEnabled(bool enabled)
{
    ui->actionShow_data_on_trajectory_point->setEnabled(enabled);
    viewWindow->trajectoryControlsSetEnabled(enabled);
    // Disabling also closes the dialog, if there is one; enabling does not open it again.
    if (!enabled && trajectoryPointDialog)
        trajectoryPointDialog->hide();
}

void MainWindow::synchComboDisplayMode()
{
    viewWindow->setComboToDisplayMode(appstate.config.displayMode);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // The event is accepted whether or not the editor used the key, so it does not travel on to a
    // parent widget.
    editor->keyPressEvent(event);
    event->accept();
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    editor->keyReleaseEvent(event);
    event->accept();
}

// --- view-window wrappers ---

void MainWindow::fitViewsToClouds()
{
    viewWindow->FitClouds();
}

void MainWindow::ViewWindowFitAll()
{
    viewWindow->FitAll();
}

void MainWindow::ViewWindowFitRange(int viewId, const SDoubleBBox& box)
{
    // Without a renderer the request is dropped, not kept for later.
    if (Renderer* renderer = getRendererPtr())
        renderer->zoomBoundingBox(box, viewId);
}

void MainWindow::ViewWindowRedraw(bool rebuildColorBuffers)
{
    viewWindow->ApplyRedraw(rebuildColorBuffers);
}

void MainWindow::ViewWindowSetDedicatedColorToProvider(const QString& fileName, const QColor& color)
{
    viewWindow->setDedicatedColorToProvider(fileName, color);
}

SDoubleRect MainWindow::ViewWindowgetViewRange() const
{
    return viewWindow->getViewRange();
}

void MainWindow::CrossProfileRedraw()
{
    viewWindow->ApplyRedrawCrossProfile();
}

void MainWindow::changeMissionParameters()
{
    viewWindow->ChangeMissionVisibility();
}

void MainWindow::changeVVectorParameters()
{
    viewWindow->DrawVVectorInMission();
}

void MainWindow::changeMarkerVisible()
{
    viewWindow->ChangeMarkerVisibility();
}

// The car sign at the application state's trajectory position (world coordinates), with
// the origin taken off here.
void MainWindow::changeCarPosition()
{
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    // Both positions lose the same origin, so the step between them is unchanged: with an origin x
    // of 500000, the values 500010 and 500008 become 10 and 8. The places are set before the sign
    // is drawn, as drawing first would use the old ones.
    getRendererPtr()->setMissionCarPlace(CVector3d(appstate.trajectoryPosition) - origin,
                                         CVector3d(appstate.trajectoryPrevPosition) - origin);
    viewWindow->DrawMissionCarSign();
}

void MainWindow::detachVectorProvider(const QString& name)
{
    viewWindow->DetachVectorProvider(name);
}

void MainWindow::forceRenderingEngineRepaint()
{
    viewWindow->forceRenderingEngineRepaint();
}

void MainWindow::lockCameraRotation(int viewId)
{
    viewWindow->lockCameraRotation(viewId);
}

void MainWindow::unlockCameraRotation(int viewId)
{
    viewWindow->unlockCameraRotation(viewId);
}
