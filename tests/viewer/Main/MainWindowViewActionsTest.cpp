// The view, tool and settings actions offscreen: manual splits and the automatic layouts,
// tool starts with their helper windows, the cross-section tool bar, deleting all markers,
// and the settings, coordinate-system, density-map and point-cloud options flows.
#include "MainWindowPartsFakes.h"
#include "MainWindowTestSupport.h"

#include "FakePointsProvider.h"
#include "Main/MainWindowForm.h"
#include "Settings/ListEntry.h"

#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"
#include "FunctionStack/TwoLevelFunctionStack.h"
#include "Renderer/Renderer.h"
#include "Views/Window/ViewWindow.h"
#include "Widgets/QAdvancedPushButton.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

struct PartsStage : WindowStage {
    PartsStage()
    {
        WindowParts p = parts.all();
        p.toolDialogs = {&distance, &area, &pointMarker, &shapeMarker, &circleMarker, &dzMarker, &trajectory};
        window->setParts(p);
        renderer().resize(800, 600);
        renderer().renderFrame(); // view 1 exists
    }
    Renderer& renderer() { return *window->getRendererPtr(); }
    void attachCloud() { renderer().attachPointsProvider(1, PointsProviderPtr(new FakePointsProvider("a.las", 10))); }
    // The tool dialogs visible now, by their short names.
    QStringList visibleDialogs() const
    {
        QStringList shown;
        const std::pair<const QDialog*, const char*> all[] = {
            {&distance, "distance"},       {&area, "area"},         {&pointMarker, "point"},
            {&shapeMarker, "shape"},       {&circleMarker, "circle"}, {&dzMarker, "dz"},
            {window->getZoomToScaleDialog(), "zoom"}, {&trajectory, "trajectory"}};
        for (const auto& [dialog, name] : all)
            if (dialog->isVisible())
                shown << name;
        return shown;
    }
    void showAllDialogs()
    {
        for (QDialog* d : {&distance, &area, &pointMarker, &shapeMarker, &circleMarker, &dzMarker, &trajectory,
                           static_cast<QDialog*>(window->getZoomToScaleDialog())})
            d->show();
    }

    RecordingParts parts;
    QDialog distance, area, pointMarker, shapeMarker, circleMarker, dzMarker, trajectory;
};

} // namespace

TEST(MainWindowTools, ToolsNeedingACloudSayWhichAndStartNothing)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    const std::pair<void (MainWindow::*)(), const char*> cases[] = {
        {&MainWindow::area2D, "Area function requires at least one point cloud file attached."},
        {&MainWindow::placePointMarker, "Place point marker function requires at least one point cloud file attached."},
        {&MainWindow::placeShapeMarker, "Place shape marker function requires at least one point cloud file attached."},
        {&MainWindow::placeCircleMarker,
         "Place circle marker function requires at least one point cloud file attached."},
        {&MainWindow::crossProfile, "Cross profile requires at least one point cloud file attached."},
        {&MainWindow::brokenCrossProfile, "Cross profile requires at least one point cloud file attached."},
    };
    for (const auto& [slot, message] : cases) {
        stage.dialogs.messages.clear();
        (w.*slot)();
        EXPECT_THAT(stage.dialogs.messages,
                    ElementsAre(QStringLiteral("%1|Information|%2").arg(int(MessageKind::Information)).arg(message)));
    }
    EXPECT_TRUE(stage.parts.calls.isEmpty()) << stage.parts.calls.join(",").toStdString();
    EXPECT_TRUE(stage.visibleDialogs().isEmpty());

    // Distance and zoom to scale start without a cloud.
    w.form().actionDistance_3D->trigger();
    EXPECT_THAT(stage.parts.calls, ElementsAre("distance3D"));
    w.zoomToScale();
    EXPECT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), ZoomToScaleFunctionId);
    EXPECT_THAT(stage.visibleDialogs(), ElementsAre("zoom"));
}

