#include "laz/LazFileReader.h"

#include "LasTestFile.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace vx::laz;
using laztest::LasFile;
using ::testing::HasSubstr;

namespace {

struct Twin {
    const char* laz;
    const char* las;
};

// Every LAZ file of the shared data with its uncompressed twin: pointwise
// formats 0-3, extra bytes, a 1.4 header over format 1, layered format 6, empty clouds.
const Twin kTwins[] = {
    {"las/laspy-simple.laz", "las/laspy-simple.las"},
    {"las/lazperf-point10.las.laz", "las/lazperf-point10.las"},
    {"las/lazperf-point10-1.0.laz", "las/lazperf-point10-1.0.las"},
    {"las/lazperf-point-time.las.laz", "las/lazperf-point-time.las"},
    {"las/lazperf-point-time-1.4.las.laz", "las/lazperf-point-time.las"},
    {"las/lazperf-point-color.las.laz", "las/lazperf-point-color.las"},
    {"las/lazperf-point-color-time.las.laz", "las/lazperf-point-color-time.las"},
    {"las/lazperf-extrabytes.laz", "las/lazperf-extrabytes.las"},
    {"las/laspy-1_4_w_evlr.laz", "las/laspy-1_4_w_evlr.las"},
    {"las/lazperf-no-points-1.3.laz", "las/lazperf-no-points-1.3.las"},
};

std::vector<uint8_t> decodeAll(const LazFileReader& reader)
{
    std::vector<uint8_t> all, chunk;
    for (size_t i = 0; i < reader.chunks().size(); ++i) {
        reader.decodeChunk(i, chunk);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

class LazTwins : public ::testing::TestWithParam<Twin> {};

TEST_P(LazTwins, DecodeToTheRecordsOfTheUncompressedFile)
{
    VX_REQUIRE_SHARED_DATA();
    const std::string lazPath = vxtest::sharedFile(GetParam().laz).string();
    const LasFile laz = laztest::readLas(lazPath);
    const LasFile las = laztest::readLas(vxtest::sharedFile(GetParam().las));
    ASSERT_TRUE(laz.formatByte & 0x80);
    ASSERT_EQ(laz.pointCount, las.pointCount);
    ASSERT_EQ(laz.recordLength, las.recordLength);

    const LazVlr vlr = laz.lazVlr(lazPath);
    EXPECT_EQ(vlr.chunkSize, kDefaultChunkSize);
    EXPECT_EQ(vlr.recordLength(), laz.recordLength);
    LazFileReader reader(lazPath, vlr, laz.pointDataOffset, laz.pointCount);
    const std::vector<uint8_t> decoded = decodeAll(reader);
    const std::vector<uint8_t> expected = las.records();
    ASSERT_EQ(decoded.size(), expected.size());
    for (size_t p = 0; p < las.pointCount; ++p) {
        const size_t at = p * las.recordLength;
        ASSERT_TRUE(std::equal(expected.begin() + at, expected.begin() + at + las.recordLength, decoded.begin() + at))
            << "first difference in point " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(SharedData, LazTwins, ::testing::ValuesIn(kTwins), [](const auto& info) {
    std::string name = info.param.laz;
    name = name.substr(4);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace
