/*
 * Hosts the point-class editor in the main window. It gives the editor the view window, the loaded
 * clouds and this object as its way back to messages, redraws and confirmations, and it builds the
 * classification dock and the automatic classifier. Tools are started by id on the view window's
 * function stack, which creates them through a maker installed here. The hook, maker and pointers
 * set during construction are withdrawn in the destructor, so the view window must exist when this
 * object is made.
 */
#include "Main/WindowEditor.h"

#include "AutoClass/QuillantLibrary.h"
#include "ClassificationDock/AutoClassifier.h"
#include "ClassificationDock/ClassOperationDialog.h"
#include "ClassificationDock/IClassificationDockDialogs.h"
#include "Main/IMainWindowDialogs.h"
#include "Main/MainWindow.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "SelectionTools/SelectionToolMaker.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "Widgets/DockScrollArea.h"
#include "Widgets/FloatingWindowPlace.h"

#include <QDir>

// The editor receives *this while this object is still under construction, before the dock and the
// classifier exist.
WindowEditor::WindowEditor(MainWindow& window, IMainWindowDialogs& dialogs, const MarkersList& markers)
    : m_window(window), m_dialogs(dialogs), m_editor(*window.getViewWindow(), appstate.LASfiles, *this)
{
    // The hook is set on the class, not on an object, so a second WindowEditor would replace it
    // and the first one destroyed would clear it.
    ClassOperation::setClassesChangedHook([] { appstate.LASfiles.emitClassesChanged(); });
    window.getViewWindow()->setAreaEditor(&m_editor);
    // The markers list is captured by reference and has to outlive this maker, which stays
    // installed until the destructor replaces it with an empty one.
    window.getViewWindow()->getFunctionStack().setSelectionToolMaker(
        [&markers](FunctionContext& context, FunctionId id) { return makeSelectionTool(context, id, markers); });
    m_editor.setSelectionTools(this);
    installClassificationDock();
}

void WindowEditor::installClassificationDock()
{
    m_dockDialogs = std::make_unique<WidgetClassificationDockDialogs>(&m_window);
    const QString layouts = QDir(appstate.getUserHomeDirPath()).filePath(QStringLiteral("Layouts/ClassificationSettings"));
    m_dock = new ClassOperationDialog(
        &m_window, layouts,
        [] {
            // Names are collected when the dock calls this, so later changes to the class colours
            // are picked up.
            QStringList names;
            for (const classificationColorEntry& entry : appstate.config.classColors.data())
                names << entry.getName();
            return names;
        },
        *m_dockDialogs);
    // Many controls: they scroll where a small screen leaves the dock less than they want,
    // as in the window's other docks.
    DockScrollArea::wrapContents(*m_dock);
    m_dock->setMinimumWidth(50);
    m_dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_window.addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_dock->setFloating(true);
    m_dock->hide();
    m_dock->restoreChoices();
    FloatingWindowPlace::install(m_dock, &m_window, QStringLiteral("ClassificationSettings"));
    // Picking a range on screen: the current settings are taken first, then the info tool starts.
    // True leads to RectInfo and so to the rectangle function, false to ShapeInfo and the shape
    // function.
    m_dock->setRangePick([this](bool rectangle) {
        m_editor.getAddInfoIntenAsCurrent();
        startSelectionTool(rectangle ? EditorTool::RectInfo : EditorTool::ShapeInfo);
    });
    QObject::connect(&appstate.LASfiles, &ListEntries::classSetChanged, m_dock,
                     &ClassOperationDialog::buildActualClassesList);
    QObject::connect(m_dock, &ClassOperationDialog::signalUpdateTemplates, &m_editor, &Editor::slotUpdateTemplates);
    QObject::connect(m_dock, &ClassOperationDialog::signalUpdateCurrentTemplate, &m_editor,
                     &Editor::slotSetCurrentTemplate);
    // The classifier works on the dock by reference, so it is made after the dock and destroyed
    // before it.
    m_autoClassifier = std::make_unique<AutoClassifier>(*m_dock, &QuillantLibrary::make, &AutoClassifier::makeWaitDialog);
    m_editor.setRules(m_dock);
    m_editor.setAutoClassifier(m_autoClassifier.get());
}

void WindowEditor::keepChoices()
{
    // The dock is a child of the window, so the pointer is tested before use.
    if (m_dock)
        m_dock->keepChoices();
}

