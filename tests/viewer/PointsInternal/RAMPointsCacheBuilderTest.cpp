/*
 * Checks how the builder sorts a provider's points into cubes of buffers, fills the tables that
 * lead from an id to its buffer and position, and picks the cube edge from the cloud's density.
 * The input comes from a provider that makes its points up: they sit at one spot, so the result is
 * a single cube whose buffers can be counted exactly. A build resets the provider with the read
 * context and reads portions until an empty one. The asynchronous tests follow the same path on a
 * worker and wait for its signals.
 */
#include "PointsInternal/CubePointsProvider.h"
#include "PointsInternal/RAMPointsCacheBuilder.h"
#include "PointsInternal/RAMPointsCacheBuilderAsync.h"
#include "PointsInternal/PointsBufferPool.h"
#include "PointsInternal/PointCacheDivider.h"
#include "VelkorGeometry/GeometricProc.h"
#include "ProviderFixtures.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <cstring>

using namespace providertest;

namespace {

// A provider over points given in memory: n points in a 1 x 1 x 1 box near the origin,
// delivered in one pass, with ids as given.
class ListProvider : public PointsProvider {
public:
    // Ids are 0, idStep, 2 * idStep and so on. The box is only what the provider reports; it does
    // not move the points, so a test can choose any density.
    ListProvider(int n, bool withIds, unsigned idStep = 1, SDoubleBBox box = unitBox())
        : n(n), withIds(withIds), idStep(idStep), box(box)
    {
    }
    static SDoubleBBox unitBox()
    {
        SDoubleBBox b;
        // Setting the maxima is enough because a new SDoubleBBox has its minima at 0.
        b.m_XMax = b.m_YMax = b.m_ZMax = 1.0;
        return b;
    }
    QString getSourceName() const override { return "list"; }
    qint64 getPointsCount() const override { return n; }
    qint64 getVisiblePointsCount() const override { return n; }
    SDoubleBBox getBoundBox(const SVector3d& origin) const override
    {
        return GeometricProc::getBBoxRelativeTo(box, origin);
    }
    QSet<quint16> getClasses() const override { return {1}; }
    void setDedicatedColor(SRGBA) override {}
    void displayParamsChanged() override {}
    void reset(int, Planes, const PointsReadContext& context) override
    {
        next = 0;
        // Kept so that a test can see which origin the reader passed; resetForDisplay() does not
        // record it.
        readOrigin = context.origin;
    }
    void resetForDisplay(int, Planes, DisplayMode, QSet<quint16>, const PointsReadContext&) override { next = 0; }
    PointsBufferPtr readPoints(int max) override
    {
        PointsBufferPtr b = PointsBufferPool::getInstance()->getBuffer(5000);
        // At most 5000 points go out at a time, so 16385 points need at least four reads and the
        // builder has to regroup them into its own buffers. Once next reaches n, k is 0, and that
        // empty buffer ends the pass.
        const int k = std::min({max, 5000, n - next});
        for (int i = 0; i < k; ++i) {
            // Coordinates count from the origin of the pass: after a reset around x = 5000 this
            // 0.5 stands for 5000.5.
            b->coords[3 * i] = b->coords[3 * i + 1] = b->coords[3 * i + 2] = 0.5f;
            b->classes[i] = 1;
            // Ids are written even when withIds is false; containsIds below tells the reader
            // whether they count.
            b->ids[i] = unsigned(next + i) * idStep;
        }
        b->pointsCount = std::max(k, 0);
        // The flags are set outright, so nothing depends on the state in which the pool hands out
        // the buffer.
        b->containsCoords = b->containsClasses = true;
        b->containsColors = b->containsIntensities = b->containsAttributes = b->containsLasts = false;
        b->containsIds = withIds;
        next += std::max(k, 0);
        return b;
    }
    void finish() override {}
    // A copy starts at the first point with a fresh readOrigin, so what a copy is reset with does
    // not show in the original.
    PointsProviderPtr getCopy() const override { return PointsProviderPtr(new ListProvider(n, withIds, idStep, box)); }

    // Starts at -1 so that an unread provider differs from one read around the default origin 0.
    SVector3d readOrigin{-1, -1, -1}; // the origin of the last plain pass

private:
    int n;
    bool withIds;
    unsigned idStep;
    SDoubleBBox box;
    int next = 0;
};

} // namespace

