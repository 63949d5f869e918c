// The Classification Settings dock floats. In the real window it opens beside the window's
// contents, below the menus and tool bars, not over them; moved by the user, it opens there
// again when shown again, when a project's window state holding another place is restored,
// and in the next window (the program started again). It is transient for the main window,
// as the window system tells the window manager, which keeps it above the main window when
// the user clicks there. Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "OwnDisplay.h"
#include "RealWindow.h"
#include "ServerFrames.h"
#include "UnderWindowManager.h"
#include "support/ModalWatch.h"
#include "support/WaitFor.h"

#include "Common/StartupFile.h"
#include "Main/IWindowEditor.h"
#include "Main/MainWindowForm.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/ProjectPanelDialogs.h"
#include "Views/Window/ViewWindow.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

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
        if (const QString said = transientForOnTheDisplay(dock->winId()); !said.isEmpty()) {
            EXPECT_EQ(said.toStdString(), QStringLiteral("0x%1").arg(w.window->winId(), 0, 16).toStdString())
                << "not transient for the main window";
        }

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

// Every floating dock and tool window on screens of 800 x 600, 1024 x 768 and 1920 x 1080
// and on a second X screen of 1024 x 768 beside one of 1280 x 1024, under a window manager
// (openbox), the main window maximised as the program opens it: the Classification Settings
// dock, the Distance, Area and Place point marker windows, the Rename marker question, the
// density map dialog and the Project Manager floated each open with their frame (as the X server holds it) whole on the main
// window's screen, below the menus and tool bars and above the status line. Opened the first
// time they leave the centre of the views free and the tool windows beside the open dock none
// of it; a kept dock taller than the room below the
// menus is cut to it, a Distance window kept past the screen's bottom comes back whole at the
// place's left, and a dock kept on the larger X screen opens whole on the main window's. The
// test command's display is shared by many test processes, so each case runs in this program
// again on a display of its own.
namespace {

// The boxes and dialogs of the window shown as the user sees them, the others unattended.
class ShownDialogs : public UnattendedDialogs {
public:
    int exec(QDialog& dialog) override { return dialog.exec(); }
    std::optional<QString> askMarkerName(QWidget* parent, const QString& current) override
    {
        return ProjectPanelDialogs().askMarkerName(parent, current);
    }
};

// Opens a modal window of class `className` with `open` and gives its settled frame (null when
// it never showed); it is cancelled once measured, and every other box on the way at once. A
// frame that never settles fails the test once the watch's bound passes, saying where each
// side held it, and the window is closed all the same.
QRect modalFrame(const char* className, const std::function<void()>& open)
{
    QRect frame;
    // The X server's frame is where the window stands: it is taken once Qt's agrees, or once it
    // has stayed the same over many looks (Qt may never learn the frame a busy window manager
    // gave a modal window).
    QRect last;
    int same = 0;
    ModalWatch watch(
        QStringLiteral("the X server's frame of %1 equal to Qt's, or settled").arg(QLatin1String(className)),
        [&](QWidget* front) {
            auto* modal = qobject_cast<QDialog*>(front);
            if (!modal)
                return;
            if (!modal->inherits(className)) {
                ADD_FAILURE() << "a box on the way: " << modal->windowTitle().toStdString();
                modal->reject();
                return;
            }
            const QRect now = serverFrame(modal->winId());
            watch.saw(QStringLiteral("the server's frame %1, Qt's %2")
                          .arg(QString::fromStdString(text(now)), QString::fromStdString(text(modal->frameGeometry()))));
            same = now.isValid() && now == last ? same + 1 : 0;
            last = now;
            if (now.isValid() && (now == modal->frameGeometry() || same >= 40)) {
                frame = now;
                modal->reject();
            }
        },
        60000);
    open();
    return frame;
}

void openToolWindowsAndCheckTheirPlaces(const QString& which)
{
    const bool kept = which != QLatin1String("first");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (kept) {
        ASSERT_TRUE(StartupFile::writeUserSettings([&](QSettings& s) {
            if (which == QLatin1String("kept")) {
                // A dock as tall as the screen at its top; a Distance window past its bottom.
                s.setValue("FloatingWindows/ClassificationSettings",
                           QRect(screen.right() - 300, screen.top() + 34, 283, screen.height() - 34));
                s.setValue("Distance3dDialogPos/X", screen.left() + 446);
                s.setValue("Distance3dDialogPos/Y", screen.bottom() - 130);
                s.setValue("Distance3dDialogPos/W", 430);
                s.setValue("Distance3dDialogPos/H", 205);
            } else {
                // Where the dock opened on a first X screen of 1280 x 1024.
                s.setValue("FloatingWindows/ClassificationSettings", QRect(997, 90, 283, 627));
            }
        }));
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(20000));
    ShownDialogs answers;
    RealWindow w(dir.filePath("home"), &answers);
    ASSERT_TRUE(w.exposed);
    MainWindow* window = w.window.get();
    window->showMaximized(); // as the program opens it
    VX_ASSERT_WITHIN(60000, serverFrame(window->winId()).width() == screen.width());
    settledFrame(window);
    bool warn = true;
    window->openCloud(survey, warn, 0, 1);
    VX_ASSERT_WITHIN(180000, window->getProjectMngr()->getLoadedClouds().first == 1);
    QCoreApplication::processEvents();
    const QWidget* contents = window->centralWidget();
    const QRect work(contents->mapToGlobal(QPoint(0, 0)), contents->size());
    const QPoint views = window->getViewWindow()->getRenderingEngineWidget()->mapToGlobal(
        window->getViewWindow()->getRenderingEngineWidget()->rect().center());

    const auto check = [&](const char* name, const QRect& frame) {
        SCOPED_TRACE(std::string(name) + " at " + text(frame) + ", the work at " + text(work));
        EXPECT_TRUE(frame.isValid()) << "never shown";
        EXPECT_TRUE(screen.contains(frame)) << "past the screen's edge " << text(screen);
        EXPECT_GE(frame.top(), work.top()) << "over the menus or tool bars";
        EXPECT_LE(frame.bottom(), work.bottom()) << "over the status line";
        // Where a window this wide can lie beside the centre of the views.
        if (!kept && frame.width() <= std::max(views.x() - screen.left(), screen.right() - views.x())) {
            EXPECT_FALSE(frame.contains(views)) << "over the centre of the views";
        }
    };

    QDockWidget* dock = window->getEditorPtr().classificationDock();
    ASSERT_TRUE(dock);
    dock->show();
    const QRect dockFrame = settledFrame(dock);
    check("the Classification Settings dock", dockFrame);
    if (which == QLatin1String("kept")) {
        EXPECT_LT(dockFrame.height(), screen.height() - 34) << "cut to the room below the menus";
    }
    if (!kept) {
        // Each tool bar cut short behind its "»", opened as a user opens it: its hidden tools
        // lie clear of the dock, where a click reaches them.
        for (QToolBar* bar : window->findChildren<QToolBar*>()) {
            auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            if (!bar->isVisible() || !more || !more->isVisible())
                continue;
            SCOPED_TRACE("the tool bar " + bar->windowTitle().toStdString());
            const auto shownTools = [bar] {
                QList<QWidget*> tools;
                for (QAction* action : bar->actions())
                    if (QWidget* tool = bar->widgetForAction(action); tool && action->isVisible() && !action->isSeparator())
                        tools << tool;
                return tools;
            };
            more->click();
            VX_ASSERT_WITHIN(15000, std::all_of(shownTools().cbegin(), shownTools().cend(),
                                                [](const QWidget* tool) { return tool->isVisible(); }))
                << "the hidden tools never showed";
            for (const QWidget* tool : shownTools())
                EXPECT_FALSE(globalRect(tool).intersects(dockFrame))
                    << "the tool " << tool->objectName().toStdString() << " at " << text(globalRect(tool))
                    << " is under the dock";
            more->click();
            VX_ASSERT_WITHIN(15000, std::any_of(shownTools().cbegin(), shownTools().cend(),
                                                [](const QWidget* tool) { return !tool->isVisible(); }))
                << "the tool bar stayed open";
        }
    }
    if (which == QLatin1String("second screen")) {
        // On the main window's X screen: the same root window.
        const auto root = [](WId id) {
            const QString tree = serverSaid("xwininfo", {"-id", QString::number(id), "-tree"});
            return QRegularExpression("Root window id: (0x[0-9a-f]+)").match(tree).captured(1).toStdString();
        };
        EXPECT_FALSE(root(window->winId()).empty());
        EXPECT_EQ(root(dock->winId()), root(window->winId()));
        return;
    }

    const struct {
        const char* name;
        QAction* action;
        QDialog* window;
    } tools[] = {
        {"the Distance window", window->form().actionDistance_3D, window->getDistanceDialog()},
        {"the Area window", window->form().actionArea_2D, window->getAreaDialog()},
        {"the Place point marker window", window->form().actionPlace_point_marker, window->getPointMarkerDialog()},
    };
    for (const auto& tool : tools) {
        ASSERT_TRUE(tool.window) << tool.name;
        tool.action->trigger();
        VX_ASSERT_WITHIN(15000, tool.window->isVisible());
        const QRect frame = settledFrame(tool.window);
        check(tool.name, frame);
        if (!kept) {
            EXPECT_FALSE(frame.intersects(dockFrame)) << tool.name << " over the dock";
        }
        if (kept && tool.window == window->getDistanceDialog()) {
            const int border = tool.window->geometry().left() - frame.left();
            EXPECT_EQ(frame.left(), std::min(screen.left() + 446 - border, screen.right() + 1 - frame.width()))
                << "at the place's left, or as far left as the screen takes it";
        }
        window->getViewWindow()->popFunction();
        VX_ASSERT_WITHIN(15000, !tool.window->isVisible());
    }
    check("the Rename marker window", modalFrame("RenameMarkerDialog", [&] {
              window->getProjectMngr()->askMarkerName(QStringLiteral("Point 1"));
          }));
    check("the density map window",
          modalFrame("DensityDialog", [&] { window->form().actionCreate_density_map->trigger(); }));
    // The project panel floated, as its title bar's button floats it.
    QDockWidget* panel = window->getProjectMngr();
    panel->setFloating(true);
    VX_ASSERT_WITHIN(15000, panel->isVisible() && panel->isWindow());
    check("the Project Manager floated", settledFrame(panel));
}

} // namespace

TEST(FloatingPlaceWindow, EveryToolWindowOpensBesideTheWorkOnScreensOfEverySizeUnderAWindowManager)
{
    VX_UNDER_WINDOW_MANAGER({ownDisplay({800, 600}), "first"}, {ownDisplay({800, 600}), "kept"},
                            {ownDisplay({1024, 768}), "first"}, {ownDisplay({1024, 768}), "kept"},
                            {ownDisplay({1366, 768}), "first"},
                            {ownDisplay({1920, 1080}), "first"}, {ownDisplay({1920, 1080}), "kept"},
                            {ownDisplay({1280, 1024}) << "-s" << "1024x768x24" << "-n" << "1", "second screen"});
    openToolWindowsAndCheckTheirPlaces(underWindowManagerCase());
}
