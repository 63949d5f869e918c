#pragma once
// A thread of its own for one cube build. The builder writes its cube files through the open-file
// pool of the thread it runs on, so every step of a build (starting it, the points, closing,
// shuffling or dropping it) runs on this one thread, in the order given, while the thread that
// reads and prepares the points goes on with the next ones. A step is handed over as a function
// owning what it needs, or pointing at buffers its caller leaves alone until the step is done
// (wait() for its ticket). Made, fed and destroyed by one thread; the destructor runs the steps
// still queued and waits for the thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class CubeBuildThread {
public:
    using Ticket = std::uint64_t;

    CubeBuildThread();
    ~CubeBuildThread();
    CubeBuildThread(const CubeBuildThread&) = delete;
    CubeBuildThread& operator=(const CubeBuildThread&) = delete;

    // Queues a step and returns its ticket at once. Once a queued step has failed, the ones
    // queued after it until wait() throws the failure are skipped (their buffers are free as
    // soon as they would have run); those queued after that run again.
    Ticket post(std::function<void()> step);
    // Waits until the step of `ticket` and those before it are done, then throws the failure of
    // a queued step not thrown yet.
    void wait(Ticket ticket);
    // Runs a step after those queued, whether or not one of them failed, and waits for it: its
    // own failure is thrown here. For the steps that end a build (closing or dropping it).
    void run(const std::function<void()>& step);

private:
    struct Step {
        Ticket ticket = 0;
        std::function<void()> work;
        bool always = false;
        std::exception_ptr* failure = nullptr; // where an `always` step leaves its failure
    };
    Ticket enqueue(Step step);
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Step> m_steps;
    Ticket m_queued = 0; // tickets handed out
    Ticket m_done = 0;   // steps finished, in order
    std::exception_ptr m_failure; // of a queued step, not thrown yet
    Ticket m_skipThrough = 0;     // queued steps up to this one are skipped after a failure
    bool m_stop = false;
    std::thread m_thread;
};