TEST(RAMPointsCacheBuilder, FullBufferThenASecondOfOnePoint)
{
    RAMPointsCacheBuilder builder;
    RAMPointsCachePtr one = builder.buildCacheFromProvider(PointsProviderPtr(new ListProvider(16384, true)), plainPass());
    ASSERT_EQ(one->cubes.size(), 1u);
    // A buffer filled to its last place must not open an empty second one.
    EXPECT_EQ(one->cubes.front().buffers.size(), 1);
    RAMPointsCachePtr two = builder.buildCacheFromProvider(PointsProviderPtr(new ListProvider(16385, true)), plainPass());
    ASSERT_EQ(two->cubes.size(), 1u);
    const RAMCube& cube = two->cubes.front();
    ASSERT_EQ(cube.buffers.size(), 2);
    EXPECT_EQ(cube.buffers[0]->pointsCount, 16384);
    EXPECT_EQ(cube.buffers[1]->pointsCount, 1);
    EXPECT_EQ(cube.pointsCount, 16385);
    // Ids equal point numbers here, so id 16384 is the 16385th point: the first one of the second
    // buffer, at position 0.
    EXPECT_EQ(two->buffersToIds[16384], cube.buffers[1].data());
    EXPECT_EQ(two->bufferPosToIds[16384], 0);
}

TEST(RAMPointsCacheBuilder, CubesKeepThePointsRelativeToTheOriginOfTheReadContext)
{
    SDoubleBBox absolute = ListProvider::unitBox();
    absolute.m_XMin += 5000.0;
    absolute.m_XMax += 5000.0;
    // The shared pointer owns the provider; the raw pointer stays usable because the shared one
    // lives to the end of the test.
    auto* list = new ListProvider(10, true, 1, absolute);
    const PointsProviderPtr provider(list);
    RAMPointsCacheBuilder builder;
    RAMPointsCachePtr cache = builder.buildCacheFromProvider(provider, plainPass({5000, 0, 0}));
    EXPECT_DOUBLE_EQ(list->readOrigin.x, 5000.0) << "the provider is read with the context's origin";
    EXPECT_DOUBLE_EQ(cache->bbox.m_XMin, 5000.0);
    EXPECT_DOUBLE_EQ(cache->bbox.m_XMax, 5001.0);
    ASSERT_EQ(cache->cubes.size(), 1u);
    const RAMCube& cube = cache->cubes.front();
    EXPECT_DOUBLE_EQ(cube.origin.x, 5000.0);
    // The cube's box is absolute, so it has to enclose 5000 + 0.5.
    EXPECT_LE(cube.bbox.m_XMin, 5000.5);
    EXPECT_GE(cube.bbox.m_XMax, 5000.5) << "the points (0.5 from the origin) lie in their cube";
}

TEST(RAMPointsCacheBuilder, IdTablesGrowForIdsBeyondTheCountAndStayWithoutIds)
{
    RAMPointsCacheBuilder builder;
    // Three points with step 5000 get the ids 0, 5000 and 10000.
    RAMPointsCachePtr sparse = builder.buildCacheFromProvider(PointsProviderPtr(new ListProvider(3, true, 5000)), plainPass());
    // The tables reach 1000 entries past the highest id, not past the point count of 3.
    EXPECT_EQ(sparse->buffersToIds.size(), 10000 + 1000);
    EXPECT_EQ(sparse->bufferPosToIds.size(), 11000);
    EXPECT_NE(sparse->buffersToIds[10000], nullptr);
    EXPECT_EQ(sparse->buffersToIds[1], nullptr);
    EXPECT_TRUE(sparse->setPointClass(5000, 9));
    // Id 1 lies in a gap of the table and 99999 beyond its 11000 entries: both are refused, not
    // written.
    EXPECT_FALSE(sparse->setPointClass(1, 9));
    EXPECT_FALSE(sparse->setPointClass(99999, 9));

    RAMPointsCachePtr noIds = builder.buildCacheFromProvider(PointsProviderPtr(new ListProvider(10, false)), plainPass());
    // Without ids the table keeps one entry per point, each of them null.
    EXPECT_EQ(noIds->buffersToIds.size(), 10);
    for (PointsBuffer* b : noIds->buffersToIds)
        EXPECT_EQ(b, nullptr);
}

TEST(RAMPointsCacheBuilder, CubeEdgeFromDensity)
{
    SDoubleBBox flat = ListProvider::unitBox();
    // Without height the volume is 0, so a density per volume says nothing and the smallest edge,
    // 2, is expected.
    flat.m_ZMax = 0.0;
    EXPECT_EQ(RAMPointsCacheBuilder::getCubeSize(PointsProviderPtr(new ListProvider(100, true, 1, flat)), {}), 2.0);
    SDoubleBBox big;
    big.m_XMax = big.m_YMax = big.m_ZMax = 1000.0;
    // 1e6 points in 1e9 m3: size = (2097152 * 1000)^(1/3) = 1280 -> 2048 -> a quarter, 512.
    EXPECT_EQ(RAMPointsCacheBuilder::getCubeSize(PointsProviderPtr(new ListProvider(1000000, true, 1, big)), {}), 512.0);
}

