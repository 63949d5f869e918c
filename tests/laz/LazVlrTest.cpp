#include "laz/LazVlr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vx::laz;
using ::testing::HasSubstr;

namespace {

// The items the encoder writes for each point format cover its record exactly
// and survive a trip through the record's bytes.
TEST(LazVlr, ItemsForEveryPointFormatCoverTheRecord)
{
    const struct {
        uint8_t format;
        LazCompressor compressor;
        std::vector<LazItemType> items;
    } cases[] = {
        {0, LazCompressor::PointwiseChunked, {LazItemType::Point10}},
        {1, LazCompressor::PointwiseChunked, {LazItemType::Point10, LazItemType::GpsTime11}},
        {2, LazCompressor::PointwiseChunked, {LazItemType::Point10, LazItemType::Rgb12}},
        {3, LazCompressor::PointwiseChunked, {LazItemType::Point10, LazItemType::GpsTime11, LazItemType::Rgb12}},
        {4, LazCompressor::PointwiseChunked, {LazItemType::Point10, LazItemType::GpsTime11, LazItemType::WavePacket13}},
        {5, LazCompressor::PointwiseChunked,
         {LazItemType::Point10, LazItemType::GpsTime11, LazItemType::Rgb12, LazItemType::WavePacket13}},
        {6, LazCompressor::LayeredChunked, {LazItemType::Point14}},
        {7, LazCompressor::LayeredChunked, {LazItemType::Point14, LazItemType::Rgb14}},
        {8, LazCompressor::LayeredChunked, {LazItemType::Point14, LazItemType::RgbNir14}},
        {9, LazCompressor::LayeredChunked, {LazItemType::Point14, LazItemType::WavePacket14}},
        {10, LazCompressor::LayeredChunked, {LazItemType::Point14, LazItemType::RgbNir14, LazItemType::WavePacket14}},
    };
    for (const auto& c : cases) {
        for (uint16_t extra : {uint16_t(0), uint16_t(5)}) {
            const uint16_t length = uint16_t(standardRecordLength(c.format) + extra);
            const LazVlr vlr = LazVlr::forPointFormat(c.format, length);
            EXPECT_EQ(vlr.compressor, c.compressor) << int(c.format);
            std::vector<LazItemType> types;
            for (const auto& it : vlr.items)
                types.push_back(it.type);
            std::vector<LazItemType> want = c.items;
            if (extra)
                want.push_back(c.format >= 6 ? LazItemType::Byte14 : LazItemType::Byte);
            EXPECT_EQ(types, want) << int(c.format);
            EXPECT_EQ(vlr.recordLength(), length) << int(c.format);
            EXPECT_NO_THROW(vlr.checkSupported("test"));

            const std::vector<uint8_t> bytes = vlr.serialize();
            const LazVlr back = LazVlr::parse(bytes.data(), bytes.size(), "test");
            EXPECT_EQ(back.items, vlr.items);
            EXPECT_EQ(back.chunkSize, kDefaultChunkSize);
            EXPECT_EQ(back.serialize(), bytes);
        }
    }
}

TEST(LazVlr, RefusesWhatItCannotDescribe)
{
    EXPECT_THAT([] { LazVlr::forPointFormat(11, 80); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("point format 11")));
    EXPECT_THAT([] { LazVlr::forPointFormat(3, 30); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("shorter than the 34 bytes")));
    const uint8_t shortRecord[10] = {};
    EXPECT_THAT([&] { LazVlr::parse(shortRecord, sizeof shortRecord, "f.laz"); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("f.laz: LASzip record has 10 bytes")));
    LazVlr mixed = LazVlr::forPointFormat(3, 34);
    mixed.compressor = LazCompressor::LayeredChunked;
    EXPECT_THAT([&] { mixed.checkSupported("f.laz"); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("POINT10 (type 6) is not supported")));
}

} // namespace
