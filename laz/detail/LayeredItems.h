#pragma once
// What the layered items (point formats 6-10) share: the layer spans and
// finished layers, the item interfaces, and how the items after the point
// follow its scanner channel.
#include "laz/detail/ArithmeticDecoder.h"
#include "laz/detail/ArithmeticEncoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx::laz::detail {

using ModelPtr = std::unique_ptr<SymbolModel>;

// Models of rarely seen contexts are made on first use.
inline SymbolModel& lazyModel(ModelPtr& p, uint32_t symbols, bool forDecoding)
{
    if (!p)
        p = std::make_unique<SymbolModel>(symbols, forDecoding);
    return *p;
}

inline std::vector<SymbolModel> makeModels(size_t count, uint32_t symbols, bool forDecoding)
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

// The items after the point follow its scanner channel. Like the reference
// coder, the point that switches to a channel seen before is still predicted
// from (and stored into) the previous channel's last values; the points after
// it use the channel's own. A channel seen for the first time starts from a
// copy of the previous channel's values. Both directions must do the same.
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

std::unique_ptr<LayeredItemDecoder> makePoint14Decoder();
std::unique_ptr<LayeredItemEncoder> makePoint14Encoder();
std::unique_ptr<LayeredItemDecoder> makeColourDecoder(bool withNir);
std::unique_ptr<LayeredItemEncoder> makeColourEncoder(bool withNir);
std::unique_ptr<LayeredItemDecoder> makeBytes14Decoder(size_t size);
std::unique_ptr<LayeredItemEncoder> makeBytes14Encoder(size_t size);
std::unique_ptr<LayeredItemDecoder> makeWavePacket14Decoder();
std::unique_ptr<LayeredItemEncoder> makeWavePacket14Encoder();

} // namespace vx::laz::detail
