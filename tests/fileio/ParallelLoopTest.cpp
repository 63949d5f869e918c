#include "fileio/ParallelLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// Every job runs once, on no more threads than asked, each thread named by its place, and
// each thread that ran says so once when it takes no more.
TEST(ParallelLoop, RunsEveryJobOnceOnAtMostTheThreadsAsked)
{
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(1000)}) {
        std::vector<std::atomic<int>> runs(n);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::multiset<int> ended;
        ParallelLoop::run(
            n, 4,
            [&](std::size_t i, int thread) {
                ++runs[i];
                EXPECT_TRUE(thread >= 0 && thread < 4);
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            },
            [&](int thread) {
                const std::lock_guard lock(mutex);
                ended.insert(thread);
            });
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "job " << i << " of " << n;
        EXPECT_LE(threads.size(), std::min<std::size_t>(std::max<std::size_t>(n, 1), 4));
        EXPECT_EQ(ended.size(), std::size_t(ParallelLoop::threadsFor(n, 4))) << n << " jobs";
        EXPECT_EQ(std::set<int>(ended.begin(), ended.end()).size(), ended.size()) << n << " jobs";
    }
}

// A job that fails: its exception reaches the caller once the threads are done, and no job
// begins after it (on one thread, the order is the jobs' own).
TEST(ParallelLoop, FirstFailureIsThrownAndNoJobBeginsAfterIt)
{
    std::vector<std::size_t> ran;
    EXPECT_THAT(
        [&] {
            ParallelLoop::run(100, 1, [&](std::size_t i, int) {
                ran.push_back(i);
                if (i >= 10)
                    throw std::runtime_error("job " + std::to_string(i) + " failed");
            });
        },
        ThrowsMessage<std::runtime_error>(HasSubstr("job 10 failed")));
    EXPECT_EQ(ran.size(), 11u);

    std::atomic<int> begun{0};
    EXPECT_THROW(ParallelLoop::run(100000, 4,
                                   [&](std::size_t, int) {
                                       ++begun;
                                       throw std::runtime_error("every job fails");
                                   }),
                 std::runtime_error);
    EXPECT_LE(begun.load(), 4); // each thread's first job, at most
}

// In the background: the jobs run while the caller goes on; stop() leaves the jobs not begun.
TEST(ParallelLoop, BackgroundLoopStopsBetweenJobs)
{
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::atomic<int> begun{0};
    ParallelLoop loop;
    loop.start(1000, 2, [&](std::size_t, int) {
        ++begun;
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return go; });
    });
    loop.stop();
    {
        const std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    EXPECT_NO_THROW(loop.join());
    EXPECT_LE(begun.load(), 2);
}

} // namespace
