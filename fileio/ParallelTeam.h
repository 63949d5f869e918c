#pragma once
// The parallel loop (ParallelLoop.h) on threads kept from loop to loop, for passes made of
// hundreds of short loops a second, where a thread started for each loop would cost more than
// its jobs: jobs 0 .. n-1 on the calling thread and up to k - 1 kept threads, the first failure
// thrown once every job taken has ended, and no job begins after it.
//
// A loop is over when its jobs are done, not when every kept thread has come to it: a thread
// the system has not run yet (beside other busy processes) holds nothing up, the threads that
// run share its jobs, and the caller alone does them when no other gets a core. Between loops
// a kept thread spins for a short while, so that a loop following at once finds it awake on a
// free machine, and then sleeps, leaving its core to others, until the next loop wakes it.
//
// One loop at a time has the team. A loop launched while another has it (from inside one of
// that loop's jobs, on the caller's thread or a kept one, or from another thread) runs all its
// jobs on the thread that launched it, as that loop's thread 0, before run() returns: it never
// takes the place of the loop under way, whose jobs would be lost. setSpin is for the thread
// that runs the loops.
#include "fileio/ParallelLoop.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

class ParallelTeam {
public:
    using Job = ParallelJobs::Job;
    // A spin of this long: the kept threads spin until the next loop, never sleeping.
    static constexpr std::chrono::nanoseconds kSpinUntilNextLoop = std::chrono::nanoseconds::max();

    // `spin`: how long a kept thread looks for the next loop before it sleeps (and the caller
    // for the end of the jobs others took); zero sleeps at once.
    explicit ParallelTeam(std::chrono::nanoseconds spin) : m_spin(spin.count()) {}
    ~ParallelTeam()
    {
        m_quit.store(true);
        m_generation.fetch_add(1);
        m_generation.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    ParallelTeam(const ParallelTeam&) = delete;
    ParallelTeam& operator=(const ParallelTeam&) = delete;

    // Runs the n jobs on the calling thread (thread 0) and up to k - 1 kept threads (1 .. k-1),
    // starting those not kept yet, and returns once all are done; throws the first failure.
    // When the system gives fewer threads than asked, those it gave share the jobs.
    void run(std::size_t n, int k, Job job)
    {
        k = ParallelLoop::threadsFor(n, k);
        if (k == 1 || m_busy.exchange(true, std::memory_order_acquire)) {
            for (std::size_t i = 0; i < n; ++i)
                job(i, 0);
            return;
        }
        const Busy busy(m_busy);
        keep(k - 1);
        const unsigned loop = m_generation.load() + 1;
        m_width.store(k, std::memory_order_relaxed);
        m_jobs.open(n, std::move(job), loop);
        m_generation.store(loop);
        if (m_sleeping.load() > 0)
            m_generation.notify_all();
        m_jobs.take(0, loop);
        m_jobs.close();
        awaitTakenJobs();
        m_jobs.rethrowFailure();
    }

    // The spin from the next loop on; between loops, by the thread that runs them.
    void setSpin(std::chrono::nanoseconds spin) { m_spin.store(spin.count(), std::memory_order_relaxed); }

    // Threads kept so far (besides the callers'), and those of them not asleep.
    int keptThreads() const { return int(m_threads.size()); }
    int awakeThreads() const { return keptThreads() - m_sleeping.load(std::memory_order_relaxed); }

private:
    // Starts kept threads up to `count`.
    void keep(int count)
    {
        const unsigned generation = m_generation.load();
        while (int(m_threads.size()) < count) {
            const int thread = int(m_threads.size()) + 1;
            try {
                m_threads.emplace_back([this, thread, generation] { serve(thread, generation); });
            } catch (const std::system_error&) {
                return; // the threads running share the jobs
            }
        }
    }

    // A kept thread: takes part in each loop that counts it in, until the team ends.
    void serve(int thread, unsigned seen)
    {
        for (;;) {
            awaitNextLoop(seen);
            // Counted before it looks at the loop: the caller ends a loop only once no thread
            // that might take one of its jobs is still at work. The number and width read after
            // that are the loop's whose jobs it may take (a later loop's are not its own).
            m_active.fetch_add(1);
            seen = m_generation.load();
            if (m_quit.load()) // the end's number is past every loop's
                return;
            if (thread < m_width.load(std::memory_order_relaxed))
                m_jobs.take(thread, seen);
            if (m_active.fetch_sub(1) == 1 && m_callerWaiting.load())
                m_active.notify_all();
        }
    }

    void awaitNextLoop(unsigned seen)
    {
        if (spinUntil([&] { return m_generation.load(std::memory_order_relaxed) != seen; }))
            return;
        m_sleeping.fetch_add(1); // before the look below: run() then sees it and wakes us
        while (m_generation.load() == seen)
            m_generation.wait(seen);
        m_sleeping.fetch_sub(1);
    }

    // The jobs the kept threads took: the loop is closed, so none takes another.
    void awaitTakenJobs()
    {
        if (spinUntil([&] { return m_active.load(std::memory_order_relaxed) == 0; })) {
            m_active.load(); // orders the jobs' writes before the caller's reads
            return;
        }
        for (int active; (active = m_active.load()) != 0;) {
            m_callerWaiting.store(true);
            m_active.wait(active);
        }
        m_callerWaiting.store(false);
    }

    // True once `ready` holds, false when the spin ran out first. A spinning thread that finds
    // it was stopped for a while (the system gave its core to another) stops spinning: its core
    // is wanted, and a sleeping thread that is woken gets a core sooner than one that spins.
    template <class Ready>
    bool spinUntil(Ready ready) const
    {
        const std::chrono::nanoseconds spin(m_spin.load(std::memory_order_relaxed));
        if (spin <= std::chrono::nanoseconds::zero())
            return ready();
        const bool endless = spin == kSpinUntilNextLoop;
        auto last = std::chrono::steady_clock::now();
        const auto until = endless ? std::chrono::steady_clock::time_point::max() : last + spin;
        for (unsigned turn = 1;; ++turn) {
            if (ready())
                return true;
            pause();
            if (turn % 64 == 0 && !endless) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= until || now - last >= kStopped)
                    return ready();
                last = now;
            }
        }
    }

    static void pause() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    // Gives the team back when its loop is over, however it ends.
    struct Busy {
        explicit Busy(std::atomic<bool>& flag) : flag(flag) {}
        ~Busy() { flag.store(false, std::memory_order_release); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        std::atomic<bool>& flag;
    };

    // Far more than 64 turns of the spin take on a core of its own.
    static constexpr std::chrono::nanoseconds kStopped = std::chrono::microseconds(50);

    std::atomic<std::chrono::nanoseconds::rep> m_spin;
    ParallelJobs m_jobs;
    std::atomic<unsigned> m_generation{0}; // the number of the last loop (one more at the team's end)
    std::atomic<int> m_width{0};           // threads 0 .. width-1 take part in the loop
    std::atomic<int> m_active{0};          // kept threads looking for or doing a job
    std::atomic<int> m_sleeping{0};
    std::atomic<bool> m_callerWaiting{false};
    std::atomic<bool> m_busy{false}; // a loop has the team's threads
    std::atomic<bool> m_quit{false};
    std::vector<std::thread> m_threads;
};
