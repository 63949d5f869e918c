#include "PointsInternal/PointsBufferPool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QVector>

#include <thread>

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(PointsBufferPool, FirstRequestAllocatesOnceAndReleasedArraysAreReused)
{
    PointsBufferPool pool;
    PointsBufferPtr first = pool.getBuffer(100);
    EXPECT_EQ(pool.allocationCount(), 1);
    EXPECT_EQ(pool.memoryUse(), 27 * 100);
    ASSERT_NE(first->coords, nullptr);
    ASSERT_NE(first->isLasts, nullptr);
    const float* coords = first->coords;
    first->pointsCount = 42;
    first->containsIds = true;
    first.reset();
    EXPECT_EQ(pool.availableCount(100), 1);

    PointsBufferPtr again = pool.getBuffer(100);
    EXPECT_EQ(pool.allocationCount(), 1);
    EXPECT_EQ(again->coords, coords);
    // The previous fill shows until a producer sets its own.
    EXPECT_EQ(again->pointsCount, 42);
    EXPECT_TRUE(again->containsIds);
    EXPECT_EQ(pool.inUseCount(100), 1);
}

TEST(PointsBufferPool, ReleaseRuleKeepsAtMostElevenSpares)
{
    PointsBufferPool pool;
    QVector<PointsBufferPtr> held;
    for (int i = 0; i < 100; ++i)
        held.append(pool.getBuffer(64));
    EXPECT_EQ(pool.allocationCount(), 100);
    for (int i = 0; i < 100; ++i) {
        held.removeLast();
        const int spares = pool.availableCount(64);
        if (i < 11) {
            EXPECT_EQ(spares, i + 1) << "release " << i;
        }
        EXPECT_LE(spares, std::max(11, int(0.1 * 100) + 1));
    }
    EXPECT_LE(pool.availableCount(64), 11);
    EXPECT_EQ(pool.inUseCount(64), 0);
    EXPECT_EQ(pool.memoryUse(), qint64(27) * 64 * pool.availableCount(64));
}

TEST(PointsBufferPool, CapacitiesAreIndependent)
{
    PointsBufferPool pool;
    pool.getBuffer(16).reset();
    EXPECT_EQ(pool.availableCount(16), 1);
    PointsBufferPtr other = pool.getBuffer(32);
    EXPECT_EQ(pool.allocationCount(), 2);
    EXPECT_EQ(other->maxPointsCount, 32);
    EXPECT_EQ(pool.availableCount(16), 1);
}

TEST(PointsBufferPool, RejectsSizeZeroAndRequestsAfterRelease)
{
    PointsBufferPool pool;
    EXPECT_THAT([&] { pool.getBuffer(0); },
                ThrowsMessage<std::runtime_error>(HasSubstr("buffer size equals 0")));
    EXPECT_EQ(pool.allocationCount(), 0);
    pool.releaseMemory();
    EXPECT_THAT([&] { pool.getBuffer(8); },
                ThrowsMessage<std::runtime_error>(HasSubstr("after releasing memory")));
}

TEST(PointsBufferPool, ReleaseMemoryNeverFreesArraysStillHeld)
{
    PointsBufferPool pool;
    PointsBufferPtr held = pool.getBuffer(1000);
    pool.getBuffer(1000).reset(); // one spare, freed at once by releaseMemory
    // A feed that has not stopped yet keeps writing and reading its portion.
    held->classes[999] = 7;
    pool.releaseMemory();
    EXPECT_EQ(pool.availableCount(1000), 0);
    ASSERT_NE(held->classes, nullptr);
    held->classes[999] = 9;
    EXPECT_EQ(held->classes[999], 9);
    EXPECT_EQ(pool.memoryUse(), 27 * 1000);
    held.reset(); // the last holder frees it; no crash, nothing left
    EXPECT_EQ(pool.memoryUse(), 0);
    EXPECT_EQ(pool.inUseCount(1000), 0);
}

TEST(PointsBufferPool, ConcurrentRequestsFromManyThreads)
{
    PointsBufferPool pool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool] {
            for (int i = 0; i < 200; ++i) {
                PointsBufferPtr b = pool.getBuffer(128);
                b->ids[127] = unsigned(i);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(pool.inUseCount(128), 0);
    EXPECT_LE(pool.availableCount(128), 11);
}
