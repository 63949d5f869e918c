#include "CubeFixtures.h"

#include "PointsInternal/CacheFileWriter.h"
#include "PointsInternal/PointCacheRandomizer.h"
#include "PointsInternal/ccPointCacheRandomizer.h"
#include "PointsInternal/detail/CubeShuffle.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace cubetest;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

class PointCacheRandomizerTest : public ::testing::Test {
protected:
    void TearDown() override { TempFilePool::getInstance().closeAll(); }

    QString writeCube(const QString& name, int n, bool ids = true)
    {
        const QString path = dir.filePath(name);
        const Points p(std::max(n, 1), 50.0f);
        CacheFileWriter writer(path, {10, 20, 30}, {0, 0, 0, 64, 64, 64});
        writer.begin(ids, true, ids);
        for (int at = 0; at < n; at += 32768)
            writer.writeBuffers(p.coords.data() + 3 * at, p.colors.data() + at, p.intens.data() + at,
                                p.classes.data() + at, p.ids.data() + at, p.lastsPtr() + at,
                                std::min(32768, n - at));
        writer.finish();
        TempFilePool::getInstance().closeAll();
        return path;
    }

    std::vector<uint> portionSizes(const QString& path)
    {
        std::vector<uint> sizes;
        CacheFileReader reader(path);
        reader.begin();
        std::vector<float> c(3 * 32768);
        while (uint n = reader.readBuffers(c.data(), nullptr, nullptr, nullptr, nullptr, nullptr))
            sizes.push_back(n);
        reader.finish();
        TempFilePool::getInstance().closeAll();
        return sizes;
    }

    QTemporaryDir dir;
};

TEST_F(PointCacheRandomizerTest, ShuffleKeepsEveryRecordWholeAndChangesTheirOrder)
{
    const QString path = writeCube("n_1_2_3.cache", 70000);
    const QByteArray before = fileBytes(path);
    std::vector<Record> original = readAllRecords(path);

    PointCacheRandomizer randomizer;
    randomizer.setPath(dir.filePath("n"), "cloud.las");
    EXPECT_TRUE(randomizer.randomize(false));

    const QByteArray after = fileBytes(path);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(79), before.left(79));
    EXPECT_EQ(portionSizes(path), (std::vector<uint>{32768, 32768, 4464}));
    std::vector<Record> shuffled = readAllRecords(path);
    EXPECT_NE(shuffled, original);
    // Ids travel with their points: the multiset of whole records is unchanged.
    std::sort(original.begin(), original.end());
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, original);
}

TEST_F(PointCacheRandomizerTest, SameSeedSameFilesOtherSeedOtherOrder)
{
    const QString a = writeCube("a_0_0_0.cache", 5000, false);
    const QString b = writeCube("b_0_0_0.cache", 5000, false);
    const QString c = writeCube("c_0_0_0.cache", 5000, false);
    for (const char* name : {"a", "b"}) {
        PointCacheRandomizer randomizer;
        randomizer.setSeed(42);
        randomizer.setPath(dir.filePath(name), name);
        randomizer.randomize(false);
    }
    PointCacheRandomizer other;
    other.setSeed(43);
    other.setPath(dir.filePath("c"), "c");
    other.randomize(false);
    EXPECT_EQ(fileBytes(a), fileBytes(b));
    EXPECT_NE(fileBytes(a), fileBytes(c));
}