TEST(MainWindowTools, EachToolStartsThroughItsPart)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    stage.attachCloud();
    const std::pair<void (MainWindow::*)(), const char*> cases[] = {
        {&MainWindow::distance3D, "distance3D"},     {&MainWindow::area2D, "area2D"},
        {&MainWindow::placePointMarker, "pointMarker"}, {&MainWindow::placeShapeMarker, "shapeMarker"},
        {&MainWindow::placeCircleMarker, "circleMarker"}, {&MainWindow::showDataOnTrajectory, "ShowDataOnTrajectory"},
    };
    for (const auto& [slot, tool] : cases) {
        stage.parts.calls.clear();
        (w.*slot)();
        EXPECT_THAT(stage.parts.calls, ElementsAre(tool));
    }
    stage.parts.calls.clear();
    w.form().actionCross_section->trigger();
    w.form().actionBroken_cross->trigger();
    w.form().actionBroken_cross_section->trigger();
    EXPECT_THAT(stage.parts.calls, ElementsAre("crossProfile", "brokenCrossProfile", "brokenCrossProfile"));
}

// The helper window shown is that of the uppermost tool on the stack that has one: a view tool
// without a window of its own leaves it, one with a window takes its place until it ends (zoom
// to scale ends with its window), and a tool without a window hides them all.
TEST(MainWindowTools, TheHelperWindowIsThatOfTheUppermostToolWithOne)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    auto& stack = static_cast<TwoLevelFunctionStack&>(w.getViewWindow()->getFunctionStack());
    QCoreApplication::processEvents(); // the idle tool
    stage.showAllDialogs();
    const struct {
        const char* step;
        std::function<void()> act;
        const char* shown;
    } steps[] = {
        {"distance", [&] { stack.startMeasureDistanceFunction(); }, "distance"},
        {"zoom rectangle over it", [&] { stack.startZoomRectFunction(); }, "distance"},
        {"rotating over that", [&] { stack.startRotateMode(); }, "distance"},
        {"rotating ends", [&] { stack.endRotateMode(); }, "distance"},
        {"zoom to scale in place of the zoom rectangle", [&] { w.zoomToScale(); }, "zoom"},
        {"Escape", [&] { stack.popFunction(); }, "distance"},
        {"distance again", [&] { stack.startMeasureDistanceFunction(); }, "distance"},
        {"area", [&] { stack.startMeasureAreaFunction(); }, "area"},
        {"zoom to scale, its window closed: it ends", [&] { w.zoomToScale(); w.getZoomToScaleDialog()->close(); },
         "area"},
        {"rotating over it", [&] { stack.startRotateMode(); stack.endRotateMode(); }, "area"},
        {"Escape", [&] { stack.popFunction(); }, ""},
        {"define camera", [&] { stack.startDefineCameraFunction(); }, ""},
        {"zoom to scale over it and Escape", [&] { w.zoomToScale(); stack.popFunction(); }, ""},
        {"Escape", [&] { stack.popFunction(); }, ""},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(stage.visibleDialogs().join(", ").toStdString(), step.shown) << step.step;
    }
}

TEST(MainWindowTools, DeletingAllMarkersAsksOnlyWhenThereAreSome)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    w.form().actionDelete_all_markers->trigger();
    EXPECT_THAT(stage.dialogs.messages, ElementsAre(QStringLiteral("%1|Information|There are no markers to delete.")
                                                        .arg(int(MessageKind::Information))));
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());

    stage.parts.markers = 3;
    stage.dialogs.answers = {false};
    w.on_actionDelete_all_markers_triggered();
    EXPECT_THAT(stage.dialogs.questions, ElementsAre("Project Manager|Delete all Markers?|No"));
    EXPECT_EQ(stage.parts.markers, 3);
    stage.dialogs.answers = {true};
    w.on_actionDelete_all_markers_triggered();
    EXPECT_EQ(stage.parts.markers, 0);
}

