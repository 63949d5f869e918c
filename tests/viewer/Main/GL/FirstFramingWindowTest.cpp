// The views' first framing in the real window (Mesa's software OpenGL on the test command's
// virtual display): a survey and a raster around it, opened together, are framed on the
// survey whole whichever of the two is ready first; the raster, half as wide again as the
// survey, is cut off around it. Two clouds opened together are framed on both whole whichever
// is ready first. Skips without a display.
#include "CloudsAdded.h"
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "ProjectAnswers.h"
#include "RealWindow.h"
#include "SheetProject.h"
#include "SquareRaster.h"

#include "PointsConversion/CloudConvertManager.h"
#include "Rasters/RasterProvider.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QRectF>
#include <QSettings>
#include <QTemporaryDir>

#include <gdal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

// View 1 from straight above, orthographic, before anything is opened: the framing keeps
// the direction and fits the extent.
void lookFromAbove(Renderer& r)
{
    const ViewPtr view = r.getView(1);
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    view->camera->setCamera(CVector3d(0, 0, 1000), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
}

struct Framed {
    QRectF clouds; // where view 1 shows the clouds' box
    QRectF all;    // and everything's (the raster's too)
    QSize view;
};

void expectTheCloudsFramed(Renderer& r)
{
    SDoubleBBox clouds;
    SDoubleBBox_init(clouds);
    ASSERT_TRUE(r.getScanScene().getBoundingBoxPointClouds(clouds, 1));
    const ViewPtr view = r.getView(1);
    const QRectF shown(0, 0, view->width(), view->height());
    const QRectF at = shownAt(r, clouds);
    EXPECT_TRUE(shown.adjusted(-2, -2, 2, 2).contains(at)) << "the clouds whole";
    EXPECT_TRUE(at.width() >= shown.width() - 4 || at.height() >= shown.height() - 4) << "the clouds fill the view";
}

} // namespace

// A project whose camera looks far from its one survey is opened, and while the survey waits
// for its conversion (the queue given no place) the project is cut short: by File > New
// project, or by File > Open project of another project. File > Open point cloud of the same
// survey then opens a cloud of the new project: once ready the views show it whole, not the
// old project's camera.
TEST(FirstFraming, ACloudOpenedAfterAProjectsLoadWasCutShortIsFramed)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SampleSurveyOptions options = generatedSurveyOptions(20000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const QString project = dir.filePath("far.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.setValue("originX", options.originX);
        qs.setValue("originY", options.originY);
        qs.setValue("originZ", 0.0);
        qs.beginWriteArray("Clouds", 1);
        qs.setArrayIndex(0);
        qs.setValue("cloud", survey);
        qs.endArray();
        // Fifty kilometres away from the survey.
        writeTopViewCamera(qs, 50000, 51000);
        qs.sync();
        ASSERT_EQ(qs.status(), QSettings::NoError);
    }
    const QString empty = dir.filePath("empty.qvp");
    {
        QSettings qs(empty, QSettings::IniFormat);
        qs.setValue("originX", options.originX);
        qs.setValue("originY", options.originY);
        qs.setValue("originZ", 0.0);
        qs.sync();
        ASSERT_EQ(qs.status(), QSettings::NoError);
    }

    const int savedJobs = appstate.maxConvertThreads;
    for (const bool openAnother : {false, true}) {
        SCOPED_TRACE(openAnother ? "File > Open project of another project" : "File > New project");
        ProjectAnswers answers;
        answers.project = project;
        answers.clouds = {survey};
        RealWindow w(dir.filePath(QStringLiteral("home-%1").arg(openAnother)), &answers);
        ASSERT_TRUE(w.exposed);
        MainWindow& window = *w.window;
        ProjectManagerWidget& panel = *window.getProjectMngr();
        auto* openProject = window.findChild<QAction*>("actionOpen_configuration");
        auto* newProject = window.findChild<QAction*>("actionClear_Project_Data");
        auto* openCloud = window.findChild<QAction*>("actionOpen_point_cloud");
        ASSERT_TRUE(openProject && newProject && openCloud);

        appstate.maxConvertThreads = 0; // the survey waits in the queue
        openProject->trigger();
        ASSERT_EQ(appstate.LASfiles.count(), 1) << "the project's survey is listed";
        ASSERT_EQ(panel.getLoadedClouds().first, 0) << "and waits";
        if (openAnother) {
            answers.project = empty;
            openProject->trigger();
        } else {
            newProject->trigger();
        }
        ASSERT_EQ(appstate.LASfiles.count(), 0) << "the project's survey went with it";
        openCloud->trigger();
        ASSERT_EQ(appstate.LASfiles.count(), 1);
        appstate.maxConvertThreads = savedJobs;
        window.conversions().checkQueue();
        VX_ASSERT_WITHIN(180000, cloudsAdded(window, 1));
        expectTheCloudsFramed(w.renderer());
        panel.clearTree();
    }
    appstate.maxConvertThreads = savedJobs;
}

