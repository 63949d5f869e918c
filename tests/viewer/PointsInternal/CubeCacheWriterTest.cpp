#include "CubeFixtures.h"

#include "PointsInternal/CacheBuildLock.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/CubeCacheWriter.h"
#include "PointsInternal/CubeCounter.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "PointsInternal/cacheTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace cubetest;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

class CubeCacheWriterTest : public ::testing::Test {
protected:
    void TearDown() override { TempFilePool::getInstance().closeAll(); }

    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name);
    }
    // Every entry of the folder, hidden ones and folders too, with the bytes of its files.
    std::map<QString, QByteArray> entries() const
    {
        std::map<QString, QByteArray> all;
        for (const QFileInfo& info : QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                    | QDir::NoDotAndDotDot))
            all[info.fileName()] = info.isFile() && !info.isSymLink() ? fileBytes(info.filePath()) : QByteArray("<other>");
        return all;
    }
    // An earlier cache "n" in the folder, with a file of another cache beside it.
    std::map<QString, QByteArray> layEarlierCache() const
    {
        writeBytes(dir.filePath("n_9_9_9.cache"), "cube of the earlier cache");
        writeBytes(dir.filePath("n.box"), "earlier box");
        writeBytes(dir.filePath("n.classList"), "earlier class list");
        writeBytes(dir.filePath("n.hdr"), QByteArray(512, 'e'));
        writeBytes(dir.filePath("other.hdr"), "another cache in the folder");
        return entries();
    }
    // The folder the writer builds its cubes in (hidden, beside the cache), after begin().
    QString workFolder() const
    {
        const QStringList found = QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        return found.size() == 1 ? dir.filePath(found.first()) : QString();
    }
    void writeAll(CubeCacheWriter& writer, const Points& p)
    {
        writer.writePoints(p.size(), p.coords.data(), p.colors.data(), p.intens.data(),
                           p.classes.data(), p.ids.data(), p.lastsPtr());
    }
    SCacheBox box() const
    {
        SCacheBox b;
        b.pointsCount = 5000;
        b.bbox = {0, 0, 0, 30, 30, 30};
        b.cubeSize = 16.0;
        return b;
    }

    QTemporaryDir dir;
    QByteArray header = QByteArray(512, 'h');
};

TEST_F(CubeCacheWriterTest, CompleteCacheEndsWithItsHeaderCopyAndOriginFile)
{
    const std::map<QString, QByteArray> earlier = layEarlierCache();
    writeBytes(dir.filePath("n.edit"), "");
    // The build holds the cache's lock, as the conversion job does: the commit leaves it be,
    // so another viewer still waits until the build lets it go.
    CacheBuildLock lock(dir.filePath("n"));
    ASSERT_EQ(lock.acquire({}, {}), CacheBuildLock::Result::Taken);
    CubeCacheWriter writer(dir.path(), "n");
    writer.begin(16.0, {0, 0, 0});
    writeAll(writer, Points(5000, 30.0f));
    // Until the commit, the earlier cache is there as it was.
    EXPECT_EQ(fileBytes(dir.filePath("n_9_9_9.cache")), earlier.at("n_9_9_9.cache"));
    ASSERT_TRUE(writer.commit(box(), {2, 5}, header, "/data/cloud.las", false, "size 1\n"));
    // The earlier cache's files the new one lacks went with it; another cache's stay.
    EXPECT_FALSE(QFile::exists(dir.filePath("n_9_9_9.cache")));
    EXPECT_FALSE(QFile::exists(dir.filePath("n.edit")));
    EXPECT_EQ(fileBytes(dir.filePath("other.hdr")), earlier.at("other.hdr"));
    const QStringList all = files();
    EXPECT_TRUE(all.contains("n.hdr") && all.contains("n.box") && all.contains("n.classList")
                && all.contains("OriginFile.info"));
    EXPECT_EQ(fileBytes(dir.filePath("n.src")), "size 1\n");
    EXPECT_EQ(cacheTools::listCubeFiles(dir.path(), "n").size(), 8);   // 2 x 2 x 2 cubes
    EXPECT_EQ(fileBytes(dir.filePath("n.hdr")), header);
    EXPECT_EQ(f64At(fileBytes(dir.filePath("n.box")), 104), 16.0);
    qint64 points = 0;
    for (const QString& cube : cacheTools::listCubeFiles(dir.path(), "n"))
        points += qint64(readAllRecords(dir.filePath(cube)).size());
    EXPECT_EQ(points, 5000);
    EXPECT_TRUE(workFolder().isEmpty()) << workFolder().toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("n.lock")));
    CacheBuildLock other(dir.filePath("n"));
    EXPECT_EQ(other.acquire([] { return true; }, {}), CacheBuildLock::Result::Stopped);
    lock.release();
    EXPECT_FALSE(QFile::exists(dir.filePath("n.lock")));
}

