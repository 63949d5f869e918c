#include "PointsInternal/CubeBuildThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(CubeBuildThreadTest, StepsRunInOrderOnOneThreadOtherThanTheCallers)
{
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    {
        CubeBuildThread build;
        CubeBuildThread::Ticket last = 0;
        for (int i = 0; i < 50; ++i)
            last = build.post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        build.wait(last);
        EXPECT_EQ(order.size(), 50u);
        build.post([&] { order.push_back(50); }); // left queued: the destructor runs it
    }
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    for (const std::thread::id& id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(CubeBuildThreadTest, FailureSkipsTheStepsQueuedUntilItIsThrownOnceAndEndingStepsStillRun)
{
    CubeBuildThread build;
    std::atomic<int> ran{0};
    build.post([] { throw std::runtime_error("disk full"); });
    const CubeBuildThread::Ticket skipped = build.post([&] { ++ran; });
    EXPECT_THROW(build.wait(skipped), std::runtime_error);
    EXPECT_NO_THROW(build.wait(skipped)); // thrown once
    EXPECT_EQ(ran.load(), 0);
    build.wait(build.post([&] { ++ran; })); // a new run of steps
    EXPECT_EQ(ran.load(), 1);
    bool ended = false;
    build.run([&] { ended = true; });
    EXPECT_TRUE(ended);
    EXPECT_THROW(build.run([] { throw std::logic_error("own failure"); }), std::logic_error);
}

} // namespace
