// One automatic classification of a survey file the way the window runs it, in a process of its
// own: the controller with its worker thread of lowest priority and a fresh library object, the
// GUI thread waiting in an event loop as in the modal wait dialog, every step announced to it.
// bench_classification_wait runs it in place of the library's own runner (--runner=), so that
// the window's path is measured on an idle machine and beside busy processes.
//
//   bench_auto_class_runner SURVEY
//
// SURVEY is a survey file of bench_classification_runner (its format is described there). Prints
// the runner's line: seconds S processor P peak M hash H library PATH, from the call of
// classifyPoints to its return.

#include "AutoClass/AutoClassController.h"
#include "AutoClass/QuillantLibrary.h"
#include "BenchLoopWait.h"
#include "BenchMeasures.h"
#include "classification/BenchSurveyFile.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_auto_class_runner SURVEY\n");
        return 1;
    }
    benchsurveyfile::Survey survey;
    std::string problem;
    if (!benchsurveyfile::read(argv[1], survey, problem)) {
        std::fprintf(stderr, "bench_auto_class_runner: %s\n", problem.c_str());
        return 1;
    }
    const int n = survey.count();
    std::unique_ptr<bool[]> last(new bool[std::size_t(n)]);
    for (int i = 0; i < n; ++i)
        last[std::size_t(i)] = survey.last[std::size_t(i)] != 0;
    // The window's class codes; the survey file's signed shorts hold the same 16 bits.
    std::vector<ClassCode> classes(survey.classes.begin(), survey.classes.end());
    const int figures = benchsurveyfile::keepFiguresOutput();

    BenchLoopWait wait;
    const double cpu0 = benchmeasures::processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        AutoClassController controller(&QuillantLibrary::make, wait);
        controller.setParams(AutoClassControllerParams());
        controller.classifyPoints(classes.data(), survey.xyz.data(), last.get(), n);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = benchmeasures::processCpuSeconds() - cpu0;
    std::copy(classes.begin(), classes.end(), survey.classes.begin());
    if (!benchsurveyfile::printFigures(figures, seconds, cpu, benchmeasures::peakMemoryMB(),
                                       benchsurveyfile::classesHash(survey.classes.data(), n)))
        return 1;
    return 0;
}
