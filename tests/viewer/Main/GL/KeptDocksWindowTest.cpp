// What the user left is what comes back, under a window manager as on a user's desktop: the
// Project Manager floated and moved, and the Classification Settings dock open, at File > Exit
// show again at the next start, where they were, the dock with the choices made in it. Skips
// without a display or a window manager.
#include "RealWindow.h"
#include "UnderWindowManager.h"
#include "support/WaitFor.h"

#include "ClassificationDock/ClassOperationDialog.h"
#include "Main/IWindowEditor.h"
#include "PointsEdition/Dialogs/TableModelIntensity.h"
#include "ProjectManager/ProjectManagerWidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// File > Exit, as the user chooses it, then the program's end: its quit (main.cpp, on the
// window's closeAccepted) closes every window still shown, the floating docks among them,
// before the main window is deleted. True once the window has closed.
bool exitThroughTheMenu(MainWindow& window)
{
    auto* exit = window.findChild<QAction*>(QStringLiteral("actionExit"));
    if (!exit)
        return false;
    exit->trigger();
    if (!QTest::qWaitFor([&] { return !window.isVisible(); }, 15000))
        return false;
    QApplication::closeAllWindows();
    return true;
}

} // namespace

TEST(KeptDocksWindow, FloatingDocksShownAtExitShowAgainWhereAndAsTheUserLeftThem)
{
    VX_UNDER_WINDOW_MANAGER(QSize(1280, 1024));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    QPoint panelAt;
    {
        RealWindow w(home);
        ASSERT_TRUE(w.exposed);
        ProjectManagerWidget* panel = w.window->getProjectMngr();
        panel->setFloating(true);
        VX_ASSERT_WITHIN(15000, panel->isVisible() && panel->isFloating());
        // Moved and made smaller, as a user drags it: on the screen whole.
        panel->resize(320, 480);
        panel->move(QPoint(320, 260));
        // Where the window manager let it be.
        VX_ASSERT_WITHIN(15000, (panel->pos() - QPoint(320, 260)).manhattanLength() < 40 && panel->height() < 600);
        QTest::qWait(0);
        panelAt = panel->pos();
        QDockWidget* settings = w.window->getEditorPtr().classificationDock();
        ASSERT_TRUE(settings);
        settings->show();
        VX_ASSERT_WITHIN(15000, settings->isVisible());
        auto* dock = qobject_cast<ClassOperationDialog*>(settings);
        ASSERT_TRUE(dock);
        dock->resultCombo()->setCurrentIndex(11);
        dock->activeZModeCombo()->setCurrentIndex(1);
        ASSERT_TRUE(dock->addRange("20", "180"));
        ASSERT_TRUE(exitThroughTheMenu(*w.window));
    }

    RealWindow again(home);
    ASSERT_TRUE(again.exposed);
    ProjectManagerWidget* panel = again.window->getProjectMngr();
    VX_EXPECT_WITHIN(15000, panel->isVisible()) << "the floated panel came back hidden";
    EXPECT_TRUE(panel->isFloating());
    EXPECT_TRUE(panel->toggleViewAction()->isChecked()) << "Window > Project Manager";
    EXPECT_EQ(panel->pos(), panelAt);
    QDockWidget* settings = again.window->getEditorPtr().classificationDock();
    ASSERT_TRUE(settings);
    VX_EXPECT_WITHIN(15000, settings->isVisible()) << "the Classification Settings dock open at Exit";
    auto* dock = qobject_cast<ClassOperationDialog*>(settings);
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->getOutClass(), 11) << "Result class";
    EXPECT_EQ(dock->activeZModeCombo()->currentIndex(), 1);
    EXPECT_EQ(dock->rangeModel()->getList(), (QList<QPair<QString, QString>>{{"20", "180"}}));
}
