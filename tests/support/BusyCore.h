#pragma once
// A core of this process's shared with busy programs, for running a program on it as on a
// loaded machine: `loops` threads pinned to the core spin until the object goes, and never
// longer than `bound` (a test that fails on the way leaves nothing spinning). A thread made
// to run on the core while a RunOnCore lives (the test's own) starts its programs there: a
// process takes the mask of the thread that started it, and its threads take its own.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vxtest {

class BusyCore {
public:
    BusyCore(int loops, std::chrono::seconds bound)
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof(allowed), &allowed);
        for (int c = CPU_SETSIZE - 1; c >= 0 && m_cpu < 0; --c)
            if (CPU_ISSET(c, &allowed))
                m_cpu = c;
        const auto end = std::chrono::steady_clock::now() + bound;
        for (int i = 0; i < loops; ++i)
            m_loops.emplace_back([this, end] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(m_cpu, &one);
                pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
                volatile unsigned long spins = 0;
                while (!m_stop.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < end)
                    for (int k = 0; k < 100000; ++k)
                        spins = spins + 1;
            });
    }
    ~BusyCore()
    {
        m_stop = true;
        for (std::thread& loop : m_loops)
            loop.join();
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

    int cpu() const { return m_cpu; }

private:
    int m_cpu = -1;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_loops;
};

// The calling thread runs on core `cpu` while it lives, then where it ran before.
class RunOnCore {
public:
    explicit RunOnCore(int cpu)
    {
        CPU_ZERO(&m_before);
        pthread_getaffinity_np(pthread_self(), sizeof(m_before), &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
    }
    ~RunOnCore() { pthread_setaffinity_np(pthread_self(), sizeof(m_before), &m_before); }
    RunOnCore(const RunOnCore&) = delete;
    RunOnCore& operator=(const RunOnCore&) = delete;

private:
    cpu_set_t m_before;
};

} // namespace vxtest
