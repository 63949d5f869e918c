/*
 * Turns an area drawn in a view into a class edit, a points report, a new intensity entry or a new
 * Active Z value. A tool bar action starts a selection tool and then sets the mode, and
 * executeCurrentFunction sends the finished area by that mode. Class edits select points, build
 * one operation per file and run them through the operation controller, which also serves undo and
 * redo. The rules supply the classes and filters, and the settings button and template list are
 * brought in line whenever the rules are replaced. While useActiveZ is set, the next area defines
 * the height instead of doing the mode's work.
 */
#include "PointsEdition/Editor/Editor.h"

#include "Common/INotifier.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/IToolViewManager.h"
#include "PointsEdition/Dialogs/PointsInfoDialog.h"
#include "PointsEdition/Editor/IEditorShell.h"
#include "PointsEdition/PointsInfo.h"
#include "PointsSelection/EditLog.h"
#include "RenderingEngine/ViewDisplayOptions.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QSignalBlocker>
#include <QElapsedTimer>
#include <QToolBar>

#include <algorithm>
#include <memory>

namespace {
// The classes the view draws, of clouds and of models.
QSet<quint16> shownClasses(FunctionContext& context, int viewId)
{
    QSet<quint16> classes;
    // Without a view of this id the set stays empty.
    if (IToolViewPtr view = context.getViewManager().getView(viewId)) {
        classes = view->getDisplayOptions().getCloudClasses();
        classes.unite(view->getDisplayOptions().getModelClasses());
    }
    return classes;
}
} // namespace

Editor::Editor(FunctionContext& context, ListEntries& clouds, IEditorShell& shell)
    : context(context), shell(shell), opController(clouds, shell), infoDialog(new PointsInfoDialog(shell.dialogParent()))
{
}

// The dialog was given the shell's dialog parent, not the editor, so the editor's end would not
// take it along by itself.
Editor::~Editor()
{
    delete infoDialog;
}

// A null argument selects noRules, so rules can be used without a null check afterwards. The
// templates and the dock belong to the rules, so both are taken up anew.
void Editor::setRules(IClassificationRules* newRules)
{
    rules = newRules ? newRules : &noRules;
    updateTemplates();
    followSettingsDock();
}

// Called from setRules and from fillEditorToolBar, as the dock and the button may come in either
// order; until both are there it only drops the old connection.
void Editor::followSettingsDock()
{
    QObject::disconnect(settingsFollowsDock);
    QDockWidget* dock = rules->dockWidget();
    if (!settingsAction || !dock)
        return;
    QAction* button = settingsAction;
    const auto follow = [button](bool shown) {
        // Without the blocker, setChecked would emit toggled and run showClassOperationDialog in
        // answer to a change that came from the dock.
        const QSignalBlocker quiet(button);
        button->setChecked(shown);
    };
    settingsFollowsDock = connect(dock->toggleViewAction(), &QAction::toggled, button, follow);
    // The signal tells only of later changes, so the present state is copied once here.
    follow(dock->toggleViewAction()->isChecked());
}

// --- areas ---

void Editor::executeCurrentFunction(int viewId, const SelectionArea& area)
{
    // This area is used up by finding the height. Clearing the flag lets the next one reach the
    // current function.
    if (useActiveZ) {
        executeAddActiveZFunc(viewId, area);
        useActiveZ = false;
        return;
    }
    switch (currentFunctionId) {
    case ClassOperationCF: executeClassFunc(viewId, area); break;
    case PointsInfoCF: executePointsInfoFunc(viewId, area); break;
    case AddPointsInfoIntensity: executeAddPointsInfoIntenFunc(viewId, area); break;
    }
}

