#include "pipeline/detail/CpuCores.h"

#include "pipeline/MessageSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using quillant::pipeline::CpuCores;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The library's message lines while it lives.
class Lines {
public:
    Lines()
    {
        quillant::setMessageSink([this](int, const std::string& line) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~Lines() { quillant::setMessageSink({}); }
    std::vector<std::string> taken()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Every job of a loop of n ran exactly once.
void expectEachJobOnce(CpuCores& cores, std::size_t n)
{
    std::vector<std::atomic<int>> ran(n);
    cores.run(n, cores.threads(), [&](std::size_t j, int) { ran[j].fetch_add(1); });
    for (std::size_t j = 0; j < n; ++j)
        ASSERT_EQ(ran[j].load(), 1) << "job " << j;
}

} // namespace

// A loop launched from the jobs of a running loop, on the caller's thread or a kept one, is
// refused: the caller gets the logic error naming the call, one warning line says it, and the
// cores serve the next loop whole, again refusing and saying a nested one.
TEST(CpuCores, ALoopLaunchedFromAJobIsRefusedSaidOnceAndTheCoresStayUsable)
{
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        CpuCores cores;
        cores.setThreads(threads);
        for (int round = 0; round < 2; ++round) {
            Lines lines;
            std::atomic<int> innerJobs{0};
            try {
                cores.run(64, threads, [&](std::size_t, int) {
                    cores.run(8, threads, [&](std::size_t, int) { innerJobs.fetch_add(1); });
                });
                ADD_FAILURE() << "the nested loop was not refused";
            } catch (const std::logic_error& e) {
                EXPECT_THAT(e.what(), StartsWith("CpuCores::run - a loop was launched while another loop"));
            }
            EXPECT_EQ(innerJobs.load(), 0) << "a refused loop runs none of its jobs";
            const std::vector<std::string> said = lines.taken();
            ASSERT_EQ(said.size(), 1u);
            EXPECT_THAT(said[0], StartsWith("WARNING! CpuCores::run - "));
            expectEachJobOnce(cores, 1000);
        }
    }
}

// Another thread's launch while a loop runs is refused there; the running loop ends whole. Loops
// from two threads one after the other are not nested and both run.
TEST(CpuCores, ALoopFromAnotherThreadIsRefusedOnlyWhileOneRuns)
{
    Lines lines;
    CpuCores cores;
    cores.setThreads(4);
    std::vector<std::atomic<int>> ran(32);
    std::string refused;
    cores.run(ran.size(), 4, [&](std::size_t j, int) {
        if (j == 0) {
            std::thread other([&] {
                try {
                    cores.run(4, 4, [](std::size_t, int) {});
                } catch (const std::logic_error& e) {
                    refused = e.what();
                }
            });
            other.join();
        }
        ran[j].fetch_add(1);
    });
    EXPECT_THAT(refused, HasSubstr("CpuCores::run - "));
    for (std::size_t j = 0; j < ran.size(); ++j)
        EXPECT_EQ(ran[j].load(), 1) << "job " << j;
    EXPECT_EQ(lines.taken().size(), 1u);

    std::async(std::launch::async, [&] { expectEachJobOnce(cores, 100); }).get();
    expectEachJobOnce(cores, 100);
    EXPECT_EQ(lines.taken().size(), 1u) << "loops one after the other are not refused";
}
