#pragma once
// What every benchmark prints beside its figures: the peak resident memory of the process, the
// machine's load, and the references measured in the same run (a plain read() of a file from the
// page cache, a copy of it). Linux only; a figure the kernel does not offer is 0.
#include <fcntl.h>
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

// The one-minute load average: figures of a shared machine compare only at similar loads.
inline double loadAverage()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds of reading the whole file through read() into one 256 KiB buffer, touching nothing (a
// buffer that stays in the CPU cache makes the fastest copy out of the page cache): the best of
// `runs`; 0 when the file cannot be opened.
inline double plainReadSeconds(const std::string& path, int runs = 3)
{
    std::vector<char> buffer(256 << 10);
    double best = 0.0;
    for (int i = 0; i < runs; ++i) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return 0.0;
        const auto start = std::chrono::steady_clock::now();
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        const double s = secondsSince(start);
        ::close(fd);
        best = i == 0 ? s : std::min(best, s);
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

} // namespace benchmeasures
