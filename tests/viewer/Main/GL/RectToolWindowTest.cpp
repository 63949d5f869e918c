// The Rect tool after work in the floating Classification Settings dock, on the test command's
// virtual display: presses and releases go through the window system as a user's do (QTest's
// window events: the application's own routing, activation, implicit grab and double-click
// detection), first in the floating dock (its combo's popup, a list, the dock moved by its
// title), then in view 1. Each rectangle's two clicks make one edit; none is lost, whether
// the clicks come quickly or slowly, after a double click, or around Escape typed to close a
// list of the dock; and a box the edit raises waits with the tool back at its first corner.
// Skips without a display.
#include "CloudsAdded.h"
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "RealWindow.h"
#include "ViewMouse.h"
#include "support/ModalWatch.h"
#include "support/WaitFor.h"

#include "ClassificationDock/ClassOperationDialog.h"
#include "FunctionStack/FunctionStack.h"
#include "Main/WindowEditor.h"
#include "PointsEdition/Editor/Editor.h"
#include "SelectionTools/RectSelectFunc.h"
#include "ProjectManager/ProjectManagerWidget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A point of a window in the window's own coordinates, of a widget's point.
QPoint inWindow(const QWidget& widget, const QPoint& p)
{
    return widget.mapTo(widget.window(), p);
}

// The real window on a survey of 40,000 points seen from above, and the Classification
// Settings dock shown floating beside it.
class RectToolWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        VX_SKIP_WITHOUT_GL();
        const QString& survey = surveyed.emplace(40000).survey;
        run = std::make_unique<RealWindow>(surveyed->home);
        ASSERT_TRUE(run->exposed);
        ASSERT_TRUE(run->gl);
        bool warn = true;
        window().openCloud(survey, warn, 0, 1);
        VX_ASSERT_WITHIN(180000, cloudsAdded(window(), 1));
        box = run->lookFromAboveByClass();
        run->settledFrame();
        mouse = std::make_unique<ViewMouse>(*run->gl, run->renderer());
        windowEditor = dynamic_cast<WindowEditor*>(&window().getEditorPtr());
        ASSERT_TRUE(windowEditor);
        ClassOperationDialog& settings = dock();
        settings.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
        ASSERT_TRUE(settings.isFloating());
        ASSERT_TRUE(settings.windowHandle() && window().windowHandle());
    }
    void TearDown() override
    {
        if (run)
            window().getProjectMngr()->clearTree();
    }
    MainWindow& window() const { return *run->window; }
    ClassOperationDialog& dock() const { return windowEditor->classificationSettings(); }
    // A point of the survey's box, as fractions of its width and height.
    CVector3d inBox(double fx, double fy) const
    {
        return CVector3d(box.m_XMin + fx * (box.m_XMax - box.m_XMin), box.m_YMin + fy * (box.m_YMax - box.m_YMin),
                         box.m_ZMax);
    }
    // Where a point of the survey lies in the main window.
    QPoint at(const CVector3d& p) const { return inWindow(*run->gl, mouse->at(p)); }

    std::optional<SurveyFolder> surveyed;
    std::unique_ptr<RealWindow> run;
    SDoubleBBox box{};
    std::unique_ptr<ViewMouse> mouse;
    WindowEditor* windowEditor = nullptr;
};

} // namespace

