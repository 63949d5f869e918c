// The tools' helper windows in the real main window with a survey open (under a sheet), on the
// test command's virtual display: every tool with a helper window shows it when started, gives way while the
// view's Zoom > Zoom to scale works over it and has it back once that ends with Escape, and
// takes it along when it ends with Escape; zoom to scale keeps its own while the pointer
// rotates the view over it. A tool without a helper window of its own (define camera, the
// clipping box, the sections, the page and picking tools) hides the others and brings none
// back. Skips without a display.
#include "NeedsDisplay.h"
#include "SheetProject.h"
#include "SurveyTopView.h"

#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"
#include "FunctionStack/TwoLevelFunctionStack.h"
#include "Main/WindowDocument.h"
#include "Main/WindowPageTools.h"
#include "Markers/MarkersList.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/treeModel.h"

#include <QAction>
#include <QShortcut>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The helper windows shown now, by name.
std::string shownHelpers(const MainWindow& w)
{
    const std::pair<QDialog*, const char*> helpers[] = {
        {w.getDistanceDialog(), "distance"},        {w.getAreaDialog(), "area"},
        {w.getPointMarkerDialog(), "point"},        {w.getShapeMarkerDialog(), "shape"},
        {w.getCircleMarkerDialog(), "circle"},      {w.getDzMarkerDialog(), "dz"},
        {w.getZoomToScaleDialog(), "zoom to scale"}, {w.getTrajectoryPointDialog(), "trajectory"},
    };
    QStringList shown;
    for (const auto& [dialog, name] : helpers)
        if (dialog && dialog->isVisible())
            shown << name;
    return shown.join(", ").toStdString();
}

} // namespace

TEST(ToolHelperWindow, EachToolsWindowComesBackWhenAViewToolOverItEndsAndGoesWithTheTool)
{
    VX_SKIP_WITHOUT_GL();
    SurveyTopView run(20000, writeSheetOverSurvey); // the page tools work on a sheet
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    auto& stack = static_cast<TwoLevelFunctionStack&>(w.getViewWindow()->getFunctionStack());
    MarkersList& markers = *w.getProjectMngr()->model()->marker->getMarkerList();
    PageToolStarts& pageTools = w.windowDocument()->pageTools().starts();
    QShortcut* escape = nullptr;
    for (QShortcut* shortcut : w.findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::Key_Escape))
            escape = shortcut;
    ASSERT_TRUE(escape);
    const auto pressEscape = [&] {
        emit escape->activated();
        QCoreApplication::processEvents();
    };

    const struct {
        const char* tool;
        std::function<void()> start;
        FunctionId id;
        const char* helper; // null: none of its own
    } tools[] = {
        {"Place point marker", [&] { markers.ActionPlacePointMarker->trigger(); }, PointMarkerFunctionId, "point"},
        {"Place line marker", [&] { markers.ActionPlaceLineMarker->trigger(); }, ShapeMarkerFunctionId, "shape"},
        {"Place shape marker", [&] { w.placeShapeMarker(); }, ShapeMarkerFunctionId, "shape"},
        {"Place circle marker", [&] { w.placeCircleMarker(); }, CircleMarkerFunctionId, "circle"},
        {"Place relative-Z marker", [&] { markers.ActionPlaceDzMarker->trigger(); }, DzMarkerFunctionId, "dz"},
        {"Distance", [&] { w.distance3D(); }, MeasureDistanceFunctionId, "distance"},
        {"Area", [&] { w.area2D(); }, MeasureAreaFunctionId, "area"},
        {"Show data on trajectory point", [&] { w.showDataOnTrajectory(); }, ShowDataOnTrajectoryFunctionId,
         "trajectory"},
        {"Zoom to scale", [&] { w.zoomToScale(); }, ZoomToScaleFunctionId, "zoom to scale"},
        {"Define camera", [&] { w.defineCamera(); }, DefineCameraFunctionId, nullptr},
        {"Edit clipping box", [&] { w.editClippingBox(); }, EditClippingBoxFunctionId, nullptr},
        {"Cross section", [&] { w.crossProfile(); }, CrossSectionFunctionId, nullptr},
        {"Broken cross section", [&] { w.brokenCrossProfile(); }, EditProfileFunctionId, nullptr},
        {"Length direct", [&] { pageTools.startDirectMeasureDistanceOnPageFunction(); },
         MeasureDistanceOnPageFunctionId, nullptr},
        {"Solid line", [&] { pageTools.startNewLineFunction(); }, NewLineFunctionId, nullptr},
        {"Delete marker", [&] { markers.ActionDeleteMarker->trigger(); }, chooseViewportFunctionId, nullptr},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        const std::string own = t.helper ? t.helper : "";
        if (!t.helper) {
            markers.ActionPlacePointMarker->trigger();
            ASSERT_EQ(shownHelpers(w), "point");
        }
        t.start();
        ASSERT_EQ(stack.getFunctionOnTop(), t.id);
        EXPECT_EQ(shownHelpers(w), own) << "started";

        // A view tool over it: Zoom to scale with its own window, or, over zoom to scale, the
        // rotation the pointer makes with Ctrl held.
        if (t.id == ZoomToScaleFunctionId) {
            stack.startRotateMode();
            ASSERT_EQ(stack.getFunctionOnTop(), RotateCameraFunctionId);
            EXPECT_EQ(shownHelpers(w), own) << "rotating over it";
            stack.endRotateMode();
        } else {
            w.zoomToScale();
            ASSERT_EQ(stack.getFunctionOnTop(), ZoomToScaleFunctionId);
            EXPECT_EQ(shownHelpers(w), "zoom to scale") << "zoom to scale over it";
            pressEscape();
        }
        ASSERT_EQ(stack.getFunctionOnTop(), t.id) << "the view tool ended";
        EXPECT_EQ(shownHelpers(w), own) << "the view tool ended";

        pressEscape();
        EXPECT_EQ(stack.getFunctionOnTop(), IdleFunctionId) << "Escape ended it";
        EXPECT_EQ(shownHelpers(w), "") << "Escape ended it";
    }
}