// Checks the classifier, selects, builds the operations, executes them and reports. No cloud is
// changed until operations for all files have been built, so each early return leaves the classes
// as they were.
void Editor::executeClassFunc(int viewId, const SelectionArea& area)
{
    QElapsedTimer whole;
    whole.start();
    const bool automatic = rules->autoClassificationEnabled();
    if (automatic && !(autoClassifier && autoClassifier->parametersValid())) {
        shell.notifier().showMessage(MessageKind::Information, tr("Information"),
                                     tr("Invalid classification parameters"));
        return;
    }
    PointsChange filter;
    // The automatic way takes every class the view draws and leaves the choice of new classes to
    // the classifier. The Active Z and intensity filters apply only to the manual way.
    if (automatic) {
        filter.setMode(PointsChange::Normal);
        filter.setClasses(shownClasses(context, viewId));
    } else {
        QSet<quint16> classes = rules->getInClasses();
        // Points already in the output class have nothing to change: input classes 1, 2 and 5 with
        // output 2 select only 1 and 5.
        classes.remove(rules->getOutClass());
        filter.setClasses(classes);
        filter.setMode(PointsChange::Normal);
        if (rules->getActiveZUsage()) {
            // Any mode text other than "Above" counts as below.
            filter.setMode(rules->getActiveZMode() == QLatin1String("Above") ? PointsChange::ActiveZAbove
                                                                              : PointsChange::ActiveZBelow);
            filter.setActiveZValue(rules->getActiveZVal());
            filter.setActiveZOffset(rules->getActiveZOffset());
        }
        filter.setIntensities(rules->getIntensities());
    }
    QElapsedTimer step;
    step.start();
    QStringList skipped;
    const SelectionResult selection = selector.select(context, viewId, area, filter, &skipped);
    qCDebug(lcEdit) << "selection time = " << step.elapsed();
    // An empty selection is still reported, so that the names of skipped clouds reach the user.
    if (selection.isEmpty()) {
        reportEdited(0, skipped);
        return;
    }
    step.restart();
    // On false the user has declined or cancelled, and the map, perhaps partly filled, is dropped
    // unexecuted.
    OperationMap operations;
    if (!buildOperations(selection, operations))
        return;
    if (!automatic)
        qCDebug(lcEdit) << "prepare operations time = " << step.elapsed();
    step.restart();
    const int applied = opController.executeOperations(operations);
    qCDebug(lcEdit) << "execution time = " << step.elapsed();
    reportEdited(applied, skipped);
    qCDebug(lcEdit) << "executeClassFunc elapsed after" << whole.elapsed();
}

// Fills one operation per selected file. The manual way cannot be refused; the automatic way
// returns false when the user declines the question or the classifier stops, and the caller must
// then not run what the map holds.
bool Editor::buildOperations(const SelectionResult& selection, OperationMap& operations)
{
    if (!rules->autoClassificationEnabled()) {
        const ClassCode outClass = rules->getOutClass();
        for (auto it = selection.constBegin(); it != selection.constEnd(); ++it)
            operations.insert(it.key(), PointsOperationPtr(new ClassOperation(it.value(), outClass)));
        return true;
    }
    qint64 total = 0;
    for (const FileSelectionPtr& file : selection)
        total += file->size();
    // The points of all files are counted together, and the question is put only above the limit;
    // at the limit or below, classification starts at once.
    if (total > kAutoQuestionLimit
        && !shell.confirm(tr("Confirmation"), tr("Do you want to classify data in selected range?\nIt can take a while...")))
        return false;
    int index = 0;
    for (auto it = selection.constBegin(); it != selection.constEnd(); ++it) {
        // The index is raised before use, so three files are announced as 1, 2 and 3 of 3.
        autoClassifier->setCurrentFile(it.key(), ++index, int(selection.size()));
        ClassPairs pairs;
        if (!calculateNewClasses(it.value(), pairs)) {
            // Files classified before the cancel are not changed either: the area stays whole.
            shell.showPanelMessage(tr("Classification cancelled"));
            return false;
        }
        // The pairs cover every point of the file; the operation drops those whose class the
        // classifier left alone.
        operations.insert(it.key(), PointsOperationPtr(new ClassOperation(it.key(), it.value()->getBoundingRect(), pairs)));
    }
    return true;
}

