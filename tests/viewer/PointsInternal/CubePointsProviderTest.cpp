/*
 * Drives providers that hand out a point cloud in portions drawn from its cubes, in proportion to
 * the points of each cube. A fixture writes a two-cube cache to disk and opens it; a test then
 * resets a provider with data types, planes and a pass context, reads portions until one comes
 * back empty, and compares counts and attributes with values derived from the point ids. The order
 * matters: nothing is visible or readable before a reset, and the next reset starts the pass over.
 * Further tests cover display colouring, concurrent copies, the memory cache built from the disk
 * one, and counts beyond an int.
 */
#include "PointsInternal/HDDPointsProvider.h"
#include "PointsInternal/PointsBufferPool.h"
#include "PointsInternal/RAMPointsCacheBuilder.h"
#include "PointsInternal/RAMPointsProvider.h"
#include "ProviderFixtures.h"
#include "VelkorGeometry/CPlane.h"


#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <thread>

using namespace providertest;

namespace {

// x >= v (normal pointing inwards, to larger x).
Planes keepAbove(double v)
{
    // The distance is -v so that x - v is zero on the plane: keepAbove(10.5) keeps x = 11 (0.5)
    // and rejects x = 10 (-0.5).
    return {CPlane(CVector3d(1, 0, 0), -v)};
}

// The sizes 3000 and 1000 give the cubes weights of 0.75 and 0.25, and the ids run on from 0 to
// 3999, so the expected numbers below can be worked out by hand.
class CubeProviders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs without its
        // directory.
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("cloud.las");
        // Cube 0: 3000 points in x 0..10; cube 1: 1000 points in x 10..20 (ids after cube 0's).
        writeDiskCache(dir.filePath("cache"), source,
                       {{box(0, 10), {}, 3000, 0, true, 0}, {box(10, 20), {}, 1000, 3000, true, 1}});
        // Opened after the write, because a cache is checked as it is made.
        cache = HDDPointsCachePtr(new HDDPointsCache(source));
    }
    // The cache root outlives a single test, so it is reset while the temporary directory still
    // exists.
    void TearDown() override { cacheTools::setCacheRoot(QString()); }

    // Declared first and so destroyed last: the cache is released before its directory is removed.
    QTemporaryDir dir;
    QString source;
    HDDPointsCachePtr cache;
};

} // namespace

// The total, the classes and the box belong to the cache and are known at once, while the visible
// count belongs to a pass and stays 0 until a reset.
TEST_F(CubeProviders, FindsCubesAndAnswersCloudFacts)
{
    ASSERT_EQ(cache->cubes.size(), 2);
    HDDPointsProvider p(cache);
    EXPECT_EQ(p.getSourceName(), source);
    EXPECT_EQ(p.getPointsCount(), 4000);
    EXPECT_EQ(p.getClasses(), (QSet<quint16>{0, 1, 2, 3, 4}));
    // The box comes back relative to the given origin: x from 0 - 5 = -5 to 20 - 5 = 15, and the
    // upper y is 10 - (-1) = 11.
    const SDoubleBBox relative = p.getBoundBox({5, -1, 0});
    EXPECT_DOUBLE_EQ(relative.m_XMin, -5.0);
    EXPECT_DOUBLE_EQ(relative.m_XMax, 15.0);
    EXPECT_DOUBLE_EQ(relative.m_YMax, 11.0);
    EXPECT_EQ(p.getVisiblePointsCount(), 0);
    EXPECT_EQ(p.readPoints(100)->pointsCount, 0) << "before any reset";
}