TEST(MainWindowTools, CrossSectionToolBarMovesByModifierAndCopiesTheCombo)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    QToolBar* bar = nullptr;
    for (QToolBar* b : w.toolBars())
        if (b->objectName() == "CrossSectionToolbar")
            bar = b;
    ASSERT_TRUE(bar);
    const QList<QAdvancedPushButton*> buttons = bar->findChildren<QAdvancedPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    emit buttons.at(0)->clickWithModifier('s');
    emit buttons.at(1)->clickWithModifier('c');
    emit buttons.at(2)->clickWithModifier('n');
    emit buttons.at(3)->clickWithModifier('s');
    emit buttons.at(3)->clickWithModifier('x');
    EXPECT_THAT(stage.parts.calls, ElementsAre("move:FastBackward", "move:SlowForward", "move:Left", "move:FastRight"));

    stage.parts.calls.clear();
    stage.parts.destViews.addItems({"View 1", "View 2", "View 3"});
    w.update_comboDestViewCpy();
    auto* copy = bar->findChild<QComboBox*>();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->count(), 3);
    EXPECT_EQ(copy->itemText(2), "View 3");
    emit copy->activated(2);
    EXPECT_THAT(stage.parts.calls, ElementsAre("changeViewportData:2"));
}

TEST(MainWindowLayouts, AutomaticLayoutsKeepDisplayOptionsByViewId)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    Renderer& r = stage.renderer();
    r.getView(1)->getDisplayOptions().setCloudDisplayMode(EDM_CLASS);

    w.form().actionAuto_7->trigger();
    r.renderFrame();
    EXPECT_EQ(r.getCurrentViewportList().keys(), QList<int>({1, 2, 3, 4})) << "the full tiling: four views";
    EXPECT_EQ(r.getView(1)->getDisplayOptions().getCloudDisplayMode(), EDM_CLASS);
    EXPECT_EQ(r.getView(3)->getDisplayOptions().getCloudDisplayMode(),
              ViewDisplayOptions(3, r).getCloudDisplayMode()) << "a new view gets default options";

    w.autoSplitFunc(0);
    r.renderFrame();
    EXPECT_EQ(r.getCurrentViewportList().keys(), QList<int>({1}));
    EXPECT_EQ(r.getView(1)->getDisplayOptions().getCloudDisplayMode(), EDM_CLASS);

    // Every layout gives the number of views of its name.
    const int counts[] = {1, 2, 2, 3, 3, 3, 3, 4};
    for (int id = 0; id < 8; ++id) {
        w.autoSplitFunc(short(id));
        r.renderFrame();
        EXPECT_EQ(r.getCurrentViewportList().size(), counts[id]) << w.getAutoSplits().at(id).toStdString();
    }
}

TEST(MainWindowLayouts, ManualSplitsAreDisabledOnceFourViewsExist)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    w.autoSplitFunc(7);
    stage.renderer().renderFrame();
    w.form().actionSplitView->setEnabled(true);
    w.form().actionSplit_view_horizontal->setEnabled(true);
    w.splitViewVertical();
    EXPECT_FALSE(w.form().actionSplitView->isEnabled());
    EXPECT_FALSE(w.form().actionSplit_view_horizontal->isEnabled());
}

TEST(MainWindowSettings, AcceptedSettingsAskAboutTheDefaultSystemAndEmitTheAngleOnlyWhenChanged)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    QSignalSpy angle(&w, &MainWindow::cameraAngleChanged);
    const bool savedUseDefault = appstate.useDefaultCS;
    const int savedDefault = appstate.defaultEPSGCode;
    const int savedAngle = appstate.cameraAngle;

    // Rejected: nothing applied.
    w.form().action_Settings->trigger();
    EXPECT_THAT(stage.dialogs.ran, ElementsAre("QDialog"));
    EXPECT_TRUE(stage.parts.calls.isEmpty());

    // Accepted without a default system and an unchanged angle: no signal, no question.
    appstate.useDefaultCS = false;
    stage.dialogs.results = {QDialog::Accepted};
    w.on_action_Settings_triggered();
    EXPECT_THAT(stage.parts.calls, ElementsAre("applySettings"));
    EXPECT_EQ(angle.size(), 0);
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());

    // The dialog changes the angle and switches the default system on: with no system
    // active the question defaults to Yes, with another one to No.
    stage.parts.onApplySettings = [] {
        appstate.cameraAngle += 5;
        appstate.useDefaultCS = true;
        appstate.defaultEPSGCode = 2180;
    };
    const CoordsysInfo& cs = appstate.coordInfo;
    stage.dialogs.results = {QDialog::Accepted};
    stage.dialogs.answers = {false};
    w.on_action_Settings_triggered();
    EXPECT_EQ(angle.size(), 1);
    if (!cs.isCSActive()) {
        ASSERT_EQ(stage.dialogs.questions.size(), 1);
        EXPECT_EQ(stage.dialogs.questions.first(),
                  QStringLiteral("%1|Default coordinates system have been selected.|Do you want to set current "
                                 "coordinates system to newly selected default ?|Yes")
                      .arg(int(MessageKind::Information)));
    } else if (cs.GetActiveEPSGCode() != 2180) {
        ASSERT_EQ(stage.dialogs.questions.size(), 1);
        EXPECT_TRUE(stage.dialogs.questions.first().endsWith("newly selected default ?|No"));
    } else {
        EXPECT_TRUE(stage.dialogs.questions.isEmpty());
    }

    appstate.useDefaultCS = savedUseDefault;
    appstate.defaultEPSGCode = savedDefault;
    appstate.cameraAngle = savedAngle;
}

