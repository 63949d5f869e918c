// A text cloud in the real window whose lines are not all points, as editors and other programs
// leave them: a byte-order mark before the first line, values that are none or that no field
// holds. Every other line is converted and drawn, none of these is a point at 0, and the
// status line says once how many lines were skipped and why the first was; a class its field
// cannot hold costs no point, it is the nearest the field holds, said. A LAS survey whose first
// record is a stray far away is drawn in place, and the stray is said by name; so is one whose
// first records are a scanner's junk at (0, 0, 0).
#include "NeedsDisplay.h"
#include "SurveyCacheRun.h"

#include "Main/Startup.h"
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "las/LasWriter.h"
#include "support/CloudPointsRead.h"
#include "support/JunkFirstRecords.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace cachewindow;

// The windows' caches in the test's own folder, emptied.
void useCacheIn(const QTemporaryDir& dir)
{
    appstate.app_cache_dir = dir.filePath("cache");
    Startup::clearCacheFolders(appstate.app_cache_dir);
}

// A LAS record at (x, y, z) on the 0.01 grid of `scaling`, class 2, a single return.
LasPoint placed(const LasScaling& scaling, double x, double y, double z)
{
    LasPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.rawX = std::int32_t(std::llround((x - scaling.offset[0]) / 0.01));
    p.rawY = std::int32_t(std::llround((y - scaling.offset[1]) / 0.01));
    p.rawZ = std::int32_t(std::llround(z / 0.01));
    p.classification = 2;
    p.returnNumber = p.numberOfReturns = 1;
    return p;
}

// Opens the cloud in the window and waits for it: what the status line said until then.
QString openedAndSaid(SurveyRun& run, const QString& cloud)
{
    run.open(cloud);
    return run.window->statusHistory().join("\n");
}

TEST(TextCloudWindow, LinesThatAreNoPointsAreSaidOnceAndNoneIsAPointAtZero)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    const QString cloud = dir.filePath("c.txt");
    QByteArray text = "\xEF\xBB\xBF" "500000.00,6000000.00,350.00,2\n";
    // Lines 2 to 8: a class of -1, 70000 and "abc", a height "NA" and 1e13, an easting of
    // 1e400, a line of semicolons.
    text += "500001 6000001 351 -1\n500002 6000002 352 70000\n500003 6000003 353 abc\n"
            "500004 6000004 NA 2\n500005 6000005 1e13 2\n1e400 6000006 356 2\n500007;6000007;357;2\n";
    // A 60 m square of points 1 m apart.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            text += QStringLiteral("%1 %2 %3 2\n")
                        .arg(500000.0 + x, 0, 'f', 2)
                        .arg(6000000.0 + y, 0, 'f', 2)
                        .arg(350.0 + 0.1 * ((x + y) % 17), 0, 'f', 2)
                        .toLatin1();
    ASSERT_TRUE(writeTextCloud(cloud, text));
    useCacheIn(dir);
    SurveyRun run(dir.filePath("user"));
    ASSERT_TRUE(run.exposed);
    const QString history = openedAndSaid(run, cloud);
    EXPECT_EQ(run.said("c.txt: 5 line(s) skipped as no point (the first, line 4: class \"abc\" is no number); 2 "
                       "class value(s) its field cannot hold taken as the nearest it holds, 0 to 65535 (the first, "
                       "line 2: \"-1\" as 0)"),
              1)
        << history.toStdString();
    EXPECT_EQ(run.said("Data from"), 0) << "the first line is no far point: " << history.toStdString();
    const auto box = CacheBoxFile::read(run.cacheBase(cloud) + ".box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->pointsCount, 3 + 60 * 60);
    EXPECT_DOUBLE_EQ(box->bbox.m_XMin, 500000.0);
    EXPECT_GE(box->bbox.m_ZMin, 350.0);
    run.window->getProjectMngr()->clearTree();
}

