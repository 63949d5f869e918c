// The layered point item (POINT14, version 3): nine layers over the fields of
// a format 6 record, predicted per scanner channel.
#include "laz/detail/LayeredItems.h"

#include "laz/detail/CodecSupport.h"
#include "laz/detail/GpsTimeCoder.h"
#include "laz/detail/IntegerCodec.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace vx::laz::detail {
namespace {

// ---------------------------------------------------------------- POINT14
// Layout (point format 6): X Y Z (int32) | intensity (u16) | return number (bits 0-3) and
// count (bits 4-7) | class flags (0-3), scanner channel (4-5), scan direction (6), edge (7) |
// class | user data | scan angle (i16) | point source (u16) | GPS time (f64)
namespace p14 {
constexpr int kIntensity = 12, kReturns = 14, kFlags = 15, kClass = 16, kUser = 17, kScanAngle = 18, kSource = 20,
              kGps = 22;
enum Layer { kXY, kZ, kClassLayer, kFlagsLayer, kIntensityLayer, kScanAngleLayer, kUserLayer, kSourceLayer,
             kGpsLayer, kLayerCount };

inline uint32_t returnNumber(const uint8_t* p) { return p[kReturns] & 15u; }
inline uint32_t returnCount(const uint8_t* p) { return p[kReturns] >> 4; }
inline void setReturnNumber(uint8_t* p, uint32_t r) { p[kReturns] = uint8_t((p[kReturns] & 0xF0) | r); }
inline void setReturnCount(uint8_t* p, uint32_t n) { p[kReturns] = uint8_t((p[kReturns] & 0x0F) | (n << 4)); }
inline uint32_t channel(const uint8_t* p) { return (p[kFlags] >> 4) & 3u; }
inline void setChannel(uint8_t* p, uint32_t c) { p[kFlags] = uint8_t((p[kFlags] & 0xCF) | (c << 4)); }
// Edge (bit 5), scan direction (bit 4) and the four class flags: the coded symbol.
inline uint32_t flagsSymbol(const uint8_t* p)
{
    return (uint32_t(p[kFlags] >> 7) << 5) | (uint32_t((p[kFlags] >> 6) & 1) << 4) | (p[kFlags] & 15u);
}
inline void setFlags(uint8_t* p, uint32_t sym)
{
    p[kFlags] = uint8_t((p[kFlags] & 0x30) | (sym & 15) | (((sym >> 4) & 1) << 6) | (((sym >> 5) & 1) << 7));
}
// 1 first, 2 last, 3 both; plus 4 when the previous point of the context had a new GPS time.
inline uint32_t lastReturnContext(const uint8_t* last, bool lastGpsChange)
{
    const uint32_t r = returnNumber(last);
    return (r == 1 ? 1u : 0u) + (r >= returnCount(last) ? 2u : 0u) + (lastGpsChange ? 4u : 0u);
}
inline uint32_t yContext(uint32_t n, uint32_t k) { return (n == 1) + (k < 20 ? clearBit0(k) : 20); }
inline uint32_t zContext(uint32_t n, uint32_t k) { return (n == 1) + (k < 18 ? clearBit0(k) : 18); }
} // namespace p14

// Models of one scanner-channel context, over the layers' coders.
template <typename Coder, typename IntCoder, typename GpsCoder>
struct Point14Models {
    static constexpr bool kDecoding = std::is_same_v<Coder, ArithmeticDecoder>;
    explicit Point14Models(std::array<Coder, p14::kLayerCount>& c)
        : changed(makeModels(8, 128, kDecoding)), scannerChannel(3, kDecoding), returnNumberGpsSame(13, kDecoding),
          dX(c[p14::kXY], 32, 2), dY(c[p14::kXY], 32, 22), z(c[p14::kZ], 32, 20),
          intensity(c[p14::kIntensityLayer], 16, 4), scanAngle(c[p14::kScanAngleLayer], 16, 2),
          source(c[p14::kSourceLayer], 16), gps(c[p14::kGpsLayer])
    {
    }
    std::vector<SymbolModel> changed;
    SymbolModel scannerChannel;
    SymbolModel returnNumberGpsSame;
    ModelPtr returnCount[16];
    ModelPtr returnNumber[16];
    ModelPtr classification[64];
    ModelPtr flags[64];
    ModelPtr userData[64];
    IntCoder dX, dY, z, intensity, scanAngle, source;
    GpsCoder gps;
};

template <typename Models>
struct Point14Context {
    bool unused = true;
    uint8_t last[30] = {};
    bool lastGpsChange = false;
    uint16_t lastIntensity[8] = {};
    StreamingMedian5 xDiff[12];
    StreamingMedian5 yDiff[12];
    int32_t lastZ[8] = {};
    std::unique_ptr<Models> models;

