// Classification benchmark (run from a Release build).
//
//   bench_classification [--threads=N] [--runs=N] [--pin=CPU] [--points=M] [--seeds=N]
//                        [--scaling=M] [--reference=DIR] [--no-reference] [--no-samples]
//                        [--no-scaling] [--no-las] [--ground=GROWTH,BLOCK ...] [--samples-only]
//
// 1. (unless --no-samples) The default ground classification on the ISPRS filter-test samples
//    and a classified airborne crop, against their reference ground: Type I (ground rejected),
//    Type II (objects accepted as ground), total error, Cohen's kappa, ground recall and
//    precision, and the time; then again with each --ground tuning (the ground growth tuner,
//    -1..1, and the height index's block size in metres, as the viewer's automatic settings
//    set them). --samples-only stops after this part.
// 2. The full default sequence (all classes) on a spread of surveys, on one thread and with
//    all cores (--threads, default every processor), by the library as it stands ("ours") and
//    by the library as commit 68a3f46 had it ("reference": the pipeline as first landed, which
//    the speed goal is set against):
//      - the generated survey at seeds 1 to --seeds (default 5) and at two densities, 8 and 20
//        pulses per square metre, --points million points each (default 0.5);
//      - the ISPRS sample samp11, a real airborne survey, repeated on a grid to at least a
//        million points.
//    Each run is bench_classification_runner in a process of its own, fed the same points;
//    the reference's runner is built by build_reference.sh into a folder of its own (--reference,
//    default quillant-reference-68a3f46 beside this program) when it is not there yet. Every
//    run gives the hash of its classes: a survey's four hashes are equal when the library gives
//    the classes of the reference at one thread and at all cores. The table, the worst ratio
//    to the reference on one thread, and the goal line: three times the reference on one thread
//    for every survey.
// 3. (unless --no-scaling) The generated survey of --scaling million points (default 10), ours
//    on one thread and with all cores: goal six times the one-thread speed (on eight cores).
// 4. (unless --no-las) vx_classify_las's job on the samp11 grid written as a LAS file, on one
//    thread: the share of the run that is reading and writing the LAS (goal under 5 %).
//
// --runs=N runs every figure N times (default 1): the best is the figure, the slowest beside it
// as the spread. --pin=CPU runs every one-thread figure on that processor alone (as taskset -c
// CPU would; pinning the whole benchmark with taskset would pin the all-core runs too). Load
// averages go with the figures: on a shared machine they compare only at similar loads.
// Temporary survey files go to $TMPDIR (or /tmp) and are removed at the end.
//
// The library's console messages go to /dev/null while it runs; the figures go to stdout.

#include "Calssification_Controll.h"
#include "ClassifyLas/LasClassificationJob.h"
#include "las/LasReader.h"
#include "las/LasRecordCodec.h"
#include "las/LasWriter.h"
#include "pipeline/SyntheticSurvey.h"

#include "BenchMeasures.h"
#include "BenchSurveyFile.h"

#include <omp.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace benchmeasures;

