#pragma once
// The real main window in this process for the tests on the test command's virtual display:
// the user's settings read from `home`, unattended boxes, shown at 1280 x 1000 with its
// OpenGL drawing widget (or maximised). The configuration name is given back when it goes. A test that
// answers the dialogs itself hands its own answers. SurveyFolder is the folder most of them
// start from: a generated survey, the window's user folder and its cache folder.
#include "CloudsAdded.h"
#include "GeneratedSurvey.h"
#include "support/WaitFor.h"

#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"
#include "PointsSelection/RectArea.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

#include <QCoreApplication>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class RealWindow {
public:
    // `maximised`: shown as the program opens it, else at 1280 x 1000.
    explicit RealWindow(const QString& home, UnattendedDialogs* answers = nullptr, bool maximised = false)
        : savedHome(appstate.getUserHomeDirPath()), savedAppDir(appstate.getApplicationDirPath()),
          savedConfigFile(appstate.config_file), savedConfig(appstate.config)
    {
        appstate.setApplicationDirPath(QCoreApplication::applicationDirPath());
        appstate.setUserHomeDirPath(home);
        appstate.config_file = QStringLiteral("viewer.cfg");
        appstate.config.setDefaultValues();
        // The class scheme of this window's own user folder, not of an earlier window's.
        appstate.config.colorSchemeFile.clear();
        appstate.loadUserConfiguration();
        MainWindowSetup setup;
        setup.dialogs = answers ? answers : &dialogs;
        setup.panelDialogs = answers ? answers : &dialogs;
        setup.serverPlugin = home + "/no-server-plugin";
        window = std::make_unique<MainWindow>(setup);
        window->initializeConnections();
        window->resize(1280, 1000);
        if (maximised)
            window->showMaximized();
        else
            window->show();
        exposed = QTest::qWaitForWindowExposed(window.get());
        gl = qobject_cast<QOpenGLWidget*>(window->getViewWindow()->getRenderingEngineWidget());
    }
    // The process's user folder and settings are given back as they were: a later window of
    // this process (one the program's way, which reads them as they stand) finds its own user
    // folder and class scheme, not this window's folder, gone with its test.
    ~RealWindow()
    {
        window.reset();
        appstate.config_file = savedConfigFile;
        appstate.config = savedConfig;
        appstate.setApplicationDirPath(savedAppDir);
        if (!savedHome.isEmpty())
            appstate.setUserHomeDirPath(savedHome);
    }

    Renderer& renderer() const { return *window->getRendererPtr(); }

    // Opens the clouds one after the other as the user does and waits until the panel lists
    // them all ready; then view 1 from above by class, the clouds' box kept in `box`.
    void openClouds(const QStringList& clouds, int timeoutMs = 180000)
    {
        for (const QString& cloud : clouds) {
            bool warn = true;
            window->openCloud(cloud, warn, 0, 1);
        }
        VX_ASSERT_WITHIN(timeoutMs, cloudsAdded(*window, int(clouds.size())));
        box = lookFromAboveByClass();
    }
    // A rectangle dragged in view 1 over the clouds' box from x `west` to `east` (relative to
    // the global origin), 1 m beyond its north and south sides.
    RectArea dragArea(double west, double east) const
    {
        const Camera& camera = *renderer().getView(1)->camera;
        return RectArea(camera.getGlobalToCamera() * CVector3d(west, box.m_YMax + 1, box.m_ZMax),
                        camera.getGlobalToCamera() * CVector3d(east, box.m_YMin - 1, box.m_ZMax), camera,
                        CVector3d(appstate.coordInfo.GetOriginX(), appstate.coordInfo.GetOriginY(),
                                  appstate.coordInfo.GetOriginZ()));
    }
    // The clouds' box whole, 1 m beyond each side.
    RectArea dragAreaAround() const { return dragArea(box.m_XMin - 1, box.m_XMax + 1); }

    // View 1 from straight above, orthographic, every cloud in view, coloured by class;
    // gives the clouds' box (global coordinates).
    SDoubleBBox lookFromAboveByClass()
    {
        ViewPtr view = renderer().getView(1);
        SDoubleBBox e;
        SDoubleBBox_init(e);
        EXPECT_TRUE(renderer().getScanScene().getBoundingBoxPointClouds(e, 1));
        view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
        view->camera->setCamera(CVector3d((e.m_XMin + e.m_XMax) / 2, (e.m_YMin + e.m_YMax) / 2, e.m_ZMax + 1000),
                                CVector3d(0, 0, -1), CVector3d(0, 1, 0));
        view->zoomBoundingBox(e);
        view->getDisplayOptions().setCloudDisplayMode(EDM_CLASS);
        renderer().requestFullRenderAllViews(false);
        return e;
    }
    // View 1's frame once it has drawn every portion of the frame last asked for.
    QImage settledFrame(int timeoutMs = 60000)
    {
        ViewPtr view = renderer().getView(1);
        settle(
            [&] {
                return view && !view->isWaitingForPortion() && view->getRenderRequestId() != 0
                    && view->getRenderResultId() == view->getRenderRequestId();
            },
            timeoutMs, "view 1 did not finish drawing");
        return gl->grabFramebuffer();
    }
    // Waits until `drawn`, failing the test when it does not come. The drawing widget paints
    // once first: what the window asks for as it paints (a changed camera's render) is asked
    // before `drawn` is looked at. A window that did not draw once (covered, or its drawing
    // broken) is not waited for again: the failed test ends promptly instead of waiting out
    // every later frame.
    template <class Drawn> void settle(Drawn drawn, int timeoutMs, const char* failure)
    {
        if (stalled)
            return;
        bool painted = true;
        if (gl) {
            QSignalSpy swapped(gl, &QOpenGLWidget::frameSwapped);
            gl->update();
            painted = swapped.wait(timeoutMs) || !swapped.isEmpty();
        }
        if (!painted || !QTest::qWaitFor(drawn, timeoutMs)) {
            stalled = true;
            ADD_FAILURE() << failure << " within " << timeoutMs / 1000 << " s; the window is not waited for again";
        }
    }

private:
    const QString savedHome;
    const QString savedAppDir;
    const QString savedConfigFile;
    const DisplayConfig savedConfig;

public:
    UnattendedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    QOpenGLWidget* gl = nullptr;
    bool exposed = false;
    bool stalled = false;
    SDoubleBBox box{}; // the clouds' box as openClouds last framed them (global coordinates)
};

// A test's folder: a generated survey of `points` points ("survey.las"), the window's user
// folder ("user") and the folder the window's conversions cache into ("cache"), made the
// process's cache folder.
struct SurveyFolder {
    explicit SurveyFolder(int points) : survey(writeGeneratedSurvey(dir, generatedSurveyOptions(points)))
    {
        appstate.app_cache_dir = cache;
    }

    QTemporaryDir dir;
    const QString home = dir.filePath("user");
    const QString cache = dir.filePath("cache");
    const QString survey;
};
