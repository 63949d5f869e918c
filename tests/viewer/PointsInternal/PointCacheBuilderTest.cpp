#include "CubeFixtures.h"

#include "PointsInternal/PointCacheBuilder.h"
#include "PointsInternal/PointCacheRandomizer.h"
#include "PointsInternal/ccPointCacheBuilder.h"
#include "PointsInternal/cacheTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using namespace cubetest;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

class PointCacheBuilderTest : public ::testing::Test {
protected:
    void TearDown() override { TempFilePool::getInstance().closeAll(); }
    QString base() const { return dir.filePath("n"); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name); }
    QTemporaryDir dir;
};

TEST_F(PointCacheBuilderTest, FullPortionsAreWrittenAsPointsArriveAndTheRestAtClose)
{
    const Points p(32769);
    PointCacheBuilder builder;
    builder.setData(base(), 1000.0, {0, 0, 0});
    builder.writePoints(p.size(), p.coords.data(), p.colors.data(), p.intens.data(),
                        p.classes.data(), p.ids.data(), p.lastsPtr());
    const QString cube = base() + "_0_0_0.cache";
    TempFilePool::getInstance().closeAll();
    EXPECT_EQ(QFile(cube).size(), 79 + 32768 * 27);
    builder.close();
    EXPECT_EQ(QFile(cube).size(), 79 + 32769 * 27);
    const std::vector<Record> records = readAllRecords(cube);
    ASSERT_EQ(records.size(), 32769u);
    EXPECT_EQ(std::get<6>(records[32768]), 32768);
    EXPECT_EQ(std::get<7>(records[32768]), p.lasts[32768] != 0);
}

TEST_F(PointCacheBuilderTest, CubesAreNamedBySignedIndexAndCarryTheirCellAndOrigin)
{
    const SVector3d origin{1000.5, 2000.5, 10.5};
    const float pts[6] = {-0.6f, 0.0f, 0.0f, 4.0f, -3.0f, -11.0f};
    const SRGBA colors[2] = {SRGBA(1, 2, 3, 4), SRGBA(5, 6, 7, 8)};
    const float intens[2] = {1.0f, 2.0f};
    const ClassCode classes[2] = {2, 5};
    ccPointCacheBuilder builder(base(), 4.0, origin);
    builder.writePoints(2, pts, colors, intens, classes);
    builder.close();
    EXPECT_EQ(files(), (QStringList{"n_-1_0_0.cache", "n_1_-1_-3.cache"}));
    const QByteArray header = fileBytes(base() + "_-1_0_0.cache").left(79);
    EXPECT_EQ(header.left(3), QByteArray("\x01\x01\x01", 3));   // no ids, no last flags
    const double expected[9] = {996, 1000, 2000, 2004, 8, 12, 1000.5, 2000.5, 10.5};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f64At(header, 7 + 8 * i), expected[i]) << i;
    EXPECT_EQ(QFile(base() + "_1_-1_-3.cache").size(), 79 + 22);
}

TEST_F(PointCacheBuilderTest, IndicesWithEqualHashesGetTheirOwnFiles)
{
    const float pts[6] = {0.5f, 0.5f, 0.5f, 1000000.5f, 0.5f, 0.5f};
    const SRGBA colors[2] = {SRGBA(0, 0, 0, 255), SRGBA(0, 0, 0, 255)};
    const float intens[2] = {0, 0};
    const ClassCode classes[2] = {1, 1};
    PointCacheBuilder builder;
    builder.setData(base(), 1.0, {0, 0, 0});
    builder.writePoints(2, pts, colors, intens, classes);
    builder.close();
    EXPECT_EQ(files(), (QStringList{"n_0_0_0.cache", "n_1000000_0_0.cache"}));
}

TEST_F(PointCacheBuilderTest, WriteFailureLeavesCloseAsAnErrorNamingTheCube)
{
    ASSERT_TRUE(QFile::link("/dev/full", base() + "_0_0_0.cache"));
    const Points p(10);
    PointCacheBuilder builder;
    builder.setData(base(), 1000.0, {0, 0, 0});
    builder.writePoints(p.size(), p.coords.data(), p.colors.data(), p.intens.data(), p.classes.data());
    EXPECT_THAT([&] { builder.close(); },
                ThrowsMessage<std::runtime_error>(HasSubstr("n_0_0_0.cache")));
    EXPECT_EQ(builder.cubeCount(), 0);
    EXPECT_TRUE(QFile::remove(base() + "_0_0_0.cache"));
}