TEST_F(PointCacheRandomizerTest, CubesShuffledAtOnceComeOutAsShuffledInTurn)
{
    for (int i = 0; i < 6; ++i) {
        writeCube(QStringLiteral("p_%1_0_0.cache").arg(i), 3000, i % 2 == 0);
        writeCube(QStringLiteral("q_%1_0_0.cache").arg(i), 3000, i % 2 == 0);
    }
    PointCacheRandomizer inTurn;
    inTurn.setPath(dir.filePath("p"), "p");
    EXPECT_TRUE(inTurn.randomize(false));

    PointCacheRandomizer atOnce;
    atOnce.setThreads(3);
    atOnce.setPath(dir.filePath("q"), "q");
    std::vector<int> started;
    atOnce.setProgress([&](int cubes, int current) {
        EXPECT_EQ(cubes, 6);
        started.push_back(current);
    });
    QSignalSpy state(&atOnce, &PointCacheRandomizer::processState);
    EXPECT_TRUE(atOnce.randomize(false));
    TempFilePool::getInstance().closeAll();

    EXPECT_EQ(started, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(state.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const QByteArray shuffled = fileBytes(dir.filePath(QStringLiteral("q_%1_0_0.cache").arg(i)));
        EXPECT_EQ(shuffled, fileBytes(dir.filePath(QStringLiteral("p_%1_0_0.cache").arg(i)))) << i;
    }
}

// Cubes handed over while the build goes on (in any order, one through buckets) come out as
// the shuffle after the build makes them, with their progress reported in turn by it; also
// when fewer of them are shuffled at once than the threads the memory is shared between.
TEST_F(PointCacheRandomizerTest, CubesShuffledWhileBuiltComeOutAsShuffledAfterTheBuild)
{
    const auto sizeOf = [](int i) { return i == 4 ? 20000 : 3000; }; // cube 4 is larger than a thread's share
    for (int i = 0; i < 6; ++i)
        writeCube(QStringLiteral("p_%1_0_0.cache").arg(i), sizeOf(i), i % 2 == 0);
    const auto configure = [&](PointCacheRandomizer& r, const char* name) {
        r.setThreads(3);
        r.setMaxPointsInMemory(30000);
        r.setPath(dir.filePath(name), name);
    };
    PointCacheRandomizer after;
    configure(after, "p");
    EXPECT_TRUE(after.randomize(false));

    for (const int earlyThreads : {0, 1}) {
        SCOPED_TRACE(earlyThreads);
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            writeCube(QStringLiteral("q_%1_0_0.cache").arg(i), sizeOf(i), i % 2 == 0);
            names << QStringLiteral("q_%1_0_0.cache").arg(i);
        }
        PointCacheRandomizer early;
        configure(early, "q");
        early.setEarlyThreads(earlyThreads);
        early.beginEarly(names);
        for (const int i : {4, 0, 5})
            early.shuffleFinished(dir.filePath(names[i]));
        std::vector<int> started;
        early.setProgress([&](int cubes, int current) {
            EXPECT_EQ(cubes, 6);
            started.push_back(current);
        });
        EXPECT_TRUE(early.randomize(false));
        TempFilePool::getInstance().closeAll();

        EXPECT_EQ(early.shuffledEarly(), 3);
        EXPECT_EQ(started, (std::vector<int>{1, 2, 3, 4, 5, 6}));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(fileBytes(dir.filePath(names[i])),
                      fileBytes(dir.filePath(QStringLiteral("p_%1_0_0.cache").arg(i))))
                << i;
    }
}

// The cubes built are not those counted before the build (the input changed meanwhile): the
// places the early cubes were seeded from may be wrong, so the shuffle fails rather than write
// other bytes than a shuffle after the build would.
TEST_F(PointCacheRandomizerTest, CubesOtherThanCountedLeaveAsAnError)
{
    writeCube("q_0_0_0.cache", 2000);
    writeCube("q_1_0_0.cache", 2000);
    {
        PointCacheRandomizer moreCounted;
        moreCounted.setPath(dir.filePath("q"), "q");
        moreCounted.beginEarly({"q_0_0_0.cache", "q_1_0_0.cache", "q_2_0_0.cache"});
        moreCounted.shuffleFinished(dir.filePath("q_1_0_0.cache"));
        EXPECT_THAT([&] { moreCounted.randomize(false); },
                    ThrowsMessage<std::runtime_error>(HasSubstr("the input changed while it was read")));
    }
    PointCacheRandomizer notCounted;
    notCounted.setPath(dir.filePath("q"), "q");
    notCounted.beginEarly({"q_0_0_0.cache"});
    notCounted.shuffleFinished(dir.filePath("q_1_0_0.cache"));
    EXPECT_THAT([&] { notCounted.randomize(false); },
                ThrowsMessage<std::runtime_error>(HasSubstr("not among the cubes counted")));
}

