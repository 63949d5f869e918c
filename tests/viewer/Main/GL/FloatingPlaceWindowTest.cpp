// The Classification Settings dock floats. In the real window it opens beside the window's
// contents, below the menus and tool bars, not over them; moved by the user, it opens there
// again when shown again, when a project's window state holding another place is restored,
// and in the next window (the program started again). It is transient for the main window,
// as the window system tells the window manager, which keeps it above the main window when
// the user clicks there. Skips without a display.
#include "NeedsDisplay.h"
#include "RealWindow.h"
#include "support/WaitFor.h"

#include "Common/StartupFile.h"
#include "Main/IWindowEditor.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QRect globalRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// What the window system holds as the window `id` is transient for ("0x..."), read by xprop;
// empty where it cannot be read.
QString transientForOnTheDisplay(WId id)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xprop").isEmpty())
        return {};
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(id), "WM_TRANSIENT_FOR"});
    if (!xprop.waitForFinished(30000))
        return {};
    const QString said = QString::fromLatin1(xprop.readAllStandardOutput());
    const int at = said.indexOf(QLatin1String("# "));
    return at < 0 ? QStringLiteral("none: ") + said.trimmed() : said.mid(at + 2).trimmed();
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
        ASSERT_TRUE(dock->windowHandle());
        EXPECT_EQ(dock->windowHandle()->transientParent(), w.window->windowHandle());
        if (const QString said = transientForOnTheDisplay(dock->winId()); !said.isEmpty())
            EXPECT_EQ(said.toStdString(), QStringLiteral("0x%1").arg(w.window->winId(), 0, 16).toStdString())
                << "not transient for the main window";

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
