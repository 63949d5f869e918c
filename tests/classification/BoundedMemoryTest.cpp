// Sparse surveys spread over kilometres (and a few points with one far outlier) classify in a
// child process limited to 1 GB of address space: the grid's memory follows the points, not
// their extent.

#include "support/ChildEnd.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr rlim_t kAddressSpace = rlim_t(1) << 30;
constexpr auto kGiveUpAfter = std::chrono::seconds(300);   // a safety net, not a measured duration

struct ChildResult {
    bool exited = false;
    int status = -1;
    std::string output;
};

// Runs the bounded-run program with `args` under the address-space limit, its output in a file.
ChildResult runLimited(const std::vector<std::string>& args)
{
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("quillant_bounded_" + std::to_string(getpid()) + ".txt");
    std::vector<std::string> argv{QUILLANT_BOUNDED_RUN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{kAddressSpace, kAddressSpace};
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || setrlimit(RLIMIT_AS, &limit) != 0 || dup2(fd, 1) < 0)
            _exit(126);
        execv(raw[0], raw.data());
        _exit(127);
    }
    ChildResult r;
    if (pid < 0)
        return r;
    // A classifier that never ends is killed at the bound, and the test fails saying so.
    const int status = vxtest::childEnd(pid, "the classifier", kGiveUpAfter);
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    std::ifstream in(out);
    std::ostringstream text;
    text << in.rdbuf();
    r.output = text.str();
    std::filesystem::remove(out);
    return r;
}

} // namespace

TEST(BoundedMemory, SparseSurveysClassifyWithinOneGigabyteOfAddressSpace)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* classified;
    };
    const Case cases[] = {
        {"1000 generated points over 3.4 x 4.6 km", {"spread"}, "classified 1000 points"},
        {"five points and one 12 km away", {"outlier"}, "classified 6 points"},
    };
    for (const Case& c : cases) {
        const ChildResult r = runLimited(c.args);
        EXPECT_TRUE(r.exited) << c.name << ": " << r.output;
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.output;
        EXPECT_THAT(r.output, ::testing::HasSubstr(c.classified)) << c.name;
    }
}

TEST(BoundedMemory, TheRealSparseSurveyClassifiesWithinOneGigabyte)
{
    VX_REQUIRE_SHARED_DATA();
    const std::filesystem::path file = vxtest::sharedFile("las/laspy-simple.las");
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << file << " not found";
    const ChildResult r = runLimited({"file", file.string()});
    EXPECT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr("classified 1065 points"));
}
