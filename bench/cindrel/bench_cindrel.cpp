// Conversion rates of the converter: a generated LAS survey to text, the text back to LAS,
// and the LAS survey to a cube cache, each with its points per second and peak memory,
// beside a baseline of the same run (reading the input alone); the cache conversion also beside
// a plain read() of the file and a copy of it, measured in the same run (goal: at least
// 20 M points/s on 8 cores, at most twice the copy's time), with the machine's load. The cache
// conversion runs on one core and on all of them, each with its processor time, for the
// generated survey and for a real-shaped one (a real airborne tile of the shared test data
// repeated to the same number of points), which makes more and smaller cubes. Last, the
// Cindrel program as a user runs it, timed from its start to its exit, beside the same
// conversion in this process: real-shaped surveys of half the points and of all of them (10 M
// and 20 M by default) and a tile of 110,000 points (goal: 20 M points/s on 8 cores for the
// surveys, under 0.1 s for the tile). The real-shaped surveys: a tile of point format 0 (20-byte
// records, no colour, no GPS time) and an airborne tile of point format 3 (34-byte records with
// GPS times, as most airborne deliveries are) three times: with its own colours, which are all 0,
// with an orthophoto's 8-bit colours laid on its points, and with 16-bit ones and the copies side
// by side (a contiguous survey over many cubes of one layer) rather than as separate sites.
//   bench_cindrel [points=20000000] [directory=temporary] [all|cache|program|survey] [survey name]
//                 "cache": the cache conversions alone, without the text ones; "program": the
//                 program's figures alone; "survey": only writes the real-shaped surveys to
//                 <directory>/<name>.las (real: format 0; real3: format 3, colours 0; real3rgb8,
//                 real3rgb16: orthophoto colours) and keeps them, to time or profile the program by
//                 hand. A survey name keeps only that real-shaped survey.
//   bench_cindrel <points> <directory> program <survey name> <baseline Cindrel>
//                 the program's figures beside another build of the program (an earlier
//                 converter), the two taking turns on the same surveys.
#include "cindrel/AppDirectory.h"
#include "cindrel/asciiCloudReader.h"
#include "cindrel/threadFactory.h"
#include "Common/Logging.h"
#include "las/LasReader.h"
#include "SampleSurvey/SampleSurveyGenerator.h"

#include "BenchMeasures.h"
#include "BenchScratch.h"
#include "BenchSurvey.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace benchmeasures;

// The real-shaped surveys: a real tile of the shared test data each, how it is laid out and
// coloured, and what it is.
struct RealTile {
    const char* relative; // in the shared test data
    const char* survey;   // as the figures name it
    const char* file;     // the survey's file name in the work folder
    benchsurvey::RealShape shape;
};
using Colours = benchsurvey::RealShape::Colours;
constexpr RealTile kRealTiles[] = {
    {"isprs/samp11.las", "real-shaped, format 0", "real", {}},
    {"las/pdal-4_6_crop.las", "real-shaped, format 3 (GPS time, colours all 0)", "real3", {}},
    {"las/pdal-4_6_crop.las", "real-shaped, format 3 (GPS time, 8-bit orthophoto colours)", "real3rgb8",
     {Colours::Orthophoto8, false}},
    {"las/pdal-4_6_crop.las", "real-shaped, format 3 (GPS time, 16-bit orthophoto colours, tiles side by side)",
     "real3rgb16", {Colours::Orthophoto16, true}},
};

double lasReadRate(const QString& path)
{
    QElapsedTimer t;
    t.start();
    LasReader reader(QFile::encodeName(path).toStdString());
    LasPointBlock block;
    std::uint64_t n = 0;
    while (std::size_t got = reader.readBlock(block))
        n += got;
    return double(n) / (double(t.nsecsElapsed()) / 1e9);
}

double textLineRate(const QString& path)
{
    QElapsedTimer t;
    t.start();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    std::vector<char> buffer(1 << 20);
    qint64 lines = 0;
    qint64 got = 0;
    while ((got = f.read(buffer.data(), qint64(buffer.size()))) > 0)
        for (const char* p = buffer.data(); (p = static_cast<const char*>(
                                                 std::memchr(p, '\n', size_t(buffer.data() + got - p))));
             ++p)
            ++lines;
    return double(lines) / (double(t.nsecsElapsed()) / 1e9);
}

// One pass of the text reader over the file (the scan of the first pass of a conversion).
void textRead(const QString& path, double baseline)
{
    resetPeakMemory();
    QElapsedTimer t;
    t.start();
    asciiCloudReader reader;
    reader.openFile(path);
    const qint64 n = reader.getPointNumber();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    std::printf("text read: %.2f M lines/s, %.1f s, peak memory %.0f MB (line split: %.2f M "
                "lines/s, %.0f %%)\n",
                double(n) / seconds / 1e6, seconds, peakMemoryMB(), baseline / 1e6,
                100.0 * double(n) / seconds / baseline);
    std::fflush(stdout);
}

double convert(const char* what, const QString& input, const QString& output, qint64 points,
               double baseline, const char* baselineName)
{
    const double loadBefore = loadAverage();
    threadFactory factory;
    settleDisk();
    resetPeakMemory();
    QElapsedTimer t;
    t.start();
    const double cpu0 = processCpuSeconds();
    const bool ok = factory.conversionNoThread(output, {input}, 0, 0, QString(), {});
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    const double cpu = processCpuSeconds() - cpu0;
    const double rate = double(points) / seconds / 1e6;
    std::printf("%s: %.2f M pts/s, %.2f s, processor %.2f s, peak memory %.0f MB%s (%s: %.2f M pts/s, %.0f %%);"
                " load %.1f-%.1f\n",
                what, rate, seconds, cpu, peakMemoryMB(), ok ? "" : ", FAILED", baselineName,
                baseline / 1e6, 100.0 * rate * 1e6 / baseline, loadBefore, loadAverage());
    std::fflush(stdout);
    return seconds;
}

// The cache conversion of one LAS survey on one core and on every core the process may use,
// beside a plain read() and a copy of the same file in the same run, with its cube count.
void cacheFigures(const char* survey, const QString& dir, const QString& name, qint64 points)
{
    const QString las = dir + "/" + name + ".las";
    const std::string path = QFile::encodeName(las).toStdString();
    const double lasRate = lasReadRate(las);
    double readCpu = 0;
    const double read = plainReadSeconds(path, 3, &readCpu);
    const double copy = copySeconds(path);
    double oneCore = 0;
    {
        const OneCore pinned;
        oneCore = convert((std::string(survey) + ", las to cache, 1 core").c_str(), las, dir + "/" + name + "1.cache",
                          points, lasRate, "las read");
    }
    const double cache = convert((std::string(survey) + ", las to cache, all cores").c_str(), las,
                                 dir + "/" + name + ".cache", points, lasRate, "las read");
    std::printf("  against the references of this run: plain read() %.1f M pts/s (processor %.3f s), file copy %.2f s"
                " (conversion %.1f x the copy's time on all cores, %.1f x on one; goal: at most 2 x and 20 M pts/s"
                " on 8 cores); %lld cubes (%.0f points each)\n",
                double(points) / read / 1e6, readCpu, copy, cache / copy, oneCore / copy,
                (long long)QDir(dir).entryList({name + "_*.cache"}, QDir::Files).size(),
                double(points) / std::max<qsizetype>(1, QDir(dir).entryList({name + "_*.cache"}, QDir::Files).size()));
    std::fflush(stdout);
    // The caches are large: gone before the next survey is written.
    for (const QString& f : QDir(dir).entryList({name + "*.cache", name + "*.box", name + "*.hdr", name + "*.classList"},
                                                QDir::Files))
        QFile::remove(dir + "/" + f);
}