TEST_F(CubeCacheWriterTest, CubeWriteFailureKeepsTheEarlierCacheAndLeavesNothingNew)
{
    // On one build thread, and on one of several (the others write their cubes meanwhile).
    for (const int threads : {1, 4}) {
        const std::map<QString, QByteArray> earlier = layEarlierCache();
        CubeCacheWriter writer(dir.path(), "n");
        writer.setBuildThreads(threads);
        writer.begin(16.0, {0, 0, 0});
        // A cube of the new cache meets a disk that fills up.
        ASSERT_FALSE(workFolder().isEmpty());
        ASSERT_TRUE(QFile::link("/dev/full", workFolder() + "/n_1_1_1.cache"));
        writeAll(writer, Points(5000, 30.0f));
        EXPECT_THAT([&] { writer.commit(box(), {2}, header, "/data/cloud.las"); },
                    ThrowsMessage<std::runtime_error>(HasSubstr("n_1_1_1.cache")))
            << threads;
        EXPECT_EQ(entries(), earlier) << threads;
        EXPECT_TRUE(QFile::exists("/dev/full"));
    }
}

// Each cube is built on one thread with its points in the order given, so the cache's bytes are
// the same for any number of build threads; ids and last-return flags that arrive only with later
// points are kept as one thread keeps them.
TEST_F(CubeCacheWriterTest, CacheBytesAreTheSameWhateverTheBuildThreads)
{
    const Points p(300000, 30.0f);
    const auto cache = [&](const QString& name, int threads) {
        CubeCacheWriter writer(dir.path(), name);
        writer.setBuildThreads(threads);
        writer.begin(16.0, {0, 0, 0});
        for (int at = 0; at < p.size(); at += 25000) {
            const int n = std::min(25000, p.size() - at);
            const bool withIds = at >= 50000;
            writer.writePoints(n, p.coords.data() + 3 * at, p.colors.data() + at, p.intens.data() + at,
                               p.classes.data() + at, withIds ? p.ids.data() + at : nullptr,
                               withIds ? p.lastsPtr() + at : nullptr);
        }
        EXPECT_TRUE(writer.commit(box(), {2}, header));
        std::map<QString, QByteArray> bytes;
        for (const QString& file : files())
            if (file.startsWith(name + "_") || file.startsWith(name + "."))
                bytes[file.mid(name.size())] = fileBytes(dir.filePath(file));
        return bytes;
    };
    const auto one = cache("one", 1);
    // The points before the first id keep 0; the later ones their own.
    std::vector<int> ids;
    for (const QString& cube : cacheTools::listCubeFiles(dir.path(), "one"))
        for (const Record& r : readAllRecords(dir.filePath(cube)))
            ids.push_back(std::get<6>(r));
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), size_t(p.size()));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 50000);
    EXPECT_EQ(ids[50000], 50000);
    EXPECT_EQ(ids.back(), p.size() - 1);
    const auto three = cache("three", 3);
    EXPECT_EQ(one.size(), 12u); // 2 x 2 x 2 cubes, box, class list, check record, header copy
    EXPECT_EQ(one, three);
}

TEST_F(CubeCacheWriterTest, FullPortionFailingWhilePointsArriveKeepsTheEarlierCache)
{
    const std::map<QString, QByteArray> earlier = layEarlierCache();
    CubeCacheWriter writer(dir.path(), "n");
    writer.begin(1000.0, {0, 0, 0});
    ASSERT_TRUE(QFile::link("/dev/full", workFolder() + "/n_0_0_0.cache"));
    const Points p(40000);
    EXPECT_THROW(writeAll(writer, p), std::runtime_error);
    EXPECT_EQ(entries(), earlier);
}

TEST_F(CubeCacheWriterTest, StopOrDestructionBeforeCommitKeepsTheEarlierCache)
{
    const std::map<QString, QByteArray> earlier = layEarlierCache();
    {
        CubeCacheWriter writer(dir.path(), "n");
        writer.begin(16.0, {0, 0, 0});
        writeAll(writer, Points(40000, 30.0f));   // some cubes already hold a portion
        writer.stop();
        EXPECT_FALSE(writer.commit(box(), {}, header));
        EXPECT_EQ(entries(), earlier);
    }
    {
        CubeCacheWriter writer(dir.path(), "n");
        writer.begin(16.0, {0, 0, 0});
        writeAll(writer, Points(40000, 30.0f));
    }
    EXPECT_EQ(entries(), earlier);
}