TEST_F(RectToolWindow, TakesEveryPressAndReleaseAfterWorkInAFloatingDock)
{
    MainWindow& w = window();
    ClassOperationDialog& dock = this->dock();
    OperationController& edits = windowEditor->editor().controller();

    // Work in the floating dock: the result class chosen from its combo's popup, a class of
    // its list clicked, the dock dragged by its title.
    QWindow* dockWindow = dock.windowHandle();
    dock.methodCombo()->setCurrentIndex(0);
    QComboBox* result = dock.resultCombo();
    QTest::mouseClick(dockWindow, Qt::LeftButton, {}, inWindow(*result, result->rect().center()));
    VX_ASSERT_WITHIN(15000, QApplication::activePopupWidget()) << "the result combo's list after its click";
    // The keys go to the list the popup shows, which has the focus there.
    QTest::keyClick(result->view(), Qt::Key_Down);
    QTest::keyClick(result->view(), Qt::Key_Return);
    VX_ASSERT_WITHIN(15000, !QApplication::activePopupWidget()) << "the list closed by Return";
    result->setCurrentIndex(6);
    for (QListWidget* list : dock.findChildren<QListWidget*>())
        if (list->isVisible() && list->count() > 0) {
            const QRect item = list->visualItemRect(list->item(0));
            QTest::mouseClick(dockWindow, Qt::LeftButton, {}, inWindow(*list->viewport(), item.center()));
            break;
        }
    const QPoint title(dock.width() / 2, 8);
    QTest::mousePress(dockWindow, Qt::LeftButton, {}, title);
    QTest::mouseMove(dockWindow, title + QPoint(30, 20));
    QTest::mouseMove(dockWindow, title + QPoint(60, 40));
    QTest::mouseRelease(dockWindow, Qt::LeftButton, {}, title + QPoint(60, 40));
    VX_ASSERT_WITHIN(15000, QGuiApplication::mouseButtons() == Qt::NoButton) << "the drag's release";
    w.operationTollBarClick("Rect");
    FunctionStack& stack = w.getViewWindow()->getFunctionStack();
    const FunctionId rect = stack.getFunctionOnTop();
    QWindow* main = w.windowHandle();
    const auto click = [&](const CVector3d& p, int pause) {
        QTest::mouseMove(main, at(p));
        QTest::mousePress(main, Qt::LeftButton, {}, at(p), pause);
        QTest::mouseRelease(main, Qt::LeftButton, {}, at(p), pause);
    };
    QSignalSpy said(&stack, &FunctionStack::statusMessageSignal);
    const auto lastSaid = [&] { return said.isEmpty() ? QString() : said.last().at(0).toString(); };
    const auto rectTool = [&] { return dynamic_cast<RectSelectFunc*>(stack.functionAt(stack.size() - 1).data()); };
    // A double click is two presses: a rectangle from a corner to the same corner, and nothing
    // more (Qt gives its second press twice, once as a press and once as a double click).
    QTest::mouseMove(main, at(inBox(0.1, 0.9)));
    QTest::mouseDClick(main, Qt::LeftButton, {}, at(inBox(0.1, 0.9)));
    ASSERT_TRUE(rectTool());
    EXPECT_FALSE(rectTool()->isFirstPointDefined()) << "a double click left a corner behind";
    EXPECT_EQ(lastSaid(), "Select start point");
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        int pause; // ms between a press and its release (QTest's default when 0)
    };
    const Case cases[] = {{"apart, quickly", 0.2, 0.7, 0.4, 0.5, 0},
                          {"apart, slowly", 0.5, 0.7, 0.7, 0.5, 300},
                          {"apart again", 0.6, 0.3, 0.8, 0.1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = edits.undoCount();
        click(inBox(c.x0, c.y0), c.pause);
        EXPECT_EQ(lastSaid(), "Select end point");
        click(inBox(c.x1, c.y1), c.pause);
        EXPECT_EQ(stack.getFunctionOnTop(), rect) << "the Rect tool stays on top";
        EXPECT_EQ(lastSaid(), "Select start point");
        EXPECT_TRUE(QTest::qWaitFor([&] { return edits.undoCount() == before + 1; }, 20000))
            << "a rectangle of two clicks made " << edits.undoCount() - before << " edits";
    }

    // Between a rectangle's corners the dock's result classes are looked through and their list
    // closed with Escape, which the window system reports to the dock's window, where the combo
    // has the focus: the key closes the list, and the tool keeps its first corner.
    const int before = edits.undoCount();
    click(inBox(0.3, 0.4), 0);
    ASSERT_TRUE(rectTool() && rectTool()->isFirstPointDefined());
    QTest::mouseClick(dockWindow, Qt::LeftButton, {}, inWindow(*result, result->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10000));
    QTest::keyClick(dockWindow, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10000))
        << "the list stayed open";
    ASSERT_EQ(stack.getFunctionOnTop(), rect) << "Escape in the dock's list ended the Rect tool";
    ASSERT_TRUE(rectTool()->isFirstPointDefined()) << "Escape in the dock's list took the first corner";
    click(inBox(0.5, 0.2), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return edits.undoCount() == before + 1; }, 20000))
        << "the rectangle made " << edits.undoCount() - before << " edits";
}

