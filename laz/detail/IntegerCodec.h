#pragma once
// Integer prediction coder of the LASzip format: a value is sent as its
// difference to a prediction, split into a bucket k (the bit length of the
// difference) coded under a context, and the bits within the bucket.
// Arithmetic wraps modulo 2^bits, as the format defines it.
#include "laz/detail/ArithmeticDecoder.h"
#include "laz/detail/ArithmeticEncoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vx::laz::detail {

class IntegerModels {
public:
    IntegerModels(uint32_t bits, uint32_t contexts, bool forDecoding)
    {
        if (bits && bits < 32) {
            m_corrBits = bits;
            m_corrRange = 1u << bits;
            m_corrMin = -int32_t(m_corrRange / 2);
            m_corrMax = int32_t(uint32_t(m_corrMin) + m_corrRange - 1);
        }
        m_bits.reserve(contexts);
        for (uint32_t i = 0; i < contexts; ++i)
            m_bits.emplace_back(m_corrBits + 1, forDecoding);
        m_corrector.reserve(m_corrBits + 1);
        m_corrector.emplace_back(2, false); // slot 0 is unused: the zero bucket uses a bit model
        for (uint32_t i = 1; i <= m_corrBits; ++i)
            m_corrector.emplace_back(i <= kBitsHigh ? 1u << i : 1u << kBitsHigh, forDecoding);
    }

    uint32_t k() const { return m_k; }

protected:
    static constexpr uint32_t kBitsHigh = 8;

    uint32_t m_corrBits = 32;
    uint32_t m_corrRange = 0; // 0 stands for 2^32
    int32_t m_corrMin = INT32_MIN;
    int32_t m_corrMax = INT32_MAX;
    uint32_t m_k = 0;
    std::vector<SymbolModel> m_bits;
    BitModel m_corrector0;
    std::vector<SymbolModel> m_corrector;
};

class IntegerDecompressor : public IntegerModels {
public:
    IntegerDecompressor(ArithmeticDecoder& dec, uint32_t bits, uint32_t contexts = 1)
        : IntegerModels(bits, contexts, true), m_dec(&dec)
    {
    }

    int32_t decompress(int32_t pred, uint32_t context = 0)
    {
        uint32_t real = uint32_t(pred) + uint32_t(readCorrector(m_bits[context]));
        if (m_corrRange) {
            if (int32_t(real) < 0)
                real += m_corrRange;
            else if (real >= m_corrRange)
                real -= m_corrRange;
        }
        return int32_t(real);
    }

private:
    int32_t readCorrector(SymbolModel& bitsModel)
    {
        m_k = m_dec->decodeSymbol(bitsModel);
        if (m_k == 0)
            return int32_t(m_dec->decodeBit(m_corrector0));
        if (m_k >= 32)
            return m_corrMin;
        uint32_t c;
        if (m_k <= kBitsHigh) {
            c = m_dec->decodeSymbol(m_corrector[m_k]);
        } else {
            const uint32_t k1 = m_k - kBitsHigh;
            c = m_dec->decodeSymbol(m_corrector[m_k]);
            c = (c << k1) | m_dec->readBits(k1);
        }
        if (c >= (1u << (m_k - 1)))
            return int32_t(c + 1);
        return int32_t(c - ((1u << m_k) - 1));
    }

    ArithmeticDecoder* m_dec;
};

class IntegerCompressor : public IntegerModels {
public:
    IntegerCompressor(ArithmeticEncoder& enc, uint32_t bits, uint32_t contexts = 1)
        : IntegerModels(bits, contexts, false), m_enc(&enc)
    {
    }

    void compress(int32_t pred, int32_t real, uint32_t context = 0)
    {
        int32_t corr = int32_t(uint32_t(real) - uint32_t(pred));
        if (m_corrRange) {
            if (corr < m_corrMin)
                corr = int32_t(uint32_t(corr) + m_corrRange);
            else if (corr > m_corrMax)
                corr = int32_t(uint32_t(corr) - m_corrRange);
        }
        writeCorrector(corr, m_bits[context]);
    }

private:
    void writeCorrector(int32_t c, SymbolModel& bitsModel)
    {
        // k is the bit length of |c| (of c-1 for positive c): buckets [-(2^k-1), -2^(k-1)] and [2^(k-1)+1, 2^k].
        uint32_t c1 = c <= 0 ? uint32_t(0) - uint32_t(c) : uint32_t(c) - 1;
        m_k = 0;
        while (c1) {
            c1 >>= 1;
            ++m_k;
        }
        m_enc->encodeSymbol(bitsModel, m_k);
        if (m_k == 0) {
            m_enc->encodeBit(m_corrector0, uint32_t(c));
            return;
        }
        if (m_k >= 32)
            return;
        uint32_t u = c < 0 ? uint32_t(c) + ((1u << m_k) - 1) : uint32_t(c) - 1;
        if (m_k <= kBitsHigh) {
            m_enc->encodeSymbol(m_corrector[m_k], u);
        } else {
            const uint32_t k1 = m_k - kBitsHigh;
            const uint32_t low = u & ((1u << k1) - 1);
            m_enc->encodeSymbol(m_corrector[m_k], u >> k1);
            m_enc->writeBits(k1, low);
        }
    }

    ArithmeticEncoder* m_enc;
};

} // namespace vx::laz::detail
