// One automatic classification of a survey file, in a process of its own: bench_classification
// runs it for each survey, once built against the library as it stands and once against the
// library as an earlier commit had it (build_reference.sh), so that both sides run the same
// calls on the same points. It uses only the library's exported interface, which both share.
//
//   bench_classification_runner SURVEY
//
// SURVEY, as bench_classification writes it: the 8 bytes "QSURVEY1", the point count n as a
// 64-bit integer, then n x 3 floats (x, y, z), n bytes of last-return flags and n 16-bit input
// classes, all in the machine's byte order. The threads come from OMP_NUM_THREADS.
//
// Prints one line on standard output:
//   seconds S processor P peak M hash H library PATH
// the wall time of the library's calls (clear, load, run, save), the processor time of the
// process over them (all threads), the peak resident memory in MB, the FNV-1a hash of the
// classes it returned and the file of the library that ran (so that a run shows which library
// it measured: LD_LIBRARY_PATH would put another in its place). The library's own lines go to /dev/null. Exit code 1 for an unreadable
// survey (the reason on standard error).

#include "classification/Calssification_Controll.h"

#include <fcntl.h>
#include <link.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

double processorSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + 1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double peakMemoryMB()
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

// The file of the classification library loaded (the exported data symbol would not tell: an
// executable that refers to it holds its own copy).
std::string libraryFile()
{
    std::string file = "unknown";
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libquillant")) {
                *static_cast<std::string*>(found) = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &file);
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_classification_runner SURVEY\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    char magic[8] = {};
    std::int64_t count = 0;
    in.read(magic, 8);
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    in.seekg(0, std::ios::end);
    const std::int64_t size = in.good() ? static_cast<std::int64_t>(in.tellg()) : -1;
    if (!in || std::memcmp(magic, "QSURVEY1", 8) != 0 || count <= 0 || count > INT32_MAX
        || size != 16 + count * (3 * 4 + 1 + 2)) {
        std::fprintf(stderr, "bench_classification_runner: %s is no survey file of bench_classification\n", argv[1]);
        return 1;
    }
    const int n = static_cast<int>(count);
    std::vector<float> xyz(3 * static_cast<std::size_t>(n));
    std::unique_ptr<bool[]> last(new bool[n]);
    std::vector<short> input(n), classes(n);
    std::vector<std::uint8_t> flags(n);
    in.seekg(16);
    in.read(reinterpret_cast<char*>(xyz.data()), static_cast<std::streamsize>(xyz.size() * sizeof(float)));
    in.read(reinterpret_cast<char*>(flags.data()), n);
    in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(n * sizeof(short)));
    if (!in) {
        std::fprintf(stderr, "bench_classification_runner: %s ends early\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < n; ++i)
        last[i] = flags[i] != 0;
    classes = input;

    // The library prints on standard output: the figures keep a descriptor of their own.
    std::fflush(stdout);
    const int figures = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);

    const double cpu0 = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        Calssification_Controll controller;
        controller.set_message_level(0);
        controller.clear_memory();
        controller.loadBufferData(xyz.data(), input.data(), last.get(), n);
        controller.run(ALL_CLASSES);
        controller.saveClassesToBuffer(classes.data(), n);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processorSeconds() - cpu0;
    std::fflush(stdout);

    std::uint64_t hash = 1469598103934665603ull;
    for (short c : classes) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ull;
    }
    const std::string library = libraryFile();
    char line[1200];
    const int length = std::snprintf(line, sizeof line, "seconds %.4f processor %.4f peak %.1f hash %016llx library %s\n",
                                     seconds, cpu, peakMemoryMB(), static_cast<unsigned long long>(hash), library.c_str());
    if (length < 0 || length >= static_cast<int>(sizeof line))
        return 1;
    if (write(figures, line, static_cast<std::size_t>(length)) != length)
        return 1;
    return 0;
}
