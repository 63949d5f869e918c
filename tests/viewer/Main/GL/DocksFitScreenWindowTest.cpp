// The window with the docks a user opens (the Clipping box, the Property Inspector and the
// Display Options on the right, beside the project panel) still fits the screen: the docks
// share the screen's height, and the clipping box's buttons are reached by scrolling its dock
// instead of lying below the screen. A project saved so, opened by the VexalViewer program
// with its screenshot option on screens of 1024 x 768 and 1280 x 1024, gives a picture no
// larger than the screen. Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "OwnDisplay.h"
#include "RealWindow.h"
#include "UnderWindowManager.h"
#include "ViewerRun.h"
#include "support/WaitFor.h"

#include "ProjectManager/ProjectManagerWidget.h"

#include <QDataStream>
#include <QDockWidget>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Whether a widget of the window can be brought onto the screen: shown, and inside the
// screen once the scroll area holding it (if any) has scrolled to it.
bool reachable(QWidget* widget, const QRect& screen)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(widget);
            break;
        }
    QCoreApplication::processEvents();
    const QRect at(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return widget->isVisible() && screen.contains(at);
}

} // namespace

TEST(DocksFitScreen, TheWindowWithTheRightDocksOpenFitsAndThePictureOfItsProjectToo)
{
    VX_SKIP_WITHOUT_GL();
    if (const QString missing = ownDisplayMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(20000));
    const QString project = dir.filePath("docks.qvp");
    {
        RealWindow w(dir.filePath("home"));
        ASSERT_TRUE(w.exposed);
        MainWindow& window = *w.window;
        bool warn = true;
        window.openCloud(survey, warn, 0, 1);
        VX_ASSERT_WITHIN(180000, window.getProjectMngr()->getLoadedClouds().first == 1);
        QDockWidget* box = window.getClippingBoxDock();
        const QList<QDockWidget*> right = {window.findChild<QDockWidget*>("DisplayOptions"),
                                           window.findChild<QDockWidget*>("PropertyInspectorWidget"), box};
        for (QDockWidget* dock : right) {
            ASSERT_TRUE(dock);
            dock->show();
        }
        window.getProjectMngr()->show();
        VX_ASSERT_WITHIN(30000, box->isVisible() && !box->visibleRegion().isEmpty());
        // The window's layout settles on the docks' sizes: the layouts asked for are done now,
        // and the window has the size it asked of the display (an X server answers in turn).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        VX_EXPECT_WITHIN(30000, window.windowHandle() && window.windowHandle()->geometry().size() == window.size());

        const QRect screen = window.screen()->availableGeometry();
        EXPECT_LE(window.frameGeometry().width(), screen.width());
        EXPECT_LE(window.frameGeometry().height(), screen.height());
        for (QDockWidget* dock : right)
            EXPECT_FALSE(dock->isFloating()) << dock->objectName().toStdString();
        for (const char* name : {"editFuncPb", "resetPb", "pushPb"}) {
            auto* button = box->findChild<QPushButton*>(name);
            ASSERT_TRUE(button) << name;
            EXPECT_TRUE(reachable(button, screen)) << name << " lies off the screen";
        }
        ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();
        window.getProjectMngr()->clearTree();
    }
    ASSERT_FALSE(QSettings(project, QSettings::IniFormat).value("MW/windowState").toByteArray().isEmpty());

    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)}) {
        const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        SCOPED_TRACE(size.toStdString());
        const QString picture = dir.filePath(size + ".png");
        const ViewerRun run =
            runViewer(dir.filePath("home-" + size), {"--screenshot", picture, project}, 180000, QString(),
                      ownDisplay(screen));
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        const QImage window(picture);
        ASSERT_FALSE(window.isNull()) << run.report();
        EXPECT_LE(window.width(), screen.width()) << run.report();
        EXPECT_LE(window.height(), screen.height()) << run.report();
    }
}

namespace {

// A place the program said with its picture ("VexalViewer: <what> at x,y size wxh"); empty
// when it said none.
QRect saidPlace(const ViewerRun& run, const QString& what)
{
    const QRegularExpression line(QStringLiteral("VexalViewer: %1 at (-?\\d+),(-?\\d+) size (\\d+)x(\\d+)\n")
                                      .arg(QRegularExpression::escape(what)));
    const QRegularExpressionMatch m = line.match(run.out);
    return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt())
                        : QRect();
}

} // namespace

