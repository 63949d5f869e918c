// Layered chunk layout (compressor 3, item version 3, point formats 6-10): the
// first point raw, the chunk's point count, the byte size of every layer, then
// the layers. Each layer is its own arithmetic stream over one group of fields,
// and a layer whose fields never change in the chunk is left out (size 0).
// Points carry a scanner channel; each channel predicts from its own context.
#include "laz/detail/ChunkCoders.h"

#include "laz/detail/CodecSupport.h"
#include "laz/detail/GpsTimeCoder.h"
#include "laz/detail/IntegerCodec.h"
#include "laz/detail/RgbCoder.h"
#include "laz/detail/WavePacketCoder.h"

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace vx::laz::detail {
namespace {

using ModelPtr = std::unique_ptr<SymbolModel>;

inline SymbolModel& lazyModel(ModelPtr& p, uint32_t symbols, bool forDecoding)
{
    if (!p)
        p = std::make_unique<SymbolModel>(symbols, forDecoding);
    return *p;
}

std::vector<SymbolModel> makeModels(size_t count, uint32_t symbols, bool forDecoding)
{
    std::vector<SymbolModel> v;
    v.reserve(count);
    for (size_t i = 0; i < count; ++i)
        v.emplace_back(symbols, forDecoding);
    return v;
}

struct LayerSpan {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The encoded bytes of one layer; a layer whose fields never changed in the
// chunk is not stored (its size is written as 0).
struct FinishedLayer {
    std::vector<uint8_t> bytes;
    bool stored = false;
};

constexpr uint32_t kContexts = 4; // scanner channels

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

class LayeredItemDecoder {
public:
    virtual ~LayeredItemDecoder() = default;
    virtual size_t layerCount() const = 0;
    // `layers` holds layerCount() spans. The point item sets `context` (the
    // scanner channel); the items after it follow it.
    virtual void init(const uint8_t* item, const LayerSpan* layers, uint32_t& context) = 0;
    virtual void read(uint8_t* item, uint32_t& context) = 0;
};

class LayeredItemEncoder {
public:
    virtual ~LayeredItemEncoder() = default;
    virtual size_t layerCount() const = 0;
    virtual void init(const uint8_t* item, uint32_t& context) = 0;
    virtual void write(const uint8_t* item, uint32_t& context) = 0;
    // Finishes the streams and appends one entry per layer.
    virtual void finish(std::vector<FinishedLayer>& layers) = 0;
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

// ---------------------------------------------------------------- RGB14, RGBNIR14, BYTE14
// The items after the point follow its scanner channel. Like the reference
// coder, the point that switches to a channel seen before is still predicted
// from (and stored into) the previous channel's last values; the points after
// it use the channel's own. A channel seen for the first time starts from a
// copy of the previous channel's values. Both directions must do the same.
struct NirModels {
    explicit NirModels(bool forDecoding) : used(4, forDecoding), low(256, forDecoding), high(256, forDecoding) {}
    SymbolModel used, low, high;
};

// Channel bookkeeping shared by the items that follow the point.
template <typename State>
class FollowerContexts {
public:
    State& current() { return m_ctx[m_current]; }

    template <typename Start>
    void reset(uint32_t context, Start start)
    {
        for (auto& c : m_ctx)
            c.unused = true;
        m_current = context;
        start(m_ctx[context], nullptr);
    }

    // Switches to `context` and returns the state whose last values this point uses.
    template <typename Start>
    State& follow(uint32_t context, Start start)
    {
        State* values = &m_ctx[m_current];
        if (context != m_current) {
            m_current = context;
            if (m_ctx[context].unused) {
                start(m_ctx[context], values);
                values = &m_ctx[context];
            }
        }
        return *values;
    }

private:
    State m_ctx[kContexts];
    uint32_t m_current = 0;
};

template <bool Decoding>
struct ColourState {
    bool unused = true;
    uint16_t last[4] = {};
    std::unique_ptr<RgbModels> rgb;
    std::unique_ptr<NirModels> nir;

    void start(const ColourState* from, const uint8_t* item, bool withNir)
    {
        rgb = std::make_unique<RgbModels>(Decoding);
        nir = withNir ? std::make_unique<NirModels>(Decoding) : nullptr;
        if (from)
            std::memcpy(last, from->last, sizeof last);
        else
            for (int i = 0; i < (withNir ? 4 : 3); ++i)
                last[i] = load<uint16_t>(item + 2 * i);
        unused = false;
    }
};

class ColourDecoder final : public LayeredItemDecoder {
public:
    explicit ColourDecoder(bool withNir) : m_withNir(withNir) {}
    size_t layerCount() const override { return m_withNir ? 2 : 1; }

    void init(const uint8_t* item, const LayerSpan* layers, uint32_t& context) override
    {
        for (size_t l = 0; l < layerCount(); ++l) {
            m_present[l] = layers[l].size > 0;
            if (m_present[l])
                m_dec[l].init(layers[l].data, layers[l].data + layers[l].size);
        }
        m_ctx.reset(context, [&](State& s, const State* from) { s.start(from, item, m_withNir); });
    }

    void read(uint8_t* item, uint32_t& context) override
    {
        uint16_t* last = m_ctx.follow(context, [&](State& s, const State* from) { s.start(from, item, m_withNir); }).last;
        State& models = m_ctx.current();
        if (m_present[0]) {
            uint16_t rgb[3];
            decodeRgb(m_dec[0], *models.rgb, last, rgb);
            std::memcpy(last, rgb, sizeof rgb);
        }
        if (m_withNir && m_present[1]) {
            NirModels& n = *models.nir;
            const uint32_t sym = m_dec[1].decodeSymbol(n.used);
            uint32_t v = (sym & 1) ? foldByte(int32_t(m_dec[1].decodeSymbol(n.low)) + (last[3] & 255)) : last[3] & 0xFF;
            v |= (sym & 2) ? uint32_t(foldByte(int32_t(m_dec[1].decodeSymbol(n.high)) + (last[3] >> 8))) << 8
                           : last[3] & 0xFF00u;
            last[3] = uint16_t(v);
        }
        for (int i = 0; i < (m_withNir ? 4 : 3); ++i)
            store<uint16_t>(item + 2 * i, last[i]);
    }

private:
    using State = ColourState<true>;
    bool m_withNir;
    ArithmeticDecoder m_dec[2];
    bool m_present[2] = {};
    FollowerContexts<State> m_ctx;
};

class ColourEncoder final : public LayeredItemEncoder {
public:
    explicit ColourEncoder(bool withNir) : m_withNir(withNir) {}
    size_t layerCount() const override { return m_withNir ? 2 : 1; }

    void init(const uint8_t* item, uint32_t& context) override
    {
        m_enc[0].init();
        m_enc[1].init();
        m_ctx.reset(context, [&](State& s, const State* from) { s.start(from, item, m_withNir); });
    }

    void write(const uint8_t* item, uint32_t& context) override
    {
        uint16_t* last = m_ctx.follow(context, [&](State& s, const State* from) { s.start(from, item, m_withNir); }).last;
        State& models = m_ctx.current();
        uint16_t rgb[3];
        for (int i = 0; i < 3; ++i)
            rgb[i] = load<uint16_t>(item + 2 * i);
        m_changed[0] |= encodeRgb(m_enc[0], *models.rgb, last, rgb);
        std::memcpy(last, rgb, sizeof rgb);
        if (m_withNir) {
            NirModels& n = *models.nir;
            const uint16_t v = load<uint16_t>(item + 6);
            const uint32_t sym = uint32_t((last[3] & 0xFF) != (v & 0xFF)) | (uint32_t((last[3] & 0xFF00) != (v & 0xFF00)) << 1);
            m_enc[1].encodeSymbol(n.used, sym);
            if (sym & 1)
                m_enc[1].encodeSymbol(n.low, foldByte(int32_t(v & 255) - int32_t(last[3] & 255)));
            if (sym & 2)
                m_enc[1].encodeSymbol(n.high, foldByte(int32_t(v >> 8) - int32_t(last[3] >> 8)));
            m_changed[1] |= sym != 0;
            last[3] = v;
        }
    }

    void finish(std::vector<FinishedLayer>& layers) override
    {
        for (size_t l = 0; l < layerCount(); ++l) {
            m_enc[l].done();
            layers.push_back({std::move(m_enc[l].bytes()), m_changed[l]});
        }
    }

private:
    using State = ColourState<false>;
    bool m_withNir;
    ArithmeticEncoder m_enc[2];
    bool m_changed[2] = {};
    FollowerContexts<State> m_ctx;
};

template <bool Decoding>
struct BytesState {
    bool unused = true;
    std::vector<uint8_t> last;
    std::vector<SymbolModel> models;

    void start(const BytesState* from, const uint8_t* item, size_t size)
    {
        models = makeModels(size, 256, Decoding);
        if (from)
            last = from->last;
        else
            last.assign(item, item + size);
        unused = false;
    }
};

class Bytes14Decoder final : public LayeredItemDecoder {
public:
    explicit Bytes14Decoder(size_t size) : m_size(size), m_dec(size), m_present(size) {}
    size_t layerCount() const override { return m_size; }

    void init(const uint8_t* item, const LayerSpan* layers, uint32_t& context) override
    {
        for (size_t l = 0; l < m_size; ++l) {
            m_present[l] = layers[l].size > 0;
            if (m_present[l])
                m_dec[l].init(layers[l].data, layers[l].data + layers[l].size);
        }
        m_ctx.reset(context, [&](State& s, const State* from) { s.start(from, item, m_size); });
    }

    void read(uint8_t* item, uint32_t& context) override
    {
        std::vector<uint8_t>& last =
            m_ctx.follow(context, [&](State& s, const State* from) { s.start(from, item, m_size); }).last;
        State& models = m_ctx.current();
        for (size_t i = 0; i < m_size; ++i) {
            if (m_present[i])
                last[i] = foldByte(int32_t(last[i]) + int32_t(m_dec[i].decodeSymbol(models.models[i])));
            item[i] = last[i];
        }
    }

private:
    using State = BytesState<true>;
    size_t m_size;
    std::vector<ArithmeticDecoder> m_dec;
    std::vector<char> m_present;
    FollowerContexts<State> m_ctx;
};

class Bytes14Encoder final : public LayeredItemEncoder {
public:
    explicit Bytes14Encoder(size_t size) : m_size(size), m_enc(size), m_changed(size) {}
    size_t layerCount() const override { return m_size; }

    void init(const uint8_t* item, uint32_t& context) override
    {
        for (auto& e : m_enc)
            e.init();
        m_ctx.reset(context, [&](State& s, const State* from) { s.start(from, item, m_size); });
    }

    void write(const uint8_t* item, uint32_t& context) override
    {
        std::vector<uint8_t>& last =
            m_ctx.follow(context, [&](State& s, const State* from) { s.start(from, item, m_size); }).last;
        State& models = m_ctx.current();
        for (size_t i = 0; i < m_size; ++i) {
            m_enc[i].encodeSymbol(models.models[i], foldByte(int32_t(item[i]) - int32_t(last[i])));
            m_changed[i] |= item[i] != last[i];
            last[i] = item[i];
        }
    }

    void finish(std::vector<FinishedLayer>& layers) override
    {
        for (size_t l = 0; l < m_size; ++l) {
            m_enc[l].done();
            layers.push_back({std::move(m_enc[l].bytes()), m_changed[l] != 0});
        }
    }

private:
    using State = BytesState<false>;
    size_t m_size;
    std::vector<ArithmeticEncoder> m_enc;
    std::vector<char> m_changed;
    FollowerContexts<State> m_ctx;
};

// ---------------------------------------------------------------- WAVEPACKET14
template <typename Models>
struct WaveState {
    bool unused = true;
    uint8_t last[kWavePacketSize] = {};
    std::unique_ptr<Models> models;

    template <typename Coder>
    void start(const WaveState* from, const uint8_t* item, Coder& coder)
    {
        models = std::make_unique<Models>(coder);
        std::memcpy(last, from ? from->last : item, kWavePacketSize);
        unused = false;
    }
};

class WavePacket14Decoder final : public LayeredItemDecoder {
public:
    size_t layerCount() const override { return 1; }

    void init(const uint8_t* item, const LayerSpan* layers, uint32_t& context) override
    {
        m_present = layers[0].size > 0;
        if (m_present)
            m_dec.init(layers[0].data, layers[0].data + layers[0].size);
        m_ctx.reset(context, [&](State& s, const State* from) { s.start(from, item, m_dec); });
    }

    void read(uint8_t* item, uint32_t& context) override
    {
        uint8_t* last = m_ctx.follow(context, [&](State& s, const State* from) { s.start(from, item, m_dec); }).last;
        if (m_present) {
            decodeWavePacket(m_dec, *m_ctx.current().models, last, item);
            std::memcpy(last, item, kWavePacketSize);
        } else {
            std::memcpy(item, last, kWavePacketSize);
        }
    }

private:
    using State = WaveState<WavePacketDecoderModels>;
    ArithmeticDecoder m_dec;
    bool m_present = false;
    FollowerContexts<State> m_ctx;
};

class WavePacket14Encoder final : public LayeredItemEncoder {
public:
    size_t layerCount() const override { return 1; }

    void init(const uint8_t* item, uint32_t& context) override
    {
        m_enc.init();
        m_ctx.reset(context, [&](State& s, const State* from) { s.start(from, item, m_enc); });
    }

    void write(const uint8_t* item, uint32_t& context) override
    {
        uint8_t* last = m_ctx.follow(context, [&](State& s, const State* from) { s.start(from, item, m_enc); }).last;
        m_changed |= encodeWavePacket(m_enc, *m_ctx.current().models, last, item);
        std::memcpy(last, item, kWavePacketSize);
    }

    void finish(std::vector<FinishedLayer>& layers) override
    {
        m_enc.done();
        layers.push_back({std::move(m_enc.bytes()), m_changed});
    }

private:
    using State = WaveState<WavePacketEncoderModels>;
    ArithmeticEncoder m_enc;
    bool m_changed = false;
    FollowerContexts<State> m_ctx;
};

std::vector<std::unique_ptr<LayeredItemDecoder>> makeDecoders(const LazVlr& vlr)
{
    std::vector<std::unique_ptr<LayeredItemDecoder>> items;
    for (const auto& it : vlr.items) {
        switch (it.type) {
        case LazItemType::Point14: items.push_back(std::make_unique<Point14Decoder>()); break;
        case LazItemType::Rgb14: items.push_back(std::make_unique<ColourDecoder>(false)); break;
        case LazItemType::RgbNir14: items.push_back(std::make_unique<ColourDecoder>(true)); break;
        case LazItemType::Byte14: items.push_back(std::make_unique<Bytes14Decoder>(it.size)); break;
        case LazItemType::WavePacket14: items.push_back(std::make_unique<WavePacket14Decoder>()); break;
        default:
            throw std::runtime_error("item type " + std::to_string(unsigned(it.type))
                                     + " does not belong in a layered chunk");
        }
    }
    return items;
}

std::vector<std::unique_ptr<LayeredItemEncoder>> makeEncoders(const LazVlr& vlr)
{
    std::vector<std::unique_ptr<LayeredItemEncoder>> items;
    for (const auto& it : vlr.items) {
        switch (it.type) {
        case LazItemType::Point14: items.push_back(std::make_unique<Point14Encoder>()); break;
        case LazItemType::Rgb14: items.push_back(std::make_unique<ColourEncoder>(false)); break;
        case LazItemType::RgbNir14: items.push_back(std::make_unique<ColourEncoder>(true)); break;
        case LazItemType::Byte14: items.push_back(std::make_unique<Bytes14Encoder>(it.size)); break;
        case LazItemType::WavePacket14: items.push_back(std::make_unique<WavePacket14Encoder>()); break;
        default:
            throw std::runtime_error("item type " + std::to_string(unsigned(it.type))
                                     + " does not belong in a layered chunk");
        }
    }
    return items;
}

} // namespace

void decodeLayeredChunk(const LazVlr& vlr, const uint8_t* data, size_t size, uint64_t count, uint8_t* out)
{
    const size_t recordLength = vlr.recordLength();
    if (size < recordLength + 4)
        throw std::runtime_error("chunk has " + std::to_string(size) + " bytes, less than its raw first point");
    std::memcpy(out, data, recordLength);
    size_t pos = recordLength;
    const uint32_t stored = load<uint32_t>(data + pos);
    pos += 4;
    if (stored != count)
        throw std::runtime_error("chunk says it holds " + std::to_string(stored) + " points, the chunk table "
                                 + std::to_string(count));
    if (count == 1)
        return;

    auto items = makeDecoders(vlr);
    size_t layerTotal = 0;
    for (const auto& it : items)
        layerTotal += it->layerCount();
    if (size - pos < 4 * layerTotal)
        throw std::runtime_error("chunk ends inside its layer sizes");
    std::vector<LayerSpan> spans(layerTotal);
    uint64_t layerPos = pos + 4 * layerTotal;
    for (size_t l = 0; l < layerTotal; ++l) {
        spans[l].size = load<uint32_t>(data + pos + 4 * l);
        if (spans[l].size > size - layerPos)
            throw std::runtime_error("layer " + std::to_string(l) + " of " + std::to_string(spans[l].size)
                                     + " bytes runs past the end of the chunk");
        spans[l].data = data + layerPos;
        layerPos += spans[l].size;
    }

    uint32_t context = 0;
    std::vector<size_t> offsets;
    size_t offset = 0, layer = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        offsets.push_back(offset);
        items[i]->init(out + offset, spans.data() + layer, context);
        offset += vlr.items[i].size;
        layer += items[i]->layerCount();
    }
    uint8_t* record = out;
    for (uint64_t p = 1; p < count; ++p) {
        record += recordLength;
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->read(record + offsets[i], context);
    }
}

void encodeLayeredChunk(const LazVlr& vlr, const uint8_t* records, uint64_t count, std::vector<uint8_t>& out)
{
    const size_t recordLength = vlr.recordLength();
    out.insert(out.end(), records, records + recordLength);
    uint8_t word[4];
    store<uint32_t>(word, uint32_t(count));
    out.insert(out.end(), word, word + 4);

    auto items = makeEncoders(vlr);
    uint32_t context = 0;
    std::vector<size_t> offsets;
    size_t offset = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        offsets.push_back(offset);
        items[i]->init(records + offset, context);
        offset += vlr.items[i].size;
    }
    const uint8_t* record = records;
    for (uint64_t p = 1; p < count; ++p) {
        record += recordLength;
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->write(record + offsets[i], context);
    }
    std::vector<FinishedLayer> layers;
    for (auto& it : items)
        it->finish(layers);
    for (const auto& l : layers) {
        store<uint32_t>(word, l.stored ? uint32_t(l.bytes.size()) : 0u);
        out.insert(out.end(), word, word + 4);
    }
    for (const auto& l : layers)
        if (l.stored)
            out.insert(out.end(), l.bytes.begin(), l.bytes.end());
}

} // namespace vx::laz::detail
