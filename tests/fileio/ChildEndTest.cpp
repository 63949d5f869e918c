// The tests' wait for a child process: a child that ends is reaped with its status; one that
// never ends is killed once the bound passes, and the test fails saying what it waited for.
#include "support/ChildEnd.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

TEST(ChildEnd, GivesTheStatusOfAChildThatEndsAndKillsOneThatHangsAtTheBound)
{
    const pid_t ends = ::fork();
    if (ends == 0)
        ::_exit(3);
    const int status = vxtest::childEnd(ends, "a child that exits");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);

    const pid_t hangs = ::fork();
    if (hangs == 0) {
        for (;;)
            ::pause();
    }
    const auto start = std::chrono::steady_clock::now();
    int killed = 0;
    EXPECT_NONFATAL_FAILURE(killed = vxtest::childEnd(hangs, "a child that waits for ever", std::chrono::seconds(1)),
                            "not within 1 s: the end of a child that waits for ever; killed");
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(::kill(hangs, 0), -1) << "the child is reaped";
}