// A project saved from a window larger than the screen it is opened on (1600 x 1050, with the
// Clipping box and Property Inspector docks open and the Display Options floating), opened on
// screens of 1024 x 768 and 1280 x 1024 under a window manager: the window's frame lies on the
// screen, its contents fill the frame (not laid out for the saved size and cut off by it),
// the floating dock lies on the screen, and the picture of the window is its contents, no
// larger than the screen.
TEST(DocksFitScreen, AProjectSavedOnALargerScreenOpensFittedUnderAWindowManager)
{
    VX_SKIP_WITHOUT_GL();
    if (const QString missing = ownDisplayMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    for (const char* tool : {"openbox", "xprop"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed: the program cannot be started under a window manager";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(20000));
    const QString project = dir.filePath("large.qvp");
    {
        RealWindow w(dir.filePath("home"));
        ASSERT_TRUE(w.exposed);
        MainWindow& window = *w.window;
        bool warn = true;
        window.openCloud(survey, warn, 0, 1);
        VX_ASSERT_WITHIN(180000, window.getProjectMngr()->getLoadedClouds().first == 1);
        // The test's display has no window manager: the window takes the size asked for, as
        // on the larger screen it was saved on.
        window.setGeometry(0, 0, 1600, 1050);
        for (const char* name : {"ClippingBoxDock", "PropertyInspectorWidget", "DisplayOptions"}) {
            auto* dock = window.findChild<QDockWidget*>(name);
            ASSERT_TRUE(dock) << name;
            dock->show();
        }
        auto* floating = window.findChild<QDockWidget*>("DisplayOptions");
        floating->setFloating(true);
        floating->setGeometry(1200, 300, 380, 600);
        VX_ASSERT_WITHIN(15000, window.geometry().width() == 1600 && floating->isVisible());
        ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();
        window.getProjectMngr()->clearTree();
    }
    const QString launcher = writeWindowManagerLauncher(dir);
    ASSERT_FALSE(launcher.isEmpty());

    // The window's place as Qt records it on the larger screen the project was saved on (the
    // test's display is smaller): the frame, the normal place, the screen, maximised or not,
    // full screen or not, the screen's width, the window's own place. The viewer opens
    // maximised, so a project saved on a screen of 1600 x 1050 holds the window maximised over
    // it and the smaller place it had before.
    const struct {
        const char* name;
        bool maximised;
        QRect normal;
    } places[] = {
        {"maximised", true, QRect(0, 19, 1598, 726)},
        {"a normal window as large as that screen", false, QRect(1, 20, 1598, 1029)},
    };
    for (const auto& place : places) {
        for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)}) {
            const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
            SCOPED_TRACE(size.toStdString() + ", " + place.name);
            const QString picture = dir.filePath("large-" + size + ".png");
            const QString placed = dir.filePath(QStringLiteral("placed-%1.qvp").arg(place.maximised));
            {
                QFile::remove(placed);
                ASSERT_TRUE(QFile::copy(project, placed));
                QByteArray bytes;
                QDataStream out(&bytes, QIODevice::WriteOnly);
                out.setVersion(QDataStream::Qt_4_0);
                out << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << QRect(0, 0, 1600, 1050) << place.normal
                    << qint32(0) << quint8(place.maximised) << quint8(0) << qint32(1600) << QRect(0, 19, 1600, 1031);
                QSettings file(placed, QSettings::IniFormat);
                file.setValue("MW/geometry", bytes);
            }
            const ViewerRun run =
                runViewer(dir.filePath("home-wm-" + size), {"--screenshot", picture, placed}, 180000, QString(),
                          ownDisplay(screen) << launcher);
            ASSERT_TRUE(run.started) << run.startError.toStdString();
            ASSERT_TRUE(run.finished) << run.report();
            ASSERT_EQ(run.exitCode, 0) << run.report();
            const QRect space = saidPlace(run, "screen space");
            const QRect frame = saidPlace(run, "window frame");
            const QRect contents = saidPlace(run, "window contents");
            const QRect dock = saidPlace(run, "floating dock \"DisplayOptions\"");
            ASSERT_FALSE(space.isEmpty() || frame.isEmpty() || contents.isEmpty()) << run.report();
            // A maximised window's borders may lie just off the screen.
            EXPECT_TRUE(space.adjusted(-8, -8, 8, 8).contains(frame)) << run.report();
            EXPECT_TRUE(space.contains(contents)) << run.report();
            EXPECT_TRUE(frame.contains(contents)) << run.report();
            // Inside the frame only the manager's title bar and borders.
            EXPECT_GE(contents.width(), frame.width() - 16) << run.report();
            EXPECT_GE(contents.height(), frame.height() - 64) << run.report();
            EXPECT_FALSE(dock.isEmpty()) << "the project's floating dock shows" << run.report();
            EXPECT_TRUE(space.contains(dock)) << run.report();
            const QImage shot(picture);
            ASSERT_FALSE(shot.isNull()) << run.report();
            EXPECT_EQ(shot.size(), contents.size()) << run.report();
            EXPECT_LE(shot.width(), screen.width()) << run.report();
            EXPECT_LE(shot.height(), screen.height()) << run.report();
        }
    }
}
