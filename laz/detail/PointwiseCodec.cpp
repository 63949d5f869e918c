// Pointwise chunk layout (compressor 2, item version 2): the first point of a
// chunk is stored raw, every later point as the output of the item coders in
// one arithmetic stream. Each item predicts from the previous point of the chunk.
#include "laz/detail/ChunkCoders.h"

#include "laz/detail/CodecSupport.h"
#include "laz/detail/GpsTimeCoder.h"
#include "laz/detail/IntegerCodec.h"
#include "laz/detail/RgbCoder.h"
#include "laz/detail/WavePacketCoder.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace vx::laz::detail {
namespace {

using ModelPtr = std::unique_ptr<SymbolModel>;

inline SymbolModel& lazyModel(ModelPtr& p, uint32_t symbols, bool forDecoding)
{
    if (!p)
        p = std::make_unique<SymbolModel>(symbols, forDecoding);
    return *p;
}

struct ItemDecoder {
    virtual ~ItemDecoder() = default;
    virtual void init(const uint8_t* item) = 0;
    virtual void read(uint8_t* item) = 0;
};

struct ItemEncoder {
    virtual ~ItemEncoder() = default;
    virtual void init(const uint8_t* item) = 0;
    virtual void write(const uint8_t* item) = 0;
};

// ---------------------------------------------------------------- POINT10
// Layout: X Y Z (int32) | intensity (u16) | return bits | class | scan angle (i8) | user data | point source (u16)
namespace p10 {
constexpr int kIntensity = 12, kBits = 14, kClass = 15, kScanAngle = 16, kUser = 17, kSource = 18;
inline uint32_t returnNumber(const uint8_t* p) { return p[kBits] & 7u; }
inline uint32_t returnCount(const uint8_t* p) { return (p[kBits] >> 3) & 7u; }
inline uint32_t scanDirection(const uint8_t* p) { return (p[kBits] >> 6) & 1u; }
} // namespace p10

class Point10Decoder final : public ItemDecoder {
public:
    explicit Point10Decoder(ArithmeticDecoder& dec)
        : m_dec(dec), m_scanAngle{{256, true}, {256, true}}, m_intensity(dec, 16, 4), m_source(dec, 16),
          m_dx(dec, 32, 2), m_dy(dec, 32, 22), m_z(dec, 32, 20)
    {
    }

    void init(const uint8_t* item) override { std::memcpy(m_last, item, 20); }

    void read(uint8_t* item) override
    {
        using namespace p10;
        uint8_t* last = m_last;
        const uint32_t changed = m_dec.decodeSymbol(m_changed);
        uint32_t m, l, n;
        if (changed) {
            if (changed & 32)
                last[kBits] = uint8_t(m_dec.decodeSymbol(lazyModel(m_bitByte[last[kBits]], 256, true)));
            const uint32_t r = returnNumber(last);
            n = returnCount(last);
            m = kReturnMap[n][r];
            l = kReturnLevel[n][r];
            if (changed & 16) {
                m_lastIntensity[m] = uint16_t(m_intensity.decompress(m_lastIntensity[m], m < 3 ? m : 3));
            }
            store<uint16_t>(last + kIntensity, m_lastIntensity[m]);
            if (changed & 8)
                last[kClass] = uint8_t(m_dec.decodeSymbol(lazyModel(m_class[last[kClass]], 256, true)));
            if (changed & 4) {
                const int32_t v = int32_t(m_dec.decodeSymbol(m_scanAngle[scanDirection(last)]));
                last[kScanAngle] = foldByte(v + last[kScanAngle]);
            }
            if (changed & 2)
                last[kUser] = uint8_t(m_dec.decodeSymbol(lazyModel(m_user[last[kUser]], 256, true)));
            if (changed & 1)
                store<uint16_t>(last + kSource, uint16_t(m_source.decompress(load<uint16_t>(last + kSource))));
        } else {
            const uint32_t r = returnNumber(last);
            n = returnCount(last);
            m = kReturnMap[n][r];
            l = kReturnLevel[n][r];
            store<uint16_t>(last + kIntensity, m_lastIntensity[m]);
        }

        int32_t diff = m_dx.decompress(m_xDiff[m].get(), n == 1);
        store<int32_t>(last, wrapAdd(load<int32_t>(last), diff));
        m_xDiff[m].add(diff);

        uint32_t kBits = m_dx.k();
        diff = m_dy.decompress(m_yDiff[m].get(), (n == 1) + (kBits < 20 ? clearBit0(kBits) : 20));
        store<int32_t>(last + 4, wrapAdd(load<int32_t>(last + 4), diff));
        m_yDiff[m].add(diff);

        kBits = (m_dx.k() + m_dy.k()) / 2;
        const int32_t z = m_z.decompress(m_lastHeight[l], (n == 1) + (kBits < 18 ? clearBit0(kBits) : 18));
        store<int32_t>(last + 8, z);
        m_lastHeight[l] = z;

        std::memcpy(item, last, 20);
    }

private:
    ArithmeticDecoder& m_dec;
    uint8_t m_last[20] = {};
    uint16_t m_lastIntensity[16] = {};
    StreamingMedian5 m_xDiff[16];
    StreamingMedian5 m_yDiff[16];
    int32_t m_lastHeight[8] = {};
    SymbolModel m_changed{64, true};
    SymbolModel m_scanAngle[2];
    ModelPtr m_bitByte[256];
    ModelPtr m_class[256];
    ModelPtr m_user[256];
    IntegerDecompressor m_intensity, m_source, m_dx, m_dy, m_z;
};

class Point10Encoder final : public ItemEncoder {
public:
    explicit Point10Encoder(ArithmeticEncoder& enc)
        : m_enc(enc), m_scanAngle{{256, false}, {256, false}}, m_intensity(enc, 16, 4), m_source(enc, 16),
          m_dx(enc, 32, 2), m_dy(enc, 32, 22), m_z(enc, 32, 20)
    {
    }

