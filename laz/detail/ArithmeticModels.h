#pragma once
// Adaptive probability models of the LASzip entropy coder: a binary model and a
// multi-symbol model. Both sides of the coder must update them identically, so
// every constant and every rounding here is part of the file format.
#include <cstdint>
#include <vector>

namespace vx::laz::detail {

constexpr uint32_t kMinLength = 0x01000000u;  // renormalise when the interval gets shorter
constexpr uint32_t kMaxLength = 0xFFFFFFFFu;
constexpr uint32_t kBitLengthShift = 13;      // binary probabilities have 13 bits
constexpr uint32_t kBitMaxCount = 1u << kBitLengthShift;
constexpr uint32_t kSymLengthShift = 15;      // symbol distributions have 15 bits
constexpr uint32_t kSymMaxCount = 1u << kSymLengthShift;

class BitModel {
public:
    BitModel() { reset(); }

    void reset()
    {
        m_bit0Count = 1;
        m_bitCount = 2;
        m_bit0Prob = 1u << (kBitLengthShift - 1);
        m_updateCycle = m_bitsUntilUpdate = 4;
    }

    void update()
    {
        m_bitCount += m_updateCycle;
        if (m_bitCount > kBitMaxCount) {
            m_bitCount = (m_bitCount + 1) >> 1;
            m_bit0Count = (m_bit0Count + 1) >> 1;
            if (m_bit0Count == m_bitCount)
                ++m_bitCount;
        }
        const uint32_t scale = 0x80000000u / m_bitCount;
        m_bit0Prob = (m_bit0Count * scale) >> (31 - kBitLengthShift);
        m_updateCycle = (5 * m_updateCycle) >> 2;
        if (m_updateCycle > 64)
            m_updateCycle = 64;
        m_bitsUntilUpdate = m_updateCycle;
    }

    uint32_t m_bit0Prob;
    uint32_t m_bit0Count;
    uint32_t m_bitCount;
    uint32_t m_updateCycle;
    uint32_t m_bitsUntilUpdate;
};

class SymbolModel {
public:
    // withTable: build the lookup table that speeds decoding of large alphabets.
    SymbolModel(uint32_t symbols, bool withTable)
        : m_symbols(symbols), m_lastSymbol(symbols - 1), m_distribution(symbols), m_symbolCount(symbols)
    {
        if (withTable && symbols > 16) {
            uint32_t tableBits = 3;
            while (symbols > (1u << (tableBits + 2)))
                ++tableBits;
            m_tableSize = 1u << tableBits;
            m_tableShift = kSymLengthShift - tableBits;
            m_decoderTable.resize(m_tableSize + 2);
        }
        reset();
    }

    void reset()
    {
        for (auto& c : m_symbolCount)
            c = 1;
        m_totalCount = 0;
        m_updateCycle = m_symbols;
        update();
        m_symbolsUntilUpdate = m_updateCycle = (m_symbols + 6) >> 1;
    }

    void update()
    {
        m_totalCount += m_updateCycle;
        if (m_totalCount > kSymMaxCount) {
            m_totalCount = 0;
            for (auto& c : m_symbolCount) {
                c = (c + 1) >> 1;
                m_totalCount += c;
            }
        }
        const uint32_t scale = 0x80000000u / m_totalCount;
        uint32_t sum = 0;
        if (m_tableSize == 0) {
            for (uint32_t k = 0; k < m_symbols; ++k) {
                m_distribution[k] = (scale * sum) >> (31 - kSymLengthShift);
                sum += m_symbolCount[k];
            }
        } else {
            uint32_t s = 0;
            for (uint32_t k = 0; k < m_symbols; ++k) {
                m_distribution[k] = (scale * sum) >> (31 - kSymLengthShift);
                sum += m_symbolCount[k];
                const uint32_t w = m_distribution[k] >> m_tableShift;
                while (s < w)
                    m_decoderTable[++s] = k - 1;
            }
            m_decoderTable[0] = 0;
            while (s <= m_tableSize)
                m_decoderTable[++s] = m_symbols - 1;
        }
        m_updateCycle = (5 * m_updateCycle) >> 2;
        const uint32_t maxCycle = (m_symbols + 6) << 3;
        if (m_updateCycle > maxCycle)
            m_updateCycle = maxCycle;
        m_symbolsUntilUpdate = m_updateCycle;
    }

    uint32_t m_symbols;
    uint32_t m_lastSymbol;
    std::vector<uint32_t> m_distribution;
    std::vector<uint32_t> m_symbolCount;
    std::vector<uint32_t> m_decoderTable;
    uint32_t m_totalCount = 0;
    uint32_t m_updateCycle = 0;
    uint32_t m_symbolsUntilUpdate = 0;
    uint32_t m_tableSize = 0;
    uint32_t m_tableShift = 0;
};

} // namespace vx::laz::detail
