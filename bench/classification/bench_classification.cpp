// Classification benchmark (run from a Release build).
//
//   bench_classification [million_points,...=1,10] [--no-single] [--no-samples] [--threads=N] [--runs=N]
//
// 1. (unless --no-samples) The default ground classification on the ISPRS filter-test samples and a classified
//    airborne crop, against their reference ground: Type I (ground rejected), Type II (objects
//    accepted as ground), total error, Cohen's kappa and the time.
// 2. The full default sequence (all classes) on a generated survey of each given size (1 and 10
//    million points unless given), in points per second with all cores and with one thread: the
//    best of --runs runs (default 1), each beside the reference figure the speed goal is set
//    against (one thread, 13.3 s for 956,273 generated points, 0.072 M points/s, before the
//    work on speed) and the goal: three times that on one thread, six times the one-thread
//    speed on eight.
//
// --no-samples leaves out part 1 and --no-single the one-thread runs of part 2 (with
// --threads=1 the one run is the one-thread figure).
//
// Every figure carries the hash of its class array (a change that keeps the classes keeps the
// hashes), the peak resident memory of the process during the run and the machine's load
// average (on a shared machine the figures are only comparable at similar loads).
//
// The library's console messages go to /dev/null while it runs; the figures go to stdout.

#include "Calssification_Controll.h"
#include "las/LasReader.h"
#include "pipeline/SyntheticSurvey.h"

#include "BenchMeasures.h"

#include <omp.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace benchmeasures;

// The points of a LAS file, relative to their minimum so that they keep their precision as
// floats; the file's classes are the reference and never reach the library.
struct Cloud {
    std::vector<float> xyz;
    std::vector<short> reference;
    std::vector<std::uint8_t> last;
};

Cloud readLas(const std::string& path)
{
    LasReader reader(path);
    std::vector<LasPoint> points;
    points.reserve(reader.pointCount());
    double lo[3] = {1e300, 1e300, 1e300};
    LasPoint p;
    while (reader.readNextPoint(p)) {
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        lo[2] = std::min(lo[2], p.z);
        points.push_back(p);
    }
    Cloud c;
    for (const LasPoint& q : points) {
        c.xyz.push_back(static_cast<float>(q.x - lo[0]));
        c.xyz.push_back(static_cast<float>(q.y - lo[1]));
        c.xyz.push_back(static_cast<float>(q.z - lo[2]));
        c.last.push_back(q.isLastReturn() ? 1 : 0);   // no return information counts as a last return
        c.reference.push_back(static_cast<short>(q.classification));
    }
    return c;
}