WindowEditor::~WindowEditor()
{
    // Order matters: the editor first lets go of its raw pointers, then the classifier goes, then
    // the dock it refers to.
    m_editor.setAutoClassifier(nullptr);
    m_editor.setRules(nullptr);
    m_editor.setSelectionTools(nullptr);
    m_autoClassifier.reset();
    delete m_dock.data(); // it reads the dialogs that go with this editor
    // The view window may already be gone at shutdown; if not, it must drop the maker and the
    // editor pointer.
    if (ViewWindow* views = m_window.getViewWindow()) {
        views->getFunctionStack().setSelectionToolMaker({});
        views->setAreaEditor(nullptr);
    }
    ClassOperation::setClassesChangedHook({});
}

bool WindowEditor::hasUncommittedEdits(const QString& fileName)
{
    return m_editor.sourceFileHasUncommitedChanges(fileName);
}

// Counts pending points through the editor's controller, whereas the neighbouring methods ask the
// editor itself.
int WindowEditor::uncommittedEditPoints(const QString& fileName)
{
    return m_editor.controller().pendingPointsCount(fileName);
}

void WindowEditor::discardEdits(const QString& fileName)
{
    m_editor.sourceFileRemoved(fileName);
}

void WindowEditor::saveEdits(const QString& fileName)
{
    m_editor.updateSourceFile(fileName);
}

void WindowEditor::setCloudChanged(const QString& fileName, bool changed)
{
    // Before the panel exists the mark is simply not shown.
    if (ProjectManagerWidget* panel = m_window.getProjectMngr())
        panel->setCloudChanged(fileName, changed);
}

void WindowEditor::redrawRegion(const QList<CPlane>& externalPlanes, const QList<CPlane>& globalPlanes)
{
    Renderer* renderer = m_window.getRendererPtr();
    if (!renderer)
        return;
    // Colours by class kept from earlier passes are stale now.
    appstate.LASfiles.displayParamsChanged();
    // Models are updated before the partial render is requested, each step with its own planes:
    // external ones for the models, global ones for the views.
    renderer->updateModels(externalPlanes);
    renderer->requestPartialRenderAllViews(globalPlanes);
}

CVector3d WindowEditor::globalOrigin() const
{
    return CVector3d(appstate.coordInfo.GetOriginX(), appstate.coordInfo.GetOriginY(), appstate.coordInfo.GetOriginZ());
}

INotifier& WindowEditor::notifier()
{
    return m_window;
}

void WindowEditor::showPanelMessage(const QString& text)
{
    m_window.pmMessage(text);
}

void WindowEditor::showPrompt(const QString& text)
{
    m_window.statusMessage(text);
}

QIcon WindowEditor::customIcon(const QString& resource)
{
    return MainWindow::getCustomIcon(resource);
}

void WindowEditor::bringDockToFront(QDockWidget* dock)
{
    m_window.setDockWidgetOnTop(dock);
}

QWidget* WindowEditor::dialogParent()
{
    return &m_window;
}

bool WindowEditor::confirm(const QString& title, const QString& text)
{
    // Passes false as the last argument, where WindowDocument passes true for its questions.
    return m_dialogs.question(&m_window, title, text, false);
}

// Returns false without a view window, otherwise whatever the function stack answers.
bool WindowEditor::startSelectionTool(EditorTool tool)
{
    ViewWindow* views = m_window.getViewWindow();
    if (!views)
        return false;
    FunctionId id = classificationRectFunctionId;
    switch (tool) {
    case EditorTool::Rect:
    // The info variants share the id of the plain tool, so the id alone does not tell the two
    // apart.
    case EditorTool::RectInfo: id = classificationRectFunctionId; break;
    case EditorTool::Shape:
    case EditorTool::ShapeInfo: id = classificationShapeFunctionId; break;
    case EditorTool::OverLine: id = classificationOverLineFunctionId; break;
    case EditorTool::UnderLine: id = classificationUnderLineFunctionId; break;
    case EditorTool::Road: id = classificationRoadFunctionId; break;
    case EditorTool::Marker: id = classificationMarkerFunctionId; break;
    }
    return views->getFunctionStack().startSelectionTool(id);
}

ClassOperationDialog& WindowEditor::classificationSettings()
{
    // Needs the dock alive; the reference is not valid after the destructor has deleted it.
    return *m_dock;
}
