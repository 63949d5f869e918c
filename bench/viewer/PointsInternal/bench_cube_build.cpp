// Builds and shuffles a cube cache from a generated survey and prints points per second of
// each stage next to a plain sequential write and copy of the same bytes, and the peak
// memory. Usage: bench_cube_build [points, default 2000000] [output folder, default a
// temporary one]
#include "PointsInternal/PointCacheBuilder.h"
#include "PointsInternal/PointCacheDivider.h"
#include "PointsInternal/PointCacheRandomizer.h"
#include "PointsInternal/cacheTools.h"

#include "Common/TempFilePool.h"

#include "SampleSurvey/SampleSurveyGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// Points asked of the generator per call, in both the extent scan and the build; 2,000,000 points
// come in 20 blocks.
constexpr std::size_t kBlock = 100000;

// The factor 1e3 joins nanoseconds to seconds (1e9) and points to millions (1e6): 2,000,000 points
// in 500,000,000 ns give 4.0. A zero time gives 0 instead of a division by zero.
double mPerSecond(qint64 count, qint64 ns)
{
    return ns > 0 ? double(count) * 1e3 / double(ns) : 0.0;
}

// The system keeps this as a high-water mark for the whole process, so it never falls: a later
// reading includes all earlier stages.
long peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;   // kB on Linux
}

// One array per field, the layout writePoints() takes. The flags are chars because
// std::vector<bool> packs its bits and has no plain array to pass on.
struct Block {
    std::vector<float> coords;
    std::vector<SRGBA> colors;
    std::vector<float> intens;
    std::vector<ClassCode> classes;
    std::vector<int> ids;
    std::vector<char> lasts;
};

// Starts inside out, so the first point sets both ends on each axis; without points it stays that
// way.
struct Extent {
    double min[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::max()};
    double max[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                     std::numeric_limits<double>::lowest()};
};

