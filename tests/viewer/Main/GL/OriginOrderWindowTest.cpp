// The global origin in the real window (Mesa's software OpenGL on the test command's virtual
// display), decided by the order items were opened whichever is ready first: the order of
// conversion is forced by holding a cloud's cache build lock, as another viewer building the
// same cache holds it. A text cloud whose head gives no point claims the origin as it is
// opened and gives it once converted; what is opened after it waits. A raster left alone by
// the cloud it waited for is placed and framed. A project opened while its cache drive has
// too little room keeps its cloud, and its save keeps the project as it was. Skips without a
// display.
#include "CloudsAdded.h"
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "ProjectAnswers.h"
#include "RealWindow.h"
#include "SheetProject.h"
#include "SquareRaster.h"

#include "Markers/MarkersList.h"
#include "PointsConversion/CloudConvertManager.h"
#include "PointsInternal/CacheBuildLock.h"
#include "PointsInternal/cacheTools.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRectF>
#include <QSettings>
#include <QTemporaryDir>

#include <gdal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A text cloud of a 60 m square of points 1 m apart at that corner, after 16,500 lines that
// give no point: its head (the first 16,384 lines) gives none, so its origin is known only
// once it is converted.
void writeHeadlessTextCloud(const QString& path, double left, double bottom)
{
    // Damaged points (two numbers and a missing height) fill the head the origin is looked for in.
    QByteArray text = QByteArray("1 2 NA\n").repeated(16500);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            text += QStringLiteral("%1 %2 %3\n")
                        .arg(left + x, 0, 'f', 2)
                        .arg(bottom + y, 0, 'f', 2)
                        .arg(350.0 + 0.1 * ((x + y) % 17), 0, 'f', 2)
                        .toLatin1();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
}

// The build lock a cloud's conversion takes, held here as another viewer building the same
// cache holds it: the conversion waits until it is released.
std::unique_ptr<CacheBuildLock> holdCacheOf(const QString& source)
{
    const QString name = cacheTools::getEncryptedFileName(source);
    const QString dir = appstate.getCacheDir() + "/" + name.left(4);
    QDir().mkpath(dir);
    auto lock = std::make_unique<CacheBuildLock>(dir + "/" + name);
    EXPECT_EQ(lock->acquire([] { return false; }), CacheBuildLock::Result::Taken);
    return lock;
}

struct Saved {
    int savedJobs = appstate.maxConvertThreads;
    QString cacheDir = appstate.app_cache_dir;
    ~Saved()
    {
        appstate.maxConvertThreads = savedJobs;
        appstate.app_cache_dir = cacheDir;
    }
};

} // namespace

