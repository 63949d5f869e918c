// What the user left is what comes back, under a window manager as on a user's desktop: the
// Project Manager floated and moved, and the Classification Settings dock open, at File > Exit
// or the window manager's close, show again at the next start, where they were, the dock with
// the choices made in it. Skips without a display or a window manager.
#include "RealWindow.h"
#include "UnderWindowManager.h"
#include "support/WaitFor.h"

#include "ClassificationDock/ClassOperationDialog.h"
#include "Common/StartupFile.h"
#include "Main/IWindowEditor.h"
#include "PointsEdition/Dialogs/TableModelIntensity.h"
#include "ProjectManager/ProjectManagerWidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The window closed the user's way, then the program's end: its quit (main.cpp, on the
// window's closeAccepted) closes every window still shown, the floating docks among them,
// before the main window is deleted. True once the window has closed.
bool closeAndEnd(MainWindow& window, const std::function<void()>& close)
{
    close();
    if (!QTest::qWaitFor([&] { return !window.isVisible(); }, 15000))
        return false;
    QApplication::closeAllWindows();
    return true;
}

} // namespace

TEST(KeptDocksWindow, FloatingDocksShownAtExitShowAgainWhereAndAsTheUserLeftThem)
{
    VX_UNDER_WINDOW_MANAGER(QSize(1280, 1024));
    // File > Exit, and the close the window manager asks for (its title bar's button): the
    // platform's close of the window, as the manager's request arrives.
    const struct {
        const char* name;
        std::function<void(MainWindow&)> close;
        QPoint panelAt;
        int resultClass;
    } exits[] = {
        {"File > Exit", [](MainWindow& w) { w.findChild<QAction*>(QStringLiteral("actionExit"))->trigger(); },
         QPoint(320, 260), 11},
        {"the window manager's close", [](MainWindow& w) { w.windowHandle()->close(); }, QPoint(380, 200), 7},
    };
    for (const auto& exit : exits) {
        SCOPED_TRACE(exit.name);
        // What an earlier case kept is not this one's.
        ASSERT_TRUE(StartupFile::writeUserSettings([](QSettings& s) {
            for (const char* group : {"MainWindow", "FloatingWindows", "ClassificationSettings"})
                s.remove(group);
        }));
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
            panel->move(exit.panelAt);
            // Where the window manager let it be.
            VX_ASSERT_WITHIN(15000, (panel->pos() - exit.panelAt).manhattanLength() < 40 && panel->height() < 600);
            QCoreApplication::processEvents();
            panelAt = panel->pos();
            auto* dock = qobject_cast<ClassOperationDialog*>(w.window->getEditorPtr().classificationDock());
            ASSERT_TRUE(dock);
            dock->show();
            VX_ASSERT_WITHIN(15000, dock->isVisible());
            dock->resultCombo()->setCurrentIndex(exit.resultClass);
            dock->activeZModeCombo()->setCurrentIndex(1);
            ASSERT_TRUE(dock->addRange("20", "180"));
            ASSERT_TRUE(closeAndEnd(*w.window, [&] { exit.close(*w.window); }));
        }

        RealWindow again(home);
        ASSERT_TRUE(again.exposed);
        ProjectManagerWidget* panel = again.window->getProjectMngr();
        VX_EXPECT_WITHIN(15000, panel->isVisible()) << "the floated panel came back hidden";
        EXPECT_TRUE(panel->isFloating());
        EXPECT_TRUE(panel->toggleViewAction()->isChecked()) << "Window > Project Manager";
        EXPECT_EQ(panel->pos(), panelAt);
        auto* dock = qobject_cast<ClassOperationDialog*>(again.window->getEditorPtr().classificationDock());
        ASSERT_TRUE(dock);
        VX_EXPECT_WITHIN(15000, dock->isVisible()) << "the Classification Settings dock open at the close";
        EXPECT_EQ(dock->getOutClass(), exit.resultClass) << "Result class";
        EXPECT_EQ(dock->activeZModeCombo()->currentIndex(), 1);
        EXPECT_EQ(dock->rangeModel()->getList(), (QList<QPair<QString, QString>>{{"20", "180"}}));
        // The editor's Settings button shows the dock's state, so one click hides it, the next
        // shows it.
        QAction* settings = nullptr;
        for (const QToolBar* bar : again.window->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->toolTip() == QLatin1String("Classification settings"))
                    settings = action;
        ASSERT_TRUE(settings);
        EXPECT_TRUE(settings->isChecked()) << "the Settings button while its restored dock shows";
        settings->trigger();
        VX_EXPECT_WITHIN(15000, !dock->isVisible()) << "one click hides the dock";
        EXPECT_FALSE(settings->isChecked());
        settings->trigger();
        VX_EXPECT_WITHIN(15000, dock->isVisible()) << "the next shows it";
        dock->hide();
        EXPECT_FALSE(settings->isChecked()) << "a dock closed otherwise unchecks the button";
    }
}