TEST_F(CubeProviders, PortionsFollowCubeWeightsUntilACubeIsExhausted)
{
    HDDPointsProvider p(cache);
    p.reset(DT_COORDS, Planes(), plainPass());
    EXPECT_EQ(p.getVisiblePointsCount(), 4000);
    PointsBufferPtr b = p.readPoints(400);
    ASSERT_EQ(b->pointsCount, 400);
    int small = 0;
    for (int i = 0; i < 400; ++i)
        small += b->coords[3 * i] >= 10.0f ? 1 : 0;
    // The small cube holds 1000 of 4000 points, a quarter, and so gives 100 of the 400. Points
    // with x from 10 on are counted as its own.
    EXPECT_EQ(small, 100);
    EXPECT_TRUE(b->containsClasses) << "classes are always delivered";
    // Portions of 7 take 6 points of the large cube and 1 of the small one, so the large cube
    // runs out first; from then on the small cube's weight is 1 and it fills whole portions.
    p.reset(DT_COORDS, Planes(), plainPass());
    int read = 0;
    while (p.passCubes().size() == 2) {
        const int n = p.readPoints(7)->pointsCount;
        // Stops the loop if a read delivers nothing while both cubes are still listed; it would
        // otherwise never end.
        ASSERT_GT(n, 0);
        read += n;
    }
    // The read that found the large cube empty dropped it and took all 7 from the small one.
    EXPECT_EQ(read, 3500 + 7);
    // The large cube lasts 3000 / 6 = 500 reads, which is 3500 points, and the 501st read adds 7.
    // The small cube has then given 500 + 7 = 507 and has 493 left: 400 for the next read and 93
    // for the rest.
    EXPECT_DOUBLE_EQ(p.passCubes().first().second, 1.0);
    EXPECT_EQ(p.readPoints(400)->pointsCount, 400);
    EXPECT_EQ(totalPoints(readAll(p, 400)), 4000 - 3507 - 400);
    EXPECT_EQ(p.readPoints(400)->pointsCount, 0);
    EXPECT_EQ(p.readPoints(400)->pointsCount, 0) << "exhausted passes stay empty";
    EXPECT_EQ(p.readPoints(0)->pointsCount, 0);
}

// Planes choose cubes, not points: a cube counts in full as soon as part of it lies on the kept
// side.
TEST_F(CubeProviders, PlanesCullWholeCubes)
{
    HDDPointsProvider p(cache);
    p.reset(DT_COORDS, keepAbove(100), plainPass());
    EXPECT_EQ(p.getVisiblePointsCount(), 0);
    EXPECT_EQ(p.readPoints(1000)->pointsCount, 0);
    // A plane through cube 0 keeps it whole.
    p.reset(DT_COORDS, keepAbove(5), plainPass());
    EXPECT_EQ(p.getVisiblePointsCount(), 4000);
    p.reset(DT_COORDS, keepAbove(10.5), plainPass());
    // Cube 0 ends at x = 10 and drops out. Cube 1 is cut at 10.5 but still gives its 1000 points,
    // those below 10.5 included.
    EXPECT_EQ(p.getVisiblePointsCount(), 1000);
    EXPECT_EQ(totalPoints(readAll(p)), 1000);
}

TEST_F(CubeProviders, IdsOnlyWhenEveryCubeHasThem)
{
    HDDPointsProvider p(cache);
    p.reset(DT_COORDS | DT_IDS | DT_LASTS, Planes(), plainPass());
    const auto all = readAll(p);
    QSet<unsigned> ids;
    for (const auto& b : all) {
        ASSERT_TRUE(b->containsIds);
        ASSERT_TRUE(b->containsLasts);
        for (int i = 0; i < b->pointsCount; ++i) {
            ids.insert(b->ids[i]);
            // Class and last-return flag follow from the id, so a mismatch shows attributes of
            // different points mixed up on the way through the buffers.
            EXPECT_EQ(b->classes[i], ClassCode(b->ids[i] % 5));
            EXPECT_EQ(b->isLasts[i], bool(b->ids[i] % 2));
        }
    }
    EXPECT_EQ(ids.size(), 4000);

    const QString other = dir.filePath("noids.las");
    writeDiskCache(dir.filePath("cache"), other,
                   {{box(0, 10), {}, 50, 0, true, 0}, {box(10, 20), {}, 50, 50, false, 1}});
    HDDPointsProvider q(HDDPointsCachePtr(new HDDPointsCache(other)));
    q.reset(DT_COORDS | DT_IDS, Planes(), plainPass());
    // One read takes the points of both cubes into one buffer, whose single flag must hold for
    // them all; the 50 points without ids therefore turn it off for the other 50 as well.
    PointsBufferPtr b = q.readPoints(1000);
    EXPECT_EQ(b->pointsCount, 100);
    EXPECT_FALSE(b->containsIds);
}

