// The Classification Settings dock floats (the editor tool bar's gear opens it so); a project
// saved while it shows keeps it in its window state. The VexalViewer program with its
// screenshot option on that project closes its main window as File > Exit does, and must
// then end although the dock is a window of its own that still shows. Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "RealWindow.h"
#include "ViewerRun.h"
#include "support/WaitFor.h"

#include "Main/IWindowEditor.h"
#include "ProjectManager/ProjectManagerWidget.h"

#include <QDockWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FloatingDockProgram, AProjectSavedWithAFloatingDockEndsOnceItsPictureIsSaved)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(20000));
    const QString project = dir.filePath("floating.qvp");
    {
        RealWindow w(dir.filePath("home"));
        ASSERT_TRUE(w.exposed);
        bool warn = true;
        w.window->openCloud(survey, warn, 0, 1);
        VX_ASSERT_WITHIN(180000, w.window->getProjectMngr()->getLoadedClouds().first == 1);
        QDockWidget* dock = w.window->getEditorPtr().classificationDock();
        ASSERT_TRUE(dock);
        dock->show();
        VX_ASSERT_WITHIN(15000, dock->isVisible());
        ASSERT_TRUE(dock->isFloating()) << "the dock opens floating";
        ASSERT_TRUE(appstate.Save(project, true, false, false)) << appstate.lastSaveError().toStdString();
        w.window->getProjectMngr()->clearTree();
    }
    ASSERT_FALSE(QSettings(project, QSettings::IniFormat).value("MW/windowState").toByteArray().isEmpty());

    // A run that saves its picture and ends takes well under a minute here; one that waits
    // for the floating dock never ends.
    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("program-home"), {"--screenshot", picture, project}, 120000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the program kept running after its main window closed" << run.report();
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_TRUE(run.out.contains("saved a picture of the window to " + picture)) << run.report();
}