// Copies the selection into arrays where index i means the same point throughout, with its
// coordinates at 3i to 3i + 2, so point 1 lies at 3, 4 and 5. On false the result is empty, as it
// was cleared at the start.
bool Editor::calculateNewClasses(const FileSelectionPtr& selection, ClassPairs& result)
{
    const int n = selection->size();
    // Plain arrays, as the classification library takes them; freed when the call returns.
    std::unique_ptr<float[]> coords(new float[size_t(n) * 3]);
    std::unique_ptr<ClassCode[]> classes(new ClassCode[size_t(n)]);
    std::unique_ptr<bool[]> lasts(new bool[size_t(n)]);
    result.clear();
    result.reserve(n);
    for (int i = 0; i < n; ++i) {
        const float* xyz = selection->coordsAt(i);
        coords[size_t(i) * 3] = xyz[0];
        coords[size_t(i) * 3 + 1] = xyz[1];
        coords[size_t(i) * 3 + 2] = xyz[2];
        classes[size_t(i)] = *selection->classAt(i);
        lasts[size_t(i)] = *selection->isLastAt(i);
    }
    // classifyPoints writes the new classes over the array it is given, so the old ones are set
    // aside first; undo needs them as the class before.
    const std::unique_ptr<ClassCode[]> before(new ClassCode[size_t(n)]);
    std::copy(classes.get(), classes.get() + n, before.get());
    if (!autoClassifier->classifyPoints(classes.get(), coords.get(), lasts.get(), n))
        return false;
    for (int i = 0; i < n; ++i)
        result.insert(int(selection->idAt(i)), {before[size_t(i)], classes[size_t(i)]});
    return true;
}

// The panel gets a short line in both cases. Only when clouds were skipped does a notice follow
// with the full text and their names.
void Editor::reportEdited(int count, const QStringList& skipped)
{
    const QString text = QString::number(count) + tr(" points edited");
    if (skipped.isEmpty()) {
        shell.showPanelMessage(text);
        return;
    }
    // The clouds left out are named whole, where they can be read: the panel's field is cut
    // to its width.
    shell.showPanelMessage(text + tr("; %n cloud(s) left out", nullptr, int(skipped.size())));
    const QString whole =
        text + tr("; left out, as classes are edited only in LAS and LAZ clouds (to classify a text cloud, export it to LAS and open that file): %1").arg(skipped.join(QStringLiteral(", ")));
    shell.notifier().showNotice(MessageKind::Information, tr("Information"), whole);
}

// Selects by the classes the view shows, without the rules' input classes, heights or intensities.
// No list for skipped clouds is passed, so the reports do not name any.
SelectionResult Editor::selectForReport(int viewId, const SelectionArea& area)
{
    PointsChange filter;
    filter.setMode(PointsChange::Normal);
    filter.setClasses(shownClasses(context, viewId));
    return selector.select(context, viewId, area, filter);
}

void Editor::executePointsInfoFunc(int viewId, const SelectionArea& area)
{
    PointsInfo info;
    info.setPoints(selectForReport(viewId, area), rules->getActiveZClasses());
    // The fields are filled before show, and a dialog still open from an earlier area simply gets
    // the new figures.
    infoDialog->setInfo(info);
    infoDialog->show();
}

void Editor::executeAddPointsInfoIntenFunc(int viewId, const SelectionArea& area)
{
    PointsInfo info;
    info.setPoints(selectForReport(viewId, area), rules->getActiveZClasses());
    // QString::number writes a decimal point whatever the user's locale, with at most six
    // significant digits: 12345.67 is entered as 12345.7.
    rules->addEntry(QString::number(info.getMinIntensity(), 'g', 6), QString::number(info.getMaxIntensity(), 'g', 6));
}

void Editor::executeAddActiveZFunc(int viewId, const SelectionArea& area)
{
    PointsInfo info;
    info.setPoints(selectForReport(viewId, area), rules->getActiveZClasses());
    // The middle of the height span becomes the value: 101 and 103 give 102.
    rules->setActiveZVal((info.getMaxZActiveZ() + info.getMinZActiveZ()) / 2.0);
}