// A full generator pass of its own, because the cube edge must be known before the first point is
// written. Only one block is held at a time.
Extent scanExtent(const SampleSurveyOptions& options)
{
    Extent e;
    SampleSurveyGenerator survey(options);
    std::vector<LasPoint> points(kBlock);
    while (std::size_t n = survey.next(points.data(), kBlock)) {
        for (std::size_t i = 0; i < n; ++i) {
            const double v[3] = {points[i].x, points[i].y, points[i].z};
            for (int a = 0; a < 3; ++a) {
                e.min[a] = std::min(e.min[a], v[a]);
                e.max[a] = std::max(e.max[a], v[a]);
            }
        }
    }
    return e;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 count = argc > 1 ? QString(argv[1]).toLongLong() : 2000000;
    // Removed with its contents when main returns; a folder given as an argument keeps the cache.
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString(argv[2]) : temp.path();
    QDir().mkpath(folder);
    const QString base = folder + "/" + cacheTools::getEncryptedFileName("bench_survey.las");

    SampleSurveyOptions options;
    options.pointCount = quint64(count);
    const Extent extent = scanExtent(options);
    const double edge = PointCacheDivider::getCubeSize(extent.max[0] - extent.min[0],
                                                       extent.max[1] - extent.min[1],
                                                       extent.max[2] - extent.min[2], count);

    // Baseline: the bytes of the cache written sequentially first in portion-sized writes.
    const QByteArray chunk(32768 * 27, 'x');
    QElapsedTimer timer;
    timer.start();
    {
        QFile raw(folder + "/raw.bin");
        raw.open(QIODevice::WriteOnly);
        // The last write is cut to what is left: 2,000,000 points are 54,000,000 bytes, so 61
        // whole chunks and then 31,104 bytes.
        for (qint64 left = count * 27; left > 0; left -= chunk.size())
            raw.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
        raw.flush();
    }
    const qint64 rawNs = timer.nsecsElapsed();
    QFile::remove(folder + "/raw.bin");

    // Build: only the builder's calls are timed, not the survey generator.
    PointCacheBuilder builder;
    SampleSurveyGenerator survey(options);
    std::vector<LasPoint> points(kBlock);
    Block block;
    SVector3d origin;
    bool first = true;
    qint64 built = 0;
    qint64 buildNs = 0;
    while (std::size_t n = survey.next(points.data(), kBlock)) {
        if (first) {
            // The first point becomes the origin, and setData() has to come before the first
            // writePoints().
            origin = {points[0].x, points[0].y, points[0].z};
            builder.setData(base, edge, origin);
            first = false;
        }
        block.coords.resize(3 * n);
        block.colors.resize(n);
        block.intens.resize(n);
        block.classes.resize(n);
        block.ids.resize(n);
        block.lasts.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const LasPoint& p = points[i];
            // Subtracted in double and only then narrowed: a float near 5,000,000 moves in steps
            // of 0.5, while offsets from a nearby origin keep their decimals.
            block.coords[3 * i] = float(p.x - origin.x);
            block.coords[3 * i + 1] = float(p.y - origin.y);
            block.coords[3 * i + 2] = float(p.z - origin.z);
            // Keeps the high byte of each 16-bit channel: 65535 becomes 255.
            block.colors[i] = SRGBA(std::uint8_t(p.red >> 8), std::uint8_t(p.green >> 8),
                                    std::uint8_t(p.blue >> 8), 255);
            block.intens[i] = float(p.intensity);
            block.classes[i] = ClassCode(p.classification);
            // `built` still counts only the earlier blocks here, so ids run on across blocks:
            // point 5 of the third block gets 200005.
            block.ids[i] = int(built + qint64(i));
            block.lasts[i] = p.isLastReturn();
        }
        timer.start();
        builder.writePoints(int(n), block.coords.data(), block.colors.data(), block.intens.data(),
                            block.classes.data(), block.ids.data(),
                            reinterpret_cast<const bool*>(block.lasts.data()));
        buildNs += timer.nsecsElapsed();
        built += qint64(n);
    }
    const int cubes = builder.cubeCount();
    timer.start();
    // Closing is timed too, so work left until then counts as build time.
    builder.close();
    buildNs += timer.nsecsElapsed();
    // Read before the shuffle, which could raise the mark.
    const long buildPeak = peakRssMiB();

    const QStringList cubeFiles = cacheTools::listCubeFiles(folder, QFileInfo(base).fileName());
    qint64 bytes = 0;
    qint64 largest = 0;
    for (const QString& f : cubeFiles) {
        const qint64 size = QFileInfo(folder + "/" + f).size();
        bytes += size;
        // Points follow from the file size, 27 bytes each after taking off 79: 270,079 bytes give
        // 10,000 points.
        largest = std::max(largest, (size - 79) / 27);
    }


    PointCacheRandomizer randomizer;
    randomizer.setPath(base, "bench_survey.las");
    // A third argument lowers or raises the limit, so even a small survey can exceed it.
    const qint64 inMemory = argc > 3 ? QString(argv[3]).toLongLong() : PointCacheRandomizer::kMaxPointsInMemory;
    randomizer.setMaxPointsInMemory(inMemory);
    timer.start();
    randomizer.randomize(false);
    // Inside the timed span, so closing the pooled files counts as shuffling.
    TempFilePool::getInstance().closeAll();
    const qint64 shuffleNs = timer.nsecsElapsed();
    // Taken before the baseline below, whose whole-file reads would otherwise count.
    const long shufflePeak = peakRssMiB();

    // Baseline: every cube file read whole and written back, without shuffling.
    timer.start();
    for (const QString& f : cubeFiles) {
        QFile file(folder + "/" + f);
        file.open(QIODevice::ReadWrite);
        const QByteArray all = file.readAll();
        // readAll() leaves the position at the end; without the seek the write would append and
        // double the file.
        file.seek(0);
        file.write(all);
    }
    const qint64 copyNs = timer.nsecsElapsed();

    std::printf("points: %lld, cube edge: %.0f m, cubes: %d, largest cube: %lld points, cache: %.1f MiB\n",
                static_cast<long long>(built), edge, cubes, static_cast<long long>(largest),
                double(bytes) / 1048576.0);
    // Speeds over the same points compare as inverse times: 0.5 s raw against 2 s of building
    // prints 25 %.
    std::printf("cube build: %.1f M pts/s (sequential write of the same bytes: %.1f M pts/s, %.0f %%)\n",
                mPerSecond(built, buildNs), mPerSecond(built, rawNs),
                rawNs > 0 ? 100.0 * double(rawNs) / double(buildNs) : 0.0);
    std::printf("cube shuffle: %.1f M pts/s (read and rewrite in place: %.1f M pts/s, %.0f %%)\n",
                mPerSecond(built, shuffleNs), mPerSecond(built, copyNs),
                copyNs > 0 ? 100.0 * double(copyNs) / double(shuffleNs) : 0.0);
    // The wording follows from comparing the largest cube with the limit, and its size is an
    // estimate at 28 bytes a point: 1,000,000 points print 27 MiB.
    std::printf("peak memory: %ld MiB after the build, %ld MiB after the shuffle "
                "(largest cube %s: %.0f MiB)\n",
                buildPeak, shufflePeak, largest > inMemory ? "shuffled through buckets" : "held whole",
                double(largest) * 28.0 / 1048576.0);
    return 0;
}