TEST_F(CubeCacheWriterTest, ZeroPointsMakeAnEmptyButCompleteCache)
{
    CubeCacheWriter writer(dir.path(), "n");
    writer.begin(PointCacheDivider::getCubeSize(0, 0, 0, 0), {0, 0, 0});
    SCacheBox empty;
    ASSERT_TRUE(writer.commit(empty, {}, header));
    EXPECT_EQ(files(), (QStringList{"n.box", "n.check", "n.classList", "n.hdr"}));
    EXPECT_TRUE(CacheCheck::check(dir.path(), "n").whole());
}

} // namespace

// The cubes counted from a LAS file's records before the build are shuffled while it goes on,
// into the same bytes as a build whose cubes are shuffled after it; counts made for another
// origin are not taken.
TEST_F(CubeCacheWriterTest, CubesCountedFromTheRecordsAreShuffledWhileBuiltIntoTheSameFiles)
{
    LasScaling scaling;
    scaling.offset[0] = 500000.0;
    scaling.offset[1] = 5400000.0;
    const QString las = dir.filePath("points.las");
    std::vector<LasPoint> records(30000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        LasPoint& p = records[i];
        p.rawX = std::int32_t((i * 7919) % 4000);
        p.rawY = std::int32_t((i * 104729) % 3500);
        p.rawZ = std::int32_t((i * 31) % 3000);
        p.x = p.rawX * 0.01 + scaling.offset[0];
        p.y = p.rawY * 0.01 + scaling.offset[1];
        p.z = p.rawZ * 0.01;
        p.intensity = std::uint16_t(i % 700);
        p.classification = std::uint8_t(2 + i % 3);
    }
    {
        LasWriter out(QFile::encodeName(las).toStdString(), LasWriter::newHeader(2, 3, scaling));
        out.writePoints(records.data(), records.size());
        out.close();
    }
    const LasReader reader(QFile::encodeName(las).toStdString());
    const SVector3d origin{records[0].x, records[0].y, records[0].z};
    constexpr double kEdge = 8.0;
    const auto build = [&](const QString& name, const SCountedCubes* counted) {
        CubeCacheWriter writer(dir.path(), name);
        writer.randomizer().setMaxPointsInMemory(2000); // the larger cubes go through buckets
        writer.begin(kEdge, origin);
        if (counted)
            writer.expectCubes(*counted);
        Points p(int(records.size()));
        for (std::size_t i = 0; i < records.size(); ++i) {
            p.coords[3 * i] = float(records[i].x - origin.x);
            p.coords[3 * i + 1] = float(records[i].y - origin.y);
            p.coords[3 * i + 2] = float(records[i].z - origin.z);
        }
        writeAll(writer, p);
        EXPECT_TRUE(writer.commit(box(), {2, 3, 4}, header));
        return writer.randomizer().shuffledEarly();
    };
    const std::unique_ptr<SCountedCubes> counted = CubeCounter::count({&reader}, kEdge, dir.filePath("early"), 4);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->origin.x, origin.x);
    EXPECT_EQ(build("after", nullptr), 0);
    EXPECT_EQ(build("early", counted.get()), counted->names.size());
    SCountedCubes elsewhere = *counted;
    elsewhere.origin.x += 1.0;
    EXPECT_EQ(build("other", &elsewhere), 0);

    const QStringList after = cacheTools::listCubeFiles(dir.path(), "after");
    ASSERT_GE(after.size(), 8);
    EXPECT_EQ(cacheTools::listCubeFiles(dir.path(), "early").size(), after.size());
    qint64 points = 0;
    for (const QString& cube : after) {
        const QString suffix = cube.mid(QStringLiteral("after").size());
        EXPECT_EQ(fileBytes(dir.filePath("early" + suffix)), fileBytes(dir.filePath(cube))) << cube.toStdString();
        EXPECT_EQ(fileBytes(dir.filePath("other" + suffix)), fileBytes(dir.filePath(cube))) << cube.toStdString();
        points += qint64(readAllRecords(dir.filePath(cube)).size());
    }
    EXPECT_EQ(points, qint64(records.size()));
}
