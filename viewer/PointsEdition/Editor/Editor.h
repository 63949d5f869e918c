#pragma once
// The point-editing front end: fills the editor and points-info tool bars, takes the areas
// the selection tools finish and, by its mode, changes the classes in them (by the settings
// dock's rules or automatically), shows their points info, adds their intensity range to the
// dock or takes the ActiveZ height from them; forwards the window's save and forget requests
// to the operation controller, whose Undo and Redo are on the tool bar. GUI thread only.
#include "FunctionStack/IAreaEditor.h"
#include "PointsEdition/ClassOperation.h"
#include "PointsEdition/IAutoClassifier.h"
#include "PointsEdition/IClassificationRules.h"
#include "PointsEdition/ISelectionTools.h"
#include "PointsEdition/OperationController.h"
#include "PointsSelection/PointsSelector.h"

#include <QObject>
#include <QPointer>

class FunctionContext;
class IEditorShell;
class PointsInfoDialog;
class QAction;
class QComboBox;
class QKeyEvent;
class QToolBar;

class Editor : public QObject, public IAreaEditor {
    Q_OBJECT
public:
    enum CurrentFunction { ClassOperationCF = 0, PointsInfoCF = 1, AddPointsInfoIntensity = 2 };
    static constexpr int kAutoQuestionLimit = 150000; // more selected points ask first

    // context: the views, sections and stack the areas come from; clouds: the point clouds'
    // list. All outlive the editor.
    Editor(FunctionContext& context, ListEntries& clouds, IEditorShell& shell);
    ~Editor() override;

    // The parts of the classification tools; null puts the stand-ins back.
    void setRules(IClassificationRules* rules);
    void setAutoClassifier(IAutoClassifier* classifier) { autoClassifier = classifier; }
    void setSelectionTools(ISelectionTools* tools) { selectionTools = tools; }

    // --- IAreaEditor ---
    void executeCurrentFunction(int viewId, const SelectionArea& selectionArea) override;
    void breakCurrentFunction(FunctionId funcId) override;

    bool sourceFileHasUncommitedChanges(const QString& fileName = QString()) const
    {
        return opController.sourceFileHasUncommitedChanges(fileName);
    }
    bool updateSourceFile(const QString& fileName) { return opController.updateSourceFile(fileName); }
    void sourceFileRemoved(const QString& fileName = QString()) { opController.sourceFileRemoved(fileName); }
    OperationController& controller() { return opController; }

    void fillEditorToolBar(QToolBar* toolBar);
    void fillPointsInfoToolBar(QToolBar* toolBar);
    void updateTemplates();
    void getShowClassOperationDialog();
    IClassificationRules& getClassOpDialogPtr() { return *rules; }
    void getAddInfoIntenAsCurrent() { setAddInfoIntenAsCurrent(); }
    PointsInfoDialog& pointsInfoDialog() { return *infoDialog; }
    CurrentFunction currentFunction() const { return currentFunctionId; }
    bool awaitsActiveZ() const { return useActiveZ; }

    void keyPressEvent(QKeyEvent*) {}
    void keyReleaseEvent(QKeyEvent*) {}

public slots:
    void showClassOperationDialog(bool show);
    void slotUpdateTemplates() { updateTemplates(); }
    void slotSetCurrentTemplate();
    void slotOverwrite(const QString& name) { rules->layoutOverwrite(name); }
    void setClassFuncAsCurrent();
    void setInfoFuncAsCurrent();
    void setAddInfoIntenAsCurrent();

private:
    void executeClassFunc(int viewId, const SelectionArea& area);
    void executePointsInfoFunc(int viewId, const SelectionArea& area);
    void executeAddPointsInfoIntenFunc(int viewId, const SelectionArea& area);
    void executeAddActiveZFunc(int viewId, const SelectionArea& area);
    // False when the user cancelled the automatic classification (pairs then undefined).
    bool calculateNewClasses(const FileSelectionPtr& selection, ClassPairs& pairs);
    SelectionResult selectForReport(int viewId, const SelectionArea& area);
    // Builds the operations: manual rules, or automatic; false when the user declined or
    // cancelled (then reported) or the parameters are invalid (nothing to report).
    bool buildOperations(const SelectionResult& selection, OperationMap& operations);
    void reportEdited(int count, const QStringList& skipped);
    bool startTool(EditorTool tool);
    QAction* addToolAction(QToolBar* toolBar, const char* text, const char* tip, const char* icon, EditorTool tool,
                           void (Editor::*mode)());

    FunctionContext& context;
    IEditorShell& shell;
    OperationController opController;
    NoClassificationRules noRules;
    IClassificationRules* rules = &noRules;
    IAutoClassifier* autoClassifier = nullptr;
    ISelectionTools* selectionTools = nullptr;
    PointsInfoDialog* infoDialog;
    PointsSelector selector;
    QPointer<QComboBox> templates;
    // The tool bar's Settings button, checked while the settings dock shows however it came to
    // show (the button, a command, the window restored at start) or went.
    QPointer<QAction> settingsAction;
    QMetaObject::Connection settingsFollowsDock;
    void followSettingsDock();
    CurrentFunction currentFunctionId = ClassOperationCF;
    bool useActiveZ = false;
};
