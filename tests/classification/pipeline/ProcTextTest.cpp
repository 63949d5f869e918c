// The kernel's /proc texts the pipeline reads (the load, the free memory, its own size):
// taken apart field by field, the same under a decimal-comma locale, never a half-read line.
#include "pipeline/detail/ProcText.h"

#include "support/NumberLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace quillant::pipeline;

namespace {

struct LoadLine {
    const char* name;
    const char* text;
    int ready;
};

class ReadyThreads : public ::testing::TestWithParam<LoadLine> {};

TEST_P(ReadyThreads, AreTheFourthFieldOrNone)
{
    EXPECT_EQ(readyThreadsOf(GetParam().text), GetParam().ready);
}

const LoadLine kLoadLines[] = {
    {"Quiet", "0.52 0.58 0.59 1/321 12345\n", 1},
    {"Busy", "18.04 25.33 30.12 17/1045 998877\n", 17},
    {"NoLineEnd", "0.00 0.01 0.05 3/99 7", 3},
    {"Empty", "", -1},
    {"TooFewFields", "0.52 0.58 0.59\n", -1},
    {"NoSlash", "0.52 0.58 0.59 4 321\n", -1},
    {"NotANumber", "0.52 0.58 0.59 x/321 1\n", -1},
    {"Negative", "0.52 0.58 0.59 -4/321 1\n", -1},
    {"Huge", "0.52 0.58 0.59 99999999999999999999/321 1\n", -1},
};
INSTANTIATE_TEST_SUITE_P(All, ReadyThreads, ::testing::ValuesIn(kLoadLines),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ProcText, CountsAfterAKeyAndAtTheStart)
{
    const std::string meminfo = "MemTotal:       16318072 kB\nMemFree:          512000 kB\n"
                                "MemAvailable:    8123456 kB\nBuffers:  1 kB\n";
    std::uint64_t kb = 0;
    ASSERT_TRUE(countAfterKey(meminfo, "MemAvailable:", kb));
    EXPECT_EQ(kb, 8123456u);
    EXPECT_FALSE(countAfterKey("MemTotal: 1 kB\nMemFree: 2 kB", "MemAvailable:", kb)) << "an older kernel";
    EXPECT_FALSE(countAfterKey("MemAvailable: kB\n", "MemAvailable:", kb));

    std::string_view statm = "51234 2048 1024 12 0 4096 0\n";
    std::uint64_t pages = 0;
    ASSERT_TRUE(takeCount(statm, pages));
    EXPECT_EQ(pages, 51234u);
}

// Inside the viewer the C library's numbers are the user's: the machine's own load and
// memory read the same under a decimal comma (the load's "0.52" once stopped the read there,
// and the threads never stopped spinning beside busy programs).
TEST(ProcText, TheMachinesOwnFilesReadUnderADecimalComma)
{
    vxtest::DecimalCommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    const std::string loadavg = procText("/proc/loadavg");
    if (loadavg.empty())
        GTEST_SKIP() << "no /proc/loadavg here";
    EXPECT_GE(readyThreadsOf(loadavg), 1) << "this thread runs: " << loadavg;
    std::uint64_t kb = 0;
    EXPECT_TRUE(countAfterKey(procText("/proc/meminfo"), "MemAvailable:", kb));
    EXPECT_GT(kb, 0u);
}

} // namespace
