// The layered items that follow the point: RGB14 and RGBNIR14 (one layer per
// colour and near infrared), BYTE14 (one layer per extra byte) and
// WAVEPACKET14 (one layer), each with its models per scanner channel.
#include "laz/detail/LayeredItems.h"

#include "laz/detail/CodecSupport.h"
#include "laz/detail/RgbCoder.h"
#include "laz/detail/WavePacketCoder.h"

#include <cstring>

namespace vx::laz::detail {
namespace {

struct NirModels {
    explicit NirModels(bool forDecoding) : used(4, forDecoding), low(256, forDecoding), high(256, forDecoding) {}
    SymbolModel used, low, high;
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

} // namespace

std::unique_ptr<LayeredItemDecoder> makeColourDecoder(bool withNir) { return std::make_unique<ColourDecoder>(withNir); }
std::unique_ptr<LayeredItemEncoder> makeColourEncoder(bool withNir) { return std::make_unique<ColourEncoder>(withNir); }
std::unique_ptr<LayeredItemDecoder> makeBytes14Decoder(size_t size) { return std::make_unique<Bytes14Decoder>(size); }
std::unique_ptr<LayeredItemEncoder> makeBytes14Encoder(size_t size) { return std::make_unique<Bytes14Encoder>(size); }
std::unique_ptr<LayeredItemDecoder> makeWavePacket14Decoder() { return std::make_unique<WavePacket14Decoder>(); }
std::unique_ptr<LayeredItemEncoder> makeWavePacket14Encoder() { return std::make_unique<WavePacket14Encoder>(); }

} // namespace vx::laz::detail
