// The library's team of threads beside other busy processes (run from a Release build).
//
//   bench_classification_wait [--rounds=N] [--busy=K] [--threads=T] [--also=VAR=VALUE ...]
//                             [--no-spinning] [--runner=PATH] [LAS file]
//
// The full default sequence on a real airborne tile (default: the ISPRS sample samp11,
// 38,010 points), each run in a process of its own (bench_classification_runner beside this
// program), with the team's wait as
//   - "ours":     the library's own default (no OMP_WAIT_POLICY given),
//   - "passive":  OMP_WAIT_POLICY=passive (the threads sleep at once),
//   - "spinning": OMP_WAIT_POLICY=active (the threads spin until the next loop),
// (and each --also setting, such as OMP_NUM_THREADS=4, as a figure of its own),
// on an idle machine and beside K busy processes (default: one a processor), which this
// program starts itself (plain loops, no memory traffic) and ends by their ids. The rounds
// take them in turn (--no-spinning leaves the slow "spinning" out);
// --runner=PATH runs another program of the runner's interface instead, such as
// bench_auto_class_runner, the window's path (controller, worker thread, event loop); the figure is the median of the rounds. Goals: beside the busy
// processes "ours" within 1.5 x "passive"; on the idle machine "ours" no slower than the
// better of the other two (within the rounds' spread). Load averages go with the figures:
// other work on a shared machine moves them.

#include "las/LasReader.h"

#include "BenchMeasures.h"
#include "BenchSurveyFile.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The survey file bench_classification_runner reads (BenchSurveyFile.h): the
// points relative to their minimum, as the viewer hands them over.
void writeSurveyFile(const std::string& las, const std::string& path)
{
    LasReader reader(las);
    std::vector<LasPoint> points;
    LasPoint p;
    double lo[3] = {1e300, 1e300, 1e300};
    while (reader.readNextPoint(p)) {
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        lo[2] = std::min(lo[2], p.z);
        points.push_back(p);
    }
    std::vector<float> xyz;
    std::vector<std::uint8_t> last;
    for (const LasPoint& q : points) {
        xyz.push_back(static_cast<float>(q.x - lo[0]));
        xyz.push_back(static_cast<float>(q.y - lo[1]));
        xyz.push_back(static_cast<float>(q.z - lo[2]));
        last.push_back(q.isLastReturn() ? 1 : 0);
    }
    if (points.empty())
        throw std::runtime_error(las + ": no points for the survey file");
    benchsurveyfile::write(path, xyz, last);
}

struct Wait {
    std::string label;
    std::string setting;   // added to the runner's environment; empty: none
};

struct Run {
    double seconds = 0.0;
    double processor = 0.0;
    std::string hash;
};

// One classification by the runner, with the user's OpenMP wait settings taken out of the
// environment and `wait`'s put in.
Run runOnce(const std::string& runner, const std::string& survey, const Wait& wait, int threads)
{
    std::vector<std::string> added;
    if (!wait.setting.empty())
        added.push_back(wait.setting);
    if (threads > 0)
        added.push_back("OMP_NUM_THREADS=" + std::to_string(threads));
    const benchsurveyfile::RunnerLine line = benchsurveyfile::runRunner(
        runner, survey, {"OMP_WAIT_POLICY=", "OMP_NUM_THREADS="}, added);
    return {line.seconds, line.processor, line.hash};
}

// Busy processes: each a plain loop on its own, ended by its id.
class BusyLoops {
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid == 0) {
                volatile std::uint64_t spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> m_pids;
};

std::string selfDirectory()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