// The points of a LAS file, relative to their minimum so that they keep their precision as
// floats; the file's classes are the reference and never reach the library.
struct Cloud {
    std::vector<float> xyz;
    std::vector<ClassCode> reference;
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
        c.reference.push_back(ClassCode(q.classification));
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
std::uint64_t classHash(const std::vector<ClassCode>& classes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (ClassCode c : classes) {
        h ^= static_cast<std::uint16_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The peak resident memory (reset before each run, so that each figure gets its own peak) and
// the machine's load come from BenchMeasures.h.

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The tuning of a ground run as the viewer's automatic settings give it: the ground growth
// (-1..1) and the block size of the height index (metres).
struct GroundTuning {
    double growth = 0.0;
    double block = 60.0;
};

std::vector<ClassCode> classify(const std::vector<float>& xyz, const std::vector<std::uint8_t>& last, int count,
                            Calculation_Mode mode, double& time, const GroundTuning& tuning = {})
{
    std::vector<ClassCode> classes(count, 1);   // unclassified in: the reference never reaches the library
    resetPeakMemory();
    quietly([&] {
        Calssification_Controll controller;
        controller.set_message_level(0);
        const auto start = std::chrono::steady_clock::now();
        controller.clear_memory();
        controller.modify_grndgrw(tuning.growth);
        controller.set_max_building_size(tuning.block);
        controller.loadBufferData(xyz.data(), reinterpret_cast<const short*>(classes.data()),
                                  reinterpret_cast<const bool*>(last.data()), count);
        controller.run(mode);
        controller.saveClassesToBuffer(reinterpret_cast<short*>(classes.data()), count);
        time = seconds(start);
    });
    return classes;
}

// Recall: reference ground found as ground; precision: points called ground that are.
std::string groundRecall(const std::vector<ClassCode>& reference, const std::vector<ClassCode>& result)
{
    double found = 0, missed = 0, wrong = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const bool refGround = reference[i] == 2, isGround = result[i] == 2;
        found += refGround && isGround ? 1 : 0;
        missed += refGround && !isGround ? 1 : 0;
        wrong += !refGround && isGround ? 1 : 0;
    }
    char text[96];
    std::snprintf(text, sizeof text, "ground recall %6.2f %%  precision %6.2f %%", 100 * found / (found + missed),
                  found + wrong > 0 ? 100 * found / (found + wrong) : 0.0);
    return text;
}

void groundAccuracy(const std::string& label, const std::string& path, const GroundTuning& tuning)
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
    const std::vector<ClassCode> result = classify(c.xyz, c.last, n, GROUND, time, tuning);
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
    std::printf("%-16s %7d pts  Type I %6.2f %%  Type II %6.2f %%  total %6.2f %%  kappa %6.2f %%  %s  %.3f s"
                "  (%.2f M pts/s, peak %.0f MB)  classes %016llx\n",
                label.c_str(), n, 100 * typeI, 100 * typeII, 100 * total, 100 * kappa,
                groundRecall(c.reference, result).c_str(), time, n / time / 1e6, peakMemoryMB(),
                static_cast<unsigned long long>(classHash(result)));
    double allTime = 0.0;
    const std::vector<ClassCode> all = classify(c.xyz, c.last, n, ALL_CLASSES, allTime, tuning);
    std::printf("%-16s all classes: %s  %.3f s  (peak %.0f MB)  classes %016llx\n", label.c_str(),
                groundRecall(c.reference, all).c_str(), allTime, peakMemoryMB(),
                static_cast<unsigned long long>(classHash(all)));
}

// ---- The spread of surveys ----

constexpr const char* kReferenceCommit = "68a3f46";
constexpr double kSingleThreadGoal = 3.0;    // times the reference, on one thread, every survey
constexpr double kAllCoresScaling = 6.0;     // times our one-thread speed, on eight cores
constexpr double kLasShareGoal = 5.0;        // per cent of a vx_classify_las run

struct Survey {
    std::string label;
    std::vector<float> xyz;
    std::vector<std::uint8_t> last;
    int count() const { return static_cast<int>(last.size()); }
};

// The generated survey of about `millions` million points at `density` pulses per square metre:
// a square with objects on a fifth to a third of its 20 m sites, trees adding about a tenth.
Survey generated(double millions, double density, std::uint32_t seed)
{
    SyntheticSurveyOptions o;
    o.density = density;
    o.seed = seed;
    const double area = millions * 1e6 / (o.density * 1.1);
    o.width = o.depth = std::sqrt(area);
    const int sites = static_cast<int>((o.width / 20.0) * (o.depth / 20.0));
    o.buildings = sites / 4;
    o.trees = sites / 3;
    o.bushes = sites / 6;
    o.lowOutliers = static_cast<int>(millions * 100);
    SyntheticSurvey s = generateSyntheticSurvey(o);
    char label[64];
    std::snprintf(label, sizeof label, "generated d%g seed %u", density, seed);
    return {label, std::move(s.coordinates), std::move(s.lastReturn)};
}

// A LAS file's points repeated side by side on a grid of columns x rows copies (the fewest
// that reach the points asked for, as square as they come), a copy every `pitch` metres (its
// extent, whole metres up), relative to the minimum of the first.
struct Grid {
    std::vector<LasPoint> points;   // one copy, as read
    LasHeader header;
    double lo[3] = {0, 0, 0};
    double pitch[2] = {0, 0};
    int columns = 0, rows = 0;
};

Grid gridOf(const std::string& path, double millions)
{
    Grid g;
    LasReader reader(path);
    g.header = reader.header();
    LasPoint p;
    double hi[2] = {-1e300, -1e300};
    g.lo[0] = g.lo[1] = g.lo[2] = 1e300;
    while (reader.readNextPoint(p)) {
        g.lo[0] = std::min(g.lo[0], p.x);
        g.lo[1] = std::min(g.lo[1], p.y);
        g.lo[2] = std::min(g.lo[2], p.z);
        hi[0] = std::max(hi[0], p.x);
        hi[1] = std::max(hi[1], p.y);
        g.points.push_back(p);
    }
    if (g.points.empty())
        throw std::runtime_error(path + ": no points");
    g.pitch[0] = std::ceil(hi[0] - g.lo[0] + 1.0);
    g.pitch[1] = std::ceil(hi[1] - g.lo[1] + 1.0);
    const double copies = std::ceil(millions * 1e6 / static_cast<double>(g.points.size()));
    g.columns = static_cast<int>(std::ceil(std::sqrt(copies)));
    g.rows = static_cast<int>(std::ceil(copies / g.columns));
    return g;
}

Survey surveyOf(const Grid& g, const std::string& label)
{
    Survey s;
    char text[96];
    std::snprintf(text, sizeof text, "%s %dx%d", label.c_str(), g.columns, g.rows);
    s.label = text;
    const std::size_t n = g.points.size() * static_cast<std::size_t>(g.columns * g.rows);
    s.xyz.reserve(3 * n);
    s.last.reserve(n);
    for (int ty = 0; ty < g.rows; ++ty)
        for (int tx = 0; tx < g.columns; ++tx)
            for (const LasPoint& q : g.points) {
                s.xyz.push_back(static_cast<float>(q.x - g.lo[0] + tx * g.pitch[0]));
                s.xyz.push_back(static_cast<float>(q.y - g.lo[1] + ty * g.pitch[1]));
                s.xyz.push_back(static_cast<float>(q.z - g.lo[2]));
                s.last.push_back(q.isLastReturn() ? 1 : 0);
            }
    return s;
}

// The grid as a LAS file of the source's format and scale.
void writeGridLas(const Grid& g, const std::string& path)
{
    LasScaling scaling = LasScaling::fromHeader(g.header);
    LasWriter writer(path, LasWriter::newHeader(g.header.versionMinor, g.header.pointFormat(), scaling));
    std::vector<LasPoint> tile = g.points;
    for (int ty = 0; ty < g.rows; ++ty)
        for (int tx = 0; tx < g.columns; ++tx) {
            for (std::size_t i = 0; i < tile.size(); ++i) {
                tile[i].x = g.points[i].x + tx * g.pitch[0];
                tile[i].y = g.points[i].y + ty * g.pitch[1];
            }
            writer.writePoints(tile.data(), tile.size());
        }
    writer.close();
}

// The best and the slowest of a figure's runs, and whether they all gave the same classes.
struct Figure {
    double best = 0.0, slowest = 0.0, peak = 0.0;
    double processor = 0.0;   // the least processor time of the runs (all threads)
    std::string hash;
    std::string library;   // the file of the library that ran
    bool stable = true;
    bool done = false;
};

// One run of `runner` on `survey` with `threads` threads, pinned to processor `pin` when it is
// not negative; throws when the runner fails.
void runOnce(const std::string& runner, const std::string& survey, int threads, int pin, Figure& f)
{
    // Each runner finds its own library beside it or where it was built: a library path or
    // preload of the benchmark's would put one library behind both sides.
    const benchsurveyfile::RunnerLine line = benchsurveyfile::runRunner(
        runner, survey, {"OMP_NUM_THREADS=", "LD_LIBRARY_PATH=", "LD_PRELOAD="},
        {"OMP_NUM_THREADS=" + std::to_string(threads)}, pin);
    f.library = line.library;
    f.best = f.done ? std::min(f.best, line.seconds) : line.seconds;
    f.processor = f.done ? std::min(f.processor, line.processor) : line.processor;
    f.slowest = f.done ? std::max(f.slowest, line.seconds) : line.seconds;
    f.peak = std::max(f.peak, line.peak);
    if (f.done && f.hash != line.hash)
        f.stable = false;
    f.hash = line.hash;
    f.done = true;
}

struct Options {
    int cores = 1;
    int runs = 1;
    int pin = -1;
    double points = 0.5;
    int seeds = 5;
    double scaling = 10.0;
    bool samples = true, reference = true, scalingRun = true, las = true;
    bool samplesOnly = false;
    std::vector<GroundTuning> tunings{GroundTuning{}};   // the defaults first
    std::string referenceDir;
};

Figure measure(const std::string& runner, const std::string& survey, int threads, const Options& o)
{
    Figure f;
    for (int r = 0; r < o.runs; ++r)
        runOnce(runner, survey, threads, threads == 1 ? o.pin : -1, f);
    return f;
}

struct Row {
    std::string label;
    int points = 0;
    Figure ref1, ours1, refN, oursN;
    double loadBefore = 0.0, loadAfter = 0.0;
};

std::string figureText(const Figure& f, bool padded = true)
{
    if (!f.done)
        return padded ? "      -      " : "-";
    char text[48];
    std::snprintf(text, sizeof text, padded ? "%6.2f-%-6.2f" : "%.2f-%.2f", f.best, f.slowest);
    return text;
}

std::string ratioText(const Figure& ref, const Figure& ours, bool processor = false)
{
    if (!ref.done || !ours.done)
        return "    -";
    char text[16];
    std::snprintf(text, sizeof text, "%5.2f", processor ? ref.processor / ours.processor : ref.best / ours.best);
    return text;
}

// "same" when every hash of the row is the same, else the hashes that differ.
std::string hashText(const Row& r)
{
    const Figure* figures[] = {&r.ours1, &r.oursN, &r.ref1, &r.refN};
    bool same = true, stable = true;
    for (const Figure* f : figures)
        if (f->done) {
            same = same && f->hash == r.ours1.hash;
            stable = stable && f->stable;
        }
    std::string text = r.ours1.hash + (same ? " same" : " DIFFERENT:");
    if (!same)
        for (const Figure* f : figures)
            text += " " + (f->done ? f->hash : std::string("-"));
    if (!stable)
        text += " (runs differ)";
    return text;
}

void printTable(const std::vector<Row>& rows, int cores)
{
    std::printf("\n%-24s %9s  %-13s %-13s %5s %5s  %-13s %-13s %5s  %5s  %s\n", "survey", "points", "ref 1 thr s",
                "ours 1 thr s", "x ref", "(cpu)", ("ref " + std::to_string(cores) + " thr s").c_str(),
                ("ours " + std::to_string(cores) + " thr s").c_str(), "x ref", "x 1t", "classes");
    for (const Row& r : rows) {
        char scaling[16] = "    -";
        if (r.ours1.done && r.oursN.done)
            std::snprintf(scaling, sizeof scaling, "%5.2f", r.ours1.best / r.oursN.best);
        std::printf("%-24s %9d  %s %s %s %s  %s %s %s  %s  %s\n", r.label.c_str(), r.points,
                    figureText(r.ref1).c_str(), figureText(r.ours1).c_str(), ratioText(r.ref1, r.ours1).c_str(),
                    ratioText(r.ref1, r.ours1, true).c_str(), figureText(r.refN).c_str(),
                    figureText(r.oursN).c_str(), ratioText(r.refN, r.oursN).c_str(), scaling, hashText(r).c_str());
    }
    std::printf("(seconds of the library's calls: best-slowest of the runs; x ref: the reference's time over ours,"
                " (cpu) the same in processor time, steadier on a busy machine; x 1t: our one-thread time over our"
                " %d-thread time)\n",
                cores);
}

std::string selfDirectory()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reference's runner, built by the benchmark's script when it is missing or was built from
// another commit or another source of the runner.
std::string referenceRunner(const std::string& dir)
{
    const std::string runner = dir + "/bench_classification_runner";
    std::string commit;
    std::ifstream(dir + "/commit") >> commit;
    bool sameSource = true;
    for (const char* file : {"/bench_classification_runner.cpp", "/BenchSurveyFile.h"})
        sameSource = sameSource && fileText(dir + file) == fileText(std::string(VX_BENCH_SOURCE_DIR) + file);
    if (access(runner.c_str(), X_OK) == 0 && commit == kReferenceCommit && sameSource)
        return runner;
    const std::string command = std::string("sh '") + VX_BENCH_SOURCE_DIR + "/build_reference.sh' '" + dir + "' "
                                + kReferenceCommit + " '" + VX_BENCH_BUILD_TYPE + "'";
    std::printf("the reference runner is built once: %s\n", command.c_str());
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0 || access(runner.c_str(), X_OK) != 0)
        throw std::runtime_error("the reference runner could not be built (" + command + ")");
    return runner;
}