// One run of the Cindrel program beside this benchmark converting `las` into `output`, its
// output thrown away: wall seconds from the start to the exit, and the processor seconds of
// all its threads in *cpu. 0 when it cannot be started or fails.
double programSeconds(const QString& las, const QString& output, double* cpu, const QString& programPath = QString())
{
    const QString program = programPath.isEmpty() ? QCoreApplication::applicationDirPath() + "/Cindrel" : programPath;
    const benchmeasures::ProgramRun run = benchmeasures::runQuietly(
        {QFile::encodeName(program).toStdString(), "-i", QFile::encodeName(las).toStdString(), "-o",
         QFile::encodeName(output).toStdString()});
    *cpu = run.cpuSeconds;
    return run.ok ? run.seconds : 0;
}

// The cache conversion of a real-shaped survey of `points` points by the program, from its start
// to its exit, and in this process, taking turns (each the median of `rounds`): what the user
// waits for beside what the conversion itself takes.
void programFigures(const RealTile& survey, const QString& dir, const std::string& tile, qint64 points, int rounds,
                    const QString& baseline)
{
    const QString las = dir + "/program.las";
    const qint64 real = qint64(benchsurvey::writeRealShapedSurvey(QFile::encodeName(las).toStdString(), tile,
                                                                   std::uint64_t(std::max<qint64>(points, 1)),
                                                                   survey.shape));
    const auto removeCaches = [&] {
        for (const QString& f : QDir(dir).entryList({"program*.cache", "program*.box", "program*.hdr",
                                                     "program*.classList"},
                                                    QDir::Files))
            QFile::remove(dir + "/" + f);
    };
    std::vector<double> program, programCpu, inProcess, inProcessCpu, base, baseCpu;
    const double loadBefore = loadAverage();
    for (int r = 0; r < rounds; ++r) {
        // A fresh output each time, as a first conversion of the survey.
        removeCaches();
        settleDisk();
        {
            threadFactory factory;
            const double cpu0 = processCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            factory.conversionNoThread(dir + "/program.cache", {las}, 0, 0, QString(), {});
            inProcess.push_back(secondsSince(start));
            inProcessCpu.push_back(processCpuSeconds() - cpu0);
        }
        removeCaches();
        settleDisk();
        double cpu = 0;
        program.push_back(programSeconds(las, dir + "/program.cache", &cpu));
        programCpu.push_back(cpu);
        if (!baseline.isEmpty()) {
            removeCaches();
            settleDisk();
            base.push_back(programSeconds(las, dir + "/program.cache", &cpu, baseline));
            baseCpu.push_back(cpu);
        }
    }
    removeCaches();
    QFile::remove(las);
    const double p = median(program);
    const double i = median(inProcess);
    std::printf("%s, %lld points, las to cache: program from start to exit %.2f M pts/s, %.3f s, processor "
                "%.2f s%s (in this process: %.2f M pts/s, %.3f s, processor %.2f s; the program takes %.0f %% of its "
                "time); median of %d; load %.1f-%.1f\n",
                survey.survey, (long long)real, p > 0 ? double(real) / p / 1e6 : 0.0, p, median(programCpu),
                p > 0 ? "" : ", FAILED", double(real) / i / 1e6, i, median(inProcessCpu), 100.0 * p / i, rounds,
                loadBefore, loadAverage());
    if (!baseline.isEmpty()) {
        const double b = median(base);
        std::printf("  baseline program %s: %.2f M pts/s, %.3f s, processor %.2f s%s; this one %.2fx its rate\n",
                    qPrintable(baseline), b > 0 ? double(real) / b / 1e6 : 0.0, b, median(baseCpu),
                    b > 0 ? "" : ", FAILED", p > 0 ? b / p : 0.0);
    }
    std::fflush(stdout);
}

