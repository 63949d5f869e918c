// The wait of the kept threads between loops. A run of the pipeline is hundreds of short
// launches a second with a little work on the calling thread between them: threads asleep
// would be woken for every launch (tens of microseconds each, and a system call for the
// caller), while threads that spin for a while find the next launch at once. Beside other busy
// processes a spinning thread takes its core's share from them, not from the thread that still
// works, and a launch never waits for a thread that has no core yet (ParallelTeam.h): the spin
// costs little there, and ends soon after a pass, so an idle library leaves the cores alone.

#include "pipeline/detail/CpuCores.h"

#include <omp.h>
#include <strings.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace quillant::pipeline {
namespace {

// About the longest stretch between two launches of one pass on the calling thread alone.
constexpr std::chrono::microseconds kDefaultSpin{200};

// The user's OMP_WAIT_POLICY ("active" or "passive", any case, blanks around it), else ours.
std::chrono::nanoseconds waitBetweenLoops()
{
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    if (!policy)
        return kDefaultSpin;
    while (*policy == ' ' || *policy == '\t')
        ++policy;
    std::size_t length = std::strlen(policy);
    while (length > 0 && (policy[length - 1] == ' ' || policy[length - 1] == '\t'))
        --length;
    if (length == 7 && strncasecmp(policy, "passive", 7) == 0)
        return std::chrono::nanoseconds::zero();
    if (length == 6 && strncasecmp(policy, "active", 6) == 0)
        return ParallelTeam::kSpinUntilNextLoop;
    return kDefaultSpin;
}

} // namespace

CpuCores::CpuCores() : m_team(waitBetweenLoops()) {}

int CpuCores::threads() const
{
    return m_threads > 0 ? m_threads : omp_get_max_threads();
}

} // namespace quillant::pipeline
