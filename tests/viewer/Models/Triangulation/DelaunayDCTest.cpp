/*
 * Runs the threaded triangulation engine as its users do: fill a points buffer, attach a spy to
 * the finished signal, start, and wait. The signal's first argument holds the records in chunks,
 * which are counted, checked as a Delaunay triangulation or compared with another run. The spy has
 * to be attached before the start, or an early signal would be missed. Sizes are chosen around the
 * splitting limit, so that runs with one thread and with several are both covered.
 */
#include "Models/Triangulation/DelaunayDC.h"
#include "Models/Triangulation/SynchTriangulation.h"
#include "Models/Triangulation/TriangulationWorkersPool.h"
#include "TriangulationCheck.h"
#include "TriangulationTestPoints.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Empty chunks are skipped and the order is kept, so the first size belongs to the first chunk in
// use.
std::vector<int> recordsPerChunk(const TriangleChunks& chunks)
{
    std::vector<int> sizes;
    for (const auto& c : chunks)
        if (!c.isEmpty())
            sizes.push_back(int(c.size()));
    return sizes;
}

// Counts ghosts along with real triangles, unlike trcheck::realTriangles.
int records(const TriangleChunks& chunks)
{
    int n = 0;
    for (const auto& c : chunks)
        n += int(c.size());
    return n;
}

TEST(DelaunayDC, PoolHasOneWorkerAtLeast)
{
    EXPECT_EQ(TriangulationWorkersPool(1).getPoolSize(), 1);
    EXPECT_GE(TriangulationWorkersPool(0).getPoolSize(), 1);
}

TEST(DelaunayDC, NoneOrOnePointFinishesWithoutRecords)
{
    // Without an edge there is nothing to record, but the signal must still come, or a caller
    // waiting for it would hang.
    for (int n : {0, 1}) {
        TriangulationPointsBuffer pb;
        trpoints::fill(pb, trpoints::uniform(n, 5));
        DelaunayDC engine(2);
        QSignalSpy finished(&engine, &TriangulationEngine::triangulationFinished);
        engine.startTriangulation(&pb);
        ASSERT_TRUE(finished.wait(30000)) << n;
        EXPECT_EQ(records(finished.at(0).at(0).value<TriangleChunks>()), 0) << n;
    }
}

// Ranges of 10,000 points stay with one thread; 10,001 split 5,000 / 5,001, the right half
// on a second thread whose records stay in its own chunk.
TEST(DelaunayDC, SplitsRangesAboveTenThousandPointsBetweenThreads)
{
    for (int n : {10000, 10001}) {
        TriangulationPointsBuffer pb;
        trpoints::fill(pb, trpoints::uniform(n, 7));
        ASSERT_EQ(pb.pointsCount(), n);
        DelaunayDC engine(2);
        QSignalSpy finished(&engine, &TriangulationEngine::triangulationFinished);
        engine.startTriangulation(&pb);
        ASSERT_TRUE(finished.wait(20000));
        const TriangleChunks result = finished.at(0).at(0).value<TriangleChunks>();
        // With h hull points there are 2n - 2 - h triangles and h ghosts, so h cancels out: 19,998
        // records for 10,000 points.
        EXPECT_EQ(records(result), 2 * n - 2) << "every record is a triangle or a hull ghost";
        EXPECT_EQ(trcheck::check(pb, result), "");
        const std::vector<int> sizes = recordsPerChunk(result);
        if (n == 10000) {
            // One thread: its reserved half of the records and then chunks of a fifth of it.
            EXPECT_GT(sizes.size(), 2u);
            // The first chunk is filled to its last place, and the remaining 9,998 records go to
            // later chunks.
            EXPECT_EQ(sizes.front(), n);
        } else {
            // Each thread's records fit the room it reserved (n each).
            ASSERT_EQ(sizes.size(), 2u);
            // The halves need 2 * 5,000 - 2 = 9,998 and 2 * 5,001 - 2 = 10,000 records, and the
            // whole needs 20,000, so merging adds two. The tolerance leaves open which chunk gets
            // them.
            EXPECT_NEAR(sizes[0], n, 10);
            EXPECT_NEAR(sizes[1], n, 10);
        }
    }
}

TEST(DelaunayDC, StoppedRunReportsNothingAndTheNextRunWorks)
{
    // Declared before the engine and so destroyed after it: the engine works on the address of
    // this buffer.
    TriangulationPointsBuffer pb;
    trpoints::fill(pb, trpoints::uniform(300000, 11));
    DelaunayDC engine(2);
    QSignalSpy finished(&engine, &TriangulationEngine::triangulationFinished);
    engine.stopTriangulation(); // idle: nothing happens
    engine.startTriangulation(&pb);
    engine.stopTriangulation();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(finished.size(), 0);

    // A late report of the stopped run would come before the next run's, and be the first.
    TriangulationPointsBuffer small;
    trpoints::fill(small, trpoints::uniform(2000, 12));
    engine.startTriangulation(&small);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.size(), 1);
    // Checking against the small buffer also shows that the result belongs to the second run.
    EXPECT_EQ(trcheck::check(small, finished.at(0).at(0).value<TriangleChunks>()), "");
}

TEST(DelaunayDC, SynchronousRunGivesWhatTheAsynchronousOneEmits)
{
    TriangulationPointsBuffer pb;
    // Gridded points allow several valid triangulations, so equality here asks for the same
    // choices in both runs, not just for two valid results.
    trpoints::fill(pb, trpoints::lidarLike(30000, 13));
    DelaunayDC engine(3);
    QSignalSpy finished(&engine, &TriangulationEngine::triangulationFinished);
    engine.startTriangulation(&pb);
    ASSERT_TRUE(finished.wait(20000));
    auto asynchronous = trcheck::realTriangles(finished.at(0).at(0).value<TriangleChunks>());
    auto synchronous = trcheck::realTriangles(trpoints::triangulate(pb, 3));
    std::sort(asynchronous.begin(), asynchronous.end());
    std::sort(synchronous.begin(), synchronous.end());
    EXPECT_EQ(asynchronous, synchronous);
    // Two empty lists would also be equal.
    EXPECT_FALSE(synchronous.empty());
}

TEST(DelaunayDC, AllThreadCountsAgree)
{
    // Random points have a single Delaunay triangulation, so the way the work is split must not
    // show. Halving 60,000 until no range exceeds 10,000 gives eight ranges of 7,500, more than
    // the five workers.
    TriangulationPointsBuffer pb;
    trpoints::fill(pb, trpoints::uniform(60000, 17));
    auto one = trcheck::realTriangles(trpoints::triangulate(pb, 1));
    auto many = trcheck::realTriangles(trpoints::triangulate(pb, 5));
    std::sort(one.begin(), one.end());
    std::sort(many.begin(), many.end());
    EXPECT_EQ(one, many);
    EXPECT_EQ(trcheck::check(pb, trpoints::triangulate(pb, 5)), "");
}

} // namespace
