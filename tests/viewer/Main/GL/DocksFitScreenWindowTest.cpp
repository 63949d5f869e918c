// The window with the docks a user opens (the Clipping box, the Property Inspector and the
// Display Options on the right, beside the project panel) still fits the screen: the docks
// share the screen's height, and the clipping box's buttons are reached by scrolling its dock
// instead of lying below the screen. A project saved so, opened by the VexalViewer program
// with its screenshot option on screens of 1024 x 768 and 1280 x 1024, gives a picture no
// larger than the screen. Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "RealWindow.h"
#include "ViewerRun.h"
#include "support/WaitFor.h"

#include "ProjectManager/ProjectManagerWidget.h"

#include <QDockWidget>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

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
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed: the program cannot be started on screens of other sizes";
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
        VX_ASSERT_WITHIN(15000, box->isVisible() && !box->visibleRegion().isEmpty());
        QTest::qWait(200); // the window's layout settles on the docks' sizes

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
                      {"xvfb-run", "-a", "-s", QStringLiteral("-screen 0 %1x24").arg(size)});
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        const QImage window(picture);
        ASSERT_FALSE(window.isNull()) << run.report();
        EXPECT_LE(window.width(), screen.width()) << run.report();
        EXPECT_LE(window.height(), screen.height()) << run.report();
    }
}