// The program's figures for every real-shaped survey: half the points, all of them, and a tile.
void programRuns(const QString& dir, qint64 points, const char* only, const QString& baseline = QString())
{
    for (const RealTile& real : kRealTiles) {
        if (only && std::strcmp(only, real.file) != 0)
            continue;
        const std::string tile = benchsurvey::sharedDataFile(real.relative);
        if (tile.empty()) {
            std::printf("program, %s: skipped, %s not found (set VX_SHARED_DATA)\n", real.survey, real.relative);
            continue;
        }
        for (const qint64 n : {points / 2, points, qint64(110000)})
            programFigures(real, dir, tile, n, 3, baseline);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quietDebugLines(); // as the program: the per-cube lines are the log's
    cindrel::setAppDirectory(QCoreApplication::applicationDirPath() + "/");
    const qint64 points = argc > 1 ? std::stoll(argv[1]) : 20000000;
    const bool cacheOnly = argc > 3 && std::strcmp(argv[3], "cache") == 0;
    const bool programOnly = argc > 3 && std::strcmp(argv[3], "program") == 0;
    const char* only = argc > 4 ? argv[4] : nullptr; // one real-shaped survey
    if (argc > 3 && std::strcmp(argv[3], "survey") == 0) {
        if (argc < 3) {
            std::printf("survey: needs a directory\n");
            return 1;
        }
        for (const RealTile& real : kRealTiles) {
            if (only && std::strcmp(only, real.file) != 0)
                continue;
            const std::string tile = benchsurvey::sharedDataFile(real.relative);
            if (tile.empty()) {
                std::printf("survey: needs %s (set VX_SHARED_DATA)\n", real.relative);
                return 1;
            }
            const QString las = QString::fromLocal8Bit(argv[2]) + "/" + real.file + ".las";
            const auto n = benchsurvey::writeRealShapedSurvey(QFile::encodeName(las).toStdString(), tile,
                                                              std::uint64_t(std::max<qint64>(points, 1)), real.shape);
            std::printf("%s: %llu points (%s)\n", qPrintable(las), static_cast<unsigned long long>(n), real.survey);
        }
        return 0;
    }
    const auto scratch = benchScratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), "cindrel_bench_XXXXXX");
    const QString dir = scratch->path();
    std::printf("machine: %d threads usable, load average %.1f\n", QThread::idealThreadCount(), loadAverage());

    if (programOnly) {
        programRuns(dir, points, only, argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString());
        return 0;
    }

    benchsurvey::writeTiledSurvey(QFile::encodeName(dir + "/survey.las").toStdString(), std::uint64_t(points), 3);
    std::printf("generated survey: %lld points\n", static_cast<long long>(points));

    if (!cacheOnly) {
        const double lasRate = lasReadRate(dir + "/survey.las");
        convert("las to text", dir + "/survey.las", dir + "/survey.txt", points, lasRate, "las read");
        const double lineRate = textLineRate(dir + "/survey.txt");
        textRead(dir + "/survey.txt", lineRate);
        convert("text to las", dir + "/survey.txt", dir + "/back.las", points, lineRate, "line split");
        QFile::remove(dir + "/survey.txt");
        QFile::remove(dir + "/back.las");
    }
    cacheFigures("generated", dir, "survey", points);
    QFile::remove(dir + "/survey.las");

    // The real-shaped surveys: a real tile repeated to at least as many points.
    for (const RealTile& realTile : kRealTiles) {
        if (only && std::strcmp(only, realTile.file) != 0)
            continue;
        const std::string tile = benchsurvey::sharedDataFile(realTile.relative);
        if (tile.empty()) {
            std::printf("%s survey: skipped, %s not found (set VX_SHARED_DATA)\n", realTile.survey, realTile.relative);
            continue;
        }
        const qint64 real = qint64(benchsurvey::writeRealShapedSurvey(
            QFile::encodeName(dir + "/real.las").toStdString(), tile, std::uint64_t(std::max<qint64>(points, 1)),
            realTile.shape));
        std::printf("%s survey: %lld points (%s repeated)\n", realTile.survey, static_cast<long long>(real),
                    realTile.relative);
        cacheFigures(realTile.survey, dir, "real", real);
        QFile::remove(dir + "/real.las");
    }

    programRuns(dir, points, only);
    return 0;
}
