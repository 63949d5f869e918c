#pragma once
// Waveform packet coder, shared by the pointwise (WAVEPACKET13) and layered
// (WAVEPACKET14) items. A packet is its descriptor index (u8), the byte offset
// of its samples (u64), their size (u32), the return point location and the
// x, y, z step (four 32-bit floats, coded as their bit patterns). The offset is
// coded as "same", "right after the previous packet", a 32-bit step or in full.
#include "laz/detail/CodecSupport.h"
#include "laz/detail/IntegerCodec.h"

#include <cstdint>
#include <vector>

namespace vx::laz::detail {

constexpr uint16_t kWavePacketSize = 29;

template <typename Coder, typename IntCoder>
struct WavePacketModels {
    static constexpr bool kDecoding = std::is_same_v<Coder, ArithmeticDecoder>;
    explicit WavePacketModels(Coder& c)
        : packetIndex(256, kDecoding),
          offsetStep{{4, kDecoding}, {4, kDecoding}, {4, kDecoding}, {4, kDecoding}},
          offsetDiff(c, 32), packetSize(c, 32), returnPoint(c, 32), xyz(c, 32, 3)
    {
    }
    SymbolModel packetIndex;
    SymbolModel offsetStep[4]; // indexed by the previous packet's offset code
    IntCoder offsetDiff, packetSize, returnPoint, xyz;
    int32_t lastDiff = 0;
    uint32_t lastCode = 0;
};

using WavePacketDecoderModels = WavePacketModels<ArithmeticDecoder, IntegerDecompressor>;
using WavePacketEncoderModels = WavePacketModels<ArithmeticEncoder, IntegerCompressor>;

// `last` and `item` are whole 29-byte packets.
inline void decodeWavePacket(ArithmeticDecoder& dec, WavePacketDecoderModels& m, const uint8_t* last, uint8_t* item)
{
    item[0] = uint8_t(dec.decodeSymbol(m.packetIndex));
    const uint8_t* l = last + 1;
    uint8_t* p = item + 1;
    const uint64_t lastOffset = load<uint64_t>(l);
    const uint32_t lastSize = load<uint32_t>(l + 8);
    m.lastCode = dec.decodeSymbol(m.offsetStep[m.lastCode]);
    uint64_t offset;
    if (m.lastCode == 0) {
        offset = lastOffset;
    } else if (m.lastCode == 1) {
        offset = lastOffset + lastSize;
    } else if (m.lastCode == 2) {
        m.lastDiff = m.offsetDiff.decompress(m.lastDiff);
        offset = lastOffset + uint64_t(int64_t(m.lastDiff));
    } else {
        const uint64_t low = dec.readInt();
        const uint64_t high = dec.readInt();
        offset = (high << 32) | low;
    }
    store<uint64_t>(p, offset);
    store<int32_t>(p + 8, m.packetSize.decompress(int32_t(lastSize)));
    store<int32_t>(p + 12, m.returnPoint.decompress(load<int32_t>(l + 12)));
    for (uint32_t a = 0; a < 3; ++a)
        store<int32_t>(p + 16 + 4 * a, m.xyz.decompress(load<int32_t>(l + 16 + 4 * a), a));
}

// Returns whether the packet differs from `last`.
inline bool encodeWavePacket(ArithmeticEncoder& enc, WavePacketEncoderModels& m, const uint8_t* last,
                             const uint8_t* item)
{
    enc.encodeSymbol(m.packetIndex, item[0]);
    const uint8_t* l = last + 1;
    const uint8_t* p = item + 1;
    const uint64_t lastOffset = load<uint64_t>(l);
    const uint32_t lastSize = load<uint32_t>(l + 8);
    const uint64_t offset = load<uint64_t>(p);
    const int64_t diff = int64_t(offset - lastOffset);
    uint32_t code;
    if (offset == lastOffset)
        code = 0;
    else if (offset == lastOffset + lastSize)
        code = 1;
    else if (diff == int64_t(int32_t(diff)))
        code = 2;
    else
        code = 3;
    enc.encodeSymbol(m.offsetStep[m.lastCode], code);
    if (code == 2) {
        m.offsetDiff.compress(m.lastDiff, int32_t(diff));
        m.lastDiff = int32_t(diff);
    } else if (code == 3) {
        enc.writeInt(uint32_t(offset));
        enc.writeInt(uint32_t(offset >> 32));
    }
    m.lastCode = code;
    m.packetSize.compress(int32_t(lastSize), load<int32_t>(p + 8));
    m.returnPoint.compress(load<int32_t>(l + 12), load<int32_t>(p + 12));
    for (uint32_t a = 0; a < 3; ++a)
        m.xyz.compress(load<int32_t>(l + 16 + 4 * a), load<int32_t>(p + 16 + 4 * a), a);
    return std::memcmp(last, item, kWavePacketSize) != 0;
}

} // namespace vx::laz::detail