// A box the edit of a rectangle raises (here the dock's "Duplicate record", when an area picked
// with "Add range from Rect selection" gives a range the dock holds) waits for the user while
// the tool is back at its first corner: the status says "Select start point" meanwhile, not
// "Select end point", and once the box is closed the next rectangle is taken whole.
TEST_F(RectToolWindow, ABoxOfTheEditWaitsWithTheToolAtItsFirstCornerAndTheNextRectangleIsTaken)
{
    MainWindow& w = window();
    ClassOperationDialog& dock = this->dock();
    QWindow* dockWindow = dock.windowHandle();
    QWindow* main = w.windowHandle();
    FunctionStack& stack = w.getViewWindow()->getFunctionStack();
    QSignalSpy said(&stack, &FunctionStack::statusMessageSignal);
    const auto lastSaid = [&] { return said.isEmpty() ? QString() : said.last().at(0).toString(); };
    const auto click = [&](const CVector3d& p) {
        QTest::mouseMove(main, at(p));
        QTest::mouseClick(main, Qt::LeftButton, {}, at(p));
    };
    const auto pickRange = [&] {
        QAbstractButton* pick = nullptr;
        for (QAbstractButton* b : dock.findChildren<QAbstractButton*>())
            if (b->toolTip() == "Add range from Rect selection")
                pick = b;
        ASSERT_TRUE(pick);
        dock.findChild<QToolBox*>()->setCurrentIndex(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pick->isVisible(); }, 10000));
        // The button clicks a moment after its press (an animated click): its tool is the one
        // on top once it has taken the place of the tool before it, and not before.
        const BaseFunctionPtr before = stack.functionAt(stack.size() - 1);
        QTest::mouseClick(dockWindow, Qt::LeftButton, {}, inWindow(*pick, pick->rect().center()));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const BaseFunctionPtr top = stack.functionAt(stack.size() - 1);
                return top != before && dynamic_cast<RectSelectFunc*>(top.data());
            },
            10000));
        ASSERT_EQ(lastSaid(), "Select start point");
    };

    said.clear();
    pickRange();
    click(inBox(0.2, 0.8));
    click(inBox(0.6, 0.3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock.getIntensities().size() == 2; }, 20000)) << "no range added";

    // The same area again: its range is in the dock already, and the box says so.
    pickRange();
    QStringList saidWhileBoxShown;
    // The user reads each box and closes it.
    ModalWatch closer(
        QStringLiteral("a box of the rectangle's range"),
        [&](QWidget* front) {
            if (auto* boxWidget = qobject_cast<QMessageBox*>(front)) {
                saidWhileBoxShown << lastSaid();
                boxWidget->accept();
            }
        },
        120000, 20);
    click(inBox(0.2, 0.8));
    click(inBox(0.6, 0.3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saidWhileBoxShown.isEmpty(); }, 20000))
        << "no box of the duplicate range";
    EXPECT_EQ(saidWhileBoxShown.join(" | ").toStdString(), "Select start point");
    EXPECT_EQ(dock.getIntensities().size(), 2);

    // The box closed, the next rectangle is the tool's, both corners.
    const auto rectTool = [&] { return dynamic_cast<RectSelectFunc*>(stack.functionAt(stack.size() - 1).data()); };
    click(inBox(0.1, 0.1));
    ASSERT_TRUE(rectTool());
    EXPECT_TRUE(rectTool()->isFirstPointDefined());
    EXPECT_EQ(lastSaid(), "Select end point");
    click(inBox(0.9, 0.9));
    EXPECT_EQ(lastSaid(), "Select start point");
    // Its range is new, or said to be in the dock already: either way the edit had the area.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dock.getIntensities().size() == 4 || saidWhileBoxShown.size() == 2; }, 20000))
        << "the rectangle after the box did not reach the edit";
    closer.stop();
}