    void init(const uint8_t* item) override { std::memcpy(m_last, item, 20); }

    void write(const uint8_t* item) override
    {
        using namespace p10;
        uint8_t* last = m_last;
        const uint32_t r = returnNumber(item);
        const uint32_t n = returnCount(item);
        const uint32_t m = kReturnMap[n][r];
        const uint32_t l = kReturnLevel[n][r];
        const uint16_t intensity = load<uint16_t>(item + kIntensity);
        const uint16_t source = load<uint16_t>(item + kSource);
        const uint16_t lastSource = load<uint16_t>(last + kSource);

        const uint32_t changed = (uint32_t(last[kBits] != item[kBits]) << 5)
            | (uint32_t(m_lastIntensity[m] != intensity) << 4) | (uint32_t(last[kClass] != item[kClass]) << 3)
            | (uint32_t(last[kScanAngle] != item[kScanAngle]) << 2) | (uint32_t(last[kUser] != item[kUser]) << 1)
            | uint32_t(lastSource != source);
        m_enc.encodeSymbol(m_changed, changed);
        if (changed & 32)
            m_enc.encodeSymbol(lazyModel(m_bitByte[last[kBits]], 256, false), item[kBits]);
        if (changed & 16) {
            m_intensity.compress(m_lastIntensity[m], intensity, m < 3 ? m : 3);
            m_lastIntensity[m] = intensity;
        }
        if (changed & 8)
            m_enc.encodeSymbol(lazyModel(m_class[last[kClass]], 256, false), item[kClass]);
        if (changed & 4)
            m_enc.encodeSymbol(m_scanAngle[scanDirection(item)], foldByte(int32_t(item[kScanAngle]) - last[kScanAngle]));
        if (changed & 2)
            m_enc.encodeSymbol(lazyModel(m_user[last[kUser]], 256, false), item[kUser]);
        if (changed & 1)
            m_source.compress(lastSource, source);

        int32_t diff = wrapSub(load<int32_t>(item), load<int32_t>(last));
        m_dx.compress(m_xDiff[m].get(), diff, n == 1);
        m_xDiff[m].add(diff);

        uint32_t kBits = m_dx.k();
        diff = wrapSub(load<int32_t>(item + 4), load<int32_t>(last + 4));
        m_dy.compress(m_yDiff[m].get(), diff, (n == 1) + (kBits < 20 ? clearBit0(kBits) : 20));
        m_yDiff[m].add(diff);

        kBits = (m_dx.k() + m_dy.k()) / 2;
        const int32_t z = load<int32_t>(item + 8);
        m_z.compress(m_lastHeight[l], z, (n == 1) + (kBits < 18 ? clearBit0(kBits) : 18));
        m_lastHeight[l] = z;

        std::memcpy(last, item, 20);
    }

private:
    ArithmeticEncoder& m_enc;
    uint8_t m_last[20] = {};
    uint16_t m_lastIntensity[16] = {};
    StreamingMedian5 m_xDiff[16];
    StreamingMedian5 m_yDiff[16];
    int32_t m_lastHeight[8] = {};
    SymbolModel m_changed{64, false};
    SymbolModel m_scanAngle[2];
    ModelPtr m_bitByte[256];
    ModelPtr m_class[256];
    ModelPtr m_user[256];
    IntegerCompressor m_intensity, m_source, m_dx, m_dy, m_z;
};

// ---------------------------------------------------------------- GPSTIME11
class GpsTime11Decoder final : public ItemDecoder {
public:
    explicit GpsTime11Decoder(ArithmeticDecoder& dec) : m_coder(dec) {}
    void init(const uint8_t* item) override { m_coder.init(load<int64_t>(item)); }
    void read(uint8_t* item) override { store<int64_t>(item, m_coder.read()); }

private:
    GpsTimeDecoder<false> m_coder;
};

class GpsTime11Encoder final : public ItemEncoder {
public:
    explicit GpsTime11Encoder(ArithmeticEncoder& enc) : m_coder(enc) {}
    void init(const uint8_t* item) override { m_coder.init(load<int64_t>(item)); }
    void write(const uint8_t* item) override { m_coder.write(load<int64_t>(item)); }

private:
    GpsTimeEncoder<false> m_coder;
};

} // namespace

