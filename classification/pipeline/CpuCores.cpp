// The wait of the kept threads between loops. A run of the pipeline is hundreds of short
// launches a second with a little work on the calling thread between them: threads asleep
// are woken for every launch (tens of microseconds each, and a system call for the caller),
// while threads that spin for a while find the next launch at once. That pays where the
// threads have cores of their own. Beside other busy processes a spinning thread only takes
// its core's share from them and from the thread that still works, while a thread woken from
// sleep gets a core sooner: there the threads sleep at once. Which of the two holds is read
// from the system's count of threads ready to run, now and then (a launch never waits for a
// thread that has no core yet either way, ParallelTeam.h).

#include "pipeline/detail/CpuCores.h"

#include "pipeline/MessageSink.h"
#include "pipeline/detail/ProcText.h"

#include <omp.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quillant::pipeline {
namespace {

// About the longest stretch between two launches of one pass on the calling thread alone.
constexpr std::chrono::microseconds kSpin{200};
// How long a look at the machine's load holds.
constexpr std::chrono::milliseconds kLoadLookedAt{25};

// The user's OMP_WAIT_POLICY ("active" or "passive", any case, blanks around it): the wait it
// asks for, or nothing.
bool usersWait(std::chrono::nanoseconds& wait)
{
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    if (!policy)
        return false;
    while (*policy == ' ' || *policy == '\t')
        ++policy;
    std::size_t length = std::strlen(policy);
    while (length > 0 && (policy[length - 1] == ' ' || policy[length - 1] == '\t'))
        --length;
    if (length == 7 && strncasecmp(policy, "passive", 7) == 0) {
        wait = std::chrono::nanoseconds::zero();
        return true;
    }
    if (length == 6 && strncasecmp(policy, "active", 6) == 0) {
        wait = ParallelTeam::kSpinUntilNextLoop;
        return true;
    }
    return false;
}

// Threads of the whole system ready to run now, or -1 where /proc/loadavg cannot be read.
int threadsReadyToRun()
{
    return readyThreadsOf(procText("/proc/loadavg"));
}

} // namespace

CpuCores::CpuCores() : m_team(kSpin), m_cores(sysconf(_SC_NPROCESSORS_ONLN))
{
    std::chrono::nanoseconds wait{};
    m_usersWait = usersWait(wait);
    if (m_usersWait)
        m_team.setSpin(wait);
}

int CpuCores::threads() const
{
    // OMP_THREAD_LIMIT caps the team as it capped an OpenMP team (omp_get_max_threads does not).
    return m_threads > 0 ? m_threads : std::min(omp_get_max_threads(), omp_get_thread_limit());
}

void CpuCores::run(std::size_t jobs, int team, ParallelTeam::Job job)
{
    if (m_looping.exchange(true, std::memory_order_acquire))
        refuseNestedLoop();
    // The cores are given back however the loop ends; the next loop's refusals are said again.
    struct Looping {
        CpuCores& cores;
        ~Looping()
        {
            cores.m_nestingSaid.store(false, std::memory_order_relaxed);
            cores.m_looping.store(false, std::memory_order_release);
        }
    } looping{*this};
    team = std::min(team, threads());
    if (team > 1 && jobs > 1)
        chooseWait();
    m_team.run(jobs, team, std::move(job));
}

void CpuCores::refuseNestedLoop()
{
    const std::string what = "CpuCores::run - a loop was launched while another loop of the same cores runs (from one "
                             "of its jobs or from another thread); the cores serve one loop at a time";
    // Every job of the loop under way may try: one line says it.
    if (!m_nestingSaid.exchange(true, std::memory_order_relaxed))
        emitMessage(0, "WARNING! " + what);
    throw std::logic_error(what);
}

void CpuCores::chooseWait()
{
    if (m_usersWait)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_waitChosen < kLoadLookedAt)
        return;
    m_waitChosen = now;
    const int ready = threadsReadyToRun();
    if (ready < 0)
        return;
    // Ours that may be among them: the caller and the kept threads not asleep.
    const int others = ready - 1 - m_team.awakeThreads();
    m_team.setSpin(m_cores > 0 && others >= m_cores / 2 ? std::chrono::nanoseconds::zero()
                                                        : std::chrono::nanoseconds(kSpin));
}

} // namespace quillant::pipeline