TEST_F(PointCacheBuilderTest, StoppedBuilderWritesNothingMoreAndLeavesItsBuffers)
{
    const Points p(100);
    {
        PointCacheBuilder builder;
        builder.setData(base(), 1000.0, {0, 0, 0});
        builder.writePoints(50, p.coords.data(), p.colors.data(), p.intens.data(), p.classes.data());
        builder.setEndFlag(true);
        builder.writePoints(50, p.coords.data(), p.colors.data(), p.intens.data(), p.classes.data());
        EXPECT_EQ(builder.cubeCount(), 1);
    }
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(PointCacheBuilderTest, EdgeTooSmallForTheCloudIsRefusedBeforeMemoryRunsOut)
{
    const Points p(1000, 100.0f);
    PointCacheBuilder builder;
    builder.setMaxOccupiedCubes(8);
    EXPECT_THROW(builder.setData(base(), 0.0, {0, 0, 0}), std::invalid_argument);
    builder.setData(base(), 1.0, {0, 0, 0});
    EXPECT_THAT([&] {
        builder.writePoints(p.size(), p.coords.data(), p.colors.data(), p.intens.data(),
                            p.classes.data());
    }, ThrowsMessage<std::runtime_error>(HasSubstr("more than 8 cubes")));
    builder.discard();
}

// Points of two cubes of edge 4 from the origin: i < nA in cube 0_0_0, the rest in 1_0_0.
struct TwoCubes {
    explicit TwoCubes(int n) : coords(3 * size_t(n)), colors(n), intens(n), classes(n)
    {
        for (int i = 0; i < n; ++i) {
            coords[3 * i] = float(i % 2 == 0 ? 1 : 5) + float(i) * 0.001f;
            coords[3 * i + 1] = 1.0f;
            coords[3 * i + 2] = 1.0f;
            intens[i] = float(i);
            classes[i] = ClassCode(2);
        }
    }
    // Points from, to (even: cube 0_0_0, odd: cube 1_0_0).
    void write(PointCacheBuilder& builder, int from, int to)
    {
        builder.writePoints(to - from, coords.data() + 3 * from, colors.data() + from, intens.data() + from,
                            classes.data() + from);
    }
    std::vector<float> coords;
    std::vector<SRGBA> colors;
    std::vector<float> intens;
    std::vector<ClassCode> classes;
};

// With the points of each cube counted before the build, a cube is written whole and handed
// over the moment it holds them all, while the other is still being built.
TEST_F(PointCacheBuilderTest, CountedCubeIsFinishedTheMomentItHoldsItsPoints)
{
    TwoCubes p(7); // 4 points in 0_0_0, 3 in 1_0_0
    PointCacheBuilder builder;
    builder.setData(base(), 4.0, {0, 0, 0});
    const auto counts = std::make_shared<PointCacheBuilder::CubeCounts>();
    counts->insert(PointCacheBoxIndex(0, 0, 0), 4);
    counts->insert(PointCacheBoxIndex(1, 0, 0), 3);
    QStringList finished;
    std::vector<qint64> sizes;
    builder.expectCounts(counts, [&](const QString& cube) {
        finished << QFileInfo(cube).fileName();
        sizes.push_back(QFile(cube).size());
    });
    p.write(builder, 0, 5);
    EXPECT_TRUE(finished.isEmpty());
    p.write(builder, 5, 7); // the 3rd point of 1_0_0, then the 4th of 0_0_0
    EXPECT_EQ(finished, (QStringList{"n_1_0_0.cache", "n_0_0_0.cache"}));
    EXPECT_EQ(sizes, (std::vector<qint64>{79 + 3 * 22, 79 + 4 * 22}));
    EXPECT_EQ(builder.cubeCount(), 2);
    const QByteArray whole = fileBytes(base() + "_0_0_0.cache");
    builder.close();
    EXPECT_EQ(fileBytes(base() + "_0_0_0.cache"), whole);
    EXPECT_EQ(builder.cubeFileNames().size(), 2);
    EXPECT_EQ(readAllRecords(base() + "_0_0_0.cache").size(), 4u);
}

// Points the count did not see (the input changed while it was read) fail the build and never
// touch a cube already handed over.
TEST_F(PointCacheBuilderTest, PointsBeyondTheCountsLeaveAsAnErrorAndSpareFinishedCubes)
{
    struct Case {
        const char* name;
        qint64 first, second; // the counts of 0_0_0 and 1_0_0 (0: not counted)
    };
    for (const Case& c : {Case{"more than counted", 4, 2}, Case{"a cube not counted", 4, 0},
                          Case{"a finished cube again", 3, 3}}) {
        SCOPED_TRACE(c.name);
        TwoCubes p(7);
        PointCacheBuilder builder;
        builder.setData(base(), 4.0, {0, 0, 0});
        const auto counts = std::make_shared<PointCacheBuilder::CubeCounts>();
        counts->insert(PointCacheBoxIndex(0, 0, 0), c.first);
        if (c.second > 0)
            counts->insert(PointCacheBoxIndex(1, 0, 0), c.second);
        QStringList finished;
        builder.expectCounts(counts, [&](const QString& cube) { finished << cube; });
        EXPECT_THAT([&] { p.write(builder, 0, 7); },
                    ThrowsMessage<CubeCountMismatch>(HasSubstr("the input changed while it was read")));
        for (const QString& cube : finished)
            EXPECT_EQ(readAllRecords(cube).size(), std::size_t(cube.endsWith("_0_0_0.cache") ? c.first : c.second));
        builder.discard();
    }
}

// Cubes held in memory while they are built, shuffled and written once, come out as the files
// of the build that writes each cube as it goes and shuffles it from its file: also when the
// memory holds only some of them, when a cube is too large to hold, when points with ids come
// later, and when a cube never gets the points counted for it (written as it is at the end, and
// shuffled after the build).
TEST_F(PointCacheBuilderTest, HeldCubesComeOutAsTheCubesWrittenWhileBuilt)
{
    struct Case {
        const char* name;
        qint64 heldBytes;  // the pool's memory
        qint64 maxPoints;  // points of a cube held at most (0: a thread's share of the shuffle)
        int idsFrom;       // the first point that comes with an id (-1: none)
        qint64 moreCounted; // counted beyond what cube 0_0_0 gets
    };
    const Case cases[] = {
        {"memory for all", 64 << 20, 0, -1, 0},
        {"memory for a few cubes", 12 * 4096 * 28, 0, -1, 0},
        {"cubes too large to hold", 64 << 20, 1000, -1, 0},
        {"ids come later", 64 << 20, 0, 5000, 0},
        {"a cube short of its count", 64 << 20, 0, -1, 3},
    };
    const Points p(30000, 40.0f); // cubes of edge 16: 3 x 3 x 3 of them
    constexpr int kCall = 700;     // points a call
    // Each cube's points, from a build without counts.
    const auto counts = std::make_shared<PointCacheBuilder::CubeCounts>();
    {
        PointCacheBuilder plain;
        plain.setData(dir.filePath("c"), 16.0, {0, 0, 0});
        plain.writePoints(p.size(), p.coords.data(), p.colors.data(), p.intens.data(), p.classes.data());
        plain.close();
        TempFilePool::getInstance().closeAll();
        for (const QString& cube : QDir(dir.path()).entryList({"c_*.cache"}, QDir::Files)) {
            const QStringList at = QFileInfo(cube).completeBaseName().split('_');
            counts->insert(PointCacheBoxIndex(at[1].toInt(), at[2].toInt(), at[3].toInt()),
                           qint64(readAllRecords(dir.filePath(cube)).size()));
        }
    }
    ASSERT_GE(counts->size(), 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto counted = std::make_shared<PointCacheBuilder::CubeCounts>(*counts);
        (*counted)[PointCacheBoxIndex(0, 0, 0)] += c.moreCounted;
        // One build: `held` or not; its cubes "<prefix>_x_y_z.cache".
        const auto build = [&](const QString& prefix, bool held) {
            QStringList names;
            for (auto it = counted->cbegin(); it != counted->cend(); ++it)
                names << QFileInfo(cacheTools::cubeFileName(dir.filePath(prefix), it.key().getX(), it.key().getY(),
                                                            it.key().getZ()))
                             .fileName();
            names.sort();
            PointCacheRandomizer shuffle;
            shuffle.setThreads(2);
            shuffle.setMaxPointsInMemory(1 << 20);
            shuffle.setPath(dir.filePath(prefix), prefix);
            shuffle.beginEarly(names);
            PointCacheBuilder builder;
            builder.setData(dir.filePath(prefix), 16.0, {0, 0, 0});
            builder.expectCounts(counted, [&](const QString& cube) { shuffle.shuffleFinished(cube); });
            if (held)
                builder.holdCubes(std::make_shared<HeldRecordPool>(c.heldBytes),
                                  c.maxPoints > 0 ? c.maxPoints : shuffle.earlyPointsInMemory(),
                                  [&](HeldCubePtr cube) { shuffle.shuffleFinished(std::move(cube)); });
            for (int at = 0; at < p.size(); at += kCall) {
                const int n = std::min(kCall, p.size() - at);
                const bool ids = c.idsFrom >= 0 && at >= c.idsFrom;
                builder.writePoints(n, p.coords.data() + 3 * at, p.colors.data() + at, p.intens.data() + at,
                                    p.classes.data() + at, ids ? p.ids.data() + at : nullptr);
            }
            builder.close();
            EXPECT_TRUE(shuffle.randomize(false));
            TempFilePool::getInstance().closeAll();
            return shuffle.shuffledEarly();
        };
        const int written = build("w", false);
        const int held = build("h", true);
        EXPECT_EQ(held, written);
        EXPECT_EQ(written, int(counts->size()) - (c.moreCounted > 0 ? 1 : 0));
        const QStringList cubes = QDir(dir.path()).entryList({"w_*.cache"}, QDir::Files, QDir::Name);
        EXPECT_EQ(cubes.size(), counts->size());
        for (const QString& cube : cubes) {
            const QString twin = "h" + cube.mid(1);
            EXPECT_EQ(fileBytes(dir.filePath(twin)), fileBytes(dir.filePath(cube))) << twin.toStdString();
            QFile::remove(dir.filePath(cube));
            QFile::remove(dir.filePath(twin));
        }
        EXPECT_EQ(QDir(dir.path()).entryList({"h_*"}, QDir::Files).size(), 0);
    }
}

} // namespace
