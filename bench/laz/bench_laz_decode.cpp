// LAZ decoding speed: a generated airborne survey is written as LAZ (formats 3
// and 6), then decoded on one thread, on all cores through the chunk pipeline,
// and by laz-perf (npm package, WebAssembly under node) on one thread.
//   bench_laz_decode [points, default 20000000] [work folder, default /tmp]
// laz-perf is looked for in $VX_LAZPERF_DIR (default: <build>/npm-lazperf).
#include "laz/LazChunkPipeline.h"
#include "laz/LazFileReader.h"
#include "laz/LazPointWriter.h"

#include "LasTestFile.h"
#include "LazPerf.h"
#include "SyntheticSurvey.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A file output for the writer: appends, and patches with pwrite.
class FileOutput final : public vx::laz::ILazOutput {
public:
    explicit FileOutput(const std::string& path) : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644))
    {
        if (m_fd < 0)
            throw std::runtime_error("cannot create " + path);
    }
    ~FileOutput() override { ::close(m_fd); }
    void write(const uint8_t* data, size_t size) override
    {
        writeAt(m_position, data, size);
        m_position += size;
    }
    void writeAt(uint64_t offset, const uint8_t* data, size_t size) override
    {
        while (size) {
            const ssize_t n = ::pwrite(m_fd, data, size, off_t(offset));
            if (n <= 0)
                throw std::runtime_error("write failed");
            data += n;
            size -= size_t(n);
            offset += uint64_t(n);
        }
    }
    uint64_t position() const override { return m_position; }

private:
    int m_fd;
    uint64_t m_position = 0;
};

void writeSurvey(const std::string& path, uint8_t format, uint64_t points)
{
    laztest::SyntheticSurveyGenerator gen(format, 42, 0, false);
    const laztest::LasFile headerOnly = laztest::parseLas(gen.header(points));
    const vx::laz::LazVlr vlr = vx::laz::LazVlr::forPointFormat(format, gen.recordLength());
    FileOutput out(path);
    const std::vector<uint8_t> head = laztest::lazHeader(headerOnly, points, vlr);
    out.write(head.data(), head.size());
    vx::laz::LazPointWriter writer(out, vlr, std::max(1u, std::thread::hardware_concurrency()));
    const uint64_t batch = 1000000;
    std::vector<uint8_t> records(batch * gen.recordLength());
    for (uint64_t done = 0; done < points; done += batch) {
        const uint64_t n = std::min(batch, points - done);
        gen.fill(records.data(), n);
        writer.write(records.data(), n);
    }
    writer.finish();
}

// The first bytes of a file: enough for the header and the LASzip record.
std::vector<uint8_t> headerBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b(4096);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    b.resize(size_t(in.gcount()));
    return b;
}

double decodeOneThread(const vx::laz::LazFileReader& reader)
{
    std::vector<uint8_t> records, compressed;
    const auto start = Clock::now();
    for (size_t i = 0; i < reader.chunks().size(); ++i)
        reader.decodeChunk(i, records, compressed);
    return double(reader.pointCount()) / secondsSince(start);
}

double decodeAllCores(const vx::laz::LazFileReader& reader, unsigned& threads)
{
    std::vector<uint8_t> records;
    size_t index = 0;
    const auto start = Clock::now();
    vx::laz::LazChunkPipeline pipeline(reader, 0);
    threads = pipeline.threadCount();
    while (pipeline.next(records, index)) {
    }
    return double(reader.pointCount()) / secondsSince(start);
}

// Points per second of laz-perf, or a negative value with `why` set.
double lazPerfRate(const std::string& path, std::string& why)
{
    if (!laztest::lazPerfAvailable(why))
        return -1;
    const std::string cmd = "node " + laztest::shellQuote(laztest::lazPerfScript()) + " "
        + laztest::shellQuote(laztest::lazPerfDir()) + " " + laztest::shellQuote(path) + " --rate";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) {
        why = "cannot start node";
        return -1;
    }
    unsigned long long points = 0;
    double seconds = 0;
    const int got = std::fscanf(pipe, "%llu %lf", &points, &seconds);
    ::pclose(pipe);
    if (got != 2 || seconds <= 0) {
        why = "laz-perf printed no rate";
        return -1;
    }
    return double(points) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const uint64_t points = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000000ull;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3)
        std::printf("machine: %u cores, load average %.1f (the all-cores figures share them)\n",
                    std::thread::hardware_concurrency(), load[0]);
    try {
        for (uint8_t format : {uint8_t(3), uint8_t(6)}) {
            const std::string path = (folder / ("bench_laz_format" + std::to_string(format) + ".laz")).string();
            auto start = Clock::now();
            writeSurvey(path, format, points);
            const double writeSeconds = secondsSince(start);
            const laztest::LasFile laz = laztest::parseLas(headerBytes(path));
            vx::laz::LazFileReader reader(path, laz.lazVlr(path), laz.pointDataOffset, laz.pointCount);
            std::printf("format %d: %llu points, %.1f MB compressed (%.1f %% of raw), written in %.2f s on all cores\n",
                        format, static_cast<unsigned long long>(points),
                        double(std::filesystem::file_size(path)) / 1e6,
                        100.0 * double(std::filesystem::file_size(path)) / (double(points) * laz.recordLength),
                        writeSeconds);
            const double one = decodeOneThread(reader);
            unsigned threads = 0;
            const double all = decodeAllCores(reader, threads);
            std::string why;
            const double other = lazPerfRate(path, why);
            std::printf("format %d laz decode, 1 thread: %.2f M pts/s", format, one / 1e6);
            if (other > 0)
                std::printf(" (laz-perf 1 thread: %.2f M pts/s, %.2fx)\n", other / 1e6, one / other);
            else
                std::printf(" (laz-perf not run: %s)\n", why.c_str());
            std::printf("format %d laz decode, %u threads: %.2f M pts/s (%.2fx one thread", format, threads, all / 1e6,
                        all / one);
            if (other > 0)
                std::printf(", %.2fx laz-perf", all / other);
            std::printf(")\n");
            std::filesystem::remove(path);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_laz_decode: %s\n", e.what());
        return 1;
    }
    return 0;
}
