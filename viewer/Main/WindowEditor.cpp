#include "Main/WindowEditor.h"

#include "Main/IMainWindowDialogs.h"
#include "Main/MainWindow.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

WindowEditor::WindowEditor(MainWindow& window, IMainWindowDialogs& dialogs)
    : m_window(window), m_dialogs(dialogs), m_editor(*window.getViewWindow(), appstate.LASfiles, *this)
{
    ClassOperation::setClassesChangedHook([] { appstate.LASfiles.emitClassesChanged(); });
    window.getViewWindow()->setAreaEditor(&m_editor);
}

WindowEditor::~WindowEditor()
{
    if (ViewWindow* views = m_window.getViewWindow())
        views->setAreaEditor(nullptr);
    ClassOperation::setClassesChangedHook({});
}

bool WindowEditor::hasUncommittedEdits(const QString& fileName)
{
    return m_editor.sourceFileHasUncommitedChanges(fileName);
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
    return m_dialogs.question(&m_window, title, text, false);
}