    template <typename Coders>
    void start(Coders& coders, const uint8_t* item)
    {
        models = std::make_unique<Models>(coders);
        for (auto& v : lastIntensity)
            v = load<uint16_t>(item + p14::kIntensity);
        for (int i = 0; i < 12; ++i)
            xDiff[i] = yDiff[i] = StreamingMedian5{};
        for (auto& v : lastZ)
            v = load<int32_t>(item + 8);
        models->gps.init(load<int64_t>(item + p14::kGps));
        std::memcpy(last, item, 30);
        lastGpsChange = false;
        unused = false;
    }
};

class Point14Decoder final : public LayeredItemDecoder {
    using Models = Point14Models<ArithmeticDecoder, IntegerDecompressor, GpsTimeDecoder<true>>;
    using Context = Point14Context<Models>;

public:
    size_t layerCount() const override { return p14::kLayerCount; }

    void init(const uint8_t* item, const LayerSpan* layers, uint32_t& context) override
    {
        for (int l = 0; l < p14::kLayerCount; ++l) {
            m_present[l] = layers[l].size > 0;
            if (m_present[l])
                m_dec[l].init(layers[l].data, layers[l].data + layers[l].size);
        }
        m_current = p14::channel(item);
        context = m_current;
        m_ctx[m_current].start(m_dec, item);
    }

    void read(uint8_t* item, uint32_t& context) override
    {
        using namespace p14;
        if (!m_present[kXY])
            throw std::runtime_error("the coordinate layer is empty");
        Context* x = &m_ctx[m_current];
        uint8_t* last = x->last;
        ArithmeticDecoder& xy = m_dec[kXY];
        const uint32_t changed = xy.decodeSymbol(x->models->changed[lastReturnContext(last, x->lastGpsChange)]);
        if (changed & 64) {
            const uint32_t next = (m_current + xy.decodeSymbol(x->models->scannerChannel) + 1) % kContexts;
            if (m_ctx[next].unused)
                m_ctx[next].start(m_dec, last);
            m_current = next;
            context = next;
            x = &m_ctx[next];
            last = x->last;
            setChannel(last, next);
        }
        Models& M = *x->models;
        const bool sourceChange = changed & 32;
        const bool gpsChange = changed & 16;
        const bool angleChange = changed & 8;

        const uint32_t lastN = returnCount(last);
        const uint32_t lastR = returnNumber(last);
        uint32_t n = lastN;
        if (changed & 4) {
            n = xy.decodeSymbol(lazyModel(M.returnCount[lastN], 16, true));
            setReturnCount(last, n);
        }
        uint32_t r = lastR;
        switch (changed & 3) {
        case 1: r = (lastR + 1) % 16; break;
        case 2: r = (lastR + 15) % 16; break;
        case 3:
            if (gpsChange)
                r = xy.decodeSymbol(lazyModel(M.returnNumber[lastR], 16, true));
            else
                r = (lastR + xy.decodeSymbol(M.returnNumberGpsSame) + 2) % 16;
            break;
        default: break;
        }
        setReturnNumber(last, r);

        const uint32_t m = kReturnMap6[n][r];
        const uint32_t l = kReturnLevel8[n][r];
        const uint32_t cpr = (r == 1 ? 2u : 0u) + (r >= n ? 1u : 0u);
        const uint32_t idx = (m << 1) | uint32_t(gpsChange);

        int32_t diff = M.dX.decompress(x->xDiff[idx].get(), n == 1);
        store<int32_t>(last, wrapAdd(load<int32_t>(last), diff));
        x->xDiff[idx].add(diff);
        diff = M.dY.decompress(x->yDiff[idx].get(), yContext(n, M.dX.k()));
        store<int32_t>(last + 4, wrapAdd(load<int32_t>(last + 4), diff));
        x->yDiff[idx].add(diff);

        if (m_present[kZ]) {
            const int32_t z = M.z.decompress(x->lastZ[l], zContext(n, (M.dX.k() + M.dY.k()) / 2));
            store<int32_t>(last + 8, z);
            x->lastZ[l] = z;
        }
        if (m_present[kClassLayer]) {
            const uint32_t ccc = ((last[kClass] & 0x1Fu) << 1) + (cpr == 3 ? 1 : 0);
            last[kClass] = uint8_t(m_dec[kClassLayer].decodeSymbol(lazyModel(M.classification[ccc], 256, true)));
        }
        if (m_present[kFlagsLayer]) {
            const uint32_t lastFlags = flagsSymbol(last);
            setFlags(last, m_dec[kFlagsLayer].decodeSymbol(lazyModel(M.flags[lastFlags], 64, true)));
        }
        if (m_present[kIntensityLayer]) {
            const uint32_t ii = (cpr << 1) | uint32_t(gpsChange);
            const uint16_t v = uint16_t(M.intensity.decompress(x->lastIntensity[ii], cpr));
            x->lastIntensity[ii] = v;
            store<uint16_t>(last + kIntensity, v);
        }
        if (m_present[kScanAngleLayer] && angleChange)
            store<int16_t>(last + kScanAngle,
                           int16_t(M.scanAngle.decompress(load<int16_t>(last + kScanAngle), gpsChange)));
        if (m_present[kUserLayer])
            last[kUser] = uint8_t(m_dec[kUserLayer].decodeSymbol(lazyModel(M.userData[last[kUser] / 4], 256, true)));
        if (m_present[kSourceLayer] && sourceChange)
            store<uint16_t>(last + kSource, uint16_t(M.source.decompress(load<uint16_t>(last + kSource))));
        if (m_present[kGpsLayer] && gpsChange)
            store<int64_t>(last + kGps, M.gps.read());

        std::memcpy(item, last, 30);
        x->lastGpsChange = gpsChange;
    }

private:
    std::array<ArithmeticDecoder, p14::kLayerCount> m_dec;
    bool m_present[p14::kLayerCount] = {};
    Context m_ctx[kContexts];
    uint32_t m_current = 0;
};

class Point14Encoder final : public LayeredItemEncoder {
    using Models = Point14Models<ArithmeticEncoder, IntegerCompressor, GpsTimeEncoder<true>>;
    using Context = Point14Context<Models>;

public:
    size_t layerCount() const override { return p14::kLayerCount; }

