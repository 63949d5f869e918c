#include "CubeFixtures.h"

#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CacheFileWriter.h"
#include "PointsInternal/CacheMerger.h"
#include "PointsInternal/ClassesFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace cubetest;

namespace {

class CacheMergerTest : public ::testing::Test {
protected:
    void TearDown() override { TempFilePool::getInstance().closeAll(); }

    QString downloaded(const QString& name) const
    {
        return dir.path() + "/VexalServerCache/Downloaded/" + name.left(4) + "/";
    }
    QString temp(const QString& name) const
    {
        return dir.path() + "/VexalServerCache/Temp/" + name.left(4) + "/";
    }

    // A downloaded cube of n points in the cell [x, x + 10] x [0, 10] x [0, 10]; its points
    // lie from (x + 2, 3, 4) up to 5 m beyond (Points with a spread of 5), unless the origin
    // is given.
    void addCube(const QString& name, int n, double x, std::optional<SVector3d> origin = std::nullopt)
    {
        QDir().mkpath(downloaded(name));
        const Points p(n, 5.0f);
        CacheFileWriter writer(downloaded(name) + name, origin.value_or(SVector3d{x + 2, 3, 4}),
                               {x, 0, 0, x + 10, 10, 10});
        writer.begin(false, true, false);
        writer.writeBuffers(p.coords.data(), p.colors.data(), p.intens.data(), p.classes.data(),
                            nullptr, nullptr, n);
        writer.finish();
        TempFilePool::getInstance().closeAll();
    }

    void addSummary(const QString& cache, float minI, float maxI, QVector<int> classes)
    {
        SCacheBox box;
        box.pointsCount = 999;
        box.bbox = {-1000, -1000, -1000, 1000, 1000, 1000};
        box.minIntensity = minI;
        box.maxIntensity = maxI;
        box.origin = {1, 2, 3};
        box.minZ = minI;
        box.maxZ = maxI;
        QDir().mkpath(downloaded(cache));
        CacheBoxFile::write(downloaded(cache) + cache + ".box", box);
        ClassesFile::writeCodes(downloaded(cache) + cache + ".classList", classes);
    }

    QTemporaryDir dir;
};

TEST_F(CacheMergerTest, CubesAreCopiedInOrderWithSequenceNumbersAndSummariesMerged)
{
    addCube("aaaa_1_2_3.cache", 10, 0.0);
    addCube("bbbb_4_5_6.cache", 20, 50.0);
    addSummary("aaaa", 5.0f, 50.0f, {2, 6});
    addSummary("bbbb", 1.0f, 40.0f, {2, 9});

    CacheMerger merger(dir.path());
    QSignalSpy progress(&merger, &CacheMerger::progress);
    const SMergeReport report = merger.merge({"aaaa_1_2_3.cache", "bbbb_4_5_6.cache"}, "tttt");
    EXPECT_TRUE(report.isComplete()) << report.problems().toStdString();
    EXPECT_EQ(QDir(temp("tttt")).entryList(QDir::Files, QDir::Name),
              (QStringList{"tttt.box", "tttt.classList", "tttt_1_2_3_0.cache", "tttt_4_5_6_1.cache"}));
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[1][0].toInt(), 100);

    const QByteArray box = fileBytes(temp("tttt") + "tttt.box");
    ASSERT_EQ(box.size(), 112);
    EXPECT_EQ(qFromLittleEndian<qint64>(box.constData()), 30);   // counted from the cubes
    // The extent of the points the cubes hold: not the sources' boxes, nor the cubes' cells.
    const double held[6] = {2, 3, 4, 52 + double(19.0f * 5.0f / 97.0f), 3 + double(19.0f * 5.0f / 89.0f),
                            4 + double(19.0f * 5.0f / 83.0f)};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f64At(box, 8 + 8 * i), held[i]) << i;
    EXPECT_EQ(f32At(box, 56), 1.0f);
    EXPECT_EQ(f32At(box, 60), 50.0f);
    EXPECT_EQ(f64At(box, 64), 1.0);
    EXPECT_EQ(f64At(box, 104), 0.0);
    EXPECT_EQ(fileBytes(temp("tttt") + "tttt.classList"),
              ClassesFile::encode({2, 6, 9}));   // class 2 once
}

