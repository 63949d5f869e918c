/*
 * Exercises the worker that cuts point clouds into levels of tiles and triangulates them, without
 * the provider in front of it. Each test sets the clouds first, since they determine the levels
 * and tiles, then changes settings or asks for a run, and reads the outcome from signals and from
 * the tiles themselves. Clouds built with claiming() announce a number of points and an extent,
 * which is enough to check levels, budgets and memory estimates for sizes no test could hold.
 * Clouds built with grid() have a known number of triangles.
 */
#include "Models/ModelProviderWorker.h"
#include "ModelTestClouds.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace modeltest;

// A worker living in the test's thread: its slots are called directly, and the
// triangulation's result arrives through the test's event loop.
struct Worker {
    explicit Worker(const QString& memInfoPath = QStringLiteral("/proc/meminfo")) : w(memInfoPath)
    {
        w.initialize();
        w.setClasses(kAllClasses);
        ModelColorSource solid;
        solid.hasStillColor = true;
        // SameSettingsAgainClearNothing sets this same colour again and expects no clearing, so
        // the two must be changed together.
        solid.stillColor = SRGBA(177, 177, 177, 255);
        w.setColorSource(solid);
    }
    ~Worker() { w.clean(); }
    QList<TrianglesBuffer> run(const Planes& planes = {}, int detail = 50)
    {
        // The spy has to exist before the work starts, or the signal could be missed. A failed
        // wait is reported with EXPECT because ASSERT cannot be used in a function that returns a
        // value; the empty list then lets the caller's own checks stop the test.
        QSignalSpy ready(&w, &ModelProviderWorker::modelReady);
        w.startWorking(planes, ModelReadSettings{PointsReadContext{}, detail});
        EXPECT_TRUE(ready.wait(20000));
        if (ready.isEmpty())
            return {};
        factor = ready.at(0).at(1).toFloat();
        return ready.at(0).at(0).value<QList<TrianglesBuffer>>();
    }
    QSet<int> allTileIds() const
    {
        QSet<int> ids;
        for (int k = 0; k < w.lodsCount(); ++k)
            for (const ModelTilePtr& t : w.lodTiles(k)->getTiles())
                ids.insert(t->getTrianglesBuffer().getId());
        return ids;
    }
    ModelProviderWorker w;
    float factor = -1;
};

TEST(ModelProviderWorker, LevelsAndTileEdgesFollowTheDensity)
{
    struct Case {
        qint64 points;
        float width;
        float height;
        int levels;
        double edge0;
    };
    // One level serves up to 440,000 points, and each doubling of that limit needed adds one:
    // 1,000,000 lies above 440,000 and 880,000, so 3 levels. The finest edge is 480 divided by the
    // square root of the points per unit area, but at least 2: the last case would give 480 / 316
    // = 1.5 and is raised.
    const Case cases[] = {
        {1000000, 1000, 1000, 3, 480.0},
        {440000, 1000, 440, 1, 480.0},
        {440001, 1000, 440.001f, 2, 480.0},
        {100000, 1, 1, 1, 2.0},
    };
    for (const Case& c : cases) {
        Worker worker;
        worker.w.setPointClouds({claiming(c.points, c.width, c.height)}, PointsReadContext{});
        EXPECT_EQ(worker.w.lodsCount(), c.levels) << c.points;
        EXPECT_NEAR(worker.w.lodTiles(0)->getTileSize(), c.edge0, 1e-3) << c.points;
        if (c.levels > 1) {
            EXPECT_NEAR(worker.w.lodTiles(1)->getTileSize(), c.edge0 * std::sqrt(2.0), 1e-3);
        }
    }
    Worker dense;
    dense.w.setPointClouds({claiming(440001, 1, 1)}, PointsReadContext{});
    // The next level grows from the raised edge of 2, giving 2.83. Scaling the unraised 480 / 663
    // = 0.72 would give 1.02.
    EXPECT_NEAR(dense.w.lodTiles(1)->getTileSize(), 2.0 * std::sqrt(2.0), 1e-9);
}

TEST(ModelProviderWorker, LevelIsRaisedWhileTheVisibleTilesExceedTheBudget)
{
    Worker worker;
    worker.w.setPointClouds({claiming(7000000, 5000, 5000)}, PointsReadContext{});
    ASSERT_EQ(worker.w.lodsCount(), 5);
    // 7,000,000 points over 5000 by 5000 are 0.28 per unit area, so the edge is 480 / 0.529 = 907
    // and 5000 / 907 = 5.5 takes 6 tiles a side.
    ASSERT_EQ(worker.w.lodTiles(0)->tilesCount(), 36);
    // The budget set here is the one for detail 50; more detail enlarges it and less shrinks it.
    // The level goes up while the halved tile count still exceeds the budget.
    worker.w.setMaxVisibleTiles(10);
    EXPECT_EQ(worker.w.getCurrentLod({}, 50), 2) << "36 -> 18 -> 9";
    EXPECT_EQ(worker.w.getCurrentLod({}, 100), 0) << "a budget of 47 tiles";
    EXPECT_EQ(worker.w.getCurrentLod({}, 0), 4) << "a budget of 2 tiles: 36 -> 18 -> 9 -> 4 -> 2";
    worker.w.setMaxVisibleTiles(0);
    EXPECT_EQ(worker.w.getCurrentLod({}, 50), 4) << "never beyond the last level";
}