TEST(RAMPointsCacheBuilderAsync, EachRequestAnnouncedOnceInOrder)
{
    RAMPointsCacheBuilderAsync async;
    QSignalSpy ready(&async, &RAMPointsCacheBuilderAsync::ramCacheReady);
    async.buildCacheFromProvider(PointsProviderPtr(new ListProvider(10, true)), plainPass({7, 8, 9}));
    async.buildCacheFromProvider(PointsProviderPtr(new ListProvider(20, true)), plainPass());
    // One wait may bring both signals, so the loop goes by the count and does not wait a fixed two
    // times.
    while (ready.size() < 2)
        ASSERT_TRUE(ready.wait(30000));
    const auto first = ready.at(0).at(0).value<RAMPointsCachePtr>();
    const auto second = ready.at(1).at(0).value<RAMPointsCachePtr>();
    EXPECT_EQ(first->pointsCount, 10u);
    EXPECT_EQ(second->pointsCount, 20u);
    EXPECT_NE(first, second);
    ASSERT_EQ(first->cubes.size(), 1u);
    // A z of 9 cannot come from the default origin, whose z is 0.
    EXPECT_DOUBLE_EQ(first->cubes.front().origin.z, 9.0) << "the worker reads with the context handed over";
}

TEST(RAMPointsCacheBuilderAsync, AFailedBuildIsAnnouncedAsAFailure)
{
    class Broken : public ListProvider {
    public:
        Broken() : ListProvider(10, true) {}
        // Thrown while the build reads, so the builder has to catch it and turn it into a signal.
        PointsBufferPtr readPoints(int) override { throw std::runtime_error("cube file is broken"); }
    };
    RAMPointsCacheBuilderAsync async;
    QSignalSpy failed(&async, &RAMPointsCacheBuilderAsync::ramCacheFailed);
    QSignalSpy ready(&async, &RAMPointsCacheBuilderAsync::ramCacheReady);
    async.buildCacheFromProvider(PointsProviderPtr(new Broken()), plainPass());
    ASSERT_TRUE(failed.wait(30000));
    EXPECT_TRUE(failed.at(0).at(1).toString().contains("cube file is broken"));
    EXPECT_EQ(ready.size(), 0);
}

TEST(RAMPointsCacheBuilder, CubeEdgeOfFlatAndEmptyCloudsKeepsTheGridInProportion)
{
    const auto boxOf = [](double dx, double dy, double dz) {
        SDoubleBBox b;
        b.m_XMax = dx;
        b.m_YMax = dy;
        b.m_ZMax = dz;
        return b;
    };
    // 128^3 points in a 128 m cube: a quarter of 128.
    EXPECT_EQ(RAMPointsCacheBuilder::getCubeSize(
                  PointsProviderPtr(new ListProvider(128 * 128 * 128, false, 1, boxOf(128, 128, 128))), {}),
              32.0);
    // A small flat cloud keeps the smallest edge.
    EXPECT_EQ(RAMPointsCacheBuilder::getCubeSize(PointsProviderPtr(new ListProvider(1000, false, 1, boxOf(10, 10, 0))), {}),
              2.0);
    // Ten million points on a flat square kilometre: edge 2 would open a cube, and a buffer
    // of 16384 points, every 4 square metres.
    const int flatPoints = 10000000;
    const double flat =
        RAMPointsCacheBuilder::getCubeSize(PointsProviderPtr(new ListProvider(flatPoints, false, 1, boxOf(1000, 1000, 0))), {});
    // Allows 10000000 / 4096 = 2441 cells, an edge of roughly 20 m, where edge 2 would give 500 *
    // 500 = 250000. Cubes then hold at least 4096 points on average, a quarter of a full buffer.
    EXPECT_LE(PointCacheDivider::cellsSpanned(1000, 1000, 0, flat), flatPoints / 4096.0);
    // No points: a usable edge rather than an infinite one.
    const double empty =
        RAMPointsCacheBuilder::getCubeSize(PointsProviderPtr(new ListProvider(0, false, 1, boxOf(1000, 1000, 100))), {});
    // Needed beside the next check, which infinity would pass.
    EXPECT_TRUE(std::isfinite(empty));
    EXPECT_GE(empty, 2.0);
}
