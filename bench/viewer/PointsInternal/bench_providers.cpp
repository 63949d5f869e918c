// Reads a generated cube cache through cube providers with class colouring and prints
// coloured points per second per thread, from the disk cache (in the page cache) and from
// the memory cache; then the time to flush 1 million changed classes into the disk cache and
// into the LAS source, next to a plain copy of the LAS file.
// Usage: bench_providers [points, default 20000000] [threads, default 2] [folder, default a
// temporary one]
#include "BenchMeasures.h"

#include "PointsInternal/CacheFileWriter.h"
#include "PointsInternal/HDDPointsEditor.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "PointsInternal/LASPointsEditor.h"
#include "PointsInternal/PointsBufferPool.h"
#include "PointsInternal/RAMPointsCacheBuilder.h"
#include "PointsInternal/RAMPointsProvider.h"
#include "PointsInternal/cacheTools.h"
#include "RenderingEngine/DisplayCalc.h"

#include "Common/TempFilePool.h"
#include "las/LasWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCubesPerAxis = 8; // 64 cubes of 100 m in x and y
constexpr double kCubeEdge = 100.0;

double mPerSecond(qint64 count, qint64 ns)
{
    return ns > 0 ? double(count) * 1e3 / double(ns) : 0.0;
}

// Writes the cube files, the box file and the class list of `source`; ids are the points'
// order in the LAS file written by writeLas (cube by cube).
void writeCache(const QString& root, const QString& source, qint64 total)
{
    cacheTools::setCacheRoot(root);
    const QString base = cacheTools::getCacheFilePath(root, source) + cacheTools::getEncryptedFileName(source);
    const int cubes = kCubesPerAxis * kCubesPerAxis;
    const int portion = int(CacheFile::getBufferSize());
    const size_t p = CacheFile::getBufferSize();
    std::vector<float> coords(3 * p);
    std::vector<SRGBA> colors(p, SRGBA(90, 90, 90, 255));
    std::vector<float> intens(p, 100.0f);
    std::vector<ClassCode> classes(p);
    std::vector<int> ids(p);
    std::unique_ptr<bool[]> lasts(new bool[p]());
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    qint64 id = 0;
    for (int c = 0; c < cubes; ++c) {
        const int cx = c % kCubesPerAxis;
        const int cy = c / kCubesPerAxis;
        SDoubleBBox box;
        box.m_XMin = cx * kCubeEdge;
        box.m_XMax = box.m_XMin + kCubeEdge;
        box.m_YMin = cy * kCubeEdge;
        box.m_YMax = box.m_YMin + kCubeEdge;
        box.m_ZMax = kCubeEdge;
        const qint64 count = total / cubes + (c < total % cubes ? 1 : 0);
        CacheFileWriter writer(cacheTools::cubeFileName(base, cx, cy, 0), SVector3d{}, box);
        writer.begin(true, true, true);
        for (qint64 at = 0; at < count; at += portion) {
            const int n = int(std::min<qint64>(portion, count - at));
            for (int i = 0; i < n; ++i) {
                coords[3 * size_t(i)] = float(box.m_XMin + unit(random) * kCubeEdge);
                coords[3 * size_t(i) + 1] = float(box.m_YMin + unit(random) * kCubeEdge);
                coords[3 * size_t(i) + 2] = unit(random) * 30.0f;
                classes[size_t(i)] = ClassCode(id % 7 + 1);
                ids[size_t(i)] = int(id++);
            }
            writer.writeBuffers(coords.data(), colors.data(), intens.data(), classes.data(), ids.data(),
                                lasts.get(), n);
        }
        writer.finish();
    }
    TempFilePool::getInstance().closeAll();
    cacheTools::writeBBoxFile(base, 0, 0, 0, kCubesPerAxis * kCubeEdge, kCubesPerAxis * kCubeEdge, 30, 0, 255,
                              0, 0, 0, kCubeEdge, total, {1, 2, 3, 4, 5, 6, 7});
}

void writeLas(const QString& path, qint64 total)
{
    LasWriter writer(path.toStdString(), LasWriter::newHeader(2, 1, LasScaling()));
    std::vector<LasPoint> block(100000);
    for (qint64 at = 0; at < total; at += qint64(block.size())) {
        const size_t n = size_t(std::min<qint64>(qint64(block.size()), total - at));
        for (size_t i = 0; i < n; ++i) {
            block[i].x = double((at + qint64(i)) % 80000) * 0.01;
            block[i].y = double((at + qint64(i)) / 80000) * 0.01;
            block[i].returnNumber = block[i].numberOfReturns = 1;
            block[i].classification = std::uint8_t((at + qint64(i)) % 7 + 1);
        }
        writer.writePoints(block.data(), n);
    }
    writer.close();
}