// The box stays within the cubes' cells: points a cube holds beyond its cell widen it no
// further, and cubes without points leave the cells' union as it was.
TEST_F(CacheMergerTest, BoxIsBoundedByTheCubesCells)
{
    struct Case {
        const char* what;
        int points;
        SVector3d origin;
        double expected[6];
    };
    const Case cases[] = {
        {"points beyond the cell", 20, {-0.5, 8, 9},
         {0, 8, 9, -0.5 + double(19.0f * 5.0f / 97.0f), 8 + double(19.0f * 5.0f / 89.0f), 10}},
        {"no points", 0, {2, 3, 4}, {0, 0, 0, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addCube("aaaa_0_0_0.cache", c.points, 0.0, c.origin);
        addSummary("aaaa", 0, 1, {2});
        CacheMerger merger(dir.path());
        EXPECT_TRUE(merger.merge({"aaaa_0_0_0.cache"}, "tttt").isComplete());
        const QByteArray box = fileBytes(temp("tttt") + "tttt.box");
        ASSERT_EQ(box.size(), 112);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(f64At(box, 8 + 8 * i), c.expected[i]) << i;
    }
}

TEST_F(CacheMergerTest, MissingCubeIsReportedAndTheNextTakesItsNumber)
{
    addCube("bbbb_4_5_6.cache", 20, 50.0);
    addSummary("bbbb", 1.0f, 40.0f, {2});
    CacheMerger merger(dir.path());
    QSignalSpy progress(&merger, &CacheMerger::progress);
    const SMergeReport report =
        merger.merge({"aaaa_1_2_3.cache", "bbbb_4_5_6.cache", "cccc_0_0_0.cache"}, "tttt");
    EXPECT_FALSE(report.isComplete());
    EXPECT_EQ(report.missingCubes, (QStringList{"aaaa_1_2_3.cache", "cccc_0_0_0.cache"}));
    EXPECT_EQ(report.missingSummaries, (QStringList{"aaaa", "cccc"}));
    EXPECT_TRUE(QFile::exists(temp("tttt") + "tttt_4_5_6_0.cache"));
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress[0][0].toInt(), 33);
    EXPECT_EQ(report.copiedCubes, 1);
    EXPECT_FALSE(report.problems().isEmpty());
}

TEST_F(CacheMergerTest, CubeLeftByAnEarlierMergeIsReplaced)
{
    addCube("aaaa_1_2_3.cache", 10, 0.0);
    addSummary("aaaa", 0, 1, {1});
    QDir().mkpath(temp("tttt"));
    writeBytes(temp("tttt") + "tttt_1_2_3_0.cache", "stale");
    // A cube of the earlier merge beyond this one's copies would be read with the new cache.
    writeBytes(temp("tttt") + "tttt_9_9_9_1.cache", "stale");
    writeBytes(temp("tttt") + "tttt_plan.txt", "not the cache's");
    CacheMerger merger(dir.path());
    EXPECT_TRUE(merger.merge({"aaaa_1_2_3.cache"}, "tttt").isComplete());
    EXPECT_EQ(fileBytes(temp("tttt") + "tttt_1_2_3_0.cache"),
              fileBytes(downloaded("aaaa") + "aaaa_1_2_3.cache"));
    EXPECT_FALSE(QFile::exists(temp("tttt") + "tttt_9_9_9_1.cache"));
    EXPECT_EQ(fileBytes(temp("tttt") + "tttt_plan.txt"), "not the cache's");
    // A downloaded cube that carries a copy number of its own is copied under this merge's.
    addCube("bbbb_1_2_3_4.cache", 10, 0.0);
    addSummary("bbbb", 0, 1, {1});
    EXPECT_TRUE(merger.merge({"bbbb_1_2_3_4.cache", "bbbb_01_2_3.cache"}, "tttt").rejectedNames
                == QStringList{"bbbb_01_2_3.cache"});
    EXPECT_EQ(fileBytes(temp("tttt") + "tttt_1_2_3_0.cache"), fileBytes(downloaded("bbbb") + "bbbb_1_2_3_4.cache"));
}

TEST_F(CacheMergerTest, ProgressCountsThirds)
{
    for (const char* name : {"aaaa_0_0_0.cache", "aaaa_1_0_0.cache", "aaaa_2_0_0.cache"})
        addCube(name, 1, 0.0);
    addSummary("aaaa", 0, 1, {1});
    CacheMerger merger(dir.path());
    QSignalSpy progress(&merger, &CacheMerger::progress);
    merger.merge({"aaaa_0_0_0.cache", "aaaa_1_0_0.cache", "aaaa_2_0_0.cache"}, "tttt");
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress[0][0].toInt(), 33);
    EXPECT_EQ(progress[1][0].toInt(), 66);
    EXPECT_EQ(progress[2][0].toInt(), 100);
}

