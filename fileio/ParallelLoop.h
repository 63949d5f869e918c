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
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

class ParallelLoop {
public:
    // Job `index` on the loop's thread `thread` (0 .. k-1: what a thread keeps of its own, such
    // as buffers, is found by it).
    using Job = std::function<void(std::size_t index, int thread)>;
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
        loop.m_n = n;
        loop.m_job = std::move(job);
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
        m_n = n;
        m_next = 0;
        m_failure = nullptr;
        m_job = std::move(job);
        m_end = std::move(end);
        launch(threadsFor(n, k), 0);
        if (m_threads.empty())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "ParallelLoop::start - no thread");
    }

    // No job begins from now on; the jobs under way end as they do. Thread-safe.
    void stop() noexcept { m_next.store(m_n); }

    // Waits for the threads, then throws the first failure of a job.
    void join()
    {
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
        if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
            std::rethrow_exception(failure);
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
        for (std::size_t i; (i = m_next.fetch_add(1)) < m_n;) {
            try {
                m_job(i, thread);
            } catch (...) {
                const std::lock_guard lock(m_failureMutex);
                if (!m_failure)
                    m_failure = std::current_exception();
                stop();
            }
        }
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
        m_failure = nullptr;
    }

    std::size_t m_n = 0;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_failureMutex;
    std::exception_ptr m_failure;
    Job m_job;
    ThreadEnd m_end;
    std::vector<std::thread> m_threads;
};
