// The OpenMP team's wait in a program linked with libquillant as the viewer is: the library's
// short spin when the user set no wait, and the user's own OMP_WAIT_POLICY or GOMP_SPINCOUNT
// whenever one is set. The runtime reports what it read at its start (OMP_DISPLAY_ENV).

#include "classification/OmpWaitDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct WaitCase {
    const char* name;
    const char* setting;   // put into the child's environment; nullptr: none
    const char* spinCount; // what the runtime must have read
};

// Runs the bounded-run program on a few points with `setting` as the only wait setting and
// returns its standard error, where the runtime displays its environment.
std::string runtimeDisplay(const char* setting, int& exitCode)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OMP_", 4) != 0 && std::strncmp(*e, "GOMP_", 5) != 0)
            env.emplace_back(*e);
    env.emplace_back("OMP_DISPLAY_ENV=verbose");
    if (setting)
        env.emplace_back(setting);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = QUILLANT_BOUNDED_RUN, survey = "outlier";
    char* argv[] = {program.data(), survey.data(), nullptr};
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

class OmpWaitDefaults : public ::testing::TestWithParam<WaitCase> {};

TEST_P(OmpWaitDefaults, RuntimeReadsTheUsersWaitOrTheLibrarysShortSpin)
{
    int exitCode = -1;
    const std::string display = runtimeDisplay(GetParam().setting, exitCode);
    EXPECT_EQ(exitCode, 0) << display;
    EXPECT_THAT(display, ::testing::HasSubstr(std::string("GOMP_SPINCOUNT = '") + GetParam().spinCount + "'"));
}

const WaitCase kCases[] = {
    {"NoneSet", nullptr, QUILLANT_OMP_DEFAULT_SPINCOUNT},
    {"UserActive", "OMP_WAIT_POLICY=active", "30000000000"},
    {"UserPassive", "OMP_WAIT_POLICY=passive", "0"},
    {"UserSpinCount", "GOMP_SPINCOUNT=123456", "123456"},
};
INSTANTIATE_TEST_SUITE_P(All, OmpWaitDefaults, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
