// The Delaunay triangulation of the surface models against CGAL's: 1 and 5 million points,
// uniform and LiDAR-like (X on a grid, rows of collinear points, a tenth repeated), our
// engine on one thread and on all, CGAL (exact predicates, range insertion) as the
// reference. Prints points per second (ordering included: sorting is part of the work),
// peak memory and the triangle counts against 2n - 2 - h.
//
// With --rounds R, the one-thread run and CGAL's are repeated R times, taking turns at going
// first (the second finds the memory the first freed), and the median of the rounds' ratios
// is printed, by the clock and by processor time (which leaves out time a virtual machine's
// host keeps from us).
//
// A third set is real: the shared data's airborne tiles side by side (ISPRS samples, a
// classified crop; skipped without the data).
//
// Usage: bench_delaunay [millions ...] [--threads N] [--rounds R] [--sets DIGITS]
//        (default: 1 5; N: all processors; R: 1; DIGITS: 012, uniform, lidar-like, airborne)
#include "BenchMeasures.h"
#include "Models/Triangulation/DelaunayDC.h"
#include "Models/Triangulation/SynchTriangulation.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"
#include "las/LasReader.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <malloc.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Cgal = CGAL::Delaunay_triangulation_2<K>;
using Clock = std::chrono::steady_clock;

struct XY {
    double x, y;
};

std::vector<XY> uniform(long n)
{
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> d(0.0, 1.0);
    const double side = std::sqrt(double(n)) * 0.5; // about four points per square unit
    std::vector<XY> out(static_cast<size_t>(n));
    for (XY& p : out)
        p = {500000.0 + d(rng) * side, 5000000.0 + d(rng) * side};
    return out;
}

// Airborne-like: scan rows of collinear points, X on a 0.25 grid, 1 cm heights of Y, and a
// tenth of the points repeated.
std::vector<XY> lidarLike(long n)
{
    std::mt19937_64 rng(43);
    std::uniform_real_distribution<double> d(0.0, 1.0);
    const long columns = long(std::sqrt(double(n)));
    std::vector<XY> out;
    out.reserve(size_t(n));
    while (long(out.size()) < n) {
        const double r = d(rng);
        if (r < 0.1 && !out.empty()) {
            out.push_back(out[size_t(d(rng) * double(out.size())) % out.size()]);
            continue;
        }
        const double x = 500000.0 + 0.25 * std::floor(d(rng) * double(columns) * 4.0);
        const double y = r < 0.4 ? 5000000.0 + 0.5 * std::floor(d(rng) * double(columns) * 2.0)
                                 : 5000000.0 + std::round(d(rng) * double(columns) * 100.0) / 100.0;
        out.push_back({x, y});
    }
    return out;
}

// Real airborne tiles (the shared data's ISPRS samples and a classified crop, X and Y as the
// files give them) side by side on a grid until n points: scan lines, float-rounded
// northings and the gaps of real surveys, which the generated sets lack.
std::vector<XY> airborne(long n)
{
    std::vector<std::vector<XY>> tiles;
    for (const char* file : {"isprs/samp11.las", "isprs/samp21.las", "isprs/samp51.las", "las/pdal-4_6_crop.las"}) {
        const char* data = std::getenv("VX_SHARED_DATA"); // as the tests take it
        const std::string path = std::string(data && *data ? data : VX_BENCH_SHARED_DATA) + "/" + file;
        try {
            LasReader reader(path);
            std::vector<XY> tile;
            LasPoint p;
            double lo[2] = {1e300, 1e300};
            while (reader.readNextPoint(p)) {
                tile.push_back({p.x, p.y});
                lo[0] = std::min(lo[0], p.x);
                lo[1] = std::min(lo[1], p.y);
            }
            for (XY& q : tile)
                q = {q.x - lo[0], q.y - lo[1]};
            if (!tile.empty())
                tiles.push_back(std::move(tile));
        } catch (const std::exception&) {
        }
    }
    std::vector<XY> out;
    if (tiles.empty())
        return out;
    // Cells of the largest tile's extent, whole metres up; a row of sqrt(copies) cells.
    double pitch = 0.0;
    for (const auto& tile : tiles)
        for (const XY& q : tile)
            pitch = std::max({pitch, std::ceil(q.x + 1.0), std::ceil(q.y + 1.0)});
    out.reserve(size_t(n));
    const long perRow = long(std::ceil(std::sqrt(double(n) / 25000.0)));
    for (long cell = 0; long(out.size()) < n; ++cell) {
        const std::vector<XY>& tile = tiles[size_t(cell) % tiles.size()];
        const double ox = 500000.0 + pitch * double(cell % perRow), oy = 5000000.0 + pitch * double(cell / perRow);
        for (size_t i = 0; i < tile.size() && long(out.size()) < n; ++i)
            out.push_back({ox + tile[i].x, oy + tile[i].y});
    }
    return out;
}

// Gives the memory freed by the previous run back to the system before the peak is reset,
// so that each figure's peak is its own, whichever allocator calls it makes.
void startMemoryFigure()
{
    malloc_trim(0);
    benchmeasures::resetPeakMemory();
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }


struct Result {
    double pointsPerSecond;
    double cpuSeconds;
    double peakMB;
    long triangles;
    long expected; // 2n - 2 - h from CGAL's hull, -1 when not known
};