// Both orders are forced: the survey converted before the raster is opened, and the raster
// opened while the survey waits in the conversion queue (its only place) and converted after.
// The origin comes from the survey, opened first, in both (it is set as the survey is opened,
// from its first point): the raster stands where the other order puts it, to the bit
// (relative to another origin its points and the raster's corners round otherwise, and the
// picture differs by a pixel here and there).
TEST(FirstFraming, TheSurveyWholeWhicheverOfItAndTheRasterIsReadyFirst)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SampleSurveyOptions options = generatedSurveyOptions(20000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const double extent = SampleSurveyGenerator(options).extent();
    const QString raster = dir.filePath("around.tif");
    // Its corner lies in another thousand than the survey's first point.
    ASSERT_TRUE(writeSquareRaster(raster, options.originX - extent / 4, options.originY + extent * 5 / 4,
                                  extent * 3 / 2));

    const int savedJobs = appstate.maxConvertThreads;
    const struct {
        const char* name;
        bool rasterFirst;
    } orders[] = {{"the survey ready first", false}, {"the raster ready first", true}};
    std::vector<Framed> framed;
    struct Placed {
        CVector3d origin;
        CMatrix3d raster;
        SDoubleBBox clouds;
    };
    std::vector<Placed> placed;
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        RealWindow w(dir.filePath(QStringLiteral("home-%1").arg(order.rasterFirst)));
        ASSERT_TRUE(w.exposed);
        MainWindow& window = *w.window;
        Renderer& r = w.renderer();
        ProjectManagerWidget& panel = *window.getProjectMngr();
        lookFromAbove(r);
        appstate.coordInfo.Reset(); // whatever a test before left
        const auto rasterShown = [&] {
            SDoubleBBox b;
            return r.rasterBoundingBox(b);
        };
        bool warn = false;
        if (order.rasterFirst)
            appstate.maxConvertThreads = 0; // the survey waits in the queue
        window.openCloud(survey, warn, 0, 1);
        if (order.rasterFirst) {
            EXPECT_TRUE(appstate.coordInfo.isGOSet()) << "the survey set the origin as it was opened";
            panel.addIMGfile(raster, false);
            VX_ASSERT_WITHIN(60000, rasterShown());
            EXPECT_EQ(panel.getLoadedClouds().first, 0) << "the survey waited";
            appstate.maxConvertThreads = savedJobs;
            window.conversions().checkQueue();
            VX_ASSERT_WITHIN(180000, panel.getLoadedClouds().first == 1);
        } else {
            VX_ASSERT_WITHIN(180000, panel.getLoadedClouds().first == 1);
            panel.addIMGfile(raster, false);
            VX_ASSERT_WITHIN(60000, rasterShown());
        }
        Placed now;
        now.origin = appstate.coordInfo.GetOrigin();
        now.raster = appstate.IMGfiles.GetRasterProvider(raster)->GetTransformationMatrix();
        ASSERT_TRUE(appstate.LASfiles.GetBBox(now.clouds));
        placed.push_back(now);
        SDoubleBBox clouds, all;
        SDoubleBBox_init(clouds);
        ASSERT_TRUE(r.getScanScene().getBoundingBoxPointClouds(clouds, 1));
        ASSERT_TRUE(r.getScanScene().getBoundingBox(all, 1));
        const ViewPtr view = r.getView(1);
        framed.push_back({shownAt(r, clouds), shownAt(r, all), QSize(view->width(), view->height())});
        const Framed& f = framed.back();
        const QRectF shown(0, 0, f.view.width(), f.view.height());
        // The survey whole, in the middle, filling the view in one direction.
        EXPECT_TRUE(shown.adjusted(-2, -2, 2, 2).contains(f.clouds)) << "the survey whole";
        EXPECT_NEAR(f.clouds.center().x(), shown.center().x(), 2);
        EXPECT_NEAR(f.clouds.center().y(), shown.center().y(), 2);
        EXPECT_TRUE(f.clouds.width() >= shown.width() - 4 || f.clouds.height() >= shown.height() - 4)
            << "the survey fills the view";
        EXPECT_FALSE(shown.contains(f.all)) << "the raster is cut off around it";
        // As File > New project leaves it: the next order starts without an origin.
        panel.clearTree();
        appstate.coordInfo.Reset();
    }
    appstate.maxConvertThreads = savedJobs;
    ASSERT_EQ(framed.size(), 2u);
    for (const auto& [a, b] : {std::pair(framed[0].clouds, framed[1].clouds), std::pair(framed[0].all, framed[1].all)}) {
        EXPECT_NEAR(a.left(), b.left(), 1);
        EXPECT_NEAR(a.right(), b.right(), 1);
        EXPECT_NEAR(a.top(), b.top(), 1);
        EXPECT_NEAR(a.bottom(), b.bottom(), 1);
    }
    // The survey's first point decides the origin, not the raster's corner.
    // (The survey's points lie east of its corner, the raster's corner west of it.)
    EXPECT_GE(placed[0].origin.m_X, options.originX) << "not the raster's corner";
    EXPECT_EQ(placed[0].origin.m_X, placed[1].origin.m_X);
    EXPECT_EQ(placed[0].origin.m_Y, placed[1].origin.m_Y);
    EXPECT_EQ(placed[0].origin.m_Z, placed[1].origin.m_Z);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(placed[0].raster.m_Matrix[i], placed[1].raster.m_Matrix[i]) << "raster placement " << i;
    EXPECT_EQ(std::memcmp(&placed[0].clouds, &placed[1].clouds, sizeof(SDoubleBBox)), 0) << "the survey's box";
}

