#pragma once
// The point editor in the window: owns the editor, is the window's IWindowEditor (save and
// forget requests, the two editing tool bars, the classification dock) and the editor's shell
// (project panel marks and messages, redraws, prompts, icons, questions), installs the editor
// as the view window's area editor and the clouds' list as what follows class edits. Made
// before the tool bars; goes before the view window. GUI thread only.
#include "Main/IWindowEditor.h"
#include "PointsEdition/Editor/Editor.h"
#include "PointsEdition/Editor/IEditorShell.h"
#include "PointsEdition/ISelectionTools.h"

#include <QPointer>

#include <memory>

class AutoClassifier;
class ClassOperationDialog;
class IClassificationDockDialogs;
class IMainWindowDialogs;
class MainWindow;
class MarkersList;

class WindowEditor : public IWindowEditor, public IEditorShell, public ISelectionTools {
public:
    // dialogs: the window's boxes and questions (unattended in tests); markers: the list the
    // marker selection tool picks from. Both outlive the editor.
    WindowEditor(MainWindow& window, IMainWindowDialogs& dialogs, const MarkersList& markers);
    ~WindowEditor() override;

    Editor& editor() { return m_editor; }
    ClassOperationDialog& classificationSettings();

    // --- IWindowEditor ---
    bool hasUncommittedEdits(const QString& fileName) override;
    int uncommittedEditPoints(const QString& fileName) override;
    void discardEdits(const QString& fileName) override;
    void saveEdits(const QString& fileName) override;
    void fillEditorToolBar(QToolBar& toolBar) override { m_editor.fillEditorToolBar(&toolBar); }
    void fillPointsInfoToolBar(QToolBar& toolBar) override { m_editor.fillPointsInfoToolBar(&toolBar); }
    QDockWidget* classificationDock() override { return m_editor.getClassOpDialogPtr().dockWidget(); }
    void keepChoices() override;
    void keyPressEvent(QKeyEvent* event) override { m_editor.keyPressEvent(event); }
    void keyReleaseEvent(QKeyEvent* event) override { m_editor.keyReleaseEvent(event); }

    // --- IEditorShell ---
    void setCloudChanged(const QString& fileName, bool changed) override;
    void redrawRegion(const QList<CPlane>& externalPlanes, const QList<CPlane>& globalPlanes) override;
    CVector3d globalOrigin() const override;
    INotifier& notifier() override;
    void showPanelMessage(const QString& text) override;
    void showPrompt(const QString& text) override;
    QIcon customIcon(const QString& resource) override;
    void bringDockToFront(QDockWidget* dock) override;
    QWidget* dialogParent() override;
    bool confirm(const QString& title, const QString& text) override;

    // --- ISelectionTools: pushed on the view window's function stack ---
    bool startSelectionTool(EditorTool tool) override;

private:
    // The settings dock (hidden, left or right), its layouts' followers, and the automatic
    // classifier over the classification library.
    void installClassificationDock();

    MainWindow& m_window;
    IMainWindowDialogs& m_dialogs;
    Editor m_editor;
    std::unique_ptr<IClassificationDockDialogs> m_dockDialogs;
    QPointer<ClassOperationDialog> m_dock; // a dock of the window; deleted with the editor
    std::unique_ptr<AutoClassifier> m_autoClassifier;
};