// A project with a camera and no origin lists two text clouds whose heads give no point, far
// apart. Whichever is converted first, the origin is the first listed's, and the view is the
// project's camera over it, not another origin's.
TEST(OriginOrder, AProjectsTwoHeadlessTextCloudsGiveTheFirstListedsOriginWhicheverIsConvertedFirst)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Saved saved;
    appstate.app_cache_dir = dir.filePath("cache");
    const QString first = dir.filePath("first.xyz");
    const QString second = dir.filePath("second.xyz");
    writeHeadlessTextCloud(first, 633250.0, 5402250.0);
    writeHeadlessTextCloud(second, 640250.0, 5410250.0);
    const QString project = dir.filePath("two.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.beginWriteArray("Clouds", 2);
        qs.setArrayIndex(0);
        qs.setValue("cloud", first);
        qs.setArrayIndex(1);
        qs.setValue("cloud", second);
        qs.endArray();
        writeTopViewCamera(qs, 200, 400); // over the first cloud, relative to its origin
        qs.sync();
        ASSERT_EQ(qs.status(), QSettings::NoError);
    }
    struct Outcome {
        CVector3d origin;
        CVector3d eye;
    };
    std::vector<Outcome> outcomes;
    for (const QString& heldBack : {first, second}) {
        SCOPED_TRACE(heldBack == first ? "the second converted first" : "the first converted first");
        QDir(appstate.app_cache_dir).removeRecursively();
        ProjectAnswers answers;
        answers.project = project;
        RealWindow w(dir.filePath(QStringLiteral("home-%1").arg(outcomes.size())), &answers);
        ASSERT_TRUE(w.exposed);
        MainWindow& window = *w.window;
        ProjectManagerWidget& panel = *window.getProjectMngr();
        auto lock = holdCacheOf(heldBack);
        window.findChild<QAction*>("actionOpen_configuration")->trigger();
        ASSERT_EQ(appstate.LASfiles.count(), 2);
        EXPECT_FALSE(appstate.coordInfo.isGOSet()) << "neither head gives a point";
        // The one not held back is converted; if it is the second, it waits for the first.
        const QString other = heldBack == first ? second : first;
        VX_ASSERT_WITHIN(120000, !window.conversions().knows(other));
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.getLoadedClouds().first, heldBack == first ? 0 : 1);
        EXPECT_EQ(appstate.coordInfo.isGOSet(), heldBack == second) << "only the first listed decides";
        lock.reset();
        VX_ASSERT_WITHIN(180000, cloudsAdded(window, 2));
        const ViewPtr view = w.renderer().getView(1);
        outcomes.push_back({appstate.coordInfo.GetOrigin(), view->camera->getOrigin()});
        panel.clearTree();
    }
    ASSERT_EQ(outcomes.size(), 2u);
    for (const Outcome& o : outcomes) {
        EXPECT_EQ(o.origin.m_X, 633000.0);
        EXPECT_EQ(o.origin.m_Y, 5402000.0);
        // The project's camera over the first cloud: its points lie 250 to 310 m from the origin.
        EXPECT_NEAR(o.eye.m_X, 300.0, 1e-6);
        EXPECT_NEAR(o.eye.m_Y, 300.0, 1e-6);
    }
}

// A fresh window in which a text cloud whose head gives no point is opened first, its
// conversion held back until `release()`.
class HeldCloudWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        VX_SKIP_WITHOUT_GL();
        ASSERT_TRUE(dir.isValid());
        appstate.app_cache_dir = dir.filePath("cache");
        writeHeadlessTextCloud(cloud, 633250.0, 5402250.0);
        w = std::make_unique<RealWindow>(dir.filePath("home"));
        ASSERT_TRUE(w->exposed);
        panel().clearTree();
        appstate.coordInfo.Reset();
        lock = holdCacheOf(cloud);
        bool warn = false;
        w->window->openCloud(cloud, warn, 0, 1);
    }
    void TearDown() override
    {
        lock.reset();
        if (w)
            panel().clearTree();
        w.reset();
    }
    ProjectManagerWidget& panel() { return *w->window->getProjectMngr(); }
    void release() { lock.reset(); }

    QTemporaryDir dir;
    Saved saved;
    const QString cloud = dir.filePath("cloud.xyz");
    std::unique_ptr<RealWindow> w;
    std::unique_ptr<CacheBuildLock> lock;
};

// A marker file, read while a text cloud opened before it converts, waits for that cloud: its
// marker is kept relative to the cloud's origin, not its own, every time.
TEST_F(HeldCloudWindow, AMarkerFileReadWhileTheCloudConvertsTakesTheCloudsOrigin)
{
    const QString markers = dir.filePath("markers.txt");
    {
        QFile file(markers);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("DESCRIPTION Point\nNAME far\n640500.5 5410500.25 351.5\n\n");
    }
    MarkersList& list = *panel().model()->marker->getMarkerList();
    EXPECT_FALSE(panel().readMarkersFile(markers)) << "no error: the markers wait";
    EXPECT_FALSE(appstate.coordInfo.isGOSet()) << "the cloud opened first holds its place";
    EXPECT_EQ(list.getCount(), 0u);
    release();
    VX_ASSERT_WITHIN(180000, cloudsAdded(*w->window, 1) && list.getCount() == 1);
    EXPECT_EQ(appstate.coordInfo.GetOriginX(), 633000.0);
    EXPECT_EQ(appstate.coordInfo.GetOriginY(), 5402000.0);
    const double3 at = list.getMarkerPtr(0)->coords().front();
    EXPECT_DOUBLE_EQ(at.getX(), 640500.5 - 633000.0);
    EXPECT_DOUBLE_EQ(at.getY(), 5410500.25 - 5402000.0);
}

// A raster opened while a cloud opened before it still converts waits, drawn nowhere; the
// cloud's row removed, the raster sets the origin from its corner, is drawn and is framed.
TEST_F(HeldCloudWindow, ARasterLeftAloneByTheCloudItWaitedForIsPlacedAndFramed)
{
    const QString raster = dir.filePath("alone.tif");
    ASSERT_TRUE(writeSquareRaster(raster, 650250.0, 5420750.0, 600.0));
    Renderer& r = w->renderer();
    panel().addIMGfile(raster, false);
    SDoubleBBox box;
    EXPECT_FALSE(r.rasterBoundingBox(box)) << "waits for the cloud";
    treeModel& model = *panel().model();
    QModelIndexList rows{model.index(0, 0, model.indexOf(model.lasEntries))};
    panel().removeSelectedClouds(rows);
    VX_ASSERT_WITHIN(60000, r.rasterBoundingBox(box));
    EXPECT_EQ(appstate.coordInfo.GetOriginX(), 650000.0);
    EXPECT_EQ(appstate.coordInfo.GetOriginY(), 5420000.0);
    const ViewPtr view = r.getView(1);
    const QRectF shown(0, 0, view->width(), view->height());
    const QRectF at = shownAt(r, box);
    EXPECT_TRUE(shown.adjusted(-2, -2, 2, 2).contains(at)) << "the raster whole";
    EXPECT_TRUE(at.width() >= shown.width() - 4 || at.height() >= shown.height() - 4) << "the raster fills the view";
}

namespace {

// The keys a save of the project must keep as they were: its clouds, its origin, its cameras
// (each as the view takes it: the top of its matrix stack, to which every load adds the
// stored sets) and its elevation and intensity schemes (their ranges and files). `withPlanes`: the cameras' clipping
// planes too, which a cloud drawn sets again.
QMap<QString, QString> projectKeys(const QString& path, bool withPlanes)
{
    QSettings qs(path, QSettings::IniFormat);
    QMap<QString, QString> keys;
    for (const QString& key : qs.allKeys()) {
        if (key.startsWith("Cameras/") && key.contains("/matrixStack/"))
            continue;
        if (!withPlanes && key.startsWith("Cameras/") && key.endsWith("Plane"))
            continue;
        if (key.startsWith("Clouds/") || key.startsWith("origin") || key.startsWith("Cameras/")
            || key.startsWith("Display/ElevationScheme") || key.startsWith("Display/IntensityScheme"))
            keys.insert(key, qs.value(key).toString());
    }
    const int cameras = qs.beginReadArray("Cameras");
    for (int i = 0; i < cameras; ++i) {
        qs.setArrayIndex(i);
        const int sets = qs.beginReadArray("matrixStack");
        if (sets > 0) {
            qs.setArrayIndex(sets - 1);
            keys.insert(QStringLiteral("Cameras/%1/top").arg(i + 1), qs.value("cameraToGlobalMatrix").toString());
        }
        qs.endArray();
    }
    qs.endArray();
    return keys;
}

} // namespace