// Starts the same tool again and asks for a new Active Z. It acts only in class mode with Active Z
// in use and a height already taken; while a height is still awaited, the state is left alone.
void Editor::breakCurrentFunction(FunctionId funcId)
{
    if (!rules->getActiveZUsage() || useActiveZ || currentFunctionId != ClassOperationCF)
        return;
    switch (funcId) {
    case classificationRectFunctionId: startTool(EditorTool::Rect); break;
    case classificationShapeFunctionId: startTool(EditorTool::Shape); break;
    case classificationOverLineFunctionId: startTool(EditorTool::OverLine); break;
    case classificationUnderLineFunctionId: startTool(EditorTool::UnderLine); break;
    case classificationRoadFunctionId: startTool(EditorTool::Road); break;
    case classificationMarkerFunctionId: startTool(EditorTool::Marker); break;
    default: break;
    }
    // Sets useActiveZ again, so the next area defines a height before another one classifies. This
    // also happens for a function id that matches no tool above.
    setClassFuncAsCurrent();
}

// --- modes ---

void Editor::setClassFuncAsCurrent()
{
    // Read from the rules each time the mode is set; a later change of the setting does not touch
    // the flag until then.
    useActiveZ = rules->getActiveZUsage();
    if (useActiveZ)
        shell.showPrompt(QStringLiteral("Define Active Z first"));
    currentFunctionId = ClassOperationCF;
}

// The flag must be cleared, as executeCurrentFunction tests it before the mode and would take the
// next area for a height.
void Editor::setInfoFuncAsCurrent()
{
    useActiveZ = false;
    currentFunctionId = PointsInfoCF;
}

void Editor::setAddInfoIntenAsCurrent()
{
    useActiveZ = false;
    currentFunctionId = AddPointsInfoIntensity;
}

// --- tool bars ---

bool Editor::startTool(EditorTool tool)
{
    // Without selection tools set this is false, and the callers in addToolAction then keep the
    // previous mode.
    return selectionTools && selectionTools->startSelectionTool(tool);
}

// The mode is a member function that decides what the drawn area will do, so the same kind of
// button serves classification and info. The action is owned by the editor and returned so that
// the caller can still adjust it.
QAction* Editor::addToolAction(QToolBar* toolBar, const char* text, const char* tip, const char* icon,
                               EditorTool tool, void (Editor::*mode)())
{
    auto* action = new QAction(shell.customIcon(QLatin1String(icon)), tr(text), this);
    action->setToolTip(tr(tip) + QStringLiteral(" (") + action->shortcut().toString(QKeySequence::PortableText)
                       + QStringLiteral(")"));
    // A tool that cannot start (no cloud shown) says why itself and leaves the mode.
    connect(action, &QAction::triggered, this, [this, tool, mode] {
        if (startTool(tool))
            (this->*mode)();
    });
    toolBar->addAction(action);
    return action;
}