// A folder of temporary files, removed with everything in it.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench_classification.XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder in " + pattern);
        path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

Row runSurvey(const Survey& s, const std::string& ours, const std::string& reference, const TempFolder& temp,
              const Options& o)
{
    Row r;
    r.label = s.label;
    r.points = s.count();
    const std::string file = temp.path + "/survey.bin";
    benchsurveyfile::write(file, s.xyz, s.last);
    r.loadBefore = loadAverage();
    if (!reference.empty())
        r.ref1 = measure(reference, file, 1, o);
    r.ours1 = measure(ours, file, 1, o);
    if (!reference.empty())
        r.refN = measure(reference, file, o.cores, o);
    r.oursN = measure(ours, file, o.cores, o);
    r.loadAfter = loadAverage();
    std::filesystem::remove(file);
    if (r.ref1.done && r.ref1.library == r.ours1.library)
        throw std::runtime_error("the reference's runner ran our library (" + r.ours1.library + ")");
    std::printf("%-24s %9d pts  one thread: ours %.2f s (processor %.2f s, peak %.0f MB)", r.label.c_str(), r.points,
                r.ours1.best, r.ours1.processor, r.ours1.peak);
    if (r.ref1.done)
        std::printf(", reference %.2f s (processor %.2f s): %.2f x", r.ref1.best, r.ref1.processor,
                    r.ref1.best / r.ours1.best);
    std::printf("; %d threads: ours %.2f s", o.cores, r.oursN.best);
    if (r.refN.done)
        std::printf(", reference %.2f s: %.2f x", r.refN.best, r.refN.best / r.oursN.best);
    std::printf("; load %.1f-%.1f; classes %s\n", r.loadBefore, r.loadAfter, hashText(r).c_str());
    std::fflush(stdout);
    return r;
}

