#pragma once
// Waiting for the end of a test's child process with a bound: a child that hangs (a save that
// waits for a lock, a program in a loop) is killed once the bound passes, and the test fails
// saying what it waited for. The child stays unreaped while the guard that may kill it lives,
// so that its number cannot pass to another process meanwhile.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace vxtest {

// The child's wait status (as waitpid gives it); a child killed by the bound fails the test and
// gives the status of its kill. `what`: what the child does, for that failure.
inline int childEnd(pid_t child, const std::string& what, std::chrono::seconds bound = std::chrono::seconds(300))
{
    std::mutex m;
    std::condition_variable ended;
    bool over = false;
    bool killed = false;
    std::thread guard([&] {
        std::unique_lock lock(m);
        if (!ended.wait_for(lock, bound, [&] { return over; })) {
            ::kill(child, SIGKILL);
            killed = true;
        }
    });
    siginfo_t info{};
    while (::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        const std::lock_guard lock(m);
        over = true;
    }
    ended.notify_all();
    guard.join();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed)
        ADD_FAILURE() << "not within " << bound.count() << " s: the end of " << what << "; killed";
    return status;
}

} // namespace vxtest
