// One automatic classification of a survey file, in a process of its own: bench_classification
// runs it for each survey, once built against the library as it stands and once against the
// library as an earlier commit had it (build_reference.sh), so that both sides run the same
// calls on the same points. It uses only the library's exported interface, which both share.
//
//   bench_classification_runner SURVEY
//
// SURVEY, as bench_classification writes it (BenchSurveyFile.h describes the format). The
// threads come from OMP_NUM_THREADS.
//
// Prints one line on standard output:
//   seconds S processor P peak M hash H library PATH
// the wall time of the library's calls (clear, load, run, save), the processor time of the
// process over them (all threads), the peak resident memory in MB, the FNV-1a hash of the
// classes it returned and the file of the library that ran (so that a run shows which library
// it measured: LD_LIBRARY_PATH would put another in its place). The library's own lines go to /dev/null. Exit code 1 for an unreadable
// survey (the reason on standard error).

#include "BenchSurveyFile.h"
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

} // namespace

// This runner is built against the library of earlier commits too, a few of whose interfaces
// took the classes as ClassCode in place of signed shorts: the survey's array converts to
// whichever 16-bit type the interface names, the same two bytes either way.
struct ClassArray {
    short* data;
    template <class T>
    operator T*() const
    {
        static_assert(sizeof(T) == sizeof(short));
        return reinterpret_cast<T*>(data);
    }
};

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_classification_runner SURVEY\n");
        return 1;
    }
    benchsurveyfile::Survey survey;
    std::string problem;
    if (!benchsurveyfile::read(argv[1], survey, problem)) {
        std::fprintf(stderr, "bench_classification_runner: %s\n", problem.c_str());
        return 1;
    }
    const int n = survey.count();
    std::unique_ptr<bool[]> last(new bool[n]);
    for (int i = 0; i < n; ++i)
        last[i] = survey.last[std::size_t(i)] != 0;
    std::vector<short> classes = survey.classes;
    const int figures = benchsurveyfile::keepFiguresOutput();

    const double cpu0 = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        Calssification_Controll controller;
        controller.set_message_level(0);
        controller.clear_memory();
        controller.loadBufferData(survey.xyz.data(), ClassArray{survey.classes.data()}, last.get(), n);
        controller.run(ALL_CLASSES);
        controller.saveClassesToBuffer(ClassArray{classes.data()}, n);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processorSeconds() - cpu0;
    if (!benchsurveyfile::printFigures(figures, seconds, cpu, peakMemoryMB(), benchsurveyfile::classesHash(classes.data(), n)))
        return 1;
    return 0;
}
