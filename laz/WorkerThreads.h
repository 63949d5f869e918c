#pragma once
// Starting and stopping the decoding workers of a pipeline that hands its work out in file
// order (the LAZ chunk pipeline and the LAS layer's block pipeline).
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vx::laz {

// Starts `count` threads running `body`. Out of threads, the ones already running will do;
// with none, rethrows, leaving nothing joinable behind (a constructor that throws must not).
template <class Body>
void startWorkers(std::vector<std::thread>& workers, unsigned count, Body body)
{
    workers.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i)
            workers.emplace_back(body);
    } catch (const std::system_error&) {
        if (workers.empty())
            throw;
    }
}

// Raises `stop` under `mutex`, wakes every worker waiting on `workAvailable` and joins them.
inline void stopWorkers(std::vector<std::thread>& workers, std::mutex& mutex, bool& stop,
                        std::condition_variable& workAvailable)
{
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    workAvailable.notify_all();
    for (auto& w : workers)
        w.join();
}

} // namespace vx::laz
