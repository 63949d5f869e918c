// The commands' adapter over the real main window: every window operation reaches an action
// or slot the window has. What belongs to a subsystem not built yet may say so on the status
// line; the rest may not, and no operation may name an action the window lacks.
#include "MainWindowTestSupport.h"

#include "ClassificationDock/ClassOperationDialog.h"
#include "FunctionStack/FunctionStack.h"
#include "Main/WindowCommandTargets.h"
#include "Main/WindowEditor.h"
#include "support/ModalWatch.h"
#include "Views/Window/ViewWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Operation {
    const char* name;
    WindowOperation operation;
    bool built; // its target exists in this version
};

const Operation kOperations[] = {
    {"SplitViewHorizontal", WindowOperation::SplitViewHorizontal, true},
    {"SplitViewVertical", WindowOperation::SplitViewVertical, true},
    {"CenterViewClick", WindowOperation::CenterViewClick, true},
    {"CrossProfile", WindowOperation::CrossProfile, false},
    {"BrokenCrossProfile", WindowOperation::BrokenCrossProfile, false},
    {"Distance3D", WindowOperation::Distance3D, false},
    {"Area2D", WindowOperation::Area2D, false},
    {"SnapControlClick", WindowOperation::SnapControlClick, true},
    {"PlacePointMarker", WindowOperation::PlacePointMarker, false},
    {"AddCloud", WindowOperation::AddCloud, true},
    {"AddImage", WindowOperation::AddImage, false},
    {"AddWms", WindowOperation::AddWms, false},
    {"DefineDownloadRange", WindowOperation::DefineDownloadRange, true},
    {"ClearProject", WindowOperation::ClearProject, true},
    {"LoadConfig", WindowOperation::LoadConfig, true},
    {"SaveConfig", WindowOperation::SaveConfig, true},
    {"SaveConfigAs", WindowOperation::SaveConfigAs, true},
    {"ExportConfig", WindowOperation::ExportConfig, true},
    {"ChooseCoordinateSystem", WindowOperation::ChooseCoordinateSystem, true},
    {"CreateDensityMap", WindowOperation::CreateDensityMap, false},
    {"ClearCache", WindowOperation::ClearCache, true},
    {"Settings", WindowOperation::Settings, false},
    {"HotKeysDialog", WindowOperation::HotKeysDialog, true},
    {"HelpIndex", WindowOperation::HelpIndex, true},
    {"Exit", WindowOperation::Exit, true},
    {"ToggleDocks", WindowOperation::ToggleDocks, true},
};

class WindowOperations : public ::testing::TestWithParam<Operation> {};

} // namespace

TEST_P(WindowOperations, ReachTheWindow)
{
    const Operation& op = GetParam();
    WindowStage stage;
    MainWindow& w = *stage.window;
    // Every box is answered No and every dialog run through the window is rejected; a
    // dialog opened past them is closed, so that no operation waits for a user.
    const ModalWatch closer(QStringLiteral("no window in front"), [](QWidget* front) { front->close(); });
    WindowCommandTargets targets(w);
    targets.runOperation(op.operation);
    QApplication::processEvents();

    const QStringList status = w.statusHistory();
    for (const QString& line : status)
        EXPECT_FALSE(line.contains("Not available in this version: action")) << line.toStdString();
    if (op.built) {
        for (const QString& line : status)
            EXPECT_FALSE(line.contains("Not available")) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(All, WindowOperations, ::testing::ValuesIn(kOperations),
                         [](const auto& i) { return std::string(i.param.name); });

// The classification commands reach the settings dock, its layouts and the selection tools.
TEST(WindowCommandTargets, ClassificationLayoutsToolsAndTheSettingsDock)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    WindowCommandTargets targets(w);
    EXPECT_EQ(targets.classificationLayouts(), QStringList{"Default"});
    targets.applyClassificationLayout("Default");
    QDockWidget* dock = w.getEditorPtr().classificationDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), "Classification Settings");
    EXPECT_FALSE(dock->isVisible());
    targets.toggleClassificationSettings();
    EXPECT_TRUE(dock->isVisible());
    targets.toggleClassificationSettings();
    EXPECT_FALSE(dock->isVisible());

    // Without a point cloud every tool refuses to start, and says why.
    for (SelectionTool tool : {SelectionTool::Rectangle, SelectionTool::Shape, SelectionTool::OverLine,
                               SelectionTool::UnderLine, SelectionTool::Road, SelectionTool::RectangleInfo,
                               SelectionTool::ShapeInfo})
        targets.startTool(tool);
    for (const QString& line : w.statusHistory())
        EXPECT_FALSE(line.contains("Not available")) << line.toStdString();
    EXPECT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), IdleFunctionId);
}

// A hot key only pushes its tool: after the points-info tool bar's rectangle the editor still
// reports points info, and with ActiveZ in use no ActiveZ definition is armed.
TEST(WindowCommandTargets, AHotKeyToolKeepsTheEditorsMode)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    auto* windowEditor = dynamic_cast<WindowEditor*>(&w.getEditorPtr());
    ASSERT_TRUE(windowEditor);
    Editor& editor = windowEditor->editor();
    windowEditor->classificationSettings().activeZModeCombo()->setCurrentText("Above");
    ASSERT_TRUE(windowEditor->classificationSettings().getActiveZUsage());

    auto* infoBar = w.findChild<QToolBar*>("Points Info");
    ASSERT_TRUE(infoBar);
    QAction* rectInfo = nullptr;
    for (QAction* action : infoBar->actions())
        if (action->text() == "Rect")
            rectInfo = action;
    ASSERT_TRUE(rectInfo);
    rectInfo->trigger();
    ASSERT_EQ(editor.currentFunction(), Editor::PointsInfoCF);

    WindowCommandTargets targets(w);
    const qsizetype prompts = w.statusHistory().count("Define Active Z first");
    for (SelectionTool tool : {SelectionTool::Rectangle, SelectionTool::Shape, SelectionTool::OverLine,
                               SelectionTool::UnderLine, SelectionTool::Road, SelectionTool::ShapeInfo}) {
        targets.startTool(tool);
        EXPECT_EQ(editor.currentFunction(), Editor::PointsInfoCF) << int(tool);
        EXPECT_FALSE(editor.awaitsActiveZ()) << int(tool);
    }
    EXPECT_EQ(w.statusHistory().count("Define Active Z first"), prompts);
}