TEST_F(CacheMergerTest, NamesThatAreNotPlainCubeNamesAreNeverUsedAsPaths)
{
    // A file that a traversing name would reach from the download folder.
    QDir().mkpath(dir.path() + "/secret");
    writeBytes(dir.path() + "/secret/x_1_2_3.cache", "secret");
    addCube("aaaa_1_2_3.cache", 5, 0.0);
    addSummary("aaaa", 0, 1, {1});
    CacheMerger merger(dir.path());
    const QStringList bad{"../../../secret/x_1_2_3.cache", "a/b_1_2_3.cache", "..\\x_1_2_3.cache",
                          "aaaa_1_2_3.cache/..", "aaaa_1_2.cache", ""};
    QStringList names = bad;
    names << "aaaa_1_2_3.cache";
    const SMergeReport report = merger.merge(names, "tttt");
    EXPECT_EQ(report.rejectedNames, bad);
    EXPECT_EQ(report.copiedCubes, 1);
    EXPECT_EQ(QDir(temp("tttt")).entryList({"*.cache"}, QDir::Files), (QStringList{"tttt_1_2_3_0.cache"}));
}

TEST_F(CacheMergerTest, BadTargetNamesWriteNothing)
{
    addCube("aaaa_1_2_3.cache", 5, 0.0);
    for (const char* target : {"ttt", "../../tttt", "tt/tt"}) {
        CacheMerger merger(dir.path());
        const SMergeReport report = merger.merge({"aaaa_1_2_3.cache"}, target);
        EXPECT_FALSE(report.errors.isEmpty()) << target;
    }
    EXPECT_FALSE(QDir(dir.path() + "/VexalServerCache/Temp").exists());
}

TEST_F(CacheMergerTest, LocalCachesMergeWithinTheCacheRoot)
{
    QDir().mkpath(dir.path() + "/aaaa");
    const Points p(4);
    CacheFileWriter writer(dir.path() + "/aaaa/aaaa_0_0_0.cache", {0, 0, 0}, {0, 0, 0, 8, 8, 8});
    writer.begin(true, true, true);
    writer.writeBuffers(p.coords.data(), p.colors.data(), p.intens.data(), p.classes.data(),
                        p.ids.data(), p.lastsPtr(), 4);
    writer.finish();
    TempFilePool::getInstance().closeAll();
    CacheMerger merger(dir.path());
    const SMergeReport report = merger.merge({"aaaa_0_0_0.cache"}, "zzzz", false);
    EXPECT_EQ(report.pointsCount, 4);   // counted with the 27-byte records of its header
    EXPECT_TRUE(QFile::exists(dir.path() + "/zzzz/zzzz_0_0_0_0.cache"));
}

} // namespace
