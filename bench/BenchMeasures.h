#pragma once
// What every benchmark prints beside its figures: the peak resident memory of the process, the
// machine's load, and the references measured in the same run (a plain read() of a file from the
// page cache, a copy of it). Linux only; a figure the kernel does not offer is 0.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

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

// A program run as the user runs it, its output thrown away: wall seconds from its start to its
// exit, the processor seconds of all its threads, its peak resident memory.
struct ProgramRun {
    bool ok = false; // started and exited with 0
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMB = 0;
};

// Runs argv[0] with `argv` and this environment plus the NAME=value entries of `added`.
inline ProgramRun runQuietly(std::vector<std::string> argv, std::vector<std::string> added = {})
{
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    // An added entry takes the place of this environment's of the same name: the C library's
    // getenv would find the first of two.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(added.begin(), added.end(), [&](const std::string& a) { return a.rfind(name, 0) == 0; }))
            env.push_back(entry);
    }
    env.insert(env.end(), added.begin(), added.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    ProgramRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = secondsSince(start);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

} // namespace benchmeasures