    void init(const uint8_t* item, uint32_t& context) override
    {
        for (auto& e : m_enc)
            e.init();
        m_current = p14::channel(item);
        context = m_current;
        m_ctx[m_current].start(m_enc, item);
    }

    void write(const uint8_t* item, uint32_t& context) override
    {
        using namespace p14;
        Context* x = &m_ctx[m_current];
        uint8_t* last = x->last;
        const uint32_t lpr = lastReturnContext(last, x->lastGpsChange);
        const uint32_t itemChannel = channel(item);
        // Fields compare with the last point of the item's own channel.
        const uint8_t* same = last;
        if (itemChannel != m_current && !m_ctx[itemChannel].unused)
            same = m_ctx[itemChannel].last;
        const bool sourceChange = load<uint16_t>(item + kSource) != load<uint16_t>(same + kSource);
        const bool gpsChange = load<int64_t>(item + kGps) != load<int64_t>(same + kGps);
        const bool angleChange = load<int16_t>(item + kScanAngle) != load<int16_t>(same + kScanAngle);
        const uint32_t lastN = returnCount(same), lastR = returnNumber(same);
        const uint32_t n = returnCount(item), r = returnNumber(item);

        uint32_t changed = (uint32_t(itemChannel != m_current) << 6) | (uint32_t(sourceChange) << 5)
            | (uint32_t(gpsChange) << 4) | (uint32_t(angleChange) << 3) | (uint32_t(n != lastN) << 2);
        if (r != lastR)
            changed |= r == (lastR + 1) % 16 ? 1u : (r == (lastR + 15) % 16 ? 2u : 3u);
        ArithmeticEncoder& xy = m_enc[kXY];
        xy.encodeSymbol(x->models->changed[lpr], changed);
        if (changed & 64) {
            const int32_t d = int32_t(itemChannel) - int32_t(m_current);
            xy.encodeSymbol(x->models->scannerChannel, uint32_t(d > 0 ? d - 1 : d + 4 - 1));
            if (m_ctx[itemChannel].unused)
                m_ctx[itemChannel].start(m_enc, last);
            m_current = itemChannel;
            context = itemChannel;
            x = &m_ctx[itemChannel];
            last = x->last;
            setChannel(last, itemChannel);
        }
        Models& M = *x->models;
        if (changed & 4)
            xy.encodeSymbol(lazyModel(M.returnCount[lastN], 16, false), n);
        if ((changed & 3) == 3) {
            if (gpsChange) {
                xy.encodeSymbol(lazyModel(M.returnNumber[lastR], 16, false), r);
            } else {
                const int32_t d = int32_t(r) - int32_t(lastR);
                xy.encodeSymbol(M.returnNumberGpsSame, uint32_t(d > 1 ? d - 2 : d + 16 - 2));
            }
        }

        const uint32_t m = kReturnMap6[n][r];
        const uint32_t l = kReturnLevel8[n][r];
        const uint32_t cpr = (r == 1 ? 2u : 0u) + (r >= n ? 1u : 0u);
        const uint32_t idx = (m << 1) | uint32_t(gpsChange);

        int32_t diff = wrapSub(load<int32_t>(item), load<int32_t>(last));
        M.dX.compress(x->xDiff[idx].get(), diff, n == 1);
        x->xDiff[idx].add(diff);
        diff = wrapSub(load<int32_t>(item + 4), load<int32_t>(last + 4));
        M.dY.compress(x->yDiff[idx].get(), diff, yContext(n, M.dX.k()));
        x->yDiff[idx].add(diff);

        const int32_t z = load<int32_t>(item + 8);
        M.z.compress(x->lastZ[l], z, zContext(n, (M.dX.k() + M.dY.k()) / 2));
        x->lastZ[l] = z;

        const uint32_t ccc = ((last[kClass] & 0x1Fu) << 1) + (cpr == 3 ? 1 : 0);
        m_enc[kClassLayer].encodeSymbol(lazyModel(M.classification[ccc], 256, false), item[kClass]);
        m_changed[kClassLayer] |= item[kClass] != last[kClass];

        const uint32_t lastFlags = flagsSymbol(last), flags = flagsSymbol(item);
        m_enc[kFlagsLayer].encodeSymbol(lazyModel(M.flags[lastFlags], 64, false), flags);
        m_changed[kFlagsLayer] |= flags != lastFlags;

        const uint32_t ii = (cpr << 1) | uint32_t(gpsChange);
        const uint16_t intensity = load<uint16_t>(item + kIntensity);
        M.intensity.compress(x->lastIntensity[ii], intensity, cpr);
        m_changed[kIntensityLayer] |=
            intensity != x->lastIntensity[ii] || intensity != load<uint16_t>(last + kIntensity);
        x->lastIntensity[ii] = intensity;

        if (angleChange) {
            M.scanAngle.compress(load<int16_t>(last + kScanAngle), load<int16_t>(item + kScanAngle), gpsChange);
            m_changed[kScanAngleLayer] = true;
        }

        m_enc[kUserLayer].encodeSymbol(lazyModel(M.userData[last[kUser] / 4], 256, false), item[kUser]);
        m_changed[kUserLayer] |= item[kUser] != last[kUser];

        if (sourceChange) {
            M.source.compress(load<uint16_t>(last + kSource), load<uint16_t>(item + kSource));
            m_changed[kSourceLayer] = true;
        }
        if (gpsChange) {
            M.gps.write(load<int64_t>(item + kGps));
            m_changed[kGpsLayer] = true;
        }

        std::memcpy(last, item, 30);
        x->lastGpsChange = gpsChange;
    }

    void finish(std::vector<FinishedLayer>& layers) override
    {
        for (int l = 0; l < p14::kLayerCount; ++l) {
            m_enc[l].done();
            // Coordinates and heights are always stored, as other readers expect.
            layers.push_back({std::move(m_enc[l].bytes()), l <= p14::kZ || m_changed[l]});
        }
    }

private:
    std::array<ArithmeticEncoder, p14::kLayerCount> m_enc;
    bool m_changed[p14::kLayerCount] = {};
    Context m_ctx[kContexts];
    uint32_t m_current = 0;
};

} // namespace

std::unique_ptr<LayeredItemDecoder> makePoint14Decoder() { return std::make_unique<Point14Decoder>(); }
std::unique_ptr<LayeredItemEncoder> makePoint14Encoder() { return std::make_unique<Point14Encoder>(); }

} // namespace vx::laz::detail