TEST(ModelProviderWorker, RunFillsTheVisibleTilesAndLaterRunsReuseThem)
{
    auto cloud = grid("hill", 60, 60, 1.0f);
    auto* fake = static_cast<FakePointsProvider*>(cloud.data());
    Worker worker;
    worker.w.setPointClouds({cloud}, PointsReadContext{});
    ASSERT_EQ(worker.w.lodsCount(), 1);
    const QList<TrianglesBuffer> first = worker.run();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].getId(), -1) << "the surround buffer comes first";
    // 60 points a side make 59 by 59 cells of two triangles each: 6,962.
    EXPECT_EQ(first[1].getTrianglesCount(), 2 * 59 * 59);
    EXPECT_FLOAT_EQ(worker.factor, 1.0f);

    const size_t readsBefore = fake->log()->readsSoFar().size();
    const QList<TrianglesBuffer> second = worker.run();
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[1].getId(), first[1].getId()) << "the filled tile is sent again as it is";
    EXPECT_EQ(fake->log()->readsSoFar().size(), readsBefore) << "no points read for a filled tile";
}

TEST(ModelProviderWorker, PointsOfOtherClassesLeaveTheTilesFilledButEmpty)
{
    Worker worker;
    worker.w.setPointClouds({grid("hill", 30, 30, 1.0f)}, PointsReadContext{});
    worker.w.setClasses({6});
    const QList<TrianglesBuffer> result = worker.run();
    ASSERT_EQ(result.size(), 2);
    // Filled means that a run has dealt with the tile, not that it holds triangles.
    EXPECT_TRUE(result[1].isFilled());
    EXPECT_EQ(result[1].getTrianglesCount(), 0);
}

TEST(ModelProviderWorker, SameSettingsAgainClearNothing)
{
    Worker worker;
    worker.w.setPointClouds({grid("hill", 30, 30, 1.0f)}, PointsReadContext{});
    worker.w.setMaxSideLength(5.0);
    // Watching starts only now, so the first change of the side length above is not counted.
    QSignalSpy cleared(&worker.w, &ModelProviderWorker::buffersCleared);
    ModelColorSource solid;
    solid.hasStillColor = true;
    solid.stillColor = SRGBA(177, 177, 177, 255);
    worker.w.setColorSource(solid);
    worker.w.setClasses(kAllClasses);
    worker.w.setMaxSideLength(5.0);
    EXPECT_EQ(cleared.size(), 0);
    // One step of alpha is already another colour, and clears once.
    solid.stillColor.a = 254;
    worker.w.setColorSource(solid);
    EXPECT_EQ(cleared.size(), 1);
}

TEST(ModelProviderWorker, SidesLongerThanTheMaximumAreDropped)
{
    Worker worker;
    // Only the horizontal distance counts: a and b are 100 apart in height but exactly 5 on the
    // ground, so the side is kept, while 5.0001 is too long.
    const CVector3d a(0, 0, 0), b(5, 0, 100), c(2.5, 2, 0), far(5.0001, 0, 0);
    EXPECT_FALSE(worker.w.longestSideLongerThanMax(a, b, c)) << "no limit";
    worker.w.setMaxSideLength(5.0);
    EXPECT_FALSE(worker.w.longestSideLongerThanMax(a, b, c)) << "exactly the maximum, horizontally";
    EXPECT_TRUE(worker.w.longestSideLongerThanMax(a, far, c));

    // A grid of spacing 1 with a limit of 1.2: the diagonals (1.41) go, nothing is drawn.
    worker.w.setPointClouds({grid("hill", 20, 20, 1.0f)}, PointsReadContext{});
    worker.w.setMaxSideLength(1.2);
    const QList<TrianglesBuffer> result = worker.run();
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].getTrianglesCount() + result[1].getTrianglesCount(), 0);
}

TEST(ModelProviderWorker, ChangedPointsClearTheirTiles)
{
    Worker worker;
    worker.w.setPointClouds({claiming(2000000, 200, 10)}, PointsReadContext{});
    const QSet<int> all = worker.allTileIds();
    ASSERT_GT(all.size(), 10);
    QSignalSpy cleared(&worker.w, &ModelProviderWorker::buffersCleared);
    worker.w.updateModel({});
    ASSERT_EQ(cleared.size(), 1);
    EXPECT_EQ(cleared.at(0).at(0).value<QSet<int>>(), all) << "no planes: every tile of every level";

    // The plane keeps x >= 68. A tile straddling 68 has points on the kept side and must be
    // cleared too, so the test looks at its right edge rather than its centre. The ids are
    // gathered before the update.
    QSet<int> eastOf68;
    for (int k = 0; k < worker.w.lodsCount(); ++k)
        for (const ModelTilePtr& t : worker.w.lodTiles(k)->getTiles())
            if (t->getBBox().m_XMax > 68.0)
                eastOf68.insert(t->getTrianglesBuffer().getId());
    worker.w.updateModel({CPlane(CVector3d(1, 0, 0), -68.0)});
    ASSERT_EQ(cleared.size(), 2);
    EXPECT_EQ(cleared.at(1).at(0).value<QSet<int>>(), eastOf68);
}

