// Floating docks the program's start restores from the window state it kept open by the same
// rule as every floating window once the main window shows, maximised or not, under a window
// manager: the Classification Settings dock and the Project Manager kept over the menus and
// taller than the screen open below the tool bars, above the status line and on the screen,
// moved no further than that; kept where they are clear, they come back exactly there. The
// frames are read from the X server. Skips without a display or a window manager.
#include "RealWindow.h"
#include "ServerFrames.h"
#include "UnderWindowManager.h"
#include "support/WaitFor.h"

#include "Common/StartupFile.h"
#include "Main/IWindowEditor.h"
#include "ProjectManager/ProjectManagerWidget.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The two docks of the window, by the key their places are kept under.
std::map<QString, QDockWidget*> floatingDocks(MainWindow& window)
{
    return {{QStringLiteral("ClassificationSettings"), window.getEditorPtr().classificationDock()},
            {QStringLiteral("ProjectManagerWidget"), window.getProjectMngr()}};
}

// The window state with both docks floating and shown, as the window keeps it at Exit.
QByteArray stateWithBothDocksFloating(const QString& home)
{
    RealWindow w(home);
    EXPECT_TRUE(w.exposed);
    const std::map<QString, QDockWidget*> docks = floatingDocks(*w.window);
    for (const auto& [key, dock] : docks) {
        dock->setFloating(true);
        dock->show();
    }
    VX_EXPECT_WITHIN(15000, std::all_of(docks.begin(), docks.end(), [](const auto& d) { return d.second->isVisible(); }));
    return w.window->windowState();
}

// The settings a start reads: the window state and the docks' places.
void keep(const QByteArray& state, const std::map<QString, QRect>& places)
{
    ASSERT_TRUE(StartupFile::writeUserSettings([&](QSettings& s) {
        for (const char* group : {"MainWindow", "FloatingWindows"})
            s.remove(group);
        s.setValue("MainWindow/state", state);
        for (const auto& [key, place] : places)
            s.setValue("FloatingWindows/" + key, place);
    }));
}

} // namespace

TEST(RestoredDocksWindow, DocksRestoredAtTheStartLieClearOfTheMenusOnceTheWindowShows)
{
    VX_UNDER_WINDOW_MANAGER(QSize(800, 600), QSize(1280, 1024));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QByteArray state = stateWithBothDocksFloating(home);
    ASSERT_FALSE(state.isEmpty());
    // Over the title bar, the menus and the tool bars, taller than the screen; the dock at the
    // screen's right edge, the panel at its left.
    const std::map<QString, QRect> overTheMenus = {
        {"ClassificationSettings", QRect(screen.right() - 300, screen.top(), 283, screen.height() + 100)},
        {"ProjectManagerWidget", QRect(screen.left() + 40, screen.top() + 10, 320, screen.height() + 50)},
    };
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "a normal window");
        keep(state, overTheMenus);
        std::map<QString, QRect> placed;
        {
            RealWindow w(home, nullptr, maximised);
            ASSERT_TRUE(w.exposed);
            const QRect main = settledFrame(w.window.get());
            ASSERT_TRUE(main.isValid());
            const QWidget* contents = w.window->centralWidget();
            const QRect work(contents->mapToGlobal(QPoint(0, 0)), contents->size());
            const int roomBottom = std::min(work.bottom(), screen.bottom());
            for (const auto& [key, dock] : floatingDocks(*w.window)) {
                SCOPED_TRACE(key.toStdString());
                ASSERT_TRUE(dock);
                VX_ASSERT_WITHIN(15000, dock->isVisible() && dock->isFloating());
                const QRect frame = settledFrame(dock);
                SCOPED_TRACE("at " + text(frame) + ", the work at " + text(work));
                EXPECT_TRUE(screen.contains(frame)) << "past the screen's edge " << text(screen);
                // Moved down only as far as the menus and tool bars end, and cut to the room
                // above the status line.
                EXPECT_EQ(frame.top(), work.top()) << "over the menus or tool bars, or further down";
                EXPECT_EQ(frame.bottom(), roomBottom) << "over the status line, or not cut to the room";
                EXPECT_EQ(dock->x(), overTheMenus.at(key).x()) << "moved sideways";
                EXPECT_EQ(dock->width(), overTheMenus.at(key).width());
                placed[key] = dock->geometry();
            }
        }
        // Kept where they now lie, clear of the menus: they come back exactly there.
        keep(state, placed);
        RealWindow again(home, nullptr, maximised);
        ASSERT_TRUE(again.exposed);
        settledFrame(again.window.get());
        for (const auto& [key, dock] : floatingDocks(*again.window)) {
            SCOPED_TRACE(key.toStdString() + " kept clear at " + text(placed.at(key)));
            VX_ASSERT_WITHIN(15000, dock->isVisible() && dock->isFloating());
            settledFrame(dock);
            EXPECT_EQ(dock->geometry(), placed.at(key));
        }
    }
}
