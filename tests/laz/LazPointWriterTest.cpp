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

class LazRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(LazRoundTrip, DecodesToTheRecordsWritten)
{
    const RoundTrip& rt = GetParam();
    LasFile las;
    if (rt.las) {
        VX_REQUIRE_SHARED_DATA();
        las = laztest::readLas(vxtest::sharedFile(rt.las));
    } else {
        las = laztest::syntheticSurvey(uint8_t(rt.format), rt.points, 7, rt.extraBytes, rt.channelSwitches);
    }
    const std::vector<uint8_t> records = las.records();
    TempDir dir;
    const std::string path = dir.file(std::string(rt.name) + ".laz").string();
    laztest::writeBytes(path, laztest::makeLaz(las, records, rt.chunkSize, rt.threads));

    const LasFile laz = laztest::readLas(path);
    const LazVlr vlr = laz.lazVlr(path);
    LazFileReader reader(path, vlr, laz.pointDataOffset, laz.pointCount);
    EXPECT_EQ(reader.chunks().size(), (las.pointCount + rt.chunkSize - 1) / rt.chunkSize);
    EXPECT_TRUE(decodeFile(path) == records) << "our decoder disagrees";

    // A second opinion from an independent decoder. laz-perf predicts the
    // items after the point (colour, extra bytes) differently from the
    // reference coder just after a switch of scanner channel, so files with
    // switches and such items are checked by our decoder only.
    if (rt.channelSwitches && las.recordLength > 30)
        return;
    // Nor does it decode waveform packets.
    if (rt.format == 4 || rt.format == 5 || rt.format == 9 || rt.format == 10)
        return;
    const laztest::LazPerfResult other = laztest::decodeWithLazPerf(path, dir.file("lazperf.bin").string());
    if (!other.available) {
        std::cout << "[  SKIPPED ] laz-perf check: " << other.message << std::endl;
        return;
    }
    ASSERT_TRUE(other.ok) << other.message;
    EXPECT_TRUE(other.records == records) << "laz-perf disagrees with the records written";
}

INSTANTIATE_TEST_SUITE_P(All, LazRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LazPointWriter, WritesAnEmptyBlockForNoPoints)
{
    const LasFile las = laztest::syntheticSurvey(3, 0, 1);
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
