#include "laz/LazChunkTable.h"

#include "laz/LazChunkCodec.h"
#include "laz/LazFileReader.h"

#include "LasTestFile.h"
#include "SyntheticSurvey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace vx::laz;

namespace {

std::vector<uint8_t> decodeAll(const std::vector<uint8_t>& bytes)
{
    const laztest::LasFile laz = laztest::parseLas(bytes);
    auto read = [&](uint64_t o, void* d, size_t n) {
        if (o + n > bytes.size())
            throw std::runtime_error("read past the end");
        std::memcpy(d, bytes.data() + o, n);
    };
    LazFileReader reader("memory.laz", bytes.size(), read, laz.lazVlr("memory.laz"), laz.pointDataOffset,
                         laz.pointCount);
    std::vector<uint8_t> all, chunk;
    for (size_t i = 0; i < reader.chunks().size(); ++i) {
        reader.decodeChunk(i, chunk);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

// Variable chunks (as cloud-optimised files use) carry their point counts in the table.
TEST(LazChunkTable, ReadsChunksOfVariableSize)
{
    for (uint8_t format : {uint8_t(1), uint8_t(7)}) {
        const laztest::LasFile las = laztest::syntheticSurvey(format, 4000, 5);
        const std::vector<uint8_t> records = las.records();
        LazVlr vlr = LazVlr::forPointFormat(format, las.recordLength);
        vlr.chunkSize = kVariableChunkSize;
        std::vector<uint8_t> bytes = laztest::lazHeader(las, las.pointCount, vlr);
        const size_t offsetAt = bytes.size();
        bytes.resize(bytes.size() + 8);
        std::vector<LazChunkInfo> chunks;
        uint64_t first = 0;
        for (uint64_t n : {1000ull, 1ull, 2500ull, 499ull}) {
            std::vector<uint8_t> chunk;
            encodeChunk(vlr, records.data() + first * las.recordLength, n, chunk);
            chunks.push_back({0, chunk.size(), n, first});
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
            first += n;
        }
        laztest::put<int64_t>(bytes, offsetAt, int64_t(bytes.size()));
        const std::vector<uint8_t> table = serializeChunkTable(chunks, true);
        bytes.insert(bytes.end(), table.begin(), table.end());
        EXPECT_TRUE(decodeAll(bytes) == records) << "format " << int(format);

        // A header count lowered into the third chunk: three chunks hold the counted points,
        // and the table tells all it holds.
        auto read = [&](uint64_t o, void* d, size_t n) { std::memcpy(d, bytes.data() + o, n); };
        std::optional<LazChunksHold> holds;
        const std::vector<LazChunkInfo> kept =
            readChunkTable(read, bytes.size(), laztest::parseLas(bytes).pointDataOffset, 1200, vlr, "t", &holds);
        EXPECT_EQ(kept.size(), 3u);
        ASSERT_TRUE(holds);
        EXPECT_EQ(holds->points, 4000u);
        EXPECT_FALSE(holds->atLeast);
    }
}

// A writer that cannot seek back leaves -1 and puts the offset at the end of the file.
TEST(LazChunkTable, FindsTheTableOffsetAtTheEndWhenTheFieldSaysMinusOne)
{
    const laztest::LasFile las = laztest::syntheticSurvey(3, 3000, 9);
    const std::vector<uint8_t> records = las.records();
    std::vector<uint8_t> bytes = laztest::makeLaz(las, records, 1000);
    const laztest::LasFile laz = laztest::parseLas(bytes);
    const int64_t tableOffset = laztest::get<int64_t>(bytes, laz.pointDataOffset);
    laztest::put<int64_t>(bytes, laz.pointDataOffset, -1);
    bytes.resize(bytes.size() + 8);
    laztest::put<int64_t>(bytes, bytes.size() - 8, tableOffset);
    EXPECT_TRUE(decodeAll(bytes) == records);
}

TEST(LazChunkTable, RoundTripsByteAndPointCounts)
{
    std::vector<LazChunkInfo> chunks = {{0, 123456, 50000, 0}, {0, 7, 1, 0}, {0, 4000000000u, 3, 0}, {0, 99, 77777, 0}};
    for (bool variable : {false, true}) {
        const std::vector<uint8_t> table = serializeChunkTable(chunks, variable);
        LazVlr vlr = LazVlr::forPointFormat(0, 20);
        vlr.chunkSize = variable ? kVariableChunkSize : 50000;
        const uint64_t points = variable ? 127781 : 150001;
        // Only the offset and the table are read: the chunks themselves stay virtual.
        ASSERT_GE(table.size(), 8u);
        EXPECT_EQ(laztest::get<uint32_t>(table, 4), 4u);
        std::vector<uint8_t> head(8);
        const uint64_t tableAt = 8 + 123456 + 7 + 4000000000ull + 99;
        laztest::put<int64_t>(head, 0, int64_t(tableAt));
        auto read = [&](uint64_t o, void* d, size_t n) {
            if (o == 0)
                std::memcpy(d, head.data(), n);
            else if (o >= tableAt)
                std::memcpy(d, table.data() + (o - tableAt), n);
            else
                throw std::runtime_error("chunk bytes are not read");
        };
        const std::vector<LazChunkInfo> back = readChunkTable(read, tableAt + table.size(), 0, points, vlr, "t");
        ASSERT_EQ(back.size(), 4u);
        uint64_t offset = 8;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(back[i].byteCount, chunks[i].byteCount);
            EXPECT_EQ(back[i].offset, offset);
            offset += chunks[i].byteCount;
        }
        if (variable) {
            EXPECT_EQ(back[2].pointCount, 3u);
            EXPECT_EQ(back[3].firstPoint, 50004u);
        }
    }
}

// A few bytes of table may claim a chunk of millions of long records; the chunk is decoded
// whole into memory, so such a claim is refused before anything is sized from it.
TEST(LazChunkTable, RefusesAChunkWhoseRecordsWouldNotFitMemory)
{
    LazVlr vlr = LazVlr::forPointFormat(0, 20 + 60000);
    vlr.chunkSize = kVariableChunkSize;
    const uint64_t points = uint64_t(1) << 24; // about 1 TB of records in one chunk
    const std::vector<uint8_t> table = serializeChunkTable({{0, 1000, points, 0}}, true);
    std::vector<uint8_t> head(8);
    const uint64_t tableAt = 8 + 1000;
    laztest::put<int64_t>(head, 0, int64_t(tableAt));
    auto read = [&](uint64_t o, void* d, size_t n) {
        if (o == 0)
            std::memcpy(d, head.data(), n);
        else if (o >= tableAt)
            std::memcpy(d, table.data() + (o - tableAt), n);
        else
            throw std::runtime_error("chunk bytes are not read");
    };
    EXPECT_THAT([&] { readChunkTable(read, tableAt + table.size(), 0, points, vlr, "huge.laz"); },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::AllOf(
                    ::testing::HasSubstr("huge.laz"), ::testing::HasSubstr("a chunk may hold"))));

    // The standard chunk size stays readable whatever the record length.
    vlr.chunkSize = kDefaultChunkSize;
    const std::vector<uint8_t> fixed = serializeChunkTable({{0, 1000, kDefaultChunkSize, 0}}, false);
    auto readFixed = [&](uint64_t o, void* d, size_t n) {
        if (o == 0)
            std::memcpy(d, head.data(), n);
        else
            std::memcpy(d, fixed.data() + (o - tableAt), n);
    };
    EXPECT_EQ(readChunkTable(readFixed, tableAt + fixed.size(), 0, kDefaultChunkSize, vlr, "wide.laz").size(), 1u);
}

} // namespace
