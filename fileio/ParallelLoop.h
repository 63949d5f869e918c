#pragma once
// The one parallel loop of the programs: jobs 0 .. n-1 on up to k threads, each thread taking
// the next index not yet taken, so that jobs of uneven cost share out by themselves. The first
// exception a job throws is kept and thrown to the one who waits, once every thread has ended;
// no job begins after it. It lives in the lowest layer so that every pass, from the file
// writer's syncs to the cube counts and shuffles of a conversion, shares it.
//
// run() takes the calling thread for one of the k; start() runs all k in the background until
// join(). A loop object is started and joined by one thread; stop() may come from any thread.
// When the system gives fewer threads than asked, those it gave share the jobs.
//
// ParallelTeam (ParallelTeam.h) runs the same jobs on threads it keeps from loop to loop, for
// passes made of many short loops; both take their jobs through ParallelJobs.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// The jobs of one loop and how a thread takes them: the next index not yet taken, the first
// failure kept, and none taken once the loop is closed (by that failure, or by stop()). A loop
// opened under a number is taken from only by threads that name that number, so that a thread
// still looking at an earlier loop takes nothing of the next one. Opened by the one thread
// that waits for the loop; taken from and closed on any thread.
class ParallelJobs {
public:
    using Job = std::function<void(std::size_t index, int thread)>;

    // The loop's n jobs, under the number `loop`; no thread may be running a job of the earlier
    // loop any more.
    void open(std::size_t n, Job job, std::uint32_t loop = 0)
    {
        m_job = std::move(job);
        m_failure = nullptr;
        m_n.store(std::min<std::size_t>(n, kIndexes), std::memory_order_relaxed);
        m_next.store(ticket(loop, 0)); // last: a thread that finds it open finds the job and its count
    }

    // No job begins from now on; the jobs under way end as they do. Thread-safe.
    void close() noexcept { m_next.fetch_or(kClosed); }

    // Takes jobs of loop `loop` until none is left, as the loop's thread `thread`. Thread-safe.
    void take(int thread, std::uint32_t loop = 0)
    {
        const std::uint64_t mine = ticket(loop, 0);
        std::uint64_t next = m_next.load();
        for (;;) {
            // The count is read only for an open loop of this number: a closed one's index is
            // past any count, and the count may be the next loop's already.
            if ((next & ~kIndexMask) != mine || (next & kIndexMask) >= m_n.load(std::memory_order_relaxed))
                return;
            if (!m_next.compare_exchange_weak(next, next + 1))
                continue;
            try {
                m_job(std::size_t(next & kIndexMask), thread);
            } catch (...) {
                const std::lock_guard lock(m_failureMutex);
                if (!m_failure)
                    m_failure = std::current_exception();
                close();
            }
            next = m_next.load();
        }
    }

    // Throws the first failure of a job (once all the loop's threads have ended), and forgets it.
    void rethrowFailure()
    {
        if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
            std::rethrow_exception(failure);
    }
    void forgetFailure() noexcept { m_failure = nullptr; }

private:
    // A ticket: the loop's number in the high bits, the next index in the low ones, with one
    // bit above any index a loop can have set once it is closed.
    static constexpr int kIndexBits = 44;
    static constexpr std::uint64_t kIndexMask = (std::uint64_t(1) << kIndexBits) - 1;
    static constexpr std::uint64_t kClosed = std::uint64_t(1) << (kIndexBits - 1);
    static constexpr std::size_t kIndexes = std::size_t(kClosed); // jobs a loop can have
    static constexpr std::uint64_t ticket(std::uint32_t loop, std::uint64_t index)
    {
        return (std::uint64_t(loop) << kIndexBits) | index;
    }

    std::atomic<std::size_t> m_n{0};
    std::atomic<std::uint64_t> m_next{kClosed};
    std::mutex m_failureMutex;
    std::exception_ptr m_failure;
    Job m_job;
};

class ParallelLoop {
public:
    // Job `index` on the loop's thread `thread` (0 .. k-1: what a thread keeps of its own, such
    // as buffers, is found by it).
    using Job = ParallelJobs::Job;
    // Called on each thread once it takes no more jobs, also after a failure (to close what
    // the thread holds open).
    using ThreadEnd = std::function<void(int thread)>;

    ParallelLoop() = default;
    ~ParallelLoop() { halt(); }
    ParallelLoop(const ParallelLoop&) = delete;
    ParallelLoop& operator=(const ParallelLoop&) = delete;

    // Threads worth giving n jobs, at most k: never more than there are jobs, at least one.
    static int threadsFor(std::size_t n, int k)
    {
        return int(std::clamp<std::size_t>(n, 1, std::size_t(std::max(k, 1))));
    }

    // Runs the n jobs on the calling thread and up to k - 1 more, and returns once all are done;
    // throws the first failure.
    static void run(std::size_t n, int k, Job job, ThreadEnd end = {})
    {
        ParallelLoop loop;
        loop.m_jobs.open(n, std::move(job));
        loop.m_end = std::move(end);
        loop.launch(threadsFor(n, k), 1);
        loop.work(0);
        loop.join();
    }

    // Starts the n jobs on up to k threads of the loop's own and returns at once. Throws
    // std::system_error when not one thread can be had.
    void start(std::size_t n, int k, Job job, ThreadEnd end = {})
    {
        halt();
        m_jobs.open(n, std::move(job));
        m_end = std::move(end);
        launch(threadsFor(n, k), 0);
        if (m_threads.empty())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "ParallelLoop::start - no thread");
    }

    // No job begins from now on; the jobs under way end as they do. Thread-safe.
    void stop() noexcept { m_jobs.close(); }

    // Waits for the threads, then throws the first failure of a job.
    void join()
    {
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
        m_jobs.rethrowFailure();
    }

private:
    // Threads first .. k-1 of the loop.
    void launch(int k, int first)
    {
        for (int t = first; t < k; ++t) {
            try {
                m_threads.emplace_back([this, t] { work(t); });
            } catch (const std::system_error&) {
                break; // the threads running share the jobs
            }
        }
    }

    void work(int thread)
    {
        m_jobs.take(thread);
        if (m_end)
            m_end(thread);
    }

    // Stops and joins, dropping a failure nobody waits for.
    void halt() noexcept
    {
        stop();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
        m_jobs.forgetFailure();
    }

    ParallelJobs m_jobs;
    ThreadEnd m_end;
    std::vector<std::thread> m_threads;
};