// Hidden points are still delivered, with an alpha of 0, so buffers keep their point counts and
// the test looks at the fourth colour byte.
TEST_F(CubeProviders, DisplayPassHidesClassesOutsideTheVisibleSet)
{
    HDDPointsProvider p(cache);
    p.resetForDisplay(DT_COORDS, Planes(), dmRGB, {2}, displayPass());
    int visible = 0;
    for (const auto& b : readAll(p)) {
        ASSERT_TRUE(b->containsColors);
        for (int i = 0; i < b->pointsCount; ++i) {
            EXPECT_EQ(b->colors[4 * i + 3] != 0, b->classes[i] == 2);
            visible += b->colors[4 * i + 3] != 0;
        }
    }
    // Classes are id % 5, so class 2 is held by 4000 / 5 = 800 points.
    EXPECT_EQ(visible, 800);
    p.reset(DT_COORDS | DT_COLORS, Planes(), plainPass());
    for (const auto& b : readAll(p))
        for (int i = 0; i < b->pointsCount; ++i)
            ASSERT_EQ(b->colors[4 * i + 3], 255) << "a plain pass never hides points";
    EXPECT_THROW(p.resetForDisplay(DT_COORDS, Planes(), dmRGB, {2}, plainPass()), std::logic_error)
        << "a display pass needs a colouring";
}

// The counter adds up the points actually coloured, so a pass served from cached colours leaves it
// where it was: 4000, 4000 again, then 8000 after changed parameters and 12000 after a change of
// mode.
TEST_F(CubeProviders, CostlyModesReuseCachedColoursUntilParametersOrModeChange)
{
    ColoringCounter counter;
    const PointsReadContext coloring = countingPass(counter);
    HDDPointsProvider p(cache);
    p.resetForDisplay(DT_COORDS, Planes(), dmHipsometric, {0, 1, 2, 3, 4}, coloring);
    EXPECT_EQ(totalPoints(readAll(p, 333)), 4000);
    EXPECT_EQ(counter.colored.load(), 4000);
    p.resetForDisplay(DT_COORDS, Planes(), dmHipsometric, {0, 1, 2, 3, 4}, coloring);
    const auto second = readAll(p, 333);
    EXPECT_EQ(counter.colored.load(), 4000) << "second pass loads every colour from the caches";
    for (const auto& b : second)
        for (int i = 0; i < b->pointsCount; ++i)
            ASSERT_EQ(b->colors[4 * i], dmHipsometric * 40);
    // The next reset has the same arguments as the last, so this call is what tells the provider
    // that its cached colours are out of date.
    p.displayParamsChanged();
    p.resetForDisplay(DT_COORDS, Planes(), dmHipsometric, {0, 1, 2, 3, 4}, coloring);
    readAll(p);
    EXPECT_EQ(counter.colored.load(), 8000);
    // The pass asks for coordinates alone; the intensities checked below come in because the mode
    // needs them.
    p.resetForDisplay(DT_COORDS, Planes(), dmIntensity, {0, 1, 2, 3, 4}, coloring);
    const auto intensity = readAll(p);
    EXPECT_EQ(counter.colored.load(), 12000);
    ASSERT_FALSE(intensity.empty());
    EXPECT_TRUE(intensity.front()->containsIntensities) << "the mode's data types are added";
    EXPECT_EQ(intensity.front()->colors[0], dmIntensity * 40);
}

TEST_F(CubeProviders, DedicatedColourReachesTheColouring)
{
    ColoringCounter counter;
    const PointsReadContext coloring = countingPass(counter);
    HDDPointsProvider p(cache);
    p.setDedicatedColor(SRGBA(1, 77, 3, 255));
    // The copy is made after the colour is set and is the one read, so 77, the second channel of
    // the first point, must have come through the copying.
    PointsProviderPtr copy = p.getCopy();
    copy->resetForDisplay(DT_COORDS, Planes(), dmDedicated, {0, 1, 2, 3, 4}, coloring);
    EXPECT_EQ(copy->readPoints(10)->colors[1], 77) << "copies take the dedicated colour";
}

