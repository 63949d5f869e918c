#pragma once
// Range decoder of the LASzip format over one bounded span of compressed bytes.
// Reading past the span throws instead of inventing bytes, so a truncated or
// garbled chunk ends in an error rather than in made-up points.
#include "laz/detail/ArithmeticModels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace vx::laz::detail {

class ArithmeticDecoder {
public:
    void init(const uint8_t* begin, const uint8_t* end)
    {
        m_next = begin;
        m_end = end;
        m_length = kMaxLength;
        m_value = uint32_t(nextByte()) << 24;
        m_value |= uint32_t(nextByte()) << 16;
        m_value |= uint32_t(nextByte()) << 8;
        m_value |= uint32_t(nextByte());
    }

    uint32_t decodeBit(BitModel& m)
    {
        const uint32_t x = m.m_bit0Prob * (m_length >> kBitLengthShift);
        uint32_t sym;
        if (m_value < x) {
            sym = 0;
            m_length = x;
            ++m.m_bit0Count;
        } else {
            sym = 1;
            m_value -= x;
            m_length -= x;
        }
        if (m_length < kMinLength)
            renormalise();
        if (--m.m_bitsUntilUpdate == 0)
            m.update();
        return sym;
    }

    uint32_t decodeSymbol(SymbolModel& m)
    {
        uint32_t sym, x, y = m_length;
        if (!m.m_decoderTable.empty()) {
            m_length >>= kSymLengthShift;
            const uint32_t dv = m_value / m_length;
            // Garbled input can push dv to the end of the scale: clamp the table index.
            const uint32_t t = std::min(dv >> m.m_tableShift, m.m_tableSize);
            sym = m.m_decoderTable[t];
            uint32_t n = m.m_decoderTable[t + 1] + 1;
            while (n > sym + 1) {
                const uint32_t k = (sym + n) >> 1;
                if (m.m_distribution[k] > dv)
                    n = k;
                else
                    sym = k;
            }
            x = m.m_distribution[sym] * m_length;
            if (sym != m.m_lastSymbol)
                y = m.m_distribution[sym + 1] * m_length;
        } else {
            x = sym = 0;
            m_length >>= kSymLengthShift;
            uint32_t n = m.m_symbols;
            uint32_t k = n >> 1;
            do {
                const uint32_t z = m_length * m.m_distribution[k];
                if (z > m_value) {
                    n = k;
                    y = z;
                } else {
                    sym = k;
                    x = z;
                }
            } while ((k = (sym + n) >> 1) != sym);
        }
        m_value -= x;
        m_length = y - x;
        if (m_length < kMinLength)
            renormalise();
        ++m.m_symbolCount[sym];
        if (--m.m_symbolsUntilUpdate == 0)
            m.update();
        return sym;
    }

    uint32_t readBits(uint32_t bits)
    {
        if (bits > 19) {
            const uint32_t low = readShort();
            const uint32_t high = readBits(bits - 16);
            return (high << 16) | low;
        }
        m_length >>= bits;
        const uint32_t sym = m_value / m_length;
        m_value -= m_length * sym;
        if (m_length < kMinLength)
            renormalise();
        return sym;
    }

    uint32_t readShort()
    {
        m_length >>= 16;
        const uint32_t sym = m_value / m_length;
        m_value -= m_length * sym;
        if (m_length < kMinLength)
            renormalise();
        return sym;
    }

    uint32_t readInt()
    {
        const uint32_t low = readShort();
        const uint32_t high = readShort();
        return (high << 16) | low;
    }

private:
    uint8_t nextByte()
    {
        if (m_next == m_end)
            throw std::runtime_error("compressed data ends early");
        return *m_next++;
    }

    void renormalise()
    {
        do {
            m_value = (m_value << 8) | nextByte();
        } while ((m_length <<= 8) < kMinLength);
    }

    const uint8_t* m_next = nullptr;
    const uint8_t* m_end = nullptr;
    uint32_t m_value = 0;
    uint32_t m_length = kMaxLength;
};

} // namespace vx::laz::detail
