#include "laz/LazVlr.h"

#include "laz/detail/CodecSupport.h"

#include <stdexcept>

namespace vx::laz {

using detail::load;
using detail::store;

namespace {

constexpr size_t kFixedPart = 34; // bytes before the item list

std::runtime_error vlrError(const std::string& method, const std::string& source, const std::string& what)
{
    return std::runtime_error("LazVlr::" + method + " - " + source + ": " + what);
}

const char* itemName(LazItemType t)
{
    switch (t) {
    case LazItemType::Byte: return "BYTE";
    case LazItemType::Point10: return "POINT10";
    case LazItemType::GpsTime11: return "GPSTIME11";
    case LazItemType::Rgb12: return "RGB12";
    case LazItemType::WavePacket13: return "WAVEPACKET13";
    case LazItemType::Point14: return "POINT14";
    case LazItemType::Rgb14: return "RGB14";
    case LazItemType::RgbNir14: return "RGBNIR14";
    case LazItemType::WavePacket14: return "WAVEPACKET14";
    case LazItemType::Byte14: return "BYTE14";
    }
    return "unknown";
}

} // namespace

uint16_t standardRecordLength(uint8_t pointFormat)
{
    static const uint16_t sizes[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
    return pointFormat < 11 ? sizes[pointFormat] : 0;
}

LazVlr LazVlr::parse(const uint8_t* data, size_t size, const std::string& source)
{
    if (size < kFixedPart)
        throw vlrError("parse", source, "LASzip record has " + std::to_string(size) + " bytes, expected at least "
                                            + std::to_string(kFixedPart));
    LazVlr v;
    v.compressor = LazCompressor(load<uint16_t>(data));
    v.coder = load<uint16_t>(data + 2);
    v.versionMajor = data[4];
    v.versionMinor = data[5];
    v.versionRevision = load<uint16_t>(data + 6);
    v.options = load<uint32_t>(data + 8);
    v.chunkSize = load<uint32_t>(data + 12);
    v.specialEvlrCount = load<int64_t>(data + 16);
    v.specialEvlrOffset = load<int64_t>(data + 24);
    const uint16_t count = load<uint16_t>(data + 32);
    if (kFixedPart + size_t(count) * 6 > size)
        throw vlrError("parse", source, "LASzip record lists " + std::to_string(count) + " items but holds only "
                                            + std::to_string((size - kFixedPart) / 6));
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* p = data + kFixedPart + 6 * i;
        v.items.push_back({LazItemType(load<uint16_t>(p)), load<uint16_t>(p + 2), load<uint16_t>(p + 4)});
    }
    return v;
}

std::vector<uint8_t> LazVlr::serialize() const
{
    std::vector<uint8_t> out(kFixedPart + 6 * items.size());
    uint8_t* d = out.data();
    store<uint16_t>(d, uint16_t(compressor));
    store<uint16_t>(d + 2, coder);
    d[4] = versionMajor;
    d[5] = versionMinor;
    store<uint16_t>(d + 6, versionRevision);
    store<uint32_t>(d + 8, options);
    store<uint32_t>(d + 12, chunkSize);
    store<int64_t>(d + 16, specialEvlrCount);
    store<int64_t>(d + 24, specialEvlrOffset);
    store<uint16_t>(d + 32, uint16_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        uint8_t* p = d + kFixedPart + 6 * i;
        store<uint16_t>(p, uint16_t(items[i].type));
        store<uint16_t>(p + 2, items[i].size);
        store<uint16_t>(p + 4, items[i].version);
    }
    return out;
}

LazVlr LazVlr::forPointFormat(uint8_t pointFormat, uint16_t recordLength)
{
    const uint16_t standard = standardRecordLength(pointFormat);
    if (standard == 0)
        throw std::runtime_error("LazVlr::forPointFormat - point format " + std::to_string(pointFormat)
                                 + " is not one of 0-10");
    if (recordLength < standard)
        throw std::runtime_error("LazVlr::forPointFormat - record length " + std::to_string(recordLength)
                                 + " is shorter than the " + std::to_string(standard) + " bytes of point format "
                                 + std::to_string(pointFormat));
    LazVlr v;
    const uint16_t extra = uint16_t(recordLength - standard);
    if (pointFormat <= 5) {
        v.compressor = LazCompressor::PointwiseChunked;
        v.versionMajor = 2;
        v.versionMinor = 2;
        v.items.push_back({LazItemType::Point10, 20, 2});
        if (pointFormat == 1 || pointFormat == 3 || pointFormat == 4 || pointFormat == 5)
            v.items.push_back({LazItemType::GpsTime11, 8, 2});
        if (pointFormat == 2 || pointFormat == 3 || pointFormat == 5)
            v.items.push_back({LazItemType::Rgb12, 6, 2});
        if (pointFormat == 4 || pointFormat == 5)
            v.items.push_back({LazItemType::WavePacket13, 29, 1}); // the only version of this item
        if (extra)
            v.items.push_back({LazItemType::Byte, extra, 2});
    } else {
        v.compressor = LazCompressor::LayeredChunked;
        v.versionMajor = 3;
        v.versionMinor = 4;
        v.versionRevision = 3;
        v.items.push_back({LazItemType::Point14, 30, 3});
        if (pointFormat == 7)
            v.items.push_back({LazItemType::Rgb14, 6, 3});
        if (pointFormat == 8 || pointFormat == 10)
            v.items.push_back({LazItemType::RgbNir14, 8, 3});
        if (pointFormat == 9 || pointFormat == 10)
            v.items.push_back({LazItemType::WavePacket14, 29, 3});
        if (extra)
            v.items.push_back({LazItemType::Byte14, extra, 3});
    }
    return v;
}

uint32_t LazVlr::recordLength() const
{
    uint32_t n = 0;
    for (const auto& it : items)
        n += it.size;
    return n;
}

void LazVlr::checkSupported(const std::string& source) const
{
    if (coder != 0)
        throw vlrError("checkSupported", source, "unknown entropy coder " + std::to_string(coder));
    if (compressor != LazCompressor::PointwiseChunked && compressor != LazCompressor::LayeredChunked)
        throw vlrError("checkSupported", source,
                       "compressor " + std::to_string(unsigned(compressor))
                           + " is not supported (only the chunked compressors 2 and 3 are)");
    if (items.empty())
        throw vlrError("checkSupported", source, "LASzip record lists no items");
    if (chunkSize == 0)
        throw vlrError("checkSupported", source, "chunk size is 0");
    const bool layered = compressor == LazCompressor::LayeredChunked;
    for (const auto& it : items) {
        uint16_t wantSize = 0;
        uint16_t wantVersion = layered ? 3 : 2;
        bool ok = true;
        switch (it.type) {
        case LazItemType::Point10: wantSize = 20; ok = !layered; break;
        case LazItemType::GpsTime11: wantSize = 8; ok = !layered; break;
        case LazItemType::Rgb12: wantSize = 6; ok = !layered; break;
        case LazItemType::Byte: wantSize = it.size; ok = !layered && it.size > 0; break;
        case LazItemType::Point14: wantSize = 30; ok = layered; break;
        case LazItemType::Rgb14: wantSize = 6; ok = layered; break;
        case LazItemType::RgbNir14: wantSize = 8; ok = layered; break;
        case LazItemType::Byte14: wantSize = it.size; ok = layered && it.size > 0; break;
        case LazItemType::WavePacket13: wantSize = 29; wantVersion = 1; ok = !layered; break;
        case LazItemType::WavePacket14: wantSize = 29; ok = layered; break;
        default: ok = false; break;
        }
        const std::string name = std::string(itemName(it.type)) + " (type " + std::to_string(unsigned(it.type)) + ")";
        if (!ok)
            throw vlrError("checkSupported", source,
                           "item " + name + " is not supported with compressor " + std::to_string(unsigned(compressor)));
        if (it.version != wantVersion)
            throw vlrError("checkSupported", source,
                           "item " + name + " has version " + std::to_string(it.version) + ", this codec reads version "
                               + std::to_string(wantVersion));
        if (it.size != wantSize)
            throw vlrError("checkSupported", source,
                           "item " + name + " has size " + std::to_string(it.size) + ", expected "
                               + std::to_string(wantSize));
    }
    const LazItemType first = items.front().type;
    if (first != LazItemType::Point10 && first != LazItemType::Point14)
        throw vlrError("checkSupported", source, "the first item is not a point item");
}

} // namespace vx::laz
