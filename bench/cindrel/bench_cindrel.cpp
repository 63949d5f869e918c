// Conversion rates of the converter: a generated LAS survey to text, the text back to LAS,
// and the LAS survey to a cube cache, each with its points per second and peak memory,
// beside a baseline of the same run (reading the input alone); the cache conversion also beside
// a plain read() of the file and a copy of it, measured in the same run (goal: at least
// 20 M points/s on 8 cores, at most twice the copy's time), with the machine's load. The cache
// conversion runs on one core and on all of them, each with its processor time, for the
// generated survey and for a real-shaped one (a real airborne tile of the shared test data
// repeated to the same number of points), which makes more and smaller cubes.
//   bench_cindrel [points=20000000] [directory=temporary] [all|cache]   "cache": the cache
//                 conversion alone, without the text ones
#include "cindrel/AppDirectory.h"
#include "cindrel/asciiCloudReader.h"
#include "cindrel/threadFactory.h"
#include "Common/Logging.h"
#include "las/LasReader.h"
#include "SampleSurvey/SampleSurveyGenerator.h"

#include "BenchMeasures.h"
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quietDebugLines(); // as the program: the per-cube lines are the log's
    cindrel::setAppDirectory(QCoreApplication::applicationDirPath() + "/");
    const qint64 points = argc > 1 ? std::stoll(argv[1]) : 20000000;
    const bool cacheOnly = argc > 3 && std::strcmp(argv[3], "cache") == 0;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/cindrel_bench_XXXXXX"
                                   : QDir::tempPath() + "/cindrel_bench_XXXXXX");
    const QString dir = scratch.path();
    std::printf("machine: %d threads usable, load average %.1f\n", QThread::idealThreadCount(), loadAverage());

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

    // The real-shaped survey: a real airborne tile repeated to at least as many points.
    const std::string tile = benchsurvey::sharedDataFile("isprs/samp11.las");
    if (tile.empty()) {
        std::printf("real-shaped survey: skipped, isprs/samp11.las not found (set VX_SHARED_DATA)\n");
        return 0;
    }
    const qint64 real = qint64(benchsurvey::writeRealShapedSurvey(QFile::encodeName(dir + "/real.las").toStdString(),
                                                                   tile, std::uint64_t(std::max<qint64>(points, 1))));
    std::printf("real-shaped survey: %lld points (isprs/samp11.las repeated)\n", static_cast<long long>(real));
    cacheFigures("real-shaped", dir, "real", real);
    return 0;
}
