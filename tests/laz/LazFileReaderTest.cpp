#include "laz/LazFileReader.h"

#include "LasTestFile.h"
#include "SyntheticSurvey.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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

namespace {

// A LAZ file of several chunks made by our writer, and where its parts lie.
struct SmallLaz {
    std::vector<uint8_t> bytes;
    LasFile las;
};

SmallLaz smallLaz(uint8_t format)
{
    const LasFile source = laztest::syntheticSurvey(format, 2500, 3);
    SmallLaz s;
    s.bytes = laztest::makeLaz(source, source.records(), 1000);
    s.las = laztest::parseLas(s.bytes);
    return s;
}

// Rewrites the chunk table so that chunk 0 claims only `keep` of its bytes
// while the others stay where they are: a chunk cut short inside a valid file.
void truncateFirstChunk(SmallLaz& s, uint64_t keep)
{
    const std::string path = "memory";
    const LazVlr vlr = s.las.lazVlr(path);
    auto read = [&](uint64_t o, void* d, size_t n) { std::memcpy(d, s.bytes.data() + o, n); };
    std::vector<LazChunkInfo> chunks =
        readChunkTable(read, s.bytes.size(), s.las.pointDataOffset, s.las.pointCount, vlr, path);
    std::vector<uint8_t> out(s.bytes.begin(), s.bytes.begin() + s.las.pointDataOffset + 8);
    out.insert(out.end(), s.bytes.begin() + chunks[0].offset, s.bytes.begin() + chunks[0].offset + keep);
    for (size_t i = 1; i < chunks.size(); ++i)
        out.insert(out.end(), s.bytes.begin() + chunks[i].offset,
                   s.bytes.begin() + chunks[i].offset + chunks[i].byteCount);
    chunks[0].byteCount = keep;
    laztest::put<int64_t>(out, s.las.pointDataOffset, int64_t(out.size()));
    const std::vector<uint8_t> table = serializeChunkTable(chunks, false);
    out.insert(out.end(), table.begin(), table.end());
    s.bytes = out;
}

struct Broken {
    const char* name;
    uint8_t format;
    void (*damage)(SmallLaz&);
    const char* error;
};

const Broken kBroken[] = {
    {"fileCutInsideAChunk", 3, [](SmallLaz& s) { s.bytes.resize(s.las.pointDataOffset + 400); },
     "chunk table offset"},
    {"tableOffsetPastTheEnd", 1,
     [](SmallLaz& s) { laztest::put<int64_t>(s.bytes, s.las.pointDataOffset, int64_t(s.bytes.size() + 100)); },
     "points outside the compressed points"},
    {"tableOffsetIntoTheHeader", 1,
     [](SmallLaz& s) { laztest::put<int64_t>(s.bytes, s.las.pointDataOffset, 12); },
     "points outside the compressed points"},
    {"pointwiseChunkCutShort", 3, [](SmallLaz& s) { truncateFirstChunk(s, 900); }, "ends early"},
    {"layeredChunkCutShort", 7, [](SmallLaz& s) { truncateFirstChunk(s, 900); }, "runs past the end of the chunk"},
    {"chunkShorterThanOnePoint", 0, [](SmallLaz& s) { truncateFirstChunk(s, 10); }, "less than its raw first point"},
    {"wrongItemVersion", 3,
     [](SmallLaz& s) { laztest::put<uint16_t>(s.bytes, s.las.lazVlrAt + 34 + 4, 1); }, "has version 1"},
    {"wrongLayeredItemVersion", 6,
     [](SmallLaz& s) { laztest::put<uint16_t>(s.bytes, s.las.lazVlrAt + 34 + 4, 2); }, "has version 2"},
    {"unchunkedCompressor", 3, [](SmallLaz& s) { laztest::put<uint16_t>(s.bytes, s.las.lazVlrAt, 1); },
     "compressor 1 is not supported"},
    {"itemListPastTheRecord", 3, [](SmallLaz& s) { laztest::put<uint16_t>(s.bytes, s.las.lazVlrAt + 32, 40); },
     "lists 40 items"},
    {"moreChunksThanPoints", 1,
     [](SmallLaz& s) { laztest::put<uint32_t>(s.bytes, 107, uint32_t(s.las.pointCount + 5000)); },
     "the chunk table lists 3 chunks"},
    {"layeredPointCountDisagrees", 6,
     [](SmallLaz& s) { laztest::put<uint32_t>(s.bytes, s.las.pointDataOffset + 8 + 30, 999); },
     "holds 999 points"},
};

class LazBrokenInput : public ::testing::TestWithParam<Broken> {};

TEST_P(LazBrokenInput, FailsWithTheFileAndTheFault)
{
    SmallLaz s = smallLaz(GetParam().format);
    GetParam().damage(s);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vx_laz_broken_" + std::string(GetParam().name) + ".laz");
    laztest::writeBytes(path, s.bytes);
    const LasFile laz = laztest::parseLas(s.bytes);
    const std::string file = path.string();
    auto decodeEverything = [&] {
        LazFileReader reader(file, laz.lazVlr(file), laz.pointDataOffset, laz.pointCount);
        std::vector<uint8_t> records;
        for (size_t i = 0; i < reader.chunks().size(); ++i)
            reader.decodeChunk(i, records);
    };
    EXPECT_THAT(decodeEverything, ::testing::ThrowsMessage<std::runtime_error>(
                                      ::testing::AllOf(HasSubstr(file), HasSubstr(GetParam().error))));
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(All, LazBrokenInput, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// A header whose count was lowered: the chunks that hold the counted points are read (the
// last of them whole), and the table tells what the file holds where it can: every chunk of
// layered points stores its count, while the last fixed chunk of pointwise ones does not.
struct LoweredCount {
    const char* name;
    uint8_t format;
    uint64_t counted;
    size_t chunksKept;
    uint64_t held; // 0: the file does not tell
    bool atLeast;
};

const LoweredCount kLoweredCounts[] = {
    {"pointwiseCountsAll", 3, 2500, 3, 0, false},
    {"layeredCountsAll", 7, 2500, 3, 2500, false},
    {"pointwiseWithAChunkPastTheCount", 3, 1500, 2, 2001, true},
    {"layeredWithAChunkPastTheCount", 7, 1500, 2, 2500, false},
    {"pointwiseCountEndingInTheLastChunk", 3, 2200, 3, 0, false},
    {"layeredCountEndingInTheLastChunk", 7, 2200, 3, 2500, false},
};

class LazLoweredCount : public ::testing::TestWithParam<LoweredCount> {};

TEST_P(LazLoweredCount, ReadsTheCountedPointsAndTellsWhatTheChunksHold)
{
    const LoweredCount& c = GetParam();
    const SmallLaz s = smallLaz(c.format);
    const std::vector<uint8_t>& b = s.bytes;
    auto read = [&](uint64_t o, void* d, size_t n) {
        if (o + n > b.size())
            throw std::runtime_error("read past the end");
        std::memcpy(d, b.data() + o, n);
    };
    LazFileReader reader("lowered.laz", b.size(), read, s.las.lazVlr("lowered.laz"), s.las.pointDataOffset, c.counted);
    ASSERT_EQ(reader.chunks().size(), c.chunksKept);
    ASSERT_EQ(reader.chunksHold().has_value(), c.held > 0);
    if (c.held > 0) {
        EXPECT_EQ(reader.chunksHold()->points, c.held);
        EXPECT_EQ(reader.chunksHold()->atLeast, c.atLeast);
    }
    const std::vector<uint8_t> decoded = decodeAll(reader);
    const std::vector<uint8_t> expected = laztest::syntheticSurvey(c.format, 2500, 3).records(); // smallLaz's points
    ASSERT_GE(decoded.size(), c.counted * s.las.recordLength);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + std::ptrdiff_t(c.counted * s.las.recordLength),
                           expected.begin()));
}

INSTANTIATE_TEST_SUITE_P(All, LazLoweredCount, ::testing::ValuesIn(kLoweredCounts),
                         [](const auto& info) { return std::string(info.param.name); });

// Random bytes in place of a chunk decode to garbage or fail, but always end.
TEST(LazFileReader, GarbledChunksEndInAnErrorOrGarbageNeverACrash)
{
    for (uint8_t format : {uint8_t(3), uint8_t(7)}) {
        SmallLaz s = smallLaz(format);
        uint32_t state = 12345;
        for (size_t i = s.las.pointDataOffset + 8 + 60; i < s.las.pointDataOffset + 1500; ++i) {
            state = state * 1664525u + 1013904223u;
            s.bytes[i] = uint8_t(state >> 24);
        }
        const std::vector<uint8_t>& b = s.bytes;
        auto read = [&](uint64_t o, void* d, size_t n) { std::memcpy(d, b.data() + o, n); };
        LazFileReader reader("garbled.laz", b.size(), read, s.las.lazVlr("garbled.laz"), s.las.pointDataOffset,
                             s.las.pointCount);
        std::vector<uint8_t> records;
        try {
            reader.decodeChunk(0, records);
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("garbled.laz: chunk 0"));
        }
    }
}

} // namespace
