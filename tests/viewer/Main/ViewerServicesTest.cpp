/*
 * Checks how a ViewerServices object joins the libraries to a window built from recording fakes.
 * One test writes a small LAS file, lets a list entry convert it and compares the points read back
 * through the view feed with those written. Another makes library calls while the services live,
 * then expects such calls to throw once the object is gone. The last looks up meta types by name.
 * The first two work on the global appstate, so their fixture points the cache at a temporary
 * directory and undoes that afterwards.
 */
#include "Main/ViewerServices.h"

#include "Common/StartupFile.h"
#include "Common/StringUtils.h"
#include "GpuInfo/GraphicCardInfo.h"
#include "PointsConversion/CloudFile.h"
#include "PointsInternal/cacheTools.h"
#include "ProjectManager/PropertyInspectors/IPropertyInspectorHost.h"
#include "ProjectManager/PropertyInspectors/PropertyInspector.h"
#include "ProjectManager/Tree/node.h"
#include "Settings/ListEntry.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"
#include "Widgets/UserMessages.h"

#include "support/HostileFiles.h"
#include "support/RecordingConversionHost.h"
#include "support/RecordingCoordsysShell.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingProjectLoadTarget.h"
#include "support/RecordingViewFeeds.h"
#include "support/RecordingViewManager.h"
#include "support/RecordingWindowLayout.h"

#include "las/LasWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// The inspector's side of the window: there is no widget to hand out and nothing to raise, and
// unlike the recording fakes it keeps no trace a test could check.
class NoDock : public IPropertyInspectorHost {
public:
    PropertyInspectorWidget* propertyInspectorWidget() override { return nullptr; }
    void setDockWidgetOnTop(QDockWidget*) override {}
};

// The window's side of every seam, made of the shared fakes.
struct FakeWindow {
    RecordingNotifier notifier;
    RecordingViewManager views;
    RecordingViewFeeds feeds;
    RecordingConversionHost panel;
    RecordingWindowLayout layout;
    RecordingProjectLoadTarget projectLoad;
    RecordingCoordsysShell coordsys;
    NoDock dock;

    // The braces fill Seams by position, so the order here has to follow that type's members.
    // Tests declare the window before the services, so it is destroyed after them.
    ViewerServices::Seams seams()
    {
        return {notifier, views, feeds, panel, layout, projectLoad, coordsys, dock};
    }
};

using Point = std::array<double, 3>;

// A LAS file of a survey 512 km east, 5434 km north: 50 x 50 points half a metre apart.
std::vector<Point> writeSurvey(const QString& path)
{
    std::vector<Point> points;
    // i % 50 is the column and i / 50 the row: point 123 is column 23, row 2, giving x 512357.0, y
    // 5434568.25 and z 124.0. Every coordinate is a multiple of 0.25, which is a whole number of
    // 0.01 steps, so the scaling loses nothing.
    for (int i = 0; i < 2500; ++i)
        points.push_back({512345.5 + (i % 50) * 0.5, 5434567.25 + (i / 50) * 0.5, 123.0 + (i % 7) * 0.25});
    LasScaling scaling;
    scaling.scale[0] = scaling.scale[1] = scaling.scale[2] = 0.01;
    scaling.offset[0] = 512000.0;
    scaling.offset[1] = 5434000.0;
    scaling.offset[2] = 0.0;
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(2, 1, scaling));
    std::vector<LasPoint> records;
    for (const Point& p : points) {
        LasPoint r;
        r.x = p[0];
        r.y = p[1];
        r.z = p[2];
        // Raw values count scale steps from the offset: 512345.5 becomes 345.5 / 0.01 = 34550.
        // Rounding matters because the division can land just below the whole number, and a plain
        // cast would then drop a step.
        r.rawX = std::int32_t(std::llround((p[0] - scaling.offset[0]) / 0.01));
        r.rawY = std::int32_t(std::llround((p[1] - scaling.offset[1]) / 0.01));
        // No offset is subtracted because the z offset is 0; a different one would have to be
        // taken off here as well.
        r.rawZ = std::int32_t(std::llround(p[2] / 0.01));
        r.classification = 2;
        r.returnNumber = 1;
        r.numberOfReturns = 1;
        records.push_back(r);
    }
    writer.writePoints(records.data(), records.size());
    writer.close();
    return points;
}

class ViewerServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedCacheDir = appstate.app_cache_dir;
        savedLowDiskSpace = appstate.lowDiskSpaceGB;
        appstate.lowDiskSpaceGB = 0; // the conversions must not depend on this machine's free space
        appstate.app_cache_dir = dir.filePath("cache");
        // Cleared so that an origin left by an earlier test cannot pass for the one this test's
        // conversion sets.
        appstate.coordInfo.Reset();
    }
    void TearDown() override
    {
        appstate.app_cache_dir = savedCacheDir;
        appstate.lowDiskSpaceGB = savedLowDiskSpace;
        appstate.coordInfo.Reset();
    }

    QTemporaryDir dir;
    QString savedCacheDir;
    int savedLowDiskSpace = 0;
};

} // namespace

TEST_F(ViewerServicesTest, ACloudOpenedFromTheDataListsIsConvertedAndItsPointsReachTheViewFeed)
{
    const QString las = dir.filePath("survey.las");
    const std::vector<Point> written = writeSurvey(las);
    FakeWindow window;
    ViewerServices services(window.seams());

    // The project panel's road: a list entry, its cloud, the conversion queue, the cache.
    ListEntry entry(las);
    ASSERT_EQ(entry.getType(), etLAS);
    QString error;
    ASSERT_EQ(entry.ReadNativeData(error), tvSuccess) << error.toStdString();
    // Waiting this way keeps the event loop running, which a plain sleep would not, and ends as
    // soon as the panel has recorded a converted file or after 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.panel.converted.isEmpty(); }, 30000));
    EXPECT_EQ(window.panel.converted, QStringList{las});
    EXPECT_TRUE(window.notifier.messages.isEmpty()) << window.notifier.messageTexts().join('\n').toStdString();
    EXPECT_EQ(entry.GetPointsNumber(), written.size());
    ASSERT_TRUE(appstate.coordInfo.isGOSet());
    const double origin[3] = {appstate.coordInfo.GetOriginX(), appstate.coordInfo.GetOriginY(),
                              appstate.coordInfo.GetOriginZ()};
    // The origin is expected to equal the x and y offsets written into the LAS header.
    EXPECT_EQ(origin[0], 512000.0);
    EXPECT_EQ(origin[1], 5434000.0);

    entry.enableView(2);
    ASSERT_EQ(window.feeds.attached, QList<int>{2});
    std::vector<std::array<float, 3>> read = window.feeds.readView(2, {origin[0], origin[1], origin[2]});
    ASSERT_EQ(read.size(), written.size());
    std::vector<std::array<float, 3>> expected;
    // The subtraction is done in double before narrowing. A float near 5434567 moves in steps of
    // 0.5 and would lose the quarter metres, while the difference 567.25 is held exactly.
    for (const Point& p : written)
        expected.push_back({float(p[0] - origin[0]), float(p[1] - origin[1]), float(p[2] - origin[2])});
    // Both lists are sorted by x, then y, then z, so the comparison by index does not depend on
    // the order in which the feed delivers points.
    std::sort(read.begin(), read.end());
    std::sort(expected.begin(), expected.end());
    // The tolerance is a tenth of the 0.01 scale, so a coordinate off by a single raw step fails.
    for (size_t i = 0; i < read.size(); ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(read[i][c], expected[i][c], 1e-3) << "point " << i << " coordinate " << c;

    entry.disableView(2);
    EXPECT_EQ(window.feeds.detached, QStringList{"2:" + las});
}

TEST_F(ViewerServicesTest, TheLibrariesReachTheWindowWhileItLivesAndNothingAfterwards)
{
    appstate.notifier().showStatus("said at start-up", mlInfo);
    {
        // This scope ends the services first and the window after them; the checks below it rely
        // on the services being gone.
        FakeWindow window;
        ViewerServices services(window.seams());
        EXPECT_TRUE(window.notifier.hasStatus("said at start-up", mlInfo)) << "kept until the window came";

        Settings::DisplaySettings::getInstance()->setUpdatePointSize_Update({1}, 2);
        EXPECT_EQ(window.views.calls, QStringList{"renderAll 1"});
        QDir().mkpath(dir.filePath("src"));
        // The temporary QFile closes at the end of the statement, leaving an empty file for the
        // copy to report.
        QFile(dir.filePath("src/a.txt")).open(QIODevice::WriteOnly);
        StringUtils::CopyFiles(dir.filePath("src"), dir.filePath("out"), {});
        EXPECT_EQ(window.notifier.statusTexts().last(),
                  "Copying " + dir.filePath("src/a.txt") + " to " + dir.filePath("out/a.txt"));
        EXPECT_EQ(cacheTools::cacheRoot(), dir.filePath("cache"));
        EXPECT_EQ(appstate.QSCons, &services.serverConnections());
        // A settings file of the user's set aside whenever it is found is said in the window.
        const QString own = StartupFile::userSettingsFiles().constFirst();
        ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::HugeSparse, own));
        StartupFile::userSettings();
        EXPECT_TRUE(window.notifier.statusTexts().last().startsWith(own + " cannot be used ("))
            << window.notifier.statusTexts().last().toStdString();
        // Removes what setting the file aside leaves beside the settings file, so that it does not
        // pile up from run to run.
        for (const QString& aside : QDir(QFileInfo(own).path()).entryList({"*.bad-*"}, QDir::Files))
            QFile::remove(QFileInfo(own).dir().filePath(aside));
    }
    // The pointer led into the services object, so it must be null once that object is destroyed.
    EXPECT_EQ(appstate.QSCons, nullptr);

    // Every hook is gone with the services object: a call that needs one names it.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"ListEntry::setFileFactory", [] { ListEntry entry("a.las"); }},
        {"cacheTools::setCacheRoot", [] { cacheTools::cacheRoot(); }},
        {"StringUtils::setNotifier", [&] { StringUtils::CopyFiles(dir.filePath("src"), dir.filePath("out2"), {}); }},
        {"DisplaySettings::setViewManager",
         [] { Settings::DisplaySettings::getInstance()->setUpdatePointSize_Update({1}, 3); }},
        {"CoordsysInfo::setNotifier",
         [&] {
             CoordsysInfo& info = appstate.coordInfo;
             // This test never creates that directory, so Initialize finds no tables there and has
             // something to report through the missing notifier.
             info.setApplicationDirectory(dir.filePath("no-tables"));
             info.Initialize();
         }},
        {"PropertyInspector::setHost", [] { PropertyInspector().Show(); }},
        {"node::setDialogFactory", [] { node("n").getDelegate(nullptr); }},
        {"CloudFile::setPointsFactory", [] { LasFile("a.las").enableView(1); }},
        {"UserMessages::install", [] { UserMessages::notifier(); }},
        {"GraphicCardInfo::setNotifier", [] { g_gpuInfo.IsInitialized(true); }},
        {"ViewerState::setProjectLoadTarget", [&] { appstate.Save(dir.filePath("p.qvp"), true, false, false); }},
    };
    // The matcher itself runs the call. It fails if nothing is thrown, if the exception is not a
    // std::logic_error, or if its text lacks the slot's name; the loop then still goes on to the
    // remaining calls.
    for (const auto& [slot, call] : calls)
        EXPECT_THAT(call, ThrowsMessage<std::logic_error>(HasSubstr(slot))) << slot;
    // appstate outlives this test, so later ones must not inherit the directory without tables.
    appstate.coordInfo.setApplicationDirectory(QCoreApplication::applicationDirPath());
}

TEST(ViewerServicesMetaTypes, TheValuesOfQueuedSignalsAreKnownByTheirNames)
{
    // Registration comes first because fromName gives an invalid type for a name it does not know.
    // No services object is needed for it.
    ViewerServices::registerMetaTypes();
    for (const char* name : {"CVector2d", "CVector3d", "QList<SDoubleBBox>", "PointsProviderPtr", "MessageLevel",
                             "RenderingPortionPtr", "QList<CPlane>", "CameraDefinition", "RAMPointsCachePtr", "Planes",
                             "QSet<int>", "PointsReadContext", "colorEntries", "DisplayMode"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
}
