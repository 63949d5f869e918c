#pragma once
// Range encoder of the LASzip format, the mirror of ArithmeticDecoder. It
// appends to its own byte vector; carries ripple back through bytes already
// written.
#include "laz/detail/ArithmeticModels.h"

#include <cstdint>
#include <vector>

namespace vx::laz::detail {

class ArithmeticEncoder {
public:
    void init()
    {
        m_out.clear();
        m_base = 0;
        m_length = kMaxLength;
    }

    std::vector<uint8_t>& bytes() { return m_out; }

    void encodeBit(BitModel& m, uint32_t bit)
    {
        const uint32_t x = m.m_bit0Prob * (m_length >> kBitLengthShift);
        if (bit == 0) {
            m_length = x;
            ++m.m_bit0Count;
        } else {
            const uint32_t initBase = m_base;
            m_base += x;
            m_length -= x;
            if (initBase > m_base)
                propagateCarry();
        }
        if (m_length < kMinLength)
            renormalise();
        if (--m.m_bitsUntilUpdate == 0)
            m.update();
    }

    void encodeSymbol(SymbolModel& m, uint32_t sym)
    {
        const uint32_t initBase = m_base;
        if (sym == m.m_lastSymbol) {
            // The last symbol takes the rest of the interval: the length is not pre-shifted.
            const uint32_t x = m.m_distribution[sym] * (m_length >> kSymLengthShift);
            m_base += x;
            m_length -= x;
        } else {
            const uint32_t x = m.m_distribution[sym] * (m_length >>= kSymLengthShift);
            m_base += x;
            m_length = m.m_distribution[sym + 1] * m_length - x;
        }
        if (initBase > m_base)
            propagateCarry();
        if (m_length < kMinLength)
            renormalise();
        ++m.m_symbolCount[sym];
        if (--m.m_symbolsUntilUpdate == 0)
            m.update();
    }

    void writeBits(uint32_t bits, uint32_t sym)
    {
        if (bits > 19) {
            writeShort(sym & 0xFFFFu);
            sym >>= 16;
            bits -= 16;
        }
        const uint32_t initBase = m_base;
        m_base += sym * (m_length >>= bits);
        if (initBase > m_base)
            propagateCarry();
        if (m_length < kMinLength)
            renormalise();
    }

    void writeShort(uint32_t sym)
    {
        const uint32_t initBase = m_base;
        m_base += sym * (m_length >>= 16);
        if (initBase > m_base)
            propagateCarry();
        if (m_length < kMinLength)
            renormalise();
    }

    void writeInt(uint32_t sym)
    {
        writeShort(sym & 0xFFFFu);
        writeShort(sym >> 16);
    }

    // Flushes the interval. The trailing zero bytes keep the decoder's four
    // bytes of look-ahead inside the data.
    void done()
    {
        const uint32_t initBase = m_base;
        bool anotherByte = true;
        if (m_length > 2 * kMinLength) {
            m_base += kMinLength;
            m_length = kMinLength >> 1;
        } else {
            m_base += kMinLength >> 1;
            m_length = kMinLength >> 9;
            anotherByte = false;
        }
        if (initBase > m_base)
            propagateCarry();
        renormalise();
        m_out.push_back(0);
        m_out.push_back(0);
        if (anotherByte)
            m_out.push_back(0);
    }

private:
    void propagateCarry()
    {
        for (size_t i = m_out.size(); i-- > 0;) {
            if (m_out[i] == 0xFF) {
                m_out[i] = 0;
            } else {
                ++m_out[i];
                break;
            }
        }
    }

    void renormalise()
    {
        do {
            m_out.push_back(uint8_t(m_base >> 24));
            m_base <<= 8;
        } while ((m_length <<= 8) < kMinLength);
    }

    std::vector<uint8_t> m_out;
    uint32_t m_base = 0;
    uint32_t m_length = kMaxLength;
};

} // namespace vx::laz::detail