// A survey whose first record lies 5000 km from the rest, opened in the real window: the global
// origin and the cache's lie where the survey lies, so that every other point is drawn on its own
// centimetre as the views read it; the stray is said by name with how far it moves.
TEST(StrayRecordWindow, TheSurveyIsDrawnInPlaceAndTheStrayIsSaid)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    const QString cloud = dir.filePath("stray.las");
    {
        LasScaling scaling;
        scaling.offset[0] = 500000.0;
        scaling.offset[1] = 6000000.0;
        LasWriter writer(QFile::encodeName(cloud).toStdString(), LasWriter::newHeader(2, 3, scaling));
        std::vector<LasPoint> points{placed(scaling, 5500000.0, 6000000.0, 350.0)};
        for (int i = 0; i < 60 * 60; ++i)
            points.push_back(placed(scaling, 500000.0 + (i % 60) * 0.25, 6000000.0 + (i / 60) * 0.25, 350.0 + (i % 17) * 0.1));
        writer.writePoints(points.data(), points.size());
        writer.close();
    }
    useCacheIn(dir);
    SurveyRun run(dir.filePath("user"));
    ASSERT_TRUE(run.exposed);
    const QString history = openedAndSaid(run, cloud);
    EXPECT_EQ(run.said("stray.las: the cache's floats, relative to its origin, are coarser than the survey's step "
                       "where its points lie: points are drawn moved, x by up to 0.25 (step 0.01, up to 5e+06 from the "
                       "origin)"),
              1)
        << history.toStdString();
    const SVector3d global = appstate.coordInfo.GetOrigin();

    EXPECT_EQ(global.x, 500000.0);
    EXPECT_EQ(global.y, 6000000.0);

    HDDPointsProvider provider(HDDPointsCachePtr(new HDDPointsCache(cloud)));
    provider.reset(DT_COORDS, Planes(), PointsReadContext{global, {}});
    int read = 0, inPlace = 0;
    for (PointsBufferPtr b = provider.readPoints(1000); b && b->pointsCount > 0; b = provider.readPoints(1000))
        for (int i = 0; i < b->pointsCount; ++i, ++read) {
            const double v[3] = {global.x + b->coords[3 * i], global.y + b->coords[3 * i + 1],
                                 global.z + b->coords[3 * i + 2]};
            bool onCentimetre = v[0] < 1000000.0;
            for (const double c : v)
                onCentimetre = onCentimetre && std::fabs(c * 100.0 - std::round(c * 100.0)) < 0.05;
            inPlace += onCentimetre ? 1 : 0;
        }
    EXPECT_EQ(read, 1 + 60 * 60);
    EXPECT_EQ(inPlace, 60 * 60);
    run.window->getProjectMngr()->clearTree();
}

// A scanner's records at (0, 0, 0) before its position fix, a thousand of them, then a survey of
// 20,000 points, opened alone in the real window as a LAS file and as a text: the global origin
// and the cache's lie where the survey lies, every survey point is drawn on its own centimetre,
// and the only cloud is not said to lie far from the data shown before it.
TEST(JunkFirstRecordsWindow, TheSurveyIsDrawnInPlaceAndTheOnlyCloudIsNotFarAway)
{
    VX_SKIP_WITHOUT_GL();
    using namespace junkfirst;

    QTemporaryDir dir;
    LasScaling scaling;
    scaling.offset[0] = kSurveyX;
    scaling.offset[1] = kSurveyY;
    std::vector<LasPoint> points;
    for (const auto& p : places())
        points.push_back(placed(scaling, p[0], p[1], p[2]));
    {
        LasWriter writer(QFile::encodeName(dir.filePath("junk.las")).toStdString(), LasWriter::newHeader(2, 3, scaling));
        writer.writePoints(points.data(), points.size());
        writer.close();
        ASSERT_TRUE(writeTextCloud(dir.filePath("junk.txt"), text(), "XYZ\n"));
    }
    useCacheIn(dir);
    for (const char* file : {"junk.las", "junk.txt"}) {
        SCOPED_TRACE(file);
        const QString cloud = dir.filePath(file);
        SurveyRun run(dir.filePath(QStringLiteral("user-%1").arg(QString(file).remove('.'))));
        ASSERT_TRUE(run.exposed);
        const QString history = openedAndSaid(run, cloud);
        EXPECT_EQ(run.said("Data from"), 0) << "the only cloud set the origin: " << history.toStdString();
        const SVector3d global = appstate.coordInfo.GetOrigin();
        EXPECT_EQ(global.x, kSurveyX);
        EXPECT_EQ(global.y, kSurveyY);
        const auto box = CacheBoxFile::read(run.cacheBase(cloud) + ".box");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->origin.x, kSurveyX);
        EXPECT_EQ(box->origin.y, kSurveyY);
        const auto drawn = cloudread::pointsAsDrawn(cloud, global);
        EXPECT_EQ(drawn.size(), std::size_t(kJunk + kSurvey));
        EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const auto& p) { return surveyPointInPlace(p[0], p[1], p[2]); }),
                  kSurvey);
        run.window->getProjectMngr()->clearTree();
    }
}

} // namespace
