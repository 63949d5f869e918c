// The window's first open of a survey as the user meets it: the VexalViewer program started on
// a LAS file with an empty cache, timed from its start until it has drawn the survey and saved
// the picture (--screenshot, then it exits), beside what the converter takes for the same
// survey: the Cindrel program making its cache, plus the window opening the survey again from
// the cache the first open made. Goal: the first open takes at most 1.3 times that sum. Each
// figure is the median of the rounds, the programs taking turns; the machine's load is printed
// beside them. The survey is the sample survey generator's (as vx_sample_survey --seed 3
// writes it). Run it under a display (xvfb-run -a -s "-screen 0 1600x1000x24", with
// LIBGL_ALWAYS_SOFTWARE=1), from a Release build: the programs are those beside it.
//   bench_first_open [points=20000000] [folder=temporary] [rounds=3]
#include "SampleSurvey/SampleSurveyGenerator.h"

#include "BenchMeasures.h"
#include "BenchScratch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace benchmeasures;

struct Run {
    double seconds = 0; // 0: it failed
    double peakMB = 0;  // the program's peak resident memory
};

// One run of `program` with `args`, its output thrown away, with the environment given (NAME=
// value entries added to this one's).
Run runProgram(const QString& program, const QStringList& args, const QStringList& environment)
{
    std::vector<std::string> argv{QFile::encodeName(program).toStdString()};
    for (const QString& a : args)
        argv.push_back(QFile::encodeName(a).toStdString());
    std::vector<std::string> added;
    for (const QString& e : environment)
        added.push_back(e.toStdString());
    const ProgramRun run = runQuietly(std::move(argv), std::move(added));
    return {run.ok ? run.seconds : 0, run.peakMB};
}

void writeSurvey(const QString& path, std::uint64_t points)
{
    SampleSurveyOptions options;
    options.seed = 3;
    options.pointCount = points;
    writeSampleSurvey(QFile::encodeName(path).toStdString(), options);
}

double medianOf(const std::vector<Run>& runs)
{
    std::vector<double> s;
    for (const Run& r : runs)
        s.push_back(r.seconds);
    return median(s);
}

double peakOf(const std::vector<Run>& runs)
{
    double peak = 0;
    for (const Run& r : runs)
        peak = std::max(peak, r.peakMB);
    return peak;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 points = argc > 1 ? std::stoll(argv[1]) : 20000000;
    const auto scratch = benchScratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), "first_open_XXXXXX");
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const QString dir = scratch->path();
    const QString bin = QCoreApplication::applicationDirPath();
    std::printf("machine: %d threads usable, load average %.1f\n", QThread::idealThreadCount(), loadAverage());

    const QString las = dir + "/survey.las";
    writeSurvey(las, std::uint64_t(points));
    std::printf("survey: %lld points (sample survey, seed 3), %.0f MB\n", (long long)points,
                double(QFileInfo(las).size()) / 1e6);
    std::fflush(stdout);

    // The window keeps its settings and caches under the user's folders: a folder of the
    // bench's own stands for them, emptied for each first open.
    const QString home = dir + "/home";
    const QStringList environment{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                  "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data"};
    const QString picture = dir + "/window.png";
    const QStringList window{"--screenshot", picture, las};
    const QStringList converter{"-i", las, "-o", dir + "/out/survey.cache"};

    std::vector<Run> first, cached, cindrel;
    const double loadBefore = loadAverage();
    for (int r = 0; r < rounds; ++r) {
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        settleDisk();
        first.push_back(runProgram(bin + "/VexalViewer", window, environment));
        settleDisk();
        cached.push_back(runProgram(bin + "/VexalViewer", window, environment));
        QDir(dir + "/out").removeRecursively();
        QDir().mkpath(dir + "/out");
        settleDisk();
        cindrel.push_back(runProgram(bin + "/Cindrel", converter, {}));
        std::printf("  round %d: first open %.2f s, open from cache %.2f s, Cindrel %.2f s\n", r + 1,
                    first.back().seconds, cached.back().seconds, cindrel.back().seconds);
        std::fflush(stdout);
    }
    const double f = medianOf(first), c = medianOf(cached), k = medianOf(cindrel);
    const double mp = double(points) / 1e6;
    std::printf("window's first open (start to picture, empty cache): %.2f s (%.1f M pts/s), peak %.0f MB\n", f,
                f > 0 ? mp / f : 0.0, peakOf(first));
    std::printf("window's open from its cache: %.2f s, peak %.0f MB\n", c, peakOf(cached));
    std::printf("Cindrel making the cache: %.2f s (%.1f M pts/s), peak %.0f MB\n", k, k > 0 ? mp / k : 0.0,
                peakOf(cindrel));
    std::printf("first open / (Cindrel + open from cache): %.2f (goal at most 1.30); median of %d; load %.1f-%.1f\n",
                c + k > 0 ? f / (c + k) : 0.0, rounds, loadBefore, loadAverage());
    return f > 0 && c > 0 && k > 0 ? 0 : 1;
}