// A saved project of one survey is opened while its cache drive has less room free than the
// setting asks for: the survey stays listed, failed and saying why, and one box names the
// cloud, the cache folder, the room free and the setting. File > Save project keeps the
// project's clouds, origin, cameras and schemes as they were; opened again with room, the
// survey is converted and drawn.
TEST(OriginOrder, AProjectOpenedWithoutRoomForItsCacheKeepsItsCloudAndItsSaveKeepsTheProject)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Saved saved;
    appstate.app_cache_dir = dir.filePath("cache");
    const SampleSurveyOptions options = generatedSurveyOptions(20000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const QString project = dir.filePath("survey.qvp");
    {
        RealWindow w(dir.filePath("home"));
        ASSERT_TRUE(w.exposed);
        bool warn = false;
        w.window->openCloud(survey, warn, 0, 1);
        VX_ASSERT_WITHIN(180000, cloudsAdded(*w.window, 1));
        ASSERT_TRUE(appstate.SaveAs(project));
        w.window->getProjectMngr()->clearTree();
    }
    const QMap<QString, QString> before = projectKeys(project, true);
    ASSERT_EQ(before.value("Clouds/size"), "1");
    ASSERT_TRUE(QFile::copy(project, dir.filePath("first-save.qvp")));
    // No drive has this much room: the cache of the survey cannot be built now.
    QDir(appstate.app_cache_dir).removeRecursively();
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.setValue("lowDiskSpaceGB", 1 << 30);
    }
    {
        ProjectAnswers answers;
        answers.project = project;
        RealWindow w(dir.filePath("home"), &answers);
        ASSERT_TRUE(w.exposed);
        MainWindow& window = *w.window;
        ProjectManagerWidget& panel = *window.getProjectMngr();
        window.findChild<QAction*>("actionOpen_configuration")->trigger();
        velkorEntries& clouds = *panel.model()->lasEntries;
        VX_ASSERT_WITHIN(60000, clouds.childCount() == 1 && !clouds.child(0)->failure().isEmpty());
        QCoreApplication::processEvents();
        const QString why = clouds.child(0)->failure();
        EXPECT_TRUE(why.contains(survey)) << why.toStdString();
        EXPECT_TRUE(why.contains(QFileInfo(appstate.getCacheDir()).absoluteFilePath()) || why.contains(appstate.getCacheDir()))
            << why.toStdString();
        EXPECT_TRUE(why.contains("MB free")) << why.toStdString();
        EXPECT_TRUE(why.contains("lowDiskSpaceGB")) << why.toStdString();
        const QStringList deviceBoxes = answers.boxes.filter("Cache device error|");
        ASSERT_EQ(deviceBoxes.size(), 1) << answers.boxes.join("\n").toStdString();
        EXPECT_EQ(deviceBoxes.first(), "Cache device error|" + why);
        EXPECT_EQ(appstate.LASfiles.count(), 1) << "Point Clouds (0/1): listed, not loaded";
        EXPECT_EQ(panel.getLoadedClouds().first, 0);
        window.findChild<QAction*>("actionSave_configuration")->trigger();
        const QMap<QString, QString> after = projectKeys(project, true);
        for (const QString& key : before.keys() + after.keys())
            EXPECT_EQ(after.value(key, "(none)").toStdString(), before.value(key, "(none)").toStdString())
                << key.toStdString() << ": the project as it was";
        panel.clearTree();
    }
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.setValue("lowDiskSpaceGB", 0);
    }
    {
        ProjectAnswers answers;
        answers.project = project;
        RealWindow w(dir.filePath("home"), &answers);
        ASSERT_TRUE(w.exposed);
        w.window->findChild<QAction*>("actionOpen_configuration")->trigger();
        VX_ASSERT_WITHIN(180000, cloudsAdded(*w.window, 1));
        EXPECT_TRUE(answers.boxes.filter("Cache device error|").isEmpty());
        w.window->findChild<QAction*>("actionSave_configuration")->trigger();
        const QMap<QString, QString> after = projectKeys(project, false);
        const QMap<QString, QString> expected = projectKeys(dir.filePath("first-save.qvp"), false);
        for (const QString& key : expected.keys() + after.keys())
            EXPECT_EQ(after.value(key, "(none)").toStdString(), expected.value(key, "(none)").toStdString())
                << key.toStdString() << ": converted, the project as it was";
        w.window->getProjectMngr()->clearTree();
    }
}
