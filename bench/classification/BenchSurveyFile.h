#pragma once
// The survey file the classification runners read (bench_classification_runner, and
// bench_auto_class_runner for the window's path) and the benchmarks write, and the one line a
// runner prints. Plain C++ and the C library only: build_reference.sh builds the runner, with
// this header beside it, against the library of an earlier commit.
//
// SURVEY: the 8 bytes "QSURVEY1", the point count n as a 64-bit integer, then n x 3 floats
// (x, y, z), n bytes of last-return flags and n 16-bit input classes, all in the machine's
// byte order.
//
// The runner's line: seconds S processor P peak M hash H library PATH; runRunner starts a
// runner and reads it.

#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace benchsurveyfile {

struct Survey {
    std::vector<float> xyz;
    std::vector<std::uint8_t> last;
    std::vector<short> classes;
    int count() const { return static_cast<int>(last.size()); }
};

// Writes the points, every one unclassified (class 1) on input; throws naming `path`.
inline void write(const std::string& path, const std::vector<float>& xyz, const std::vector<std::uint8_t>& last)
{
    const std::int64_t n = static_cast<std::int64_t>(last.size());
    if (n == 0 || xyz.size() != 3 * last.size())
        throw std::runtime_error(path + ": no survey to write");
    const std::vector<short> classes(last.size(), 1);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write("QSURVEY1", 8);
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(reinterpret_cast<const char*>(xyz.data()), static_cast<std::streamsize>(xyz.size() * sizeof(float)));
    out.write(reinterpret_cast<const char*>(last.data()), static_cast<std::streamsize>(last.size()));
    out.write(reinterpret_cast<const char*>(classes.data()), static_cast<std::streamsize>(n * sizeof(short)));
    if (!out.flush())
        throw std::runtime_error(path + ": cannot write the survey");
}

// Reads a survey file whose size is what its count says; false with `problem` otherwise.
inline bool read(const std::string& path, Survey& s, std::string& problem)
{
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    std::int64_t count = 0;
    in.read(magic, 8);
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    in.seekg(0, std::ios::end);
    const std::int64_t size = in.good() ? static_cast<std::int64_t>(in.tellg()) : -1;
    if (!in || std::memcmp(magic, "QSURVEY1", 8) != 0 || count <= 0 || count > INT32_MAX
        || size != 16 + count * (3 * 4 + 1 + 2)) {
        problem = path + " is no survey file of the classification benchmarks";
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    s.xyz.resize(3 * n);
    s.last.resize(n);
    s.classes.resize(n);
    in.seekg(16);
    in.read(reinterpret_cast<char*>(s.xyz.data()), static_cast<std::streamsize>(s.xyz.size() * sizeof(float)));
    in.read(reinterpret_cast<char*>(s.last.data()), static_cast<std::streamsize>(n));
    in.read(reinterpret_cast<char*>(s.classes.data()), static_cast<std::streamsize>(n * sizeof(short)));
    if (!in) {
        problem = path + " ends early";
        return false;
    }
    return true;
}

// The library prints on standard output: the runner's line keeps a descriptor of its own, and
// standard output goes to /dev/null. Returns that descriptor.
inline int keepFiguresOutput()
{
    std::fflush(stdout);
    const int figures = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    return figures;
}

// The FNV-1a hash of the classes a run gave.
inline std::uint64_t classesHash(const short* classes, int n)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < n; ++i) {
        hash ^= static_cast<std::uint16_t>(classes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The file of the classification library loaded (the exported data symbol would not tell: an
// executable that refers to it holds its own copy).
inline std::string libraryFile()
{
    std::string file = "unknown";
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libquillant.")) {
                *static_cast<std::string*>(found) = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &file);
    return file;
}

// The runner's line on `figures`; false when it cannot be written whole.
inline bool printFigures(int figures, double seconds, double processor, double peakMB, std::uint64_t hash)
{
    std::fflush(stdout);
    char line[1200];
    const int length = std::snprintf(line, sizeof line, "seconds %.4f processor %.4f peak %.1f hash %016llx library %s\n",
                                     seconds, processor, peakMB, static_cast<unsigned long long>(hash),
                                     libraryFile().c_str());
    return length > 0 && length < static_cast<int>(sizeof line) && ::write(figures, line, std::size_t(length)) == length;
}


struct RunnerLine {
    double seconds = 0.0, processor = 0.0, peak = 0.0;
    std::string hash, library;
};

// One run of `runner SURVEY` in a process of its own, with this environment less the variables
// whose "NAME=" prefixes are in `dropped`, plus `added`; pinned to processor `pin` unless it is
// negative. Throws when the runner fails or prints no line.
inline RunnerLine runRunner(const std::string& runner, const std::string& survey, const std::vector<std::string>& dropped,
                            const std::vector<std::string>& added, int pin = -1)
{
    // Everything the child needs is made before the fork: it only redirects, pins and starts.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const std::string& name : dropped)
            keep = keep && std::strncmp(*e, name.c_str(), name.size()) != 0;
        if (keep)
            env.emplace_back(*e);
    }
    env.insert(env.end(), added.begin(), added.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(runner.c_str()), const_cast<char*>(survey.c_str()), nullptr};
    cpu_set_t one;
    CPU_ZERO(&one);
    if (pin >= 0)
        CPU_SET(pin, &one);
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("no pipe for the runner");
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (pin >= 0)
            sched_setaffinity(0, sizeof one, &one);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    RunnerLine line;
    char hash[32] = {};
    char library[1024] = {};
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || std::sscanf(text.c_str(), "seconds %lf processor %lf peak %lf hash %31s library %1023s", &line.seconds,
                       &line.processor, &line.peak, hash, library)
               != 5)
        throw std::runtime_error(runner + " failed on " + survey + " (" + text + ")");
    line.hash = hash;
    line.library = library;
    return line;
}

} // namespace benchsurveyfile