TEST(MainWindowSettings, RejectedDensityMapLeavesTheDisplayConfiguration)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    w.form().actionCreate_density_map->trigger();
    EXPECT_THAT(stage.dialogs.messages,
                ElementsAre(QStringLiteral("%1|Information|No point cloud from file is attached!\nCannot continue.")
                                .arg(int(MessageKind::Information))));
    EXPECT_TRUE(stage.dialogs.ran.isEmpty());

    appstate.LASfiles.Add(new ListEntry(stage.dir.filePath("a.las")));
    const double before = appstate.config.pointSize;
    stage.dialogs.onExec = [](QDialog&) { appstate.config.pointSize += 3; };
    w.on_actionCreate_density_map_triggered();
    EXPECT_THAT(stage.dialogs.ran, ElementsAre("QDialog"));
    EXPECT_EQ(appstate.config.pointSize, before);
    EXPECT_FALSE(stage.parts.calls.contains("saveDensityConfig"));

    stage.dialogs.results = {QDialog::Accepted};
    w.on_actionCreate_density_map_triggered();
    EXPECT_TRUE(stage.parts.calls.contains("saveDensityConfig"));
    appstate.config.pointSize = before;
    while (appstate.LASfiles.count() > 0)
        appstate.LASfiles.Remove(0);
}

TEST(MainWindowSettings, PointCloudOptionsShowOneDialogUntilItCloses)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    w.optionsCloudPoint();
    w.optionsCloudPoint();
    EXPECT_EQ(stage.parts.calls.count("createPointCloudOptionsDialog"), 1);
    QDialog* shown = nullptr;
    for (QDialog* d : w.findChildren<QDialog*>())
        if (d->isVisible() && d->testAttribute(Qt::WA_DeleteOnClose))
            shown = d;
    ASSERT_TRUE(shown);
    shown->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.optionsCloudPoint();
    EXPECT_EQ(stage.parts.calls.count("createPointCloudOptionsDialog"), 2);
}

TEST(MainWindowSettings, CoordinateSystemChooserAndInformationBoxes)
{
    PartsStage stage;
    MainWindow& w = *stage.window;
    w.form().actionSelect_coordinate_system->trigger();
    if (appstate.coordInfo.csTable.GetItemsNumber() == 0) {
        EXPECT_THAT(stage.dialogs.messages,
                    ElementsAre(QStringLiteral("%1|Configuration error|Error while reading Coordinate systems data.")
                                    .arg(int(MessageKind::Critical))));
    } else {
        EXPECT_THAT(stage.dialogs.ran, ElementsAre("coordSysDialog"));
    }
    stage.dialogs.messages.clear();
    w.on_actionElevation_triggered();
    EXPECT_THAT(stage.dialogs.messages, ElementsAre(QStringLiteral("%1|Information|Here will be elevation measure function")
                                                        .arg(int(MessageKind::Information))));
    stage.dialogs.ran.clear();
    w.form().actionShow_graphic_card_information->trigger();
    w.form().actionHot_Keys->trigger();
    EXPECT_THAT(stage.dialogs.ran, ElementsAre("GraphicsInfoDialog", "ShortcutMainMenu"));
}
