#include "fileio/ParallelTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Wait {
    const char* name;
    std::chrono::nanoseconds spin;
};

class ParallelTeamWaits : public ::testing::TestWithParam<Wait> {};

// Twenty thousand loops back to back, of every size and width, the kept threads asleep, spinning
// or both between them: every job of a loop runs once, on a thread of that loop's width, and
// what the jobs wrote is there for the caller when run() returns (a loop never takes a job of
// the one before or after it).
TEST_P(ParallelTeamWaits, EveryJobOfEveryLoopRunsOnceBeforeRunReturns)
{
    ParallelTeam team(GetParam().spin);
    std::vector<int> runs;
    for (int loop = 0; loop < 20000; ++loop) {
        const std::size_t n = std::size_t(loop % 7 == 0 ? 0 : (loop * 37) % 300 + 1);
        const int k = 1 + loop % 6;
        runs.assign(n, 0); // plain ints: the team orders the writes before the caller's reads
        std::atomic<int> outside{0};
        team.run(n, k, [&](std::size_t i, int thread) {
            ++runs[i];
            if (thread < 0 || thread >= k)
                ++outside;
        });
        ASSERT_EQ(outside.load(), 0) << "loop " << loop;
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(runs[i], 1) << "job " << i << " of loop " << loop << " (" << n << " jobs, " << k << " threads)";
    }
    EXPECT_LE(team.keptThreads(), 5);
}

// Loops launched while a loop has the team: from its jobs on every thread of it, three loops
// deep, and from another thread while it runs. Each runs whole on the thread that launched it,
// as its thread 0, and the loop under way loses none of its jobs; a failure of a job of an inner
// loop reaches the outer loop's caller.
TEST_P(ParallelTeamWaits, ALoopLaunchedWhileTheTeamIsBusyRunsWholeOnItsOwnThread)
{
    ParallelTeam team(GetParam().spin);
    constexpr std::size_t kOuter = 48, kMiddle = 6, kInner = 5;
    for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> runs(kOuter * kMiddle * kInner);
        std::atomic<int> outer{0}, notZero{0};
        std::atomic<bool> overlapped{false};
        team.run(kOuter, 4, [&](std::size_t o, int) {
            ++outer;
            if (o == 0) {
                // Another thread launches a loop while this one has the team.
                std::atomic<int> other{0};
                std::thread t([&] { team.run(100, 4, [&](std::size_t, int thread) { other += 1 + thread * 1000; }); });
                t.join();
                overlapped = other.load() == 100;
            }
            team.run(kMiddle, 4, [&](std::size_t m, int mt) {
                notZero += mt != 0;
                team.run(kInner, 3, [&](std::size_t i, int it) {
                    notZero += it != 0;
                    ++runs[(o * kMiddle + m) * kInner + i];
                });
            });
        });
        ASSERT_EQ(outer.load(), int(kOuter)) << "round " << round;
        ASSERT_EQ(notZero.load(), 0);
        ASSERT_TRUE(overlapped.load());
        for (std::size_t j = 0; j < runs.size(); ++j)
            ASSERT_EQ(runs[j].load(), 1) << "inner job " << j << " of round " << round;
    }

    EXPECT_THROW(team.run(200, 4,
                          [&](std::size_t o, int) {
                              team.run(10, 4, [&](std::size_t i, int) {
                                  if (o == 7 && i == 3)
                                      throw std::runtime_error("an inner job fails");
                              });
                          }),
                 std::runtime_error);

    std::atomic<int> done{0};
    team.run(1000, 4, [&](std::size_t, int) { ++done; });
    EXPECT_EQ(done.load(), 1000) << "the team is whole again";
}

INSTANTIATE_TEST_SUITE_P(All, ParallelTeamWaits,
                         ::testing::Values(Wait{"SleepAtOnce", 0ns}, Wait{"SpinBriefly", 20us},
                                           Wait{"SpinUntilNextLoop", ParallelTeam::kSpinUntilNextLoop}),
                         [](const auto& i) { return std::string(i.param.name); });

// A failing job: its exception reaches the caller once the jobs taken have ended, no job
// begins after it, and the team runs the next loop as if nothing had happened.
TEST(ParallelTeam, FirstFailureIsThrownAndTheNextLoopRunsWhole)
{
    ParallelTeam team(20us);
    std::atomic<int> begun{0};
    EXPECT_THROW(team.run(100000, 4,
                          [&](std::size_t, int) {
                              ++begun;
                              throw std::runtime_error("every job fails");
                          }),
                 std::runtime_error);
    EXPECT_LE(begun.load(), 4); // each thread's first job, at most

    std::atomic<int> done{0};
    EXPECT_NO_THROW(team.run(1000, 4, [&](std::size_t, int) { ++done; }));
    EXPECT_EQ(done.load(), 1000);
}

} // namespace