// Our engine, from adding the points through the x-order to the result.
Result ours(const std::vector<XY>& points, int threads, long hull, long distinct)
{
    startMemoryFigure();
    TriangulationPointsBuffer pb;
    const double cpu = benchmeasures::processCpuSeconds();
    const auto start = Clock::now();
    for (const XY& p : points)
        pb.addPoint(CVector3d(p.x, p.y, 0.0), SRGBA(0, 0, 0, 255));
    pb.createXOrder();
    SynchTriangulation synch(new DelaunayDC(threads));
    const TriangleChunks result = synch.triangulatePoints(&pb);
    const double s = seconds(start);
    const double cpuSeconds = benchmeasures::processCpuSeconds() - cpu;
    long triangles = 0;
    for (const auto& chunk : result)
        for (const TriangleData& t : chunk)
            triangles += t.isGhostTriangle() ? 0 : 1;
    return {double(points.size()) / s, cpuSeconds, benchmeasures::peakMemoryMB(), triangles, 2 * distinct - 2 - hull};
}

Result cgal(const std::vector<XY>& points, long& hull, long& distinct)
{
    startMemoryFigure();
    std::vector<K::Point_2> input;
    input.reserve(points.size());
    const double cpu = benchmeasures::processCpuSeconds();
    const auto start = Clock::now();
    for (const XY& p : points)
        input.emplace_back(p.x, p.y);
    Cgal dt(input.begin(), input.end());
    const double s = seconds(start);
    const double cpuSeconds = benchmeasures::processCpuSeconds() - cpu;
    hull = long(dt.degree(dt.infinite_vertex()));
    distinct = long(dt.number_of_vertices());
    return {double(points.size()) / s, cpuSeconds, benchmeasures::peakMemoryMB(), long(dt.number_of_faces()), -1};
}

void print(const char* set, long n, const std::string& who, const Result& r, double reference)
{
    std::printf("%-10s %5.1f M  %-16s %6.2f M pts/s  (%5.2f x CGAL)  peak %7.0f MB  triangles %ld%s\n", set,
                double(n) / 1e6, who.c_str(), r.pointsPerSecond / 1e6, r.pointsPerSecond / reference, r.peakMB,
                r.triangles,
                r.expected < 0 ? "" : (r.triangles == r.expected ? "  (= 2n-2-h)" : "  (2n-2-h DIFFERS)"));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<double> millions;
    int threads = std::max(QThread::idealThreadCount(), 1);
    int rounds = 1;
    std::string sets; // digits of the sets to run (0 uniform, 1 lidar-like, 2 airborne); empty: all
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(std::atoi(argv[++i]), 1);
        else if (a == "--sets" && i + 1 < argc)
            sets = argv[++i];
        else
            millions.push_back(std::atof(argv[i]));
    }
    if (millions.empty())
        millions = {1, 5};
    std::printf("bench_delaunay: load %.1f, %d threads for the parallel runs\n", benchmeasures::loadAverage(), threads);
    for (double m : millions) {
        const long n = long(m * 1e6);
        for (int set = 0; set < 3; ++set) {
            if (!sets.empty() && sets.find(char('0' + set)) == std::string::npos)
                continue;
            const std::vector<XY> points = set == 0 ? uniform(n) : set == 1 ? lidarLike(n) : airborne(n);
            const char* name = set == 0 ? "uniform" : set == 1 ? "lidar-like" : "airborne";
            if (points.empty()) {
                std::printf("%-10s skipped: no real survey in the shared data\n", name);
                continue;
            }
            long hull = 0;
            long distinct = 0;
            const Result reference = cgal(points, hull, distinct);
            print(name, n, "CGAL", reference, reference.pointsPerSecond);
            const Result one = ours(points, 1, hull, distinct);
            print(name, n, "ours, 1 thread", one, reference.pointsPerSecond);
            if (rounds > 1) {
                std::vector<double> byClock{one.pointsPerSecond / reference.pointsPerSecond};
                std::vector<double> byCpu{reference.cpuSeconds / one.cpuSeconds};
                for (int round = 1; round < rounds; ++round) {
                    long h = 0, d = 0;
                    Result mine{}, theirs{};
                    if (round % 2) {
                        mine = ours(points, 1, hull, distinct);
                        theirs = cgal(points, h, d);
                    } else {
                        theirs = cgal(points, h, d);
                        mine = ours(points, 1, hull, distinct);
                    }
                    print(name, n, "ours, 1 thread", mine, theirs.pointsPerSecond);
                    byClock.push_back(mine.pointsPerSecond / theirs.pointsPerSecond);
                    byCpu.push_back(theirs.cpuSeconds / mine.cpuSeconds);
                }
                std::printf("%-10s %5.1f M  ours, 1 thread   median of %d rounds: %5.2f x CGAL by the clock, "
                            "%5.2f x by processor time\n",
                            name, double(n) / 1e6, rounds, benchmeasures::median(byClock), benchmeasures::median(byCpu));
                std::fflush(stdout);
            }
            if (threads > 1)
                print(name, n, "ours, " + std::to_string(threads) + " threads", ours(points, threads, hull, distinct),
                      reference.pointsPerSecond);
        }
    }
    std::printf("load at the end %.1f\n", benchmeasures::loadAverage());
    return 0;
}