TEST_F(PointCacheRandomizerTest, PermutationIsUniform)
{
    std::mt19937_64 random(7);
    std::map<std::vector<quint32>, int> seen;
    std::vector<quint32> index;
    for (int i = 0; i < 6000; ++i) {
        CubeShuffle::makePermutation(index, 3, random);
        ++seen[index];
    }
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen)
        EXPECT_NEAR(count, 1000, 150);
}

TEST_F(PointCacheRandomizerTest, CubeLargerThanMemoryIsShuffledThroughBuckets)
{
    const QString path = writeCube("n_0_0_0.cache", 70000);
    const QString twin = writeCube("m_0_0_0.cache", 70000);
    const QByteArray before = fileBytes(path);
    std::vector<Record> original = readAllRecords(path);
    for (const char* name : {"n", "m"}) {
        PointCacheRandomizer randomizer;
        randomizer.setMaxPointsInMemory(10000);
        randomizer.setPath(dir.filePath(name), name);
        EXPECT_TRUE(randomizer.randomize(false));
    }
    EXPECT_EQ(fileBytes(path), fileBytes(twin));
    EXPECT_EQ(fileBytes(path).left(79), before.left(79));
    EXPECT_EQ(portionSizes(path), (std::vector<uint>{32768, 32768, 4464}));
    EXPECT_EQ(QDir(dir.path()).entryList({"*bucket*"}, QDir::Files), QStringList());
    std::vector<Record> shuffled = readAllRecords(path);
    EXPECT_NE(shuffled, original);
    std::sort(original.begin(), original.end());
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, original);
}

TEST_F(PointCacheRandomizerTest, BucketShuffleIsUniform)
{
    // Three points, at most two in memory: three buckets, and every order as likely.
    std::mt19937_64 random(11);
    const QString path = writeCube("n_0_0_0.cache", 3);
    std::map<std::vector<int>, int> seen;
    for (int run = 0; run < 1200; ++run) {
        writeCube("n_0_0_0.cache", 3);
        PointCacheRandomizer::shuffleCubeFile(path, random, 2);
        TempFilePool::getInstance().closeAll();
        std::vector<int> order;
        for (const Record& r : readAllRecords(path))
            order.push_back(std::get<6>(r));
        ++seen[order];
    }
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen)
        EXPECT_NEAR(count, 200, 60);
}

TEST_F(PointCacheRandomizerTest, EmptyCubesStayAndOnlyTheCachesOwnCubesAreShuffled)
{
    const QString empty = writeCube("n_0_0_0.cache", 0);
    const QString cube = writeCube("n_1_2_3.cache", 3000);
    // Not cubes of the built cache n: a merged cube's name, a copy, a sibling cache's cube.
    const QStringList others{"n_1_2_3_0.cache", "n_1_2_3.cache.bak", "n_2019_1_2_3.cache"};
    std::map<QString, QByteArray> othersBefore;
    for (const QString& other : others)
        othersBefore[other] = fileBytes(writeCube(other, 3000));
    const QByteArray emptyBefore = fileBytes(empty);
    const QByteArray cubeBefore = fileBytes(cube);

    PointCacheRandomizer randomizer;
    randomizer.setPath(dir.filePath("n"), "cloud.las");
    QSignalSpy state(&randomizer, &PointCacheRandomizer::processState);
    QSignalSpy text(&randomizer, &PointCacheRandomizer::progressChanged);
    EXPECT_TRUE(randomizer.randomize(true));

    EXPECT_EQ(fileBytes(empty), emptyBefore);
    EXPECT_NE(fileBytes(cube), cubeBefore);
    for (const QString& other : others)
        EXPECT_EQ(fileBytes(dir.filePath(other)), othersBefore[other]) << other.toStdString();
    ASSERT_EQ(state.size(), 2);
    EXPECT_EQ(state[1], (QVariantList{2, 2}));
    EXPECT_EQ(text[0], (QVariantList{"[3/3 - 1/2]", "cloud.las"}));
}

