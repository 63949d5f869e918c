// Reading speed of the LAS layer against a plain read() of the same file from the page cache,
// for point formats 1, 3 and 6 of a generated survey: decoded points on one thread
// (LasReader::readBlock) and on all cores (LasBlockPipeline), raw records, each beside the
// read() rate measured in the same run, with the peak memory and the machine's load. The one-thread
// figures come by the clock and by the thread's processor time (what compares on a shared machine).
//
//   bench_las_read [POINTS] [DIR] [THREADS]   POINTS defaults to 10000000 (well under a minute);
//                                             the figures worth quoting come from 20000000 points;
//                                             THREADS of the pipeline, default one per core.
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "las/LasBlockPipeline.h"
#include "las/LasReader.h"

#include "BenchMeasures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

namespace {

using namespace benchmeasures;

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 3; // best of: the first pass may still fill the page cache

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Decoded points, as the conversion reads them; the sum keeps the work from being optimised away.
double decodedReadSeconds(const std::string& path, double& checksum, double& cpuSeconds)
{
    const auto t0 = Clock::now();
    const double cpu0 = threadCpuSeconds();
    LasReader reader(path);
    LasPointBlock block;
    double sum = 0;
    while (const std::size_t n = reader.readBlock(block))
        sum += block.points[n - 1].z + block.points[0].intensity;
    const auto t1 = Clock::now();
    cpuSeconds = threadCpuSeconds() - cpu0;
    checksum += sum;
    return seconds(t0, t1);
}

// The same on every core: blocks decoded by the pipeline's workers, handed out in file order.
double pipelineReadSeconds(const std::string& path, unsigned threads, double& checksum)
{
    const auto t0 = Clock::now();
    LasReader reader(path);
    LasBlockPipeline pipeline(reader, threads);
    LasPointBlock block;
    double sum = 0;
    while (const std::size_t n = pipeline.next(block))
        sum += block.points[n - 1].z + block.points[0].intensity;
    const auto t1 = Clock::now();
    checksum += sum;
    return seconds(t0, t1);
}

double rawRecordSeconds(const std::string& path, double& checksum)
{
    const auto t0 = Clock::now();
    LasReader reader(path);
    std::vector<std::uint8_t> buffer(LasReader::kDefaultBlockSize * reader.recordLength());
    std::uint64_t sum = 0;
    while (const std::size_t n = reader.readRawRecords(buffer.data(), LasReader::kDefaultBlockSize))
        sum += buffer[(n - 1) * reader.recordLength()];
    const auto t1 = Clock::now();
    checksum += double(sum);
    return seconds(t0, t1);
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t points = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    const unsigned threads = argc > 3 ? unsigned(std::atoi(argv[3])) : std::max(1u, std::thread::hardware_concurrency());
    double checksum = 0;
    std::printf("points per file: %llu\n", static_cast<unsigned long long>(points));
    for (const int format : {1, 3, 6}) {
        const std::string path = (dir / ("bench_las_read_f" + std::to_string(format) + ".las")).string();
        SampleSurveyOptions options;
        options.pointCount = points;
        options.pointFormat = format;
        const auto g0 = Clock::now();
        writeSampleSurvey(path, options);
        const double generate = seconds(g0, Clock::now());
        const double bytes = double(std::filesystem::file_size(path));

        double raw = 1e30, decoded = 1e30, records = 1e30, parallel = 1e30, rawCpu = 1e30, decodedCpu = 1e30;
        double peakOne = 0, peakAll = 0;
        const double loadBefore = loadAverage();
        for (int i = 0; i < kRepeats; ++i) {
            double cpu = 0;
            raw = std::min(raw, plainReadSeconds(path, 1, &cpu));
            rawCpu = std::min(rawCpu, cpu);
            resetPeakMemory();
            decoded = std::min(decoded, decodedReadSeconds(path, checksum, cpu));
            decodedCpu = std::min(decodedCpu, cpu);
            peakOne = std::max(peakOne, peakMemoryMB());
            resetPeakMemory();
            parallel = std::min(parallel, pipelineReadSeconds(path, threads, checksum));
            peakAll = std::max(peakAll, peakMemoryMB());
            records = std::min(records, rawRecordSeconds(path, checksum));
        }
        const double loadAfter = loadAverage();
        const double m = double(points) / 1e6;
        std::printf("format %d: %.0f MB, generated and written at %.1f M pts/s\n", format, bytes / 1e6, m / generate);
        std::printf("las read format %d, 1 thread: %.1f M pts/s (raw read(): %.1f M pts/s, %.0f %%; goal 250 M pts/s);"
                    " peak %.0f MB; load %.1f-%.1f\n",
                    format, m / decoded, m / raw, 100.0 * raw / decoded, peakOne, loadBefore, loadAfter);
        std::printf("las read format %d, 1 thread by processor time: %.1f M pts/s (raw read(): %.1f M pts/s, %.0f %%;"
                    " goal 250 M pts/s)\n",
                    format, m / decodedCpu, m / rawCpu, 100.0 * rawCpu / decodedCpu);
        std::printf("las read format %d, %u threads: %.1f M pts/s (raw read(): %.1f M pts/s, %.0f %%; goal 50 %%);"
                    " peak %.0f MB; load %.1f-%.1f\n",
                    format, threads, m / parallel, m / raw, 100.0 * raw / parallel, peakAll, loadBefore, loadAfter);
        std::printf("las raw records format %d: %.1f M pts/s (raw read(): %.1f M pts/s, %.0f %%)\n", format, m / records,
                    m / raw, 100.0 * raw / records);
        std::filesystem::remove(path);
    }
    std::printf("(checksum %g)\n", checksum);
    return 0;
}