// One pass per thread over its own copy; returns the slowest thread's points per second.
double colouredPass(const PointsProviderPtr& provider, const PointsReadContext& context, int threads,
                    qint64& points)
{
    std::vector<std::thread> workers;
    std::vector<double> rates(static_cast<size_t>(threads));
    std::atomic<qint64> total{0};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t, copy = provider->getCopy()] {
            QElapsedTimer timer;
            timer.start();
            copy->resetForDisplay(DT_COORDS, Planes(), dmClassification, {1, 2, 3, 4, 5, 6, 7}, context);
            qint64 n = 0;
            for (;;) {
                PointsBufferPtr b = copy->readPoints(200000);
                if (b->pointsCount == 0)
                    break;
                n += b->pointsCount;
            }
            copy->finish();
            rates[size_t(t)] = mPerSecond(n, timer.nsecsElapsed());
            total += n;
            TempFilePool::getInstance().closeAll();
        });
    }
    for (auto& w : workers)
        w.join();
    points = total.load() / threads;
    return *std::min_element(rates.begin(), rates.end());
}

void printReads(const char* name, const PointsProviderPtr& provider, const PointsReadContext& context, int threads)
{
    qint64 points = 0;
    colouredPass(provider, context, 1, points); // warm-up: page cache, readers, pooled buffers
    const double one = colouredPass(provider, context, 1, points);
    const double many = colouredPass(provider, context, threads, points);
    std::printf("%s coloured read: %.1f M pts/s on 1 thread, %.1f M pts/s per thread on %d threads"
                " (%lld points a pass)\n",
                name, one, many, threads, static_cast<long long>(points));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 total = argc > 1 ? QString(argv[1]).toLongLong() : 20000000;
    const int threads = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 2;
    QTemporaryDir temp;
    const QString folder = argc > 3 ? QString(argv[3]) : temp.path();
    QDir().mkpath(folder);
    const QString las = folder + "/bench.las";

    DisplayParams params;
    for (int c = 0; c < 32; ++c)
        params.classColors.append({c, SRGBA(std::uint8_t(c * 8), 100, 200, 255)});
    const PointsReadContext context{{}, DisplayCalc::coloring(params)};

    QElapsedTimer timer;
    timer.start();
    writeCache(folder + "/cache", las, total);
    writeLas(las, total);
    std::printf("data: %lld points, cache and LAS written in %.1f s\n", static_cast<long long>(total),
                double(timer.elapsed()) / 1000.0);

    HDDPointsCachePtr disk(new HDDPointsCache(las));
    PointsProviderPtr diskProvider(new HDDPointsProvider(disk));
    printReads("disk cache", diskProvider, context, threads);

    {
        timer.restart();
        RAMPointsCacheBuilder builder;
        RAMPointsCachePtr ram = builder.buildCacheFromProvider(diskProvider->getCopy(), context);
        std::printf("memory cache built in %.1f s (%.1f M pts/s)\n", double(timer.elapsed()) / 1000.0,
                    mPerSecond(total, timer.nsecsElapsed()));
        printReads("memory cache", PointsProviderPtr(new RAMPointsProvider(ram)), context, threads);
    }

    // 1 million changed classes at random ids (fewer for a small run).
    const int changes = int(std::min<qint64>(1000000, total / 2));
    std::minstd_rand random(11);
    std::vector<int> ids(static_cast<size_t>(changes));
    for (int& id : ids)
        id = int(random() % quint64(total));

    HDDPointsEditor hdd(disk);
    for (int id : ids)
        hdd.updatePointClass(id, 9);
    timer.restart();
    hdd.flush();
    TempFilePool::getInstance().closeAll();
    const qint64 hddNs = timer.nsecsElapsed();
    std::printf("disk cache flush of %d changed classes: %.2f s (%lld portions rewritten)\n", changes,
                double(hddNs) / 1e9, static_cast<long long>(hdd.lastRewrittenPortions()));

    // Dirty pages of the earlier steps are written first, so each timed step syncs only its own.
    ::sync();
    const qint64 copyBefore = qint64(benchmeasures::syncedCopySeconds(las.toStdString()) * 1e9);
    LASPointsEditor editor(las);
    for (int id : ids)
        editor.updatePointClass(id, 9);
    ::sync();
    timer.restart();
    editor.flush();
    const qint64 lasNs = timer.nsecsElapsed();
    ::sync();
    // The faster of two copies, one before and one after, so disk noise never flatters us.
    const qint64 copyNs = std::min(copyBefore, qint64(benchmeasures::syncedCopySeconds(las.toStdString()) * 1e9));
    std::printf("LAS write-back of %d changed classes: %.2f s (file copy with sync: %.2f s, %.0f %% of its speed)\n",
                changes, double(lasNs) / 1e9, double(copyNs) / 1e9, 100.0 * double(copyNs) / double(lasNs));
    PointsBufferPool::getInstance()->releaseMemory();
    return 0;
}
