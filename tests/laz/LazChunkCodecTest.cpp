#include "laz/LazChunkCodec.h"

#include "laz/LazPointWriter.h"

#include "LasTestFile.h"
#include "SyntheticSurvey.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <random>

using namespace vx::laz;

namespace {

struct Reference {
    const char* laz;
    const char* las;
};

// Files written by other encoders (pointwise formats 0-3 with extra bytes, and
// layered format 6). Our encoder, given their records and their LASzip record,
// writes their compressed point block (offset, chunk, table) byte for byte.
const Reference kReferences[] = {
    {"las/laspy-simple.laz", "las/laspy-simple.las"},
    {"las/lazperf-point10.las.laz", "las/lazperf-point10.las"},
    {"las/lazperf-point-time.las.laz", "las/lazperf-point-time.las"},
    {"las/lazperf-point-color.las.laz", "las/lazperf-point-color.las"},
    {"las/lazperf-point-color-time.las.laz", "las/lazperf-point-color-time.las"},
    {"las/lazperf-extrabytes.laz", "las/lazperf-extrabytes.las"},
    {"las/lazperf-point10-1.0.laz", "las/lazperf-point10-1.0.las"},
    {"las/laspy-1_4_w_evlr.laz", "las/laspy-1_4_w_evlr.las"},
};

class LazReferenceEncoding : public ::testing::TestWithParam<Reference> {};

TEST_P(LazReferenceEncoding, ReproducesTheCompressedBlockByteForByte)
{
    VX_REQUIRE_SHARED_DATA();
    const laztest::LasFile laz = laztest::readLas(vxtest::sharedFile(GetParam().laz));
    const laztest::LasFile las = laztest::readLas(vxtest::sharedFile(GetParam().las));
    const LazVlr vlr = laz.lazVlr(GetParam().laz);
    const std::vector<uint8_t> records = las.records();

    // The block starts at the reference's point-data offset: the table offset in it is absolute.
    std::vector<uint8_t> block(laz.bytes.begin(), laz.bytes.begin() + laz.pointDataOffset);
    laztest::MemoryOutput out(block);
    LazPointWriter writer(out, vlr);
    writer.write(records.data(), las.pointCount);
    writer.finish();

    // Compare up to the end of the table: EVLRs may follow it in the reference.
    ASSERT_LE(block.size(), laz.bytes.size());
    const auto mismatch = std::mismatch(block.begin(), block.end(), laz.bytes.begin());
    EXPECT_EQ(mismatch.first, block.end()) << "first difference at byte " << (mismatch.first - block.begin())
                                           << " of " << block.size();
}

INSTANTIATE_TEST_SUITE_P(SharedData, LazReferenceEncoding, ::testing::ValuesIn(kReferences), [](const auto& info) {
    std::string name = std::string(info.param.laz).substr(4);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Flipped bytes, cut chunks and random tails, in every point format: decoding
// ends in an error or in garbage points, never in a crash, an overrun or a hang.
TEST(LazChunkCodec, DamagedChunksNeverCrash)
{
    std::mt19937 rng(7);
    for (uint8_t format = 0; format <= 10; ++format) {
        laztest::SyntheticSurveyGenerator gen(format, 3, format % 3 ? 3 : 0, true);
        const uint64_t n = 2000;
        std::vector<uint8_t> records(n * gen.recordLength());
        gen.fill(records.data(), n);
        const LazVlr vlr = LazVlr::forPointFormat(format, gen.recordLength());
        std::vector<uint8_t> chunk;
        encodeChunk(vlr, records.data(), n, chunk);
        std::vector<uint8_t> out(records.size());
        decodeChunk(vlr, chunk.data(), chunk.size(), n, out.data());
        ASSERT_EQ(out, records) << "format " << int(format);
        for (int round = 0; round < 30; ++round) {
            std::vector<uint8_t> bad = chunk;
            if (round % 3 == 0) {
                for (int k = 0; k < 8; ++k)
                    bad[rng() % bad.size()] = uint8_t(rng());
            } else if (round % 3 == 1) {
                bad.resize(rng() % bad.size());
            } else {
                for (size_t i = rng() % bad.size(); i < bad.size(); ++i)
                    bad[i] = uint8_t(rng());
            }
            try {
                decodeChunk(vlr, bad.data(), bad.size(), n, out.data());
            } catch (const std::runtime_error&) {
            }
        }
    }
}

} // namespace
