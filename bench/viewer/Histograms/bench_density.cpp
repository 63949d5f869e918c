// The density map job on a generated survey (one site of bench/BenchSurvey.h) as LAS, once
// in scan order and once shuffled, at 1 m and 5 m cells: the counting alone (counts file,
// exact counts) and the whole job (extent, counting, colouring, GeoTIFF), in points per
// second and peak memory. The reference, measured in the same run: one plain pass through
// the LAS layer adding each point to in-memory counters. Then the same counting through the
// 64-slot table that serves grids past the memory budget.
// Usage (Release build): bench_density [points, default 20000000] [directory]
#include "BenchMeasures.h"
#include "BenchScratch.h"
#include "BenchSurvey.h"

#include "Histograms/DensitiesJob.h"
#include "Histograms/DensityCounter.h"
#include "Histograms/DensityGrid.h"

#include "las/LasReader.h"
#include "las/LasWriter.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace {

// A copy of `from` with its points in random order.
void writeShuffled(const std::string& from, const std::string& to)
{
    LasReader reader(from);
    const std::size_t n = std::size_t(reader.pointCount());
    const std::size_t len = reader.recordLength();
    std::vector<std::uint8_t> raw(n * len);
    std::size_t read = 0;
    while (read < n) {
        const std::size_t got = reader.readRawRecords(raw.data() + read * len, n - read);
        if (got == 0)
            break;
        read += got;
    }
    std::vector<std::uint32_t> order(read);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    std::unique_ptr<LasWriter> writer = LasWriter::copyOf(to, reader);
    std::vector<std::uint8_t> block(8192 * len);
    for (std::size_t at = 0; at < read; at += 8192) {
        const std::size_t m = std::min<std::size_t>(8192, read - at);
        for (std::size_t i = 0; i < m; ++i)
            std::memcpy(block.data() + i * len, raw.data() + std::size_t(order[at + i]) * len, len);
        writer->writeRawRecords(block.data(), m);
    }
    writer->close();
}

// The reference: every point read through the LAS layer and added to its cell's counter.
double plainPass(const QString& path, const SDensityGrid& grid)
{
    QElapsedTimer t;
    t.start();
    std::vector<std::uint32_t> counters(std::size_t(grid.cells()), 0);
    LasReader reader(QFile::encodeName(path).toStdString());
    LasPointBlock block;
    while (reader.readBlock(block) > 0)
        for (const LasPoint& p : block.points) {
            const std::int64_t pos = grid.position(p.x, p.y);
            if (pos >= 0)
                ++counters[std::size_t(pos)];
        }
    const double s = t.nsecsElapsed() / 1e9;
    volatile std::uint32_t sink = counters[counters.size() / 2];
    (void)sink;
    return s;
}

double counting(const QString& path, const SDensityGrid& grid, const QString& counts, quint64 budget)
{
    QElapsedTimer t;
    t.start();
    DensityCounter counter(grid, counts, budget);
    counter.collect(path, SDensityFilter{});
    counter.finish();
    const double s = t.nsecsElapsed() / 1e9;
    QFile::remove(counts);
    return s;
}

double wholeJob(const QString& path, double size, const QString& out)
{
    SDensityJobSettings s;
    s.fn = out;
    s.size = size;
    s.files = {path};
    s.level = 2;
    s.palette.rgb = {215, 25, 28, 253, 174, 97, 255, 255, 140, 166, 217, 106, 26, 150, 65};
    s.palette.values = {0.25, 0.5, 0.75, 1, 1000000};
    DensitiesJob job(s);
    bool failed = false;
    QObject::connect(&job, &DensitiesJob::failed, [&](const QString& m) {
        std::printf("job failed: %s\n", qPrintable(m));
        failed = true;
    });
    QElapsedTimer t;
    t.start();
    job.run();
    const double secs = t.nsecsElapsed() / 1e9;
    QFile::remove(out);
    return failed ? 0 : secs;
}

} // namespace

int main(int argc, char** argv)
{
    // The legend is painted with text: a GUI application, on no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::uint64_t points = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000000ull;
    const auto scratchFolder = benchScratch(argc > 2 ? QString(argv[2]) : QString(), "bench_density-XXXXXX");
    const QTemporaryDir& scratch = *scratchFolder;
    const QString scan = scratch.filePath("scan.las");
    const QString shuffled = scratch.filePath("shuffled.las");
    benchsurvey::writeTiledSurvey(QFile::encodeName(scan).toStdString(), points, 1, 1);
    writeShuffled(QFile::encodeName(scan).toStdString(), QFile::encodeName(shuffled).toStdString());
    const std::optional<SDensityExtent> extent = DensityPoints::dplot_range({scan});
    if (!extent) {
        std::printf("no points\n");
        return 1;
    }
    const double n = double(LasReader(QFile::encodeName(scan).toStdString()).pointCount());
    std::printf("survey: %.0f points over %.0f x %.0f m; %s\n", n, extent->maxX - extent->minX,
                extent->maxY - extent->minY, QString("load %1").arg(benchmeasures::loadAverage(), 0, 'f', 2).toUtf8().constData());
    wholeJob(scan, 5.0, scratch.filePath("warm-up.tif")); // the legend's fonts load once
    for (double size : {1.0, 5.0}) {
        const SDensityGrid grid = SDensityGrid::over(*extent, size);
        for (const auto& [name, path] : {std::pair{"scan order", scan}, {"shuffled", shuffled}}) {
            benchmeasures::resetPeakMemory();
            const double ref = plainPass(path, grid);
            const double refMem = benchmeasures::peakMemoryMB();
            benchmeasures::resetPeakMemory();
            const double count = counting(path, grid, scratch.filePath("counts"), DensityCounter::kDefaultMemoryBudget);
            const double countMem = benchmeasures::peakMemoryMB();
            benchmeasures::resetPeakMemory();
            const double job = wholeJob(path, size, scratch.filePath("map.tif"));
            const double jobMem = benchmeasures::peakMemoryMB();
            std::printf("%g m cells (%s), %s: plain pass %.1f M pts/s (%.0f MB); counting %.1f M pts/s (%.0f %% of it, "
                        "%.0f MB); whole job %.1f M pts/s (%.2f times the plain pass, %.0f MB)\n",
                        size, qPrintable(grid.describe(QStringLiteral("m"))), name, n / ref / 1e6, refMem, n / count / 1e6,
                        100.0 * ref / count, countMem, job > 0 ? n / job / 1e6 : 0.0, job / ref, jobMem);
        }
    }
    // Past the memory budget: the counts stay on disk behind the 64-slot table, which serves
    // the runs of a scan (shuffled points would cost a seek each).
    const SDensityGrid grid = SDensityGrid::over(*extent, 5.0);
    const double ref = plainPass(scan, grid);
    benchmeasures::resetPeakMemory();
    const double count = counting(scan, grid, scratch.filePath("counts"), 0);
    std::printf("64-slot table, 5 m cells, scan order: counting %.2f M pts/s (%.1f %% of the plain pass, %.0f MB)\n",
                n / count / 1e6, 100.0 * ref / count, benchmeasures::peakMemoryMB());
    return 0;
}
