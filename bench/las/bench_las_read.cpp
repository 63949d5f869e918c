// Reading speed of the LAS layer against a plain read() of the same file from the page cache,
// for point formats 1, 3 and 6 of a generated survey.
//
//   bench_las_read [POINTS] [DIR]     POINTS defaults to 10000000 (well under a minute);
//                                     the figures worth quoting come from 20000000 points.
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "las/LasReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 3; // best of: the first pass may still fill the page cache

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The baseline: the whole file through read() into one 256 KiB buffer, touching nothing. A
// buffer that stays in the CPU cache makes the fastest copy out of the page cache, so the
// baseline is the hardest one to beat.
double rawReadSeconds(const std::string& path)
{
    std::vector<char> buffer(256 << 10);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    const auto t0 = Clock::now();
    std::size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += std::size_t(n);
    const auto t1 = Clock::now();
    ::close(fd);
    if (total == 0)
        std::exit(1);
    return seconds(t0, t1);
}

// Decoded points, as the conversion reads them; the sum keeps the work from being optimised away.
double decodedReadSeconds(const std::string& path, double& checksum)
{
    const auto t0 = Clock::now();
    LasReader reader(path);
    LasPointBlock block;
    double sum = 0;
    while (const std::size_t n = reader.readBlock(block))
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

        double raw = 1e30, decoded = 1e30, records = 1e30;
        for (int i = 0; i < kRepeats; ++i) {
            raw = std::min(raw, rawReadSeconds(path));
            decoded = std::min(decoded, decodedReadSeconds(path, checksum));
            records = std::min(records, rawRecordSeconds(path, checksum));
        }
        const double m = double(points) / 1e6;
        std::printf("format %d: %.0f MB, generated and written at %.1f M pts/s\n", format, bytes / 1e6, m / generate);
        std::printf("las read format %d: %.1f M pts/s (raw read(): %.1f M pts/s, %.0f %%)\n", format, m / decoded, m / raw,
                    100.0 * raw / decoded);
        std::printf("las raw records format %d: %.1f M pts/s (raw read(): %.1f M pts/s, %.0f %%)\n", format, m / records,
                    m / raw, 100.0 * raw / records);
        std::filesystem::remove(path);
    }
    std::printf("(checksum %g)\n", checksum);
    return 0;
}