TEST_F(CubeProviders, CubesAreShiftedOnceToTheOriginOfThePass)
{
    const QString other = dir.filePath("shifted.las");
    const SVector3d origin{1500.25, -20.5, 3.0};
    SDoubleBBox b;
    b.m_XMin = 1500;
    b.m_XMax = 1510;
    b.m_YMin = -30;
    b.m_YMax = -20;
    b.m_ZMin = 0;
    b.m_ZMax = 10;
    writeDiskCache(dir.filePath("cache"), other, {{b, origin, 10, 0, true, 0}});
    HDDPointsProvider p(HDDPointsCachePtr(new HDDPointsCache(other)));
    // The same provider runs both origins, so a shift left over from the first pass would show in
    // the second.
    for (const SVector3d g : {SVector3d{}, SVector3d{1000, -1000, 0}}) {
        p.reset(DT_COORDS | DT_IDS, Planes(), plainPass(g));
        PointsBufferPtr got = p.readPoints(100);
        ASSERT_EQ(got->pointsCount, 10);
        for (int i = 0; i < 10; ++i) {
            // Repeats the float rounding step by step, which lets the comparison be exact. For id
            // 0 and g.x = 1000 the stored x is 1500 - 1500.25 = -0.25, the shift is 1500.25 - 1000
            // = 500.25, and the result is 500.
            const float storedX = float(b.m_XMin + double(got->ids[i] % 101) / 101.0 * 10 - origin.x);
            const float storedY = float(b.m_YMin + double(got->ids[i] % 103) / 103.0 * 10 - origin.y);
            EXPECT_EQ(got->coords[3 * i], storedX + float(origin.x - g.x));
            EXPECT_EQ(got->coords[3 * i + 1], storedY + float(origin.y - g.y));
        }
    }
}

TEST_F(CubeProviders, MissingBoxFileGivesZeroCountAndBox)
{
    const QString other = dir.filePath("nobox.las");
    // The last argument leaves out the box file, the one that holds the count and bounds, while
    // the cube itself is written.
    writeDiskCache(dir.filePath("cache"), other, {{box(0, 10), {}, 10, 0, true, 0}}, false);
    HDDPointsCachePtr cache(new HDDPointsCache(other));
    HDDPointsProvider p(cache);
    EXPECT_EQ(p.getPointsCount(), 0);
    const SDoubleBBox b = p.getBoundBox({});
    EXPECT_EQ(b.m_XMin, 0);
    EXPECT_EQ(b.m_ZMax, 0);
    // Opened without a check, the cache is checked as it is made: without its summary it fails,
    // and nothing is drawn from it.
    EXPECT_TRUE(cache->isDamaged());
    EXPECT_TRUE(cache->damage().contains(".box")) << cache->damage().toStdString();
    p.reset(DT_COORDS, Planes(), plainPass());
    const PointsBufferPtr got = p.readPoints(100);
    EXPECT_TRUE(!got || got->pointsCount == 0);
}

// The copies share one cache but differ in planes, data types and portion size, so pass state
// leaking between them would change one of the totals. Five rounds give the threads time to
// overlap.
TEST_F(CubeProviders, TwoCopiesReadConcurrentlyWithTheirOwnPlanes)
{
    HDDPointsProvider root(cache);
    PointsProviderPtr a = root.getCopy();
    PointsProviderPtr b = root.getCopy();
    int gotA = 0;
    int gotB = 0;
    std::thread ta([&] {
        for (int k = 0; k < 5; ++k) {
            a->reset(DT_COORDS | DT_IDS, Planes(), plainPass());
            gotA = totalPoints(readAll(*a, 512));
        }
        TempFilePool::getInstance().closeAll();
    });
    std::thread tb([&] {
        for (int k = 0; k < 5; ++k) {
            b->reset(DT_COORDS, keepAbove(10.5), plainPass());
            gotB = totalPoints(readAll(*b, 700));
        }
        TempFilePool::getInstance().closeAll();
    });
    // Each total is written by one thread and read after its join, so plain ints are enough.
    ta.join();
    tb.join();
    EXPECT_EQ(gotA, 4000);
    EXPECT_EQ(gotB, 1000);
}