// A survey whose first point cannot be read sets no origin as it is opened; a raster opened
// while that survey waits in the queue waits for it, drawn nowhere. The survey then cannot be
// converted: the raster sets the origin from its own corner and is drawn.
TEST(FirstFraming, ARasterWaitingForASurveyThatFailsIsDrawnFromItsOwnCorner)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString broken = dir.filePath("broken.las");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("LASF") + QByteArray(60, '\0')); // a header cut short
    }
    const QString raster = dir.filePath("alone.tif");
    ASSERT_TRUE(writeSquareRaster(raster, 633250.0, 5402750.0, 600.0));

    const int savedJobs = appstate.maxConvertThreads;
    RealWindow w(dir.filePath("home"));
    ASSERT_TRUE(w.exposed);
    MainWindow& window = *w.window;
    Renderer& r = w.renderer();
    ProjectManagerWidget& panel = *window.getProjectMngr();
    const auto rasterShown = [&] {
        SDoubleBBox b;
        return r.rasterBoundingBox(b);
    };
    appstate.coordInfo.Reset(); // whatever a test before left
    appstate.maxConvertThreads = 0;
    bool warn = false;
    window.openCloud(broken, warn, 0, 1);
    panel.addIMGfile(raster, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rasterShown()) << "the raster waits for the survey opened before it";
    appstate.maxConvertThreads = savedJobs;
    window.conversions().checkQueue();
    VX_ASSERT_WITHIN(60000, rasterShown());
    EXPECT_EQ(appstate.coordInfo.GetOriginX(), 633000.0);
    EXPECT_EQ(appstate.coordInfo.GetOriginY(), 5402000.0);
    panel.clearTree();
    appstate.coordInfo.Reset();
    appstate.maxConvertThreads = savedJobs;
}

// Two surveys side by side opened together: whichever is ready first, once both are the views
// show the two whole.
TEST(FirstFraming, TwoCloudsOpenedTogetherWholeWhicheverIsReadyFirst)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SampleSurveyOptions west = generatedSurveyOptions(20000);
    SampleSurveyOptions east = west;
    east.originX += 2 * SampleSurveyGenerator(west).extent();
    const QString first = writeGeneratedSurvey(dir, west, "west.las");
    const QString second = writeGeneratedSurvey(dir, east, "east.las");

    const int savedJobs = appstate.maxConvertThreads;
    for (const bool eastFirst : {false, true}) {
        SCOPED_TRACE(eastFirst ? "east ready first" : "west ready first");
        RealWindow w(dir.filePath(QStringLiteral("home-%1").arg(eastFirst)));
        ASSERT_TRUE(w.exposed);
        MainWindow& window = *w.window;
        Renderer& r = w.renderer();
        ProjectManagerWidget& panel = *window.getProjectMngr();
        lookFromAbove(r);
        // One conversion at a time: the first offered is ready first.
        appstate.maxConvertThreads = 1;
        bool warn = false;
        window.openCloud(eastFirst ? second : first, warn, 0, 2);
        window.openCloud(eastFirst ? first : second, warn, 1, 2);
        VX_ASSERT_WITHIN(180000, panel.getLoadedClouds().first == 2);
        appstate.maxConvertThreads = savedJobs;
        SDoubleBBox clouds;
        SDoubleBBox_init(clouds);
        ASSERT_TRUE(r.getScanScene().getBoundingBoxPointClouds(clouds, 1));
        const ViewPtr view = r.getView(1);
        const QRectF shown(0, 0, view->width(), view->height());
        const QRectF both = shownAt(r, clouds);
        EXPECT_TRUE(shown.adjusted(-2, -2, 2, 2).contains(both)) << "both whole";
        EXPECT_TRUE(both.width() >= shown.width() - 4 || both.height() >= shown.height() - 4);
        panel.clearTree();
    }
    appstate.maxConvertThreads = savedJobs;
}
