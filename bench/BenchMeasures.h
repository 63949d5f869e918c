#pragma once
// What every benchmark prints beside its figures: the peak resident memory of the process, the
// machine's load, and the references measured in the same run (a plain read() of a file from the
// page cache, a copy of it). Linux only; a figure the kernel does not offer is 0.
#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace benchmeasures {

// Resets the peak resident size the kernel keeps for this process ("5" to clear_refs, Linux 4.0
// and later), so that each figure gets its own peak.
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident size since the last reset, in MB.
inline double peakMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0.0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0.0;
}

// The resident size now, in MB.
inline double residentMB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0.0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0.0;
}

// The one-minute load average: figures of a shared machine compare only at similar loads.
inline double loadAverage()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

// The median of the values (the mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Processor time (user and system) of the whole process, every thread, in seconds.
inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Processor time of the calling thread alone: on a shared machine, figures of one thread compare
// by it rather than by the clock.
inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// While it lives, the process runs on one core (the first it may use): the threads it starts
// meanwhile inherit that. The earlier set of cores comes back at its end.
class OneCore {
public:
    OneCore()
    {
        m_saved = sched_getaffinity(0, sizeof(m_before), &m_before) == 0;
        if (!m_saved)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &m_before)) {
                CPU_SET(c, &one);
                break;
            }
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~OneCore()
    {
        if (m_saved)
            sched_setaffinity(0, sizeof(m_before), &m_before);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t m_before;
    bool m_saved = false;
};

// Writes back what earlier steps left dirty in the page cache (a copy of a large file, say), so
// that a timed run that writes files is not charged with it.
inline void settleDisk() { ::sync(); }

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds of reading the whole file through read() into one 256 KiB buffer, touching nothing (a
// buffer that stays in the CPU cache makes the fastest copy out of the page cache): the best of
// `runs`; 0 when the file cannot be opened. With `cpuSeconds`, also the best processor time of
// the reading thread.
inline double plainReadSeconds(const std::string& path, int runs = 3, double* cpuSeconds = nullptr)
{
    std::vector<char> buffer(256 << 10);
    double best = 0.0;
    for (int i = 0; i < runs; ++i) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return 0.0;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        const double s = secondsSince(start);
        const double cpu = threadCpuSeconds() - cpuStart;
        ::close(fd);
        best = i == 0 ? s : std::min(best, s);
        if (cpuSeconds)
            *cpuSeconds = i == 0 ? cpu : std::min(*cpuSeconds, cpu);
    }
    return best;
}

// Seconds of copying the file beside itself (the best of `runs`); the copy is removed.
inline double copySeconds(const std::string& path, int runs = 3)
{
    const std::string copy = path + ".copy";
    double best = 0.0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        const double s = secondsSince(start);
        std::filesystem::remove(copy);
        best = i == 0 ? s : std::min(best, s);
    }
    return best;
}

// Seconds of copying the file beside itself with large reads and writes, synced to the disk as
// a safe rewrite of the file must be (the best of `runs`); the copy is removed. 0 when either
// file cannot be opened.
inline double syncedCopySeconds(const std::string& path, int runs = 1)
{
    const std::string copy = path + ".copy";
    std::vector<char> buffer(8 << 20);
    double best = 0.0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int in = ::open(path.c_str(), O_RDONLY);
        const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) {
            if (in >= 0)
                ::close(in);
            if (out >= 0)
                ::close(out);
            return 0.0;
        }
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
            if (::write(out, buffer.data(), size_t(n)) != n)
                break;
        ::fsync(out);
        ::close(in);
        ::close(out);
        const double s = secondsSince(start);
        std::filesystem::remove(copy);
        best = i == 0 ? s : std::min(best, s);
    }
    return best;
}

} // namespace benchmeasures
