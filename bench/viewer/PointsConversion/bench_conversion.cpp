// Converts generated LAS surveys into cube caches through the conversion job, first one job
// alone and then several at once on the thread pool, and prints points per second of the
// whole job (read, build, statistics, shuffle, side files), the split between its phases and
// the peak memory, next to a plain LAS read of the same file; then the first pass's point loop
// alone over decoded blocks, next to a plain copy of their coordinates. The references are
// measured in the same run: a plain read() of the file from the page cache, and a copy of it
// (the job's goal: at least 20 M points/s on 8 cores, at most twice the copy's time). The single
// job runs pinned to one core and then on all of them, each with its processor time, for the
// generated survey and for real-shaped ones (a real tile of the shared test data repeated to
// the same number of points: one of point format 0, and an airborne one of format 3 with GPS
// times three times, with its own colours (all 0), with an orthophoto's 8-bit colours and with
// 16-bit ones on copies side by side), which make more and smaller cubes.
// Usage: bench_conversion [points per file, default 20000000] [parallel jobs, default 3]
//                         [work folder, default a temporary one]
#include "PointsConversion/CloudFileConverter.h"
#include "PointsConversion/detail/LasPointSource.h"
#include "PointsConversion/detail/PointPass.h"

#include "SampleSurvey/SampleSurveyGenerator.h"

#include "BenchSurvey.h"

#include "las/LasReader.h"

#include "BenchMeasures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace benchmeasures;

long procStatusKiB(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return 0;
}

// Times of the job's phases, taken from its progress texts on its own thread.
struct PhaseClock {
    QElapsedTimer timer;
    qint64 firstPass = -1, reorder = -1, shuffle = -1, done = -1;

    void watch(CloudFileConverter& job)
    {
        QObject::connect(&job, &CloudFileConverter::progressChanged, &job,
                         [this](QString text, QString) {
                             const qint64 t = timer.nsecsElapsed();
                             if (firstPass < 0 && text.startsWith("[1/2 - "))
                                 firstPass = t;
                             else if (reorder < 0 && text == "[reorder]")
                                 reorder = t;
                             else if (shuffle < 0 && text.startsWith("[2/2 - "))
                                 shuffle = t;
                         },
                         Qt::DirectConnection);
        QObject::connect(&job, &CloudFileConverter::finished, &job,
                         [this] { done = timer.nsecsElapsed(); }, Qt::DirectConnection);
    }
};

std::unique_ptr<CloudFileConverter> makeJob(const QString& las, const QString& folder, int i)
{
    auto job = std::make_unique<CloudFileConverter>();
    QDir().mkpath(folder + "/cache");
    // A cache left by an earlier run would be taken as valid: the job would convert nothing.
    QDir cache(folder + "/cache");
    for (const QString& file : cache.entryList({QString("survey%1.*").arg(i), QString("survey%1_*").arg(i)}, QDir::Files))
        cache.remove(file);
    job->setSource(etLAS, las, folder + QString("/cache/survey%1").arg(i));
    SConversionSettings settings;
    settings.lowDiskSpaceGB = 0;
    job->setSettings(settings);
    return job;
}

double mps(quint64 points, qint64 ns)
{
    return ns > 0 ? double(points) * 1e3 / double(ns) : 0.0;
}

// The point loop of the first pass (takePoints) over the file's first blocks, decoded
// beforehand, so that reading and writing the cubes take no part.
void printPointLoop(const QString& las, quint64 points)
{
    std::vector<SSourceBlock> blocks;
    LasPointSource source(las);
    source.analyseColors();
    source.start();
    quint64 n = 0;
    while (n < std::min<quint64>(points, 4000000)) {
        const SSourceBlock* b = source.next();
        if (!b)
            break;
        blocks.push_back(*b);
        n += b->points.size();
    }
    source.finish();
    if (blocks.empty())
        return;
    const SPassRules rules{false, source.colorDepth()};
    const SSourcePoint& first = blocks.front().points.front();
    const SVector3d origin{first.x, first.y, first.z};
    SPointBlock out(CloudFileConverter::kBlockPoints, true);
    qint64 best = 0, bestCopy = 0;
    for (int round = 0; round < 3; ++round) {
        SPassStats stats(true);
        QElapsedTimer timer;
        timer.start();
        for (const SSourceBlock& b : blocks)
            for (size_t at = 0; at < b.points.size();) {
                at = takePoints(b, at, rules, origin, stats, out);
                if (out.full())
                    out.count = 0;
            }
        const qint64 ns = timer.nsecsElapsed();
        best = round == 0 ? ns : std::min(best, ns);
        timer.restart();
        int k = 0;
        for (const SSourceBlock& b : blocks)
            for (const SSourcePoint& p : b.points) {
                float* c = out.coords.get() + size_t(k) * 3;
                c[0] = float(p.x - origin.x);
                c[1] = float(p.y - origin.y);
                c[2] = float(p.z - origin.z);
                k = k + 1 == out.capacity ? 0 : k + 1;
            }
        const qint64 copyNs = timer.nsecsElapsed();
        bestCopy = round == 0 ? copyNs : std::min(bestCopy, copyNs);
    }
    std::printf("point loop: %.1f M pts/s over %llu decoded points (plain copy of the coordinates: %.1f M pts/s)\n",
                mps(n, best), (unsigned long long)n, mps(n, bestCopy));
}

