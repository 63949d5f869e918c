// The tools' helper windows in the real main window with a survey open (under a sheet), on the
// test command's virtual display: every tool with a helper window shows it when started, gives way while the
// view's Zoom > Zoom to scale works over it and has it back once that ends with Escape, and
// takes it along when it ends with Escape; zoom to scale keeps its own while the pointer
// rotates the view over it. A tool without a helper window of its own (define camera, the
// clipping box, the sections, the page and picking tools) hides the others and brings none
// back. Zoom to scale over a tool ends when its own window closes (Escape to it, its close
// button, an OK that zooms or one that zooms nothing) and gives that tool back with its window;
// after a rotation or a pan the user makes in the view with Ctrl held, the window shown is that
// of the tool the next click goes to. Skips without a display.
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
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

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

// Place point marker, then the view's Zoom > Zoom to scale over it, then what the user does;
// afterwards the tool on top is the one the next click goes to, its window (if any) is the one
// shown, and a click in the view places a marker exactly when the point tool takes it.
TEST(ToolHelperWindow, TheWindowShownIsThatOfTheToolTheNextClickGoesTo)
{
    VX_SKIP_WITHOUT_GL();
    SurveyTopView run(20000);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    auto& stack = static_cast<TwoLevelFunctionStack&>(w.getViewWindow()->getFunctionStack());
    MarkersList& markers = *w.getProjectMngr()->model()->marker->getMarkerList();
    ZoomToScaleDialog& zoom = *w.getZoomToScaleDialog();
    ViewMouse& mouse = *run.mouse;
    // Keys go where the user's keys go: to zoom to scale's window, which took the focus when
    // its tool started (the display has no window manager to make it the active window: the
    // keys go to the widget that has the focus in it, or to the window itself).
    const auto typeToFocus = [&](const std::function<void(QWidget*)>& keys) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != &zoom)
            focus = zoom.focusWidget() ? zoom.focusWidget() : &zoom;
        keys(focus);
    };
    const auto clickOk = [&] {
        QPushButton* ok = zoom.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    };
    // A click into the scale's field, the text typed over what it holds, and OK.
    const auto typeAndOk = [&](const char* text) {
        QTest::mouseClick(zoom.scaleEdit(), Qt::LeftButton);
        typeToFocus([&](QWidget* focus) {
            EXPECT_EQ(focus, zoom.scaleEdit());
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focus, text);
        });
        EXPECT_EQ(zoom.scaleEdit()->text(), text);
        clickOk();
    };

    const struct {
        const char* action;
        std::function<void()> act;
        FunctionId next; // the tool the next click goes to
        const char* shown;
    } cases[] = {
        {"Escape in zoom to scale's window",
         [&] { typeToFocus([](QWidget* focus) { QTest::keyClick(focus, Qt::Key_Escape); }); }, PointMarkerFunctionId,
         "point"},
        {"its close button", [&] { zoom.close(); }, PointMarkerFunctionId, "point"},
        // Refused at the field, which says why: the window and its tool stay for a scale.
        {"OK on a text that is no scale", [&] { typeAndOk("abc"); }, ZoomToScaleFunctionId, "zoom to scale"},
        {"OK on a scale", [&] { typeAndOk("0.05"); }, PointMarkerFunctionId, "point"},
        {"Ctrl+left drag in the view (a rotation)",
         [&] { mouse.drag(run.at(0.4, 0.5), run.at(0.6, 0.55), Qt::LeftButton, Qt::ControlModifier); },
         IdleFunctionId, ""},
        {"Ctrl+right drag in the view (a pan)",
         [&] { mouse.drag(run.at(0.4, 0.5), run.at(0.45, 0.5), Qt::RightButton, Qt::ControlModifier); },
         ZoomToScaleFunctionId, "zoom to scale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        markers.ActionPlacePointMarker->trigger();
        w.zoomToScale();
        ASSERT_EQ(stack.getFunctionOnTop(), ZoomToScaleFunctionId);
        ASSERT_EQ(shownHelpers(w), "zoom to scale");

        c.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(stack.getFunctionOnTop(), c.next);
        EXPECT_EQ(shownHelpers(w), c.shown);
        EXPECT_LE(stack.size(), 2) << "at most an editing tool and a view tool over it";
        const unsigned placed = markers.getCount();
        mouse.click(run.at(0.3, 0.3));
        EXPECT_EQ(markers.getCount(), placed + (c.next == PointMarkerFunctionId ? 1u : 0u)) << "a click in the view";

        while (stack.getFunctionOnTop() != IdleFunctionId)
            w.getViewWindow()->popFunction();
        EXPECT_EQ(shownHelpers(w), "");
    }
}
