#pragma once

// The cores the pipeline works on the host with: the CPU back end's kernels and the context's
// own loops over the points (loaded, saved) run on one team of threads kept for the context's
// life, so that the hundreds of short launches of a run wake threads already there.
//
// The threads are OpenMP's choice for the calling thread (all cores, unless OMP_NUM_THREADS or
// omp_set_num_threads says otherwise, and no more than OMP_THREAD_LIMIT) or the context's setting; between loops they wait as the
// user's OMP_WAIT_POLICY asks ("passive": they sleep at once, "active": they spin until the
// next loop), and otherwise spin briefly and then sleep where the machine has cores to spare,
// and sleep at once where other busy processes take them (CpuCores.cpp says why).
//
// Used by the context's one caller thread, one loop at a time. The team under it runs a loop
// launched inside another (ParallelTeam.h), but the wait chosen here from the load is the
// caller's own bookkeeping, kept between loops: a loop launched while another runs (from one of
// its jobs, or from another thread) is refused, said in a warning line through the library's
// messages and thrown as std::logic_error naming CpuCores::run.

#include "fileio/ParallelTeam.h"
#include "pipeline/SliceReduction.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quillant::pipeline {

class CpuCores {
public:
    CpuCores();

    // Threads of a loop over the whole team (the calling one among them).
    int threads() const;
    // 0: OpenMP's choice; more: that many.
    void setThreads(int threads) { m_threads = threads; }

    // Slices of a loop over n items: one (the calling thread alone) for fewer than `minimum`,
    // where waking the others costs more than the work (on a busy machine), or one for every
    // thread of the team: waking all the kept threads costs the caller the same single wake
    // as waking a few of them, and they share the work.
    int slicesFor(std::int64_t n, std::int64_t minimum) const { return n < minimum ? 1 : threads(); }

    // Jobs 0 .. jobs-1 on up to `team` threads (at most threads()), the calling one among them;
    // returns once all are done. Throws std::logic_error, before any job, when another loop of
    // these cores runs.
    void run(std::size_t jobs, int team, ParallelTeam::Job job);

    // The items 0 .. n-1 in `count` contiguous slices, part(slice, begin, end) each, on up to
    // `count` threads.
    template <class Part>
    void slices(std::int64_t n, int count, const Part& part)
    {
        run(static_cast<std::size_t>(count), count, [&part, n, count](std::size_t s, int) {
            const std::int64_t slice = static_cast<std::int64_t>(s);
            part(static_cast<int>(s), slice * n / count, (slice + 1) * n / count);
        });
    }
    // The reduction of slice(begin, end) over the slicesFor(n, minimum) slices of 0 .. n-1,
    // merged in slice order (SliceReduction.h).
    template <class T, class Merge, class Slice>
    T reduceSlices(std::int64_t n, std::int64_t minimum, T empty, const Merge& merge, const Slice& slice)
    {
        return pipeline::reduceSlices(n, slicesFor(n, minimum), std::move(empty), merge, slice,
                                      [&](int count, const auto& part) { slices(n, count, part); });
    }

private:
    // The team's wait for the loops from now on, from the machine's load now and then.
    void chooseWait();
    // A loop launched while another runs: said once for that loop, and thrown.
    [[noreturn]] void refuseNestedLoop();

    ParallelTeam m_team;
    const long m_cores;   // the machine's cores online (read once: it reads /sys), or -1
    int m_threads = 0;
    bool m_usersWait = false;   // OMP_WAIT_POLICY set: the user's wait, whatever the load
    std::chrono::steady_clock::time_point m_waitChosen{};
    std::atomic<bool> m_looping{false};       // a loop has these cores
    std::atomic<bool> m_nestingSaid{false};   // the loop under way had a launch refused
};

} // namespace quillant::pipeline