// ---------------------------------------------------------------- RGB12

void decodeRgb(ArithmeticDecoder& dec, RgbModels& m, const uint16_t* last, uint16_t* rgb)
{
    const uint32_t sym = dec.decodeSymbol(m.used);
    uint32_t v0, v1, v2;
    if (sym & 1)
        v0 = foldByte(int32_t(dec.decodeSymbol(m.diff[0])) + (last[0] & 255));
    else
        v0 = last[0] & 0xFF;
    if (sym & 2)
        v0 |= uint32_t(foldByte(int32_t(dec.decodeSymbol(m.diff[1])) + (last[0] >> 8))) << 8;
    else
        v0 |= last[0] & 0xFF00;
    if (sym & 64) {
        int32_t diff = int32_t(v0 & 0xFF) - int32_t(last[0] & 0xFF);
        if (sym & 4)
            v1 = foldByte(int32_t(dec.decodeSymbol(m.diff[2])) + clampByte(diff + (last[1] & 255)));
        else
            v1 = last[1] & 0xFF;
        if (sym & 16) {
            diff = (diff + (int32_t(v1 & 0xFF) - int32_t(last[1] & 0xFF))) / 2;
            v2 = foldByte(int32_t(dec.decodeSymbol(m.diff[4])) + clampByte(diff + (last[2] & 255)));
        } else {
            v2 = last[2] & 0xFF;
        }
        diff = int32_t(v0 >> 8) - int32_t(last[0] >> 8);
        if (sym & 8)
            v1 |= uint32_t(foldByte(int32_t(dec.decodeSymbol(m.diff[3])) + clampByte(diff + (last[1] >> 8)))) << 8;
        else
            v1 |= last[1] & 0xFF00;
        if (sym & 32) {
            diff = (diff + (int32_t(v1 >> 8) - int32_t(last[1] >> 8))) / 2;
            v2 |= uint32_t(foldByte(int32_t(dec.decodeSymbol(m.diff[5])) + clampByte(diff + (last[2] >> 8)))) << 8;
        } else {
            v2 |= last[2] & 0xFF00;
        }
    } else {
        v1 = v0;
        v2 = v0;
    }
    rgb[0] = uint16_t(v0);
    rgb[1] = uint16_t(v1);
    rgb[2] = uint16_t(v2);
}