// Runs `work` with the library's console lines sent to /dev/null.
template <class F>
void quietly(F&& work)
{
    std::cout.flush();
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    try {
        work();
    } catch (...) {
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        throw;
    }
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

// FNV-1a over the class array: equal hashes before and after a change mean equal results.
std::uint64_t classHash(const std::vector<short>& classes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (short c : classes) {
        h ^= static_cast<std::uint16_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Processor time of the whole process (all threads, user and system), in seconds: on a busy
// machine the one-thread figure is steadier in processor time than in wall time.
double processorSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + 1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The peak resident memory (reset before each run, so that each figure gets its own peak) and
// the machine's load come from BenchMeasures.h.

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<short> classify(const std::vector<float>& xyz, const std::vector<std::uint8_t>& last, int count,
                            Calculation_Mode mode, double& time)
{
    std::vector<short> classes(count, 1);   // unclassified in: the reference never reaches the library
    resetPeakMemory();
    quietly([&] {
        Calssification_Controll controller;
        controller.set_message_level(0);
        const auto start = std::chrono::steady_clock::now();
        controller.clear_memory();
        controller.loadBufferData(xyz.data(), classes.data(), reinterpret_cast<const bool*>(last.data()), count);
        controller.run(mode);
        controller.saveClassesToBuffer(classes.data(), count);
        time = seconds(start);
    });
    return classes;
}

void groundAccuracy(const std::string& label, const std::string& path)
{
    Cloud c;
    try {
        c = readLas(path);
    } catch (const std::exception& e) {
        std::cout << label << ": skipped (" << e.what() << ")\n";
        return;
    }
    const int n = static_cast<int>(c.reference.size());
    double time = 0.0;
    const std::vector<short> result = classify(c.xyz, c.last, n, GROUND, time);
    // a: ground as ground, b: ground rejected, cc: object accepted as ground, d: object as object.
    double a = 0, b = 0, cc = 0, d = 0;
    for (int i = 0; i < n; ++i) {
        const bool refGround = c.reference[i] == 2, isGround = result[i] == 2;
        (refGround ? (isGround ? a : b) : (isGround ? cc : d)) += 1;
    }
    const double typeI = b / (a + b), typeII = cc / (cc + d), total = (b + cc) / n;
    const double po = (a + d) / n;
    const double pe = ((a + b) * (a + cc) + (cc + d) * (b + d)) / (double(n) * n);
    const double kappa = (po - pe) / (1.0 - pe);
    std::printf("%-16s %7d pts  Type I %6.2f %%  Type II %6.2f %%  total %6.2f %%  kappa %6.2f %%  %.3f s"
                "  (%.2f M pts/s, peak %.0f MB)  classes %016llx\n",
                label.c_str(), n, 100 * typeI, 100 * typeII, 100 * total, 100 * kappa, time, n / time / 1e6,
                peakMemoryMB(), static_cast<unsigned long long>(classHash(result)));
    double allTime = 0.0;
    const std::vector<short> all = classify(c.xyz, c.last, n, ALL_CLASSES, allTime);
    std::printf("%-16s all classes %.3f s  (peak %.0f MB)  classes %016llx\n", label.c_str(), allTime, peakMemoryMB(),
                static_cast<unsigned long long>(classHash(all)));
}

// The one-thread speed the goals are set against, in points per second.
constexpr double kReferencePointsPerSecond = 956273.0 / 13.3;
constexpr double kSingleThreadGoal = 3.0;    // times the reference, on one thread
constexpr double kEightThreadScaling = 6.0;  // times the one-thread speed, on eight

void throughput(double millions, bool single, int cores, int runs)
{
    SyntheticSurveyOptions o;
    o.density = 8.0;
    const double area = millions * 1e6 / (o.density * 1.1);   // trees add about a tenth
    o.width = o.depth = std::sqrt(area);
    const int sites = static_cast<int>((o.width / 20.0) * (o.depth / 20.0));
    o.buildings = sites / 4;
    o.trees = sites / 3;
    o.bushes = sites / 6;
    o.lowOutliers = static_cast<int>(millions * 100);
    const SyntheticSurvey s = generateSyntheticSurvey(o);
    const int n = s.count();
    std::printf("generated survey: %d points, %.0f x %.0f m, %d buildings, %d trees, %d bushes\n", n, o.width, o.depth,
                o.buildings, o.trees, o.bushes);

    // The best of `runs` runs; every run must give the same classes.
    auto runWith = [&](int threads) {
        omp_set_num_threads(threads);
        double best = 0.0, bestCpu = 0.0, peak = 0.0, loadBefore = loadAverage(), loadAfter = 0.0;
        std::uint64_t hash = 0;
        int agree = 0;
        for (int r = 0; r < runs; ++r) {
            double time = 0.0;
            const double cpu0 = processorSeconds();
            const std::vector<short> result = classify(s.coordinates, s.lastReturn, n, ALL_CLASSES, time);
            const double cpu = processorSeconds() - cpu0;
            peak = std::max(peak, peakMemoryMB());
            const std::uint64_t h = classHash(result);
            if (r > 0 && h != hash)
                std::printf("  run %d gave other classes: %016llx\n", r + 1, static_cast<unsigned long long>(h));
            hash = h;
            if (r == 0 || time < best) {
                best = time;
                bestCpu = cpu;
            }
            if (r == 0) {
                for (int i = 0; i < n; ++i)
                    agree += result[i] == s.truth[i]
                             || (s.truth[i] >= 3 && s.truth[i] <= 5 && result[i] >= 3 && result[i] <= 5);
            }
        }
        loadAfter = loadAverage();
        std::printf("all classes, %d thread%s: %.3f M pts/s (best of %d: %.2f s, processor %.2f s; peak %.0f MB;"
                    " load %.1f-%.1f; %.1f %% of points in their generated class or vegetation band)  classes %016llx"
                    "  [%.2f x the reference %.3f M pts/s of one thread]\n",
                    threads, threads == 1 ? "" : "s", n / best / 1e6, runs, best, bestCpu, peak, loadBefore, loadAfter,
                    100.0 * agree / n, static_cast<unsigned long long>(hash), n / best / kReferencePointsPerSecond,
                    kReferencePointsPerSecond / 1e6);
        return n / best;
    };
    const double all = runWith(cores);
    if (single) {
        const double one = runWith(1);
        std::printf("scaling: %.2f x on %d cores (%.3f M pts/s per core); goals: one thread %.3f M pts/s (%.0f x the"
                    " reference: %s), %d threads %.0f x one thread (%s)\n",
                    all / one, cores, one / 1e6, kSingleThreadGoal * kReferencePointsPerSecond / 1e6,
                    kSingleThreadGoal, one >= kSingleThreadGoal * kReferencePointsPerSecond ? "met" : "not met",
                    cores, kEightThreadScaling, all / one >= kEightThreadScaling ? "met" : "not met");
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<double> sizes;   // millions of points
    bool single = true;
    bool samples = true;
    int cores = omp_get_num_procs();
    int runs = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-single") == 0)
            single = false;
        else if (std::strcmp(argv[i], "--no-samples") == 0)
            samples = false;
        else if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--threads=", 10) == 0)
            cores = std::max(1, std::atoi(argv[i] + 10));
        else
            for (const char* at = argv[i]; *at;) {
                char* end = nullptr;
                const double m = std::strtod(at, &end);
                if (end == at)
                    break;
                if (m > 0.0)
                    sizes.push_back(m);
                at = *end == ',' ? end + 1 : end;
            }
    }
    if (sizes.empty())
        sizes = {1.0, 10.0};
    const std::string data = VX_SHARED_DATA_DIR;
    if (samples) {
        std::printf("default ground classification (mode GROUND) against the reference ground:\n");
        groundAccuracy("ISPRS samp11", data + "/isprs/samp11.las");
        groundAccuracy("ISPRS samp21", data + "/isprs/samp21.las");
        groundAccuracy("ISPRS samp51", data + "/isprs/samp51.las");
        groundAccuracy("pdal-4_6_crop", data + "/las/pdal-4_6_crop.las");
    }
    for (double millions : sizes)
        throughput(millions, single, cores, runs);
    return 0;
}