void Editor::fillEditorToolBar(QToolBar* toolBar)
{
    auto* settings = new QAction(shell.customIcon(QStringLiteral(":/icons/doc/tlo_ciemne/90-settings.png")),
                                 tr("Settings"), this);
    settings->setToolTip(tr("Classification settings"));
    settings->setCheckable(true);
    // The button drives the dock through this connection, and followSettingsDock below adds the
    // opposite direction.
    connect(settings, &QAction::toggled, this, &Editor::showClassOperationDialog);
    toolBar->addAction(settings);
    settingsAction = settings;
    followSettingsDock();

    templates = new QComboBox(toolBar);
    templates->setAccessibleName(QStringLiteral("cbNoBorder"));
    updateTemplates();
    // textActivated is sent only for a choice made by the user, so refilling the list or setting
    // its index in code does not call slotOverwrite.
    connect(templates, &QComboBox::textActivated, this, &Editor::slotOverwrite);
    toolBar->addWidget(templates);
    toolBar->addSeparator();

    addToolAction(toolBar, "Rect", "Rect classification", ":/icons/doc/tlo_ciemne/91-Rect.png", EditorTool::Rect,
                  &Editor::setClassFuncAsCurrent);
    addToolAction(toolBar, "Shape", "Shape classification", ":/icons/doc/tlo_ciemne/92-Shape.png", EditorTool::Shape,
                  &Editor::setClassFuncAsCurrent);
    addToolAction(toolBar, "Over Line", "Over line classification", ":/icons/doc/tlo_ciemne/93-over-line.png",
                  EditorTool::OverLine, &Editor::setClassFuncAsCurrent);
    addToolAction(toolBar, "Under Line", "Under line classification", ":/icons/doc/tlo_ciemne/94-under-line.png",
                  EditorTool::UnderLine, &Editor::setClassFuncAsCurrent);
    addToolAction(toolBar, "Road", "Corridor classification", ":/icons/doc/tlo_ciemne/101-road.png", EditorTool::Road,
                  &Editor::setClassFuncAsCurrent);
    addToolAction(toolBar, "Shape marker", "Shape marker classification",
                  ":/icons/doc/tlo_ciemne/106-ShapeMarker.png", EditorTool::Marker, &Editor::setClassFuncAsCurrent);
    toolBar->addSeparator();

    auto* undo = new QAction(shell.customIcon(QStringLiteral(":/icons/doc/tlo_ciemne/95-undo.png")), tr("Undo"), this);
    undo->setToolTip(tr("Undo operation") + QStringLiteral(" (") + undo->shortcut().toString(QKeySequence::PortableText)
                     + QStringLiteral(")"));
    // The line of the edit undone would stay and tell of a change that is gone.
    connect(undo, &QAction::triggered, this, [this] {
        // The count is read after the undo has run, and nothing is shown when there was no
        // operation to undo.
        if (opController.undoOperation())
            shell.showPanelMessage(tr("%1 points undone").arg(opController.lastUndoRedoCount()));
    });
    toolBar->addAction(undo);
    auto* redo = new QAction(shell.customIcon(QStringLiteral(":/icons/doc/tlo_ciemne/96-redo.png")), tr("Redo"), this);
    redo->setToolTip(tr("Redo operation") + QStringLiteral(" (") + redo->shortcut().toString(QKeySequence::PortableText)
                     + QStringLiteral(")"));
    connect(redo, &QAction::triggered, this, [this] {
        if (opController.redoOperation())
            shell.showPanelMessage(tr("%1 points redone").arg(opController.lastUndoRedoCount()));
    });
    toolBar->addAction(redo);
}

void Editor::fillPointsInfoToolBar(QToolBar* toolBar)
{
    auto rect = addToolAction(toolBar, "Rect", "Rect info", ":/icons/doc/tlo_ciemne/104-rectInfo.png",
                              EditorTool::RectInfo, &Editor::setInfoFuncAsCurrent);
    auto shape = addToolAction(toolBar, "Shape", "Shape info", ":/icons/doc/tlo_ciemne/105-shapeInfo.png",
                               EditorTool::ShapeInfo, &Editor::setInfoFuncAsCurrent);
    // The info tool bar's tips carry no shortcut.
    rect->setToolTip(tr("Rect info"));
    shape->setToolTip(tr("Shape info"));
}

void Editor::updateTemplates()
{
    // The rules can be set before the tool bar is filled; fillEditorToolBar calls this again once
    // the list exists.
    if (!templates)
        return;
    templates->clear();
    templates->addItems(rules->getOutLayouts());
    templates->setCurrentIndex(rules->getCurrentLayoutIndex());
}

// Moves only the selection, so the list must already hold the current layouts; updateTemplates is
// the one that reloads them.
void Editor::slotSetCurrentTemplate()
{
    if (templates)
        templates->setCurrentIndex(rules->getCurrentLayoutIndex());
}

void Editor::showClassOperationDialog(bool show)
{
    QDockWidget* dock = rules->dockWidget();
    if (!dock) {
        return; // only an editor built for a test has no settings dock
    }
    if (!show) {
        dock->hide();
        return;
    }
    // Showing the dock toggles its view action, which sets the button quietly, so the two
    // connections do not call each other in a circle.
    dock->show();
    shell.bringDockToFront(dock);
}

// Goes by whether the dock is visible now, not by the button's state, and does nothing without a
// dock.
void Editor::getShowClassOperationDialog()
{
    if (QDockWidget* dock = rules->dockWidget())
        showClassOperationDialog(!dock->isVisible());
}
