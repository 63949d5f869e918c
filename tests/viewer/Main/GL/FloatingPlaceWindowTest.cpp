// The Classification Settings dock floats. In the real window it opens beside the window's
// contents, below the menus and tool bars, not over them; moved by the user, it opens there
// again when shown again, when a project's window state holding another place is restored,
// and in the next window (the program started again). Skips without a display.
#include "NeedsDisplay.h"
#include "RealWindow.h"
#include "support/WaitFor.h"

#include "Common/StartupFile.h"
#include "Main/IWindowEditor.h"

#include <QDockWidget>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QRect globalRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Shown as the editor's gear shows it, once it has its place.
void showAndSettle(QDockWidget* dock)
{
    dock->show();
    VX_ASSERT_WITHIN(15000, dock->isVisible());
    QCoreApplication::processEvents();
}

} // namespace

TEST(FloatingPlaceWindow, TheClassificationDockOpensBesideTheContentsAndWhereTheUserLastHadIt)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // What an earlier test of this process left of the place is not this test's.
    ASSERT_TRUE(StartupFile::writeUserSettings([](QSettings& s) { s.remove(QStringLiteral("FloatingWindows")); }));
    const QString home = dir.filePath("home");
    QPoint moved;
    {
        RealWindow w(home);
        ASSERT_TRUE(w.exposed);
        QDockWidget* dock = w.window->getEditorPtr().classificationDock();
        ASSERT_TRUE(dock);
        showAndSettle(dock);
        ASSERT_TRUE(dock->isFloating());
        const QRect placed = dock->frameGeometry();
        EXPECT_FALSE(placed.intersects(globalRect(w.window->menuBar()))) << "over the menus";
        EXPECT_GE(placed.top(), globalRect(w.window->centralWidget()).top()) << "over the tool bars";
        EXPECT_TRUE(w.window->screen()->availableGeometry().contains(placed));

        // Moved by the user, hidden and shown again.
        moved = placed.topLeft() - QPoint(400, -60);
        dock->move(moved);
        VX_ASSERT_WITHIN(15000, dock->pos() == moved);
        const QByteArray elsewhere = w.window->windowState(); // a project saved with the dock there
        dock->hide();
        showAndSettle(dock);
        EXPECT_EQ(dock->pos(), moved);

        // A project's state holding another place.
        dock->move(moved + QPoint(-200, 100));
        VX_ASSERT_WITHIN(15000, dock->pos() == moved + QPoint(-200, 100));
        moved += QPoint(-200, 100);
        w.window->restoreWindowState(elsewhere);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dock->isVisible());
        EXPECT_EQ(dock->pos(), moved) << "the project's place took the user's";
    }
    // The settings keep it for the next window.
    RealWindow again(home);
    ASSERT_TRUE(again.exposed);
    QDockWidget* dock = again.window->getEditorPtr().classificationDock();
    ASSERT_TRUE(dock);
    showAndSettle(dock);
    EXPECT_EQ(dock->pos(), moved);
}