// One job on the survey `las`, pinned to one core (its threads with it) and then free on all
// of them, each beside the references of this run. Returns the points and nanoseconds of the
// job on all cores.
std::pair<quint64, qint64> jobFigures(const char* survey, const QString& las, quint64 points, const QString& folder,
                                      int id)
{
    QElapsedTimer timer;
    timer.start();
    {
        LasReader reader(las.toStdString());
        LasPointBlock block;
        while (reader.readBlock(block)) {
        }
    }
    const qint64 readNs = timer.nsecsElapsed();
    double readCpu = 0;
    const double plainRead = plainReadSeconds(las.toStdString(), 3, &readCpu);
    const double copy = copySeconds(las.toStdString());
    quint64 written = 0;
    qint64 jobNs = 0;
    for (const bool pinned : {true, false}) {
        std::unique_ptr<OneCore> core = pinned ? std::make_unique<OneCore>() : nullptr;
        const double loadBefore = loadAverage();
        resetPeakMemory();
        const long baseKiB = procStatusKiB("VmRSS:");
        const int cache = id + (pinned ? 1 : 0);
        auto job = makeJob(las, folder, cache);
        settleDisk();
        PhaseClock clock;
        clock.watch(*job);
        const double cpu0 = processCpuSeconds();
        clock.timer.start();
        job->run();
        const double cpu = processCpuSeconds() - cpu0;
        written = job->pointsWritten();
        jobNs = clock.done;
        const long peakKiB = procStatusKiB("VmHWM:");
        const double total = double(clock.done);
        const qsizetype cubes = QDir(folder + "/cache").entryList({QString("survey%1_*.cache").arg(cache)}, QDir::Files).size();
        std::printf("%s, one job, %s: %.2f M pts/s whole job (%llu points in %.2f s, processor %.2f s; plain LAS read:"
                    " %.1f M pts/s, job at %.0f %%)\n",
                    survey, pinned ? "1 core" : "all cores", mps(written, clock.done), (unsigned long long)written,
                    total / 1e9, cpu, mps(points, readNs),
                    100.0 * mps(written, clock.done) / std::max(1e-9, mps(points, readNs)));
        std::printf("  against the references of this run: plain read() %.1f M pts/s (processor %.3f s), file copy"
                    " %.2f s (job %.1f x the copy's time; goal on 8 cores: at most 2 x and 20 M pts/s); %lld cubes"
                    " (%.0f points each)\n",
                    double(points) / plainRead / 1e6, readCpu, copy, total / 1e9 / copy, (long long)cubes,
                    double(written) / double(std::max<qsizetype>(cubes, 1)));
        std::printf("  load average %.1f before the job, %.1f after\n", loadBefore, loadAverage());
        std::printf("  phases: header and colour analysis %.1f %%, read and cube build %.1f %%, "
                    "cube close %.1f %%, shuffle and side files %.1f %%\n",
                    100.0 * clock.firstPass / total, 100.0 * (clock.reorder - clock.firstPass) / total,
                    100.0 * (clock.shuffle - clock.reorder) / total, 100.0 * (clock.done - clock.shuffle) / total);
        std::printf("  peak memory: %ld MiB (%ld MiB above the %ld MiB before the job)\n", peakKiB / 1024,
                    (peakKiB - baseKiB) / 1024, baseKiB / 1024);
        std::fflush(stdout);
        // The cache is as large as the survey: gone before the next one is made.
        QDir cacheDir(folder + "/cache");
        for (const QString& file : cacheDir.entryList({QString("survey%1.*").arg(cache), QString("survey%1_*").arg(cache)},
                                                      QDir::Files))
            cacheDir.remove(file);
    }
    return {written, jobNs};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const quint64 points = argc > 1 ? QByteArray(argv[1]).toULongLong() : 20000000ull;
    const int parallel = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 3;
    QTemporaryDir temp;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temp.path();
    // The job's trace lines stay quiet; warnings and worse still show.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QDir().mkpath(folder);

    std::printf("machine: %d threads, load average %.1f\n", QThread::idealThreadCount(), loadAverage());
    std::printf("generating %d survey(s) of %llu points...\n", parallel, (unsigned long long)points);
    std::vector<QString> files;
    for (int i = 0; i < parallel; ++i) {
        const QString las = folder + QString("/survey%1.las").arg(i);
        if (!QFile::exists(las))
            benchsurvey::writeTiledSurvey(las.toStdString(), points, 3);
        files.push_back(las);
    }

    const auto [written, oneJobNs] = jobFigures("generated", files[0], points, folder, 0);
    QElapsedTimer timer;
    // The real-shaped surveys: a real tile of the shared test data repeated to as many points, one of
    // point format 0 and an airborne one of format 3 (GPS times) with its own colours (all 0), with
    // an orthophoto's 8-bit colours, and with 16-bit ones and its copies side by side.
    using Colours = benchsurvey::RealShape::Colours;
    const struct {
        const char* relative;
        const char* survey;
        benchsurvey::RealShape shape;
    } realTiles[] = {
        {"isprs/samp11.las", "real-shaped, format 0", {}},
        {"las/pdal-4_6_crop.las", "real-shaped, format 3 (GPS time, colours all 0)", {}},
        {"las/pdal-4_6_crop.las", "real-shaped, format 3 (GPS time, 8-bit orthophoto colours)",
         {Colours::Orthophoto8, false}},
        {"las/pdal-4_6_crop.las", "real-shaped, format 3 (GPS time, 16-bit orthophoto colours, tiles side by side)",
         {Colours::Orthophoto16, true}},
    };
    for (const auto& realTile : realTiles) {
        const std::string tile = benchsurvey::sharedDataFile(realTile.relative);
        if (tile.empty()) {
            std::printf("%s survey: skipped, %s not found (set VX_SHARED_DATA)\n", realTile.survey, realTile.relative);
            continue;
        }
        const QString real = folder + "/real.las";
        const quint64 realPoints = benchsurvey::writeRealShapedSurvey(real.toStdString(), tile, points, realTile.shape);
        std::printf("%s survey: %llu points (%s repeated)\n", realTile.survey, (unsigned long long)realPoints,
                    realTile.relative);
        jobFigures(realTile.survey, real, realPoints, folder, 50);
        QFile::remove(real);
    }
    printPointLoop(files[0], points);

    {
        // The text path on a tenth of the points, written as "x y z i r g b" lines.
        const quint64 textPoints = std::max<quint64>(points / 10, 1);
        const QString txt = folder + "/survey.txt";
        if (!QFile::exists(txt)) {
            SampleSurveyOptions options;
            options.pointCount = textPoints;
            SampleSurveyGenerator generator(options);
            QFile out(txt);
            out.open(QIODevice::WriteOnly);
            std::vector<LasPoint> block(65536);
            QByteArray text;
            while (const size_t n = generator.next(block.data(), block.size())) {
                text.clear();
                for (size_t i = 0; i < n; ++i) {
                    const LasPoint& p = block[i];
                    text += QByteArray::number(p.x, 'f', 2) + ' ' + QByteArray::number(p.y, 'f', 2) + ' '
                            + QByteArray::number(p.z, 'f', 2) + ' ' + QByteArray::number(p.intensity) + ' '
                            + QByteArray::number(p.red >> 8) + ' ' + QByteArray::number(p.green >> 8) + ' '
                            + QByteArray::number(p.blue >> 8) + '\n';
                }
                out.write(text);
            }
        }
        auto ascii = std::make_unique<CloudFileConverter>();
        ascii->setSource(etTXT, txt, folder + "/cache/text");
        SConversionSettings settings;
        settings.lowDiskSpaceGB = 0;
        ascii->setSettings(settings);
        timer.restart();
        ascii->run();
        const qint64 ns = timer.nsecsElapsed();
        std::printf("text job: %.2f M pts/s whole job (%llu points of 7 columns in %.2f s)\n",
                    mps(ascii->pointsWritten(), ns), (unsigned long long)ascii->pointsWritten(), double(ns) / 1e9);
    }

    if (parallel > 1) {
        QThreadPool pool;
        pool.setMaxThreadCount(parallel);
        resetPeakMemory();
        const long before = procStatusKiB("VmRSS:");
        std::vector<std::unique_ptr<CloudFileConverter>> jobs;
        for (int i = 0; i < parallel; ++i)
            jobs.push_back(makeJob(files[size_t(i)], folder, 100 + i));
        settleDisk();
        timer.restart();
        for (auto& j : jobs)
            j->startOn(&pool);
        pool.waitForDone();
        const qint64 ns = timer.nsecsElapsed();
        quint64 sum = 0;
        for (auto& j : jobs)
            sum += j->pointsWritten();
        const long peak = procStatusKiB("VmHWM:");
        std::printf("%d jobs at once: %.2f M pts/s together (%.2f per job, %.0f %% of %d x one job), %.2f s\n",
                    parallel, mps(sum, ns), mps(sum, ns) / parallel,
                    100.0 * mps(sum, ns) / (parallel * mps(written, oneJobNs)), parallel, double(ns) / 1e9);
        std::printf("  peak memory: %ld MiB (%ld MiB above the %ld MiB before the jobs)\n", peak / 1024,
                    (peak - before) / 1024, before / 1024);
    }
    return 0;
}