// vx_classify_las's job on the grid as a LAS file, on one thread: the library's time timed
// inside the job, the rest is reading and writing the LAS.
void lasShare(const Grid& grid, const TempFolder& temp, const Options& o)
{
    const std::string in = temp.path + "/grid.las", out = temp.path + "/grid-classified.las";
    writeGridLas(grid, in);
    cpu_set_t before, one;
    const bool pinned = o.pin >= 0 && sched_getaffinity(0, sizeof before, &before) == 0;
    if (pinned) {
        CPU_ZERO(&one);
        CPU_SET(o.pin, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    omp_set_num_threads(1);
    double bestShare = 100.0, bestTotal = 0.0, bestLibrary = 0.0;
    std::uint64_t points = 0;
    const double load = loadAverage();
    for (int r = 0; r < o.runs; ++r) {
        double library = 0.0;
        const LasClassifier inner = libraryClassifier();
        LasClassifier timed = [&](const float* xyz, const ClassCode* classes, const bool* last, int count,
                                  Calculation_Mode mode, ClassCode* result) {
            const auto start = std::chrono::steady_clock::now();
            quietly([&] { inner(xyz, classes, last, count, mode, result); });
            library = seconds(start);
        };
        LasClassificationJob job(in, out, ALL_CLASSES, timed);
        const auto start = std::chrono::steady_clock::now();
        points = job.run().points;
        const double total = seconds(start);
        const double share = 100.0 * (total - library) / total;
        if (r == 0 || share < bestShare) {
            bestShare = share;
            bestTotal = total;
            bestLibrary = library;
        }
    }
    omp_set_num_threads(o.cores);
    if (pinned)
        sched_setaffinity(0, sizeof before, &before);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    std::printf("\nvx_classify_las's job on the samp11 grid (%llu points, one thread, load %.1f): %.2f s in all, the"
                " library %.2f s, reading and writing the LAS %.2f s = %.1f %% of the run (goal under %.0f %%: %s)\n",
                static_cast<unsigned long long>(points), load, bestTotal, bestLibrary, bestTotal - bestLibrary,
                bestShare, kLasShareGoal, bestShare < kLasShareGoal ? "met" : "not met");
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    o.cores = omp_get_num_procs();
    o.referenceDir = selfDirectory() + "/quillant-reference-" + kReferenceCommit;
    auto value = [&](const char* arg, const char* name) -> const char* {
        const std::size_t n = std::strlen(name);
        return std::strncmp(arg, name, n) == 0 ? arg + n : nullptr;
    };
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = nullptr;
        if (std::strcmp(a, "--no-samples") == 0)
            o.samples = false;
        else if (std::strcmp(a, "--no-reference") == 0)
            o.reference = false;
        else if (std::strcmp(a, "--no-scaling") == 0)
            o.scalingRun = false;
        else if (std::strcmp(a, "--no-las") == 0)
            o.las = false;
        else if ((v = value(a, "--threads=")))
            o.cores = std::max(1, std::atoi(v));
        else if ((v = value(a, "--runs=")))
            o.runs = std::max(1, std::atoi(v));
        else if ((v = value(a, "--pin=")))
            o.pin = std::atoi(v);
        else if ((v = value(a, "--points=")))
            o.points = std::max(0.001, std::atof(v));
        else if ((v = value(a, "--seeds=")))
            o.seeds = std::max(1, std::atoi(v));
        else if ((v = value(a, "--scaling=")))
            o.scaling = std::max(0.001, std::atof(v));
        else if ((v = value(a, "--ground="))) {
            GroundTuning g;
            if (std::sscanf(v, "%lf,%lf", &g.growth, &g.block) != 2) {
                std::fprintf(stderr, "bench_classification: --ground= takes GROWTH,BLOCK (for example 0.5,120)\n");
                return 1;
            }
            o.tunings.push_back(g);
        } else if (std::strcmp(a, "--samples-only") == 0)
            o.samplesOnly = true;
        else if ((v = value(a, "--reference=")))
            o.referenceDir = v;
        else {
            std::fprintf(stderr, "bench_classification: unknown argument %s (the options are listed at the top of"
                                 " bench_classification.cpp)\n", a);
            return 1;
        }
    }
    const char* dataEnv = std::getenv("VX_SHARED_DATA");   // as the tests take it
    const std::string data = dataEnv && *dataEnv ? dataEnv : VX_SHARED_DATA_DIR;
    try {
        if (o.samples) {
            omp_set_num_threads(o.cores);
            for (std::size_t t = 0; t < o.tunings.size(); ++t) {
                const GroundTuning& g = o.tunings[t];
                std::printf("%s ground classification (mode GROUND; ground growth %g, block size %g m) against the"
                            " reference ground, %d threads:\n",
                            t == 0 ? "default" : "tuned", g.growth, g.block, o.cores);
                groundAccuracy("ISPRS samp11", data + "/isprs/samp11.las", g);
                groundAccuracy("ISPRS samp21", data + "/isprs/samp21.las", g);
                groundAccuracy("ISPRS samp51", data + "/isprs/samp51.las", g);
                groundAccuracy("pdal-4_6_crop", data + "/las/pdal-4_6_crop.las", g);
                std::printf("\n");
            }
            if (o.samplesOnly)
                return 0;
        }
        const std::string ours = selfDirectory() + "/bench_classification_runner";
        const std::string reference = o.reference ? referenceRunner(o.referenceDir) : std::string();
        TempFolder temp;
        std::printf("all classes, one thread%s and %d threads, %d run%s each; ours against the library of %s%s\n",
                    o.pin >= 0 ? (" on processor " + std::to_string(o.pin)).c_str() : "", o.cores, o.runs,
                    o.runs == 1 ? "" : "s", kReferenceCommit, o.reference ? "" : " (left out)");
        std::fflush(stdout);

        std::vector<Row> rows;
        bool librariesShown = false;
        auto show = [&](Row row) {
            if (!librariesShown) {
                std::printf("ours: %s%s%s\n", row.ours1.library.c_str(), row.ref1.done ? ", reference: " : "",
                            row.ref1.library.c_str());
                librariesShown = true;
            }
            rows.push_back(std::move(row));
        };
        for (double density : {8.0, 20.0})
            for (int seed = 1; seed <= o.seeds; ++seed)
                show(runSurvey(generated(o.points, density, static_cast<std::uint32_t>(seed)), ours, reference, temp,
                               o));
        Grid grid;
        bool haveGrid = false;
        try {
            grid = gridOf(data + "/isprs/samp11.las", 1.0);
            haveGrid = true;
        } catch (const std::exception& e) {
            std::printf("ISPRS samp11 grid: skipped (%s)\n", e.what());
        }
        if (haveGrid)
            show(runSurvey(surveyOf(grid, "ISPRS samp11"), ours, reference, temp, o));
        printTable(rows, o.cores);

        if (o.reference) {
            const Row* worst = nullptr;
            for (const Row& r : rows)
                if (!worst || r.ref1.best / r.ours1.best < worst->ref1.best / worst->ours1.best)
                    worst = &r;
            bool same = true;
            for (const Row& r : rows)
                same = same && hashText(r).find(" same") != std::string::npos;
            const double ratio = worst->ref1.best / worst->ours1.best;
            std::printf("worst case on one thread: %s, %.2f x the reference (%.2f s against %.2f s)\n",
                        worst->label.c_str(), ratio, worst->ours1.best, worst->ref1.best);
            const Row* worstCpu = &rows.front();
            for (const Row& r : rows)
                if (r.ref1.processor / r.ours1.processor < worstCpu->ref1.processor / worstCpu->ours1.processor)
                    worstCpu = &r;
            std::printf("worst case on one thread in processor time: %s, %.2f x the reference\n",
                        worstCpu->label.c_str(), worstCpu->ref1.processor / worstCpu->ours1.processor);
            std::printf("goal: one thread at least %.0f x the reference on every survey: %s; classes of the"
                        " reference at 1 and %d threads on every survey: %s\n",
                        kSingleThreadGoal, ratio >= kSingleThreadGoal ? "met" : "not met", o.cores,
                        same ? "yes" : "NO");
        }

        if (o.scalingRun) {
            const Survey big = generated(o.scaling, 8.0, 1);
            const std::string file = temp.path + "/scaling.bin";
            benchsurveyfile::write(file, big.xyz, big.last);
            Row r;
            r.loadBefore = loadAverage();
            r.ours1 = measure(ours, file, 1, o);
            r.oursN = measure(ours, file, o.cores, o);
            r.loadAfter = loadAverage();
            r.label = big.label;
            std::filesystem::remove(file);
            const double scaling = r.ours1.best / r.oursN.best;
            std::printf("\nscaling survey, %s, %d points: one thread %s s (%.3f M pts/s), %d threads %s s"
                        " (%.3f M pts/s, peak %.0f MB); load %.1f-%.1f; classes %s\n",
                        big.label.c_str(), big.count(), figureText(r.ours1, false).c_str(), big.count() / r.ours1.best / 1e6,
                        o.cores, figureText(r.oursN, false).c_str(), big.count() / r.oursN.best / 1e6, r.oursN.peak,
                        r.loadBefore, r.loadAfter, hashText(r).c_str());
            std::printf("goal: %d threads at least %.0f x one thread (on eight cores): %.2f x, %s\n", o.cores,
                        kAllCoresScaling, scaling, scaling >= kAllCoresScaling ? "met" : "not met");
        }
        if (o.las && haveGrid)
            lasShare(grid, temp, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_classification: %s\n", e.what());
        return 1;
    }
    return 0;
}