TEST_F(CubeProviders, MemoryCacheDeliversTheSamePointsWithIdTables)
{
    HDDPointsProvider disk(cache);
    RAMPointsCacheBuilder builder;
    RAMPointsCachePtr ram = builder.buildCacheFromProvider(disk.getCopy(), plainPass());
    EXPECT_EQ(ram->pointsCount, 4000u);
    EXPECT_EQ(ram->getClasses(), (QSet<quint16>{0, 1, 2, 3, 4}));
    ASSERT_EQ(ram->buffersToIds.size(), 4000);
    // An id leads to its point in two steps: buffersToIds gives the buffer and bufferPosToIds the
    // place in it. The samples are the first and last id and one between, taken from both disk
    // cubes.
    for (int id : {0, 1234, 3999}) {
        ASSERT_NE(ram->buffersToIds[id], nullptr);
        EXPECT_EQ(ram->buffersToIds[id]->ids[ram->bufferPosToIds[id]], unsigned(id));
    }
    RAMPointsProvider p(ram);
    EXPECT_EQ(p.getPointsCount(), 4000);
    p.reset(DT_COORDS | DT_IDS, keepAbove(10.5), plainPass());
    QSet<unsigned> ids;
    for (const auto& b : readAll(p, 300)) {
        ASSERT_TRUE(b->containsIds);
        for (int i = 0; i < b->pointsCount; ++i)
            ids.insert(b->ids[i]);
    }
    // The memory cubes are larger than this small cloud: the one cube lies partly inside the
    // plane and counts whole.
    EXPECT_EQ(ids.size(), 4000);
    EXPECT_EQ(p.getVisiblePointsCount(), 4000);
}

namespace {

// A cube that claims many points and delivers zeros: enough to count and read a few portions
// of a cloud larger than an int can count.
class ClaimingCubeReader : public CubeReader {
public:
    explicit ClaimingCubeReader(int claimed) { pointsCount = claimed; }
    bool containsIds() override { return false; }
    bool containsLasts() override { return false; }

protected:
    // The buffer is taken from the pool and filled on the first call; later calls rewind it, so
    // the reader can go on delivering without holding the points it claims.
    void prepareNextBuffer(bool, bool, bool, bool, bool, bool) override
    {
        if (!sourceBuffer) {
            sourceBuffer = CubePointsProvider::bufferPool()->getBuffer(CacheFile::getBufferSize());
            std::fill_n(sourceBuffer->coords, 3 * sourceBuffer->maxPointsCount, 0.0f);
            // Class 2 matches the set that ClaimingProvider::getClasses reports.
            std::fill_n(sourceBuffer->classes, sourceBuffer->maxPointsCount, ClassCode(2));
            sourceBuffer->pointsCount = sourceBuffer->maxPointsCount;
        }
        sourceBufferPos = 0;
        sourceBufferLeft = sourceBuffer->pointsCount;
    }
};

class ClaimingProvider : public CubePointsProvider {
public:
    explicit ClaimingProvider(QList<int> claims) : claims(std::move(claims)) {}
    QString getSourceName() const override { return "claimed"; }
    // Zero on purpose of no use to the pass: the visible count expected below can come from the
    // readers' claims alone.
    qint64 getPointsCount() const override { return 0; }
    SDoubleBBox getBoundBox(const SVector3d&) const override { return {}; }
    QSet<quint16> getClasses() const override { return {2}; }
    PointsProviderPtr getCopy() const override { return nullptr; }

protected:
    QList<CubeReader*> prepareCubeReaders() override
    {
        QList<CubeReader*> readers;
        // Made anew at every call and handed over with the list; the provider keeps no pointer to
        // them.
        for (int claim : claims)
            readers.append(new ClaimingCubeReader(claim));
        return readers;
    }

private:
    QList<int> claims;
};

} // namespace

// Each claim fits an int, but their sum of 3000001000 exceeds 2147483647, so the sum has to be
// taken in 64 bits.
TEST(CubeProviderCounts, VisiblePointsOfCubesBeyondAnIntAreCountedAndRead)
{
    ClaimingProvider p({1500000000, 1500000000, 1000});
    p.reset(DT_COORDS, Planes(), plainPass());
    EXPECT_EQ(p.getVisiblePointsCount(), 3000001000ll);
    const auto weights = p.passCubes();
    ASSERT_EQ(weights.size(), 3);
    // The exact weight is 1500000000 / 3000001000, about 0.49999983, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(weights[0].second, 0.5, 1e-6);
    EXPECT_GT(p.readPoints(1000)->pointsCount, 0);
}