const char* value(const char* argument, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return std::strncmp(argument, prefix, n) == 0 ? argument + n : nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    int busy = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    int threads = 0;   // 0: the library's own choice (every processor)
    std::string runner = selfDirectory() + "/bench_classification_runner";
    std::vector<Wait> waits = {{"ours", ""}, {"passive", "OMP_WAIT_POLICY=passive"}, {"spinning", "OMP_WAIT_POLICY=active"}};
    const char* data = std::getenv("VX_SHARED_DATA");   // as the tests take it
    std::string las = std::string(data && *data ? data : VX_BENCH_SHARED_DATA) + "/isprs/samp11.las";
    for (int i = 1; i < argc; ++i) {
        const char* v = nullptr;
        if ((v = value(argv[i], "--rounds=")))
            rounds = std::max(1, std::atoi(v));
        else if ((v = value(argv[i], "--busy=")))
            busy = std::max(0, std::atoi(v));
        else if ((v = value(argv[i], "--threads=")))
            threads = std::max(0, std::atoi(v));
        else if ((v = value(argv[i], "--runner=")))
            runner = v;
        else if (std::strcmp(argv[i], "--no-spinning") == 0)
            waits.erase(std::remove_if(waits.begin(), waits.end(), [](const Wait& w) { return w.label == "spinning"; }),
                        waits.end());
        else if ((v = value(argv[i], "--also=")))
            waits.push_back({v, v});
        else if (argv[i][0] != '-')
            las = argv[i];
        else {
            std::fprintf(stderr, "bench_classification_wait: unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    const std::string survey = (std::filesystem::temp_directory_path()
                                / ("bench_classification_wait_" + std::to_string(getpid()) + ".bin"))
                                   .string();
    if (!std::filesystem::exists(las)) {
        std::printf("bench_classification_wait: skipped, %s is not there (VX_SHARED_DATA)\n", las.c_str());
        return 0;
    }
    try {
        writeSurveyFile(las, survey);
        std::printf("bench_classification_wait: %s by %s, all classes, %d rounds, threads %s, load %.1f\n",
                    las.c_str(), std::filesystem::path(runner).filename().c_str(), rounds, threads > 0 ? std::to_string(threads).c_str() : "of the library", benchmeasures::loadAverage());
        const std::size_t kinds = waits.size();
        std::vector<double> medians[2] = {std::vector<double>(kinds), std::vector<double>(kinds)};
        for (int loaded = 0; loaded < 2; ++loaded) {
            const double loadBefore = benchmeasures::loadAverage();
            std::vector<std::vector<double>> seconds(kinds), processor(kinds);
            std::string hash;
            bool same = true;
            {
                BusyLoops loops(loaded ? busy : 0);
                for (int round = 0; round < rounds; ++round)
                    for (std::size_t k = 0; k < kinds; ++k) {
                        // Each round starts with another of them, so none always follows the same.
                        const std::size_t w = (k + static_cast<std::size_t>(round)) % kinds;
                        const Run r = runOnce(runner, survey, waits[w], threads);
                        seconds[w].push_back(r.seconds);
                        processor[w].push_back(r.processor);
                        same = same && (hash.empty() || hash == r.hash);
                        hash = r.hash;
                    }
            }
            std::printf("%s (load %.1f before):\n",
                        loaded ? ("beside " + std::to_string(busy) + " busy processes").c_str() : "idle", loadBefore);
            for (std::size_t w = 0; w < kinds; ++w) {
                medians[loaded][w] = benchmeasures::median(seconds[w]);
                std::printf("  %-22s %7.3f s median (%.3f-%.3f s), processor %.3f s\n", waits[w].label.c_str(),
                            medians[loaded][w], *std::min_element(seconds[w].begin(), seconds[w].end()),
                            *std::max_element(seconds[w].begin(), seconds[w].end()),
                            benchmeasures::median(processor[w]));
            }
            std::printf("  classes %s in every run\n", same ? "the same" : "NOT the same");
            std::fflush(stdout);
        }
        const double busyRatio = medians[1][0] / medians[1][1];
        const double idleRatio = medians[0][0] / std::min(medians[0][1], kinds > 2 ? medians[0][2] : medians[0][1]);
        std::printf("beside busy processes: ours %.2f x passive (goal <= 1.5: %s)\n", busyRatio,
                    busyRatio <= 1.5 ? "met" : "not met");
        std::printf("idle: ours %.2f x the better of passive and %s\n", idleRatio,
                    kinds > 2 ? waits[2].label.c_str() : "passive");
        std::printf("load at the end %.1f\n", benchmeasures::loadAverage());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_classification_wait: %s\n", e.what());
        std::filesystem::remove(survey);
        return 1;
    }
    std::filesystem::remove(survey);
    return 0;
}