TEST_F(PointCacheRandomizerTest, StopDuringTheThirdCubeFinishesItAndLeavesTheRest)
{
    QStringList cubes;
    std::vector<QByteArray> before;
    for (int i = 0; i < 5; ++i) {
        cubes << writeCube(QStringLiteral("n_%1_0_0.cache").arg(i), 2000);
        before.push_back(fileBytes(cubes.back()));
    }
    PointCacheRandomizer randomizer;
    randomizer.setPath(dir.filePath("n"), "cloud.las");
    QObject::connect(&randomizer, &PointCacheRandomizer::processState, &randomizer,
                     [&](int, int current) {
                         if (current == 3)
                             randomizer.randomizerSetEndFlag();
                     });
    QSignalSpy text(&randomizer, &PointCacheRandomizer::progressChanged);
    EXPECT_FALSE(randomizer.randomize(false));
    EXPECT_EQ(text.size(), 3);
    EXPECT_EQ(text[2][0].toString(), "[2/2 - 3/5]");
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(fileBytes(cubes[i]), before[i]) << i;
    for (int i = 3; i < 5; ++i)
        EXPECT_EQ(fileBytes(cubes[i]), before[i]) << i;
}

TEST_F(PointCacheRandomizerTest, UnreadableCubeLeavesAsAnError)
{
    writeBytes(dir.filePath("n_0_0_0.cache"), QByteArray(30, '\1'));
    PointCacheRandomizer randomizer;
    randomizer.setPath(dir.filePath("n"), "cloud.las");
    EXPECT_THROW(randomizer.randomize(false), std::runtime_error);
}

TEST_F(PointCacheRandomizerTest, ConverterShufflerTakesCubeFilesAndLegacyFourFileCubes)
{
    const QString cube = writeCube("n_0_0_0.cache", 3000, false);
    const QByteArray cubeBefore = fileBytes(cube);
    QByteArray xyz;
    QByteArray cla;
    for (int i = 0; i < 500; ++i) {
        const float v[3] = {float(i), float(i) * 2, float(i) * 3};
        xyz.append(reinterpret_cast<const char*>(v), 12);
        const ClassCode c = ClassCode(i);
        cla.append(reinterpret_cast<const char*>(&c), 2);
    }
    writeBytes(dir.filePath("n_0_0_1.xyz"), xyz);
    writeBytes(dir.filePath("n_0_0_1.cla"), cla);

    ccPointCacheRandomizer randomizer;
    randomizer.setPath(dir.filePath("n"), "cloud");
    EXPECT_TRUE(randomizer.randomize());

    EXPECT_NE(fileBytes(cube), cubeBefore);
    const QByteArray xyzAfter = fileBytes(dir.filePath("n_0_0_1.xyz"));
    const QByteArray claAfter = fileBytes(dir.filePath("n_0_0_1.cla"));
    ASSERT_EQ(xyzAfter.size(), xyz.size());
    EXPECT_NE(xyzAfter, xyz);
    // The class file follows the coordinates' order: class i belongs to x = i.
    for (int i = 0; i < 500; ++i) {
        float x;
        ClassCode c;
        std::memcpy(&x, xyzAfter.constData() + 12 * i, 4);
        std::memcpy(&c, claAfter.constData() + 2 * i, 2);
        ASSERT_EQ(int(x), c) << i;
    }
}

} // namespace