// Clouds of a few points far apart have more tiles than points: there is no budget then,
// and the worker still works.
TEST(ModelProviderWorker, MoreTilesThanPointsMeansNoBudget)
{
    Worker worker;
    // Eight points in two small squares 1000 apart each way; the largest 64-bit value stands for
    // no budget.
    worker.w.setPointClouds({grid("a", 2, 2, 0.5f), grid("b", 2, 2, 0.5f, 1000, 1000)}, PointsReadContext{});
    EXPECT_EQ(worker.w.getMaxVisibleTiles(), std::numeric_limits<qint64>::max());
    const QList<TrianglesBuffer> result = worker.run();
    EXPECT_FALSE(result.isEmpty());
}

TEST(ModelProviderWorker, WholeModelFillsEveryLevel)
{
    QTemporaryDir dir;
    Worker worker(memInfo(dir, 16 * 1024, 15 * 1024));
    worker.w.setPointClouds({grid("hill", 40, 40, 1.0f)}, PointsReadContext{});
    QSignalSpy prepared(&worker.w, &ModelProviderWorker::wholeModelPrepared);
    QSignalSpy refused(&worker.w, &ModelProviderWorker::notEnoughMemory);
    worker.w.startPreparingWholeModel(ModelReadSettings{});
    // No waiting here, unlike run(): the whole model is prepared inside the call, and its signal
    // has been sent by the time it returns.
    EXPECT_EQ(prepared.size(), 1);
    EXPECT_EQ(refused.size(), 0);
    for (int k = 0; k < worker.w.lodsCount(); ++k)
        for (const ModelTilePtr& t : worker.w.lodTiles(k)->getTiles())
            EXPECT_TRUE(t->getTrianglesBuffer().isFilled());
}

// Counts above 2^31 points: the estimate must not wrap (a 32-bit count made 3e9 points
// negative, and the model "fit").
TEST(ModelProviderWorker, WholeModelBeyondMemoryIsRefusedAfterClearingTheTiles)
{
    QTemporaryDir dir;
    struct Case {
        qint64 points;
        quint64 totalMiB;
        quint64 availableMiB;
    };
    // 3,000,000,000 in 32 bits would be -1,294,967,296. The second case has only 1,000 points and
    // is refused because just 1 GiB of 16 is available, so a small model alone is no guarantee of
    // acceptance.
    for (const Case& c : {Case{3000000000LL, 256 * 1024, 200 * 1024}, Case{1000, 16 * 1024, 1024}}) {
        Worker worker(memInfo(dir, c.totalMiB, c.availableMiB));
        worker.w.setPointClouds({claiming(c.points, 1000, 1000)}, PointsReadContext{});
        // Taken before the call, to compare with the ids reported as cleared: a refusal still
        // empties every tile of every level.
        const QSet<int> ids = worker.allTileIds();
        QSignalSpy cleared(&worker.w, &ModelProviderWorker::buffersCleared);
        QSignalSpy prepared(&worker.w, &ModelProviderWorker::wholeModelPrepared);
        QSignalSpy refused(&worker.w, &ModelProviderWorker::notEnoughMemory);
        worker.w.startPreparingWholeModel(ModelReadSettings{});
        EXPECT_EQ(refused.size(), 1) << c.points;
        EXPECT_EQ(prepared.size(), 0) << c.points;
        ASSERT_EQ(cleared.size(), 1);
        EXPECT_EQ(cleared.at(0).at(0).value<QSet<int>>(), ids);
    }
}

TEST(ModelProviderWorker, DetailFactorIsHalvedPerLevel)
{
    Worker worker;
    worker.w.setPointClouds({grid("hill", 100, 100, 0.5f)}, PointsReadContext{});
    worker.run();
    EXPECT_FLOAT_EQ(worker.factor, 1.0f);
    Worker coarse;
    coarse.w.setPointClouds({claiming(1000000, 100, 100)}, PointsReadContext{});
    // A budget of 0 can never be met, which forces the last of the 3 levels, number 2; the factor
    // is then 0.5 * 0.5 = 0.25.
    coarse.w.setMaxVisibleTiles(0);
    coarse.run();
    EXPECT_EQ(coarse.w.currentLod(), 2);
    EXPECT_FLOAT_EQ(coarse.factor, 0.25f);
}

} // namespace