bool encodeRgb(ArithmeticEncoder& enc, RgbModels& m, const uint16_t* last, const uint16_t* rgb)
{
    uint32_t sym = uint32_t((last[0] & 0x00FF) != (rgb[0] & 0x00FF));
    sym |= uint32_t((last[0] & 0xFF00) != (rgb[0] & 0xFF00)) << 1;
    sym |= uint32_t((last[1] & 0x00FF) != (rgb[1] & 0x00FF)) << 2;
    sym |= uint32_t((last[1] & 0xFF00) != (rgb[1] & 0xFF00)) << 3;
    sym |= uint32_t((last[2] & 0x00FF) != (rgb[2] & 0x00FF)) << 4;
    sym |= uint32_t((last[2] & 0xFF00) != (rgb[2] & 0xFF00)) << 5;
    const bool gray = rgb[0] == rgb[1] && rgb[0] == rgb[2];
    sym |= uint32_t(!gray) << 6;
    enc.encodeSymbol(m.used, sym);
    int32_t diffLow = 0, diffHigh = 0;
    if (sym & 1) {
        diffLow = int32_t(rgb[0] & 255) - int32_t(last[0] & 255);
        enc.encodeSymbol(m.diff[0], foldByte(diffLow));
    }
    if (sym & 2) {
        diffHigh = int32_t(rgb[0] >> 8) - int32_t(last[0] >> 8);
        enc.encodeSymbol(m.diff[1], foldByte(diffHigh));
    }
    if (sym & 64) {
        if (sym & 4)
            enc.encodeSymbol(m.diff[2], foldByte(int32_t(rgb[1] & 255) - clampByte(diffLow + (last[1] & 255))));
        if (sym & 16) {
            diffLow = (diffLow + int32_t(rgb[1] & 255) - int32_t(last[1] & 255)) / 2;
            enc.encodeSymbol(m.diff[4], foldByte(int32_t(rgb[2] & 255) - clampByte(diffLow + (last[2] & 255))));
        }
        if (sym & 8)
            enc.encodeSymbol(m.diff[3], foldByte(int32_t(rgb[1] >> 8) - clampByte(diffHigh + (last[1] >> 8))));
        if (sym & 32) {
            diffHigh = (diffHigh + int32_t(rgb[1] >> 8) - int32_t(last[1] >> 8)) / 2;
            enc.encodeSymbol(m.diff[5], foldByte(int32_t(rgb[2] >> 8) - clampByte(diffHigh + (last[2] >> 8))));
        }
    }
    return (sym & 63) != 0;
}

namespace {

inline void loadRgb(const uint8_t* p, uint16_t* rgb)
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = load<uint16_t>(p + 2 * i);
}

inline void storeRgb(uint8_t* p, const uint16_t* rgb)
{
    for (int i = 0; i < 3; ++i)
        store<uint16_t>(p + 2 * i, rgb[i]);
}

class Rgb12Decoder final : public ItemDecoder {
public:
    explicit Rgb12Decoder(ArithmeticDecoder& dec) : m_dec(dec), m_models(true) {}
    void init(const uint8_t* item) override { loadRgb(item, m_last); }
    void read(uint8_t* item) override
    {
        uint16_t rgb[3];
        decodeRgb(m_dec, m_models, m_last, rgb);
        storeRgb(item, rgb);
        std::memcpy(m_last, rgb, sizeof rgb);
    }

private:
    ArithmeticDecoder& m_dec;
    RgbModels m_models;
    uint16_t m_last[3] = {};
};

class Rgb12Encoder final : public ItemEncoder {
public:
    explicit Rgb12Encoder(ArithmeticEncoder& enc) : m_enc(enc), m_models(false) {}
    void init(const uint8_t* item) override { loadRgb(item, m_last); }
    void write(const uint8_t* item) override
    {
        uint16_t rgb[3];
        loadRgb(item, rgb);
        encodeRgb(m_enc, m_models, m_last, rgb);
        std::memcpy(m_last, rgb, sizeof rgb);
    }

private:
    ArithmeticEncoder& m_enc;
    RgbModels m_models;
    uint16_t m_last[3] = {};
};

// ---------------------------------------------------------------- BYTE
// Extra bytes: each byte is its difference to the previous point's byte.
class BytesDecoder final : public ItemDecoder {
public:
    BytesDecoder(ArithmeticDecoder& dec, uint32_t size) : m_dec(dec), m_last(size)
    {
        m_models.reserve(size);
        for (uint32_t i = 0; i < size; ++i)
            m_models.emplace_back(256, true);
    }
    void init(const uint8_t* item) override { std::memcpy(m_last.data(), item, m_last.size()); }
    void read(uint8_t* item) override
    {
        for (size_t i = 0; i < m_last.size(); ++i) {
            m_last[i] = foldByte(int32_t(m_last[i]) + int32_t(m_dec.decodeSymbol(m_models[i])));
            item[i] = m_last[i];
        }
    }

private:
    ArithmeticDecoder& m_dec;
    std::vector<uint8_t> m_last;
    std::vector<SymbolModel> m_models;
};

class BytesEncoder final : public ItemEncoder {
public:
    BytesEncoder(ArithmeticEncoder& enc, uint32_t size) : m_enc(enc), m_last(size)
    {
        m_models.reserve(size);
        for (uint32_t i = 0; i < size; ++i)
            m_models.emplace_back(256, false);
    }
    void init(const uint8_t* item) override { std::memcpy(m_last.data(), item, m_last.size()); }
    void write(const uint8_t* item) override
    {
        for (size_t i = 0; i < m_last.size(); ++i) {
            m_enc.encodeSymbol(m_models[i], foldByte(int32_t(item[i]) - int32_t(m_last[i])));
            m_last[i] = item[i];
        }
    }

private:
    ArithmeticEncoder& m_enc;
    std::vector<uint8_t> m_last;
    std::vector<SymbolModel> m_models;
};

