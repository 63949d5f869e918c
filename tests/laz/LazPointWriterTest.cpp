#include "laz/LazPointWriter.h"

#include "laz/LazFileReader.h"

#include "LasTestFile.h"
#include "LazPerf.h"
#include "SyntheticSurvey.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace vx::laz;
using laztest::LasFile;

namespace {

std::vector<uint8_t> decodeFile(const std::string& path)
{
    const LasFile laz = laztest::readLas(path);
    LazFileReader reader(path, laz.lazVlr(path), laz.pointDataOffset, laz.pointCount);
    std::vector<uint8_t> all, chunk;
    for (size_t i = 0; i < reader.chunks().size(); ++i) {
        reader.decodeChunk(i, chunk);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

class TempDir {
public:
    TempDir()
    {
        m_path = std::filesystem::temp_directory_path()
            / ("vx_laz_test_" + std::to_string(::getpid()) + "_" + std::to_string(s_counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::filesystem::path file(const std::string& name) const { return m_path / name; }

private:
    static inline int s_counter = 0;
    std::filesystem::path m_path;
};

struct RoundTrip {
    const char* name;
    const char* las;     // uncompressed source in the shared data, or nullptr for a synthetic survey
    int format;          // for synthetic surveys
    uint64_t points;
    uint32_t chunkSize;
    unsigned threads;
    uint16_t extraBytes = 0;
    bool channelSwitches = false;
};

// Small chunk sizes make files of many chunks, and a last chunk that is short
// or holds a single point.
const RoundTrip kRoundTrips[] = {
    {"format0", "las/lazperf-point10.las", 0, 0, kDefaultChunkSize, 1},
    {"format1ManyChunks", "las/lazperf-point-time.las", 0, 0, 100, 1},
    {"format2", "las/lazperf-point-color.las", 0, 0, kDefaultChunkSize, 1},
    {"format3LastChunkOfOnePoint", "las/laspy-simple.las", 0, 0, 133, 3},
    {"format3ExtraBytes", "las/lazperf-extrabytes.las", 0, 0, 500, 2},
    {"format1Vegetation", "las/laspy-vegetation_1_3.las", 0, 0, kDefaultChunkSize, 1},
    {"format6", "las/pdal-test1_4.las", 0, 0, 300, 2},
    {"syntheticFormat3", nullptr, 3, 120001, kDefaultChunkSize, 4},
    {"syntheticFormat1", nullptr, 1, 30000, 7000, 1},
    {"syntheticFormat6", nullptr, 6, 120001, kDefaultChunkSize, 4},
    {"syntheticFormat6Channels", nullptr, 6, 20000, 6000, 2, 0, true},
    {"syntheticFormat6ExtraBytesChannels", nullptr, 6, 20000, 6000, 2, 3, true},
    {"syntheticFormat7", nullptr, 7, 20000, 6000, 2},
    {"syntheticFormat7ExtraBytes", nullptr, 7, 20000, 6000, 2, 2},
    {"syntheticFormat8", nullptr, 8, 20000, 6000, 1},
    {"syntheticFormat4Waveform", nullptr, 4, 20000, 6000, 2},
    {"syntheticFormat5WaveformExtraBytes", nullptr, 5, 20000, 6000, 1, 4},
    {"syntheticFormat9Waveform", nullptr, 9, 20000, 6000, 2},
    {"syntheticFormat10WaveformChannels", nullptr, 10, 20000, 6000, 2, 2, true},
    {"syntheticFormat7Channels", nullptr, 7, 20000, 6000, 2, 0, true},
    {"syntheticFormat8Channels", nullptr, 8, 20000, 6000, 1, 0, true},
};

class LazRoundTrip : public ::testing::TestWithParam<RoundTrip> {
protected:
    // Writes the case's records as a LAZ file in `dir`; returns its path.
    std::string writeCase(const TempDir& dir, std::vector<uint8_t>& records)
    {
        const RoundTrip& rt = GetParam();
        LasFile las = rt.las ? laztest::readLas(vxtest::sharedFile(rt.las))
                             : laztest::syntheticSurvey(uint8_t(rt.format), rt.points, 7, rt.extraBytes,
                                                        rt.channelSwitches);
        records = las.records();
        const std::string path = dir.file(std::string(rt.name) + ".laz").string();
        laztest::writeBytes(path, laztest::makeLaz(las, records, rt.chunkSize, rt.threads));
        return path;
    }
};

TEST_P(LazRoundTrip, DecodesToTheRecordsWritten)
{
    const RoundTrip& rt = GetParam();
    if (rt.las)
        VX_REQUIRE_SHARED_DATA();
    TempDir dir;
    std::vector<uint8_t> records;
    const std::string path = writeCase(dir, records);
    const LasFile laz = laztest::readLas(path);
    LazFileReader reader(path, laz.lazVlr(path), laz.pointDataOffset, laz.pointCount);
    EXPECT_EQ(reader.chunks().size(), (laz.pointCount + rt.chunkSize - 1) / rt.chunkSize);
    EXPECT_TRUE(decodeFile(path) == records) << "our decoder disagrees";
}

// A second opinion from an independent decoder.
TEST_P(LazRoundTrip, LazPerfReadsTheSameRecords)
{
    const RoundTrip& rt = GetParam();
    if (rt.las)
        VX_REQUIRE_SHARED_DATA();
    // laz-perf predicts the items after the point (colour, extra bytes) differently from
    // the reference coder just after a switch of scanner channel, and has no waveform packets.
    const int format = rt.las ? -1 : rt.format;
    if (format == 4 || format == 5 || format == 9 || format == 10)
        GTEST_SKIP() << "laz-perf does not decode waveform packets";
    if (rt.channelSwitches && (format != 6 || rt.extraBytes))
        GTEST_SKIP() << "laz-perf differs from the reference coder at channel switches for these items";
    std::string why;
    if (!laztest::lazPerfAvailable(why))
        GTEST_SKIP() << why;
    TempDir dir;
    std::vector<uint8_t> records;
    const std::string path = writeCase(dir, records);
    const laztest::LazPerfResult other = laztest::decodeWithLazPerf(path, dir.file("lazperf.bin").string());
    ASSERT_TRUE(other.ok) << other.message;
    EXPECT_TRUE(other.records == records) << "laz-perf disagrees with the records written";
}

INSTANTIATE_TEST_SUITE_P(All, LazRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LazPointWriter, WritesAnEmptyBlockForNoPoints)
{
    std::vector<uint8_t> bytes;
    laztest::MemoryOutput out(bytes);
    LazPointWriter writer(out, LazVlr::forPointFormat(3, 34));
    writer.finish();
    ASSERT_EQ(bytes.size(), 16u); // the offset, then a table of version 0 and no chunks
    EXPECT_EQ(laztest::get<int64_t>(bytes, 0), 8);
    EXPECT_EQ(laztest::get<uint32_t>(bytes, 8), 0u);
    EXPECT_EQ(laztest::get<uint32_t>(bytes, 12), 0u);
}

} // namespace