// ---------------------------------------------------------------- WAVEPACKET13
class WavePacket13Decoder final : public ItemDecoder {
public:
    explicit WavePacket13Decoder(ArithmeticDecoder& dec) : m_dec(dec), m_models(dec) {}
    void init(const uint8_t* item) override { std::memcpy(m_last, item, kWavePacketSize); }
    void read(uint8_t* item) override
    {
        decodeWavePacket(m_dec, m_models, m_last, item);
        std::memcpy(m_last, item, kWavePacketSize);
    }

private:
    ArithmeticDecoder& m_dec;
    WavePacketDecoderModels m_models;
    uint8_t m_last[kWavePacketSize] = {};
};

class WavePacket13Encoder final : public ItemEncoder {
public:
    explicit WavePacket13Encoder(ArithmeticEncoder& enc) : m_enc(enc), m_models(enc) {}
    void init(const uint8_t* item) override { std::memcpy(m_last, item, kWavePacketSize); }
    void write(const uint8_t* item) override
    {
        encodeWavePacket(m_enc, m_models, m_last, item);
        std::memcpy(m_last, item, kWavePacketSize);
    }

private:
    ArithmeticEncoder& m_enc;
    WavePacketEncoderModels m_models;
    uint8_t m_last[kWavePacketSize] = {};
};

template <typename Coder, typename Base, typename P10, typename Gps, typename Rgb, typename Bytes, typename Wave>
std::vector<std::unique_ptr<Base>> makeItems(const LazVlr& vlr, Coder& coder)
{
    std::vector<std::unique_ptr<Base>> items;
    for (const auto& it : vlr.items) {
        switch (it.type) {
        case LazItemType::Point10: items.push_back(std::make_unique<P10>(coder)); break;
        case LazItemType::GpsTime11: items.push_back(std::make_unique<Gps>(coder)); break;
        case LazItemType::Rgb12: items.push_back(std::make_unique<Rgb>(coder)); break;
        case LazItemType::Byte: items.push_back(std::make_unique<Bytes>(coder, it.size)); break;
        case LazItemType::WavePacket13: items.push_back(std::make_unique<Wave>(coder)); break;
        default:
            throw std::runtime_error("item type " + std::to_string(unsigned(it.type))
                                     + " does not belong in a pointwise chunk");
        }
    }
    return items;
}

} // namespace

void decodePointwiseChunk(const LazVlr& vlr, const uint8_t* data, size_t size, uint64_t count, uint8_t* out)
{
    const size_t recordLength = vlr.recordLength();
    if (size < recordLength)
        throw std::runtime_error("chunk has " + std::to_string(size) + " bytes, less than its raw first point");
    std::memcpy(out, data, recordLength);
    if (count == 1)
        return;

    ArithmeticDecoder dec;
    auto items = makeItems<ArithmeticDecoder, ItemDecoder, Point10Decoder, GpsTime11Decoder, Rgb12Decoder,
                           BytesDecoder, WavePacket13Decoder>(vlr, dec);
    std::vector<size_t> offsets;
    size_t offset = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        offsets.push_back(offset);
        items[i]->init(out + offset);
        offset += vlr.items[i].size;
    }
    dec.init(data + recordLength, data + size);
    uint8_t* record = out;
    for (uint64_t p = 1; p < count; ++p) {
        record += recordLength;
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->read(record + offsets[i]);
    }
}

void encodePointwiseChunk(const LazVlr& vlr, const uint8_t* records, uint64_t count, std::vector<uint8_t>& out)
{
    const size_t recordLength = vlr.recordLength();
    out.insert(out.end(), records, records + recordLength);

    ArithmeticEncoder enc;
    enc.init();
    auto items = makeItems<ArithmeticEncoder, ItemEncoder, Point10Encoder, GpsTime11Encoder, Rgb12Encoder,
                           BytesEncoder, WavePacket13Encoder>(vlr, enc);
    std::vector<size_t> offsets;
    size_t offset = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        offsets.push_back(offset);
        items[i]->init(records + offset);
        offset += vlr.items[i].size;
    }
    const uint8_t* record = records;
    for (uint64_t p = 1; p < count; ++p) {
        record += recordLength;
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->write(record + offsets[i]);
    }
    enc.done();
    out.insert(out.end(), enc.bytes().begin(), enc.bytes().end());
}

} // namespace vx::laz::detail
