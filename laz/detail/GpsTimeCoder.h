#pragma once
// GPS time coder: a time is coded as the integer difference of the doubles'
// bit patterns, predicted as a multiple of the previous difference; up to four
// interleaved time sequences are tracked. The pointwise item (GPSTIME11) can
// say "unchanged" itself; in the layered item (POINT14) a flag outside says it,
// so its symbol tables are one entry shorter (Layered = true).
#include "laz/detail/CodecSupport.h"
#include "laz/detail/IntegerCodec.h"

#include <cstdint>

namespace vx::laz::detail {

template <bool Layered>
struct GpsTimeCodes {
    static constexpr int32_t kMulti = 500;
    static constexpr int32_t kMultiMinus = -10;
    static constexpr uint32_t kShift = Layered ? 1 : 0;
    static constexpr uint32_t kMultiUnchanged = kMulti - kMultiMinus + 1;           // pointwise only
    static constexpr uint32_t kMultiCodeFull = kMulti - kMultiMinus + 2 - kShift;   // a full 64-bit time
    static constexpr uint32_t kMultiTotal = kMulti - kMultiMinus + 6 - kShift;
    // After a zero difference: [unchanged,] 32-bit difference, full time, other sequence 1-3.
    static constexpr uint32_t kZeroDiffSymbols = 6 - kShift;
    static constexpr uint32_t kZeroDiffDiff = 1 - kShift;
    static constexpr uint32_t kZeroDiffFull = 2 - kShift;
};

struct GpsTimeState {
    uint32_t last = 0, next = 0;
    int64_t lastTime[4] = {};
    int32_t lastDiff[4] = {};
    int32_t extremeCounter[4] = {};

    void init(int64_t time)
    {
        *this = GpsTimeState{};
        lastTime[0] = time;
    }

    // A large jump replaces the predicting difference only once it repeats.
    void countExtreme(int32_t diff)
    {
        if (++extremeCounter[last] > 3) {
            lastDiff[last] = diff;
            extremeCounter[last] = 0;
        }
    }
};

inline bool fits32(int64_t d) { return d == int64_t(int32_t(d)); }

// Times are coded as integer steps between bit patterns, which wrap like the
// format's 64-bit arithmetic (garbage or extreme times must not overflow).
inline int64_t stepTime(int64_t time, int64_t step) { return int64_t(uint64_t(time) + uint64_t(step)); }
inline int64_t timeStep(int64_t to, int64_t from) { return int64_t(uint64_t(to) - uint64_t(from)); }

template <bool Layered>
class GpsTimeDecoder {
    using C = GpsTimeCodes<Layered>;

public:
    explicit GpsTimeDecoder(ArithmeticDecoder& dec)
        : m_dec(&dec), m_multi(C::kMultiTotal, true), m_zeroDiff(C::kZeroDiffSymbols, true), m_ic(dec, 32, 9)
    {
    }

    void init(int64_t time) { m_s.init(time); }

    int64_t read()
    {
        GpsTimeState& s = m_s;
        // A switch to another sequence is followed by that sequence's own code.
        for (;;) {
            if (s.lastDiff[s.last] == 0) {
                const uint32_t multi = m_dec->decodeSymbol(m_zeroDiff);
                if (multi == C::kZeroDiffDiff) {
                    s.lastDiff[s.last] = m_ic.decompress(0, 0);
                    s.lastTime[s.last] = stepTime(s.lastTime[s.last], s.lastDiff[s.last]);
                    s.extremeCounter[s.last] = 0;
                } else if (multi == C::kZeroDiffFull) {
                    readFull();
                } else if (multi > C::kZeroDiffFull) {
                    s.last = (s.last + multi - C::kZeroDiffFull) & 3;
                    continue;
                }
                return s.lastTime[s.last];
            }
            const uint32_t multi = m_dec->decodeSymbol(m_multi);
            const int32_t lastDiff = s.lastDiff[s.last];
            if (multi == 1) {
                s.lastTime[s.last] = stepTime(s.lastTime[s.last], m_ic.decompress(lastDiff, 1));
                s.extremeCounter[s.last] = 0;
            } else if (multi < C::kMultiCodeFull && (Layered || multi < C::kMultiUnchanged)) {
                int32_t diff;
                if (multi == 0) {
                    diff = m_ic.decompress(0, 7);
                    s.countExtreme(diff);
                } else if (multi < uint32_t(C::kMulti)) {
                    diff = m_ic.decompress(wrapMul(int32_t(multi), lastDiff), multi < 10 ? 2 : 3);
                } else if (multi == uint32_t(C::kMulti)) {
                    diff = m_ic.decompress(wrapMul(C::kMulti, lastDiff), 4);
                    s.countExtreme(diff);
                } else {
                    const int32_t neg = C::kMulti - int32_t(multi);
                    if (neg > C::kMultiMinus) {
                        diff = m_ic.decompress(wrapMul(neg, lastDiff), 5);
                    } else {
                        diff = m_ic.decompress(wrapMul(C::kMultiMinus, lastDiff), 6);
                        s.countExtreme(diff);
                    }
                }
                s.lastTime[s.last] = stepTime(s.lastTime[s.last], diff);
            } else if (multi == C::kMultiCodeFull) {
                readFull();
            } else if (multi > C::kMultiCodeFull) {
                s.last = (s.last + multi - C::kMultiCodeFull) & 3;
                continue;
            }
            return s.lastTime[s.last];
        }
    }

private:
    void readFull()
    {
        GpsTimeState& s = m_s;
        s.next = (s.next + 1) & 3;
        const uint32_t high = uint32_t(m_ic.decompress(int32_t(uint64_t(s.lastTime[s.last]) >> 32), 8));
        const uint32_t low = m_dec->readInt();
        s.lastTime[s.next] = int64_t((uint64_t(high) << 32) | low);
        s.last = s.next;
        s.lastDiff[s.last] = 0;
        s.extremeCounter[s.last] = 0;
    }

    ArithmeticDecoder* m_dec;
    GpsTimeState m_s;
    SymbolModel m_multi;
    SymbolModel m_zeroDiff;
    IntegerDecompressor m_ic;
};

template <bool Layered>
class GpsTimeEncoder {
    using C = GpsTimeCodes<Layered>;

public:
    explicit GpsTimeEncoder(ArithmeticEncoder& enc)
        : m_enc(&enc), m_multi(C::kMultiTotal, false), m_zeroDiff(C::kZeroDiffSymbols, false), m_ic(enc, 32, 9)
    {
    }

    void init(int64_t time) { m_s.init(time); }

    // The layered item calls this only for a time that changed.
    void write(int64_t t)
    {
        GpsTimeState& s = m_s;
        for (;;) {
            const int64_t diff64 = timeStep(t, s.lastTime[s.last]);
            if (s.lastDiff[s.last] == 0) {
                if (!Layered && diff64 == 0) {
                    m_enc->encodeSymbol(m_zeroDiff, 0);
                    return;
                }
                if (fits32(diff64)) {
                    m_enc->encodeSymbol(m_zeroDiff, C::kZeroDiffDiff);
                    m_ic.compress(0, int32_t(diff64), 0);
                    s.lastDiff[s.last] = int32_t(diff64);
                    s.extremeCounter[s.last] = 0;
                } else if (const uint32_t i = otherSequence(t)) {
                    m_enc->encodeSymbol(m_zeroDiff, C::kZeroDiffFull + i);
                    s.last = (s.last + i) & 3;
                    continue;
                } else {
                    m_enc->encodeSymbol(m_zeroDiff, C::kZeroDiffFull);
                    writeFull(t);
                }
                s.lastTime[s.last] = t;
                return;
            }
            if (!Layered && diff64 == 0) {
                m_enc->encodeSymbol(m_multi, C::kMultiUnchanged);
                return;
            }
            if (fits32(diff64)) {
                writeDiff(int32_t(diff64));
            } else if (const uint32_t i = otherSequence(t)) {
                m_enc->encodeSymbol(m_multi, C::kMultiCodeFull + i);
                s.last = (s.last + i) & 3;
                continue;
            } else {
                m_enc->encodeSymbol(m_multi, C::kMultiCodeFull);
                writeFull(t);
            }
            s.lastTime[s.last] = t;
            return;
        }
    }

private:
    // The multiplier of the previous difference that best predicts this one.
    static int32_t quantizedMultiplier(int32_t diff, int32_t lastDiff)
    {
        const float f = float(diff) / float(lastDiff);
        if (f >= float(C::kMulti))
            return C::kMulti;
        if (f <= float(C::kMultiMinus))
            return C::kMultiMinus;
        return f >= 0 ? int32_t(f + 0.5f) : int32_t(f - 0.5f);
    }

    void writeDiff(int32_t diff)
    {
        GpsTimeState& s = m_s;
        const int32_t lastDiff = s.lastDiff[s.last];
        const int32_t multi = quantizedMultiplier(diff, lastDiff);
        if (multi == 1) {
            m_enc->encodeSymbol(m_multi, 1);
            m_ic.compress(lastDiff, diff, 1);
            s.extremeCounter[s.last] = 0;
        } else if (multi > 0) {
            if (multi < C::kMulti) {
                m_enc->encodeSymbol(m_multi, uint32_t(multi));
                m_ic.compress(wrapMul(multi, lastDiff), diff, multi < 10 ? 2 : 3);
            } else {
                m_enc->encodeSymbol(m_multi, uint32_t(C::kMulti));
                m_ic.compress(wrapMul(C::kMulti, lastDiff), diff, 4);
                s.countExtreme(diff);
            }
        } else if (multi < 0) {
            if (multi > C::kMultiMinus) {
                m_enc->encodeSymbol(m_multi, uint32_t(C::kMulti - multi));
                m_ic.compress(wrapMul(multi, lastDiff), diff, 5);
            } else {
                m_enc->encodeSymbol(m_multi, uint32_t(C::kMulti - C::kMultiMinus));
                m_ic.compress(wrapMul(C::kMultiMinus, lastDiff), diff, 6);
                s.countExtreme(diff);
            }
        } else {
            m_enc->encodeSymbol(m_multi, 0);
            m_ic.compress(0, diff, 7);
            s.countExtreme(diff);
        }
    }

    void writeFull(int64_t t)
    {
        GpsTimeState& s = m_s;
        m_ic.compress(int32_t(uint64_t(s.lastTime[s.last]) >> 32), int32_t(uint64_t(t) >> 32), 8);
        m_enc->writeInt(uint32_t(uint64_t(t)));
        s.next = (s.next + 1) & 3;
        s.last = s.next;
        s.lastDiff[s.last] = 0;
        s.extremeCounter[s.last] = 0;
    }

    // Offset (1-3) of another tracked sequence within 32 bits of `t`, 0 when none.
    uint32_t otherSequence(int64_t t) const
    {
        for (uint32_t i = 1; i < 4; ++i)
            if (fits32(timeStep(t, m_s.lastTime[(m_s.last + i) & 3])))
                return i;
        return 0;
    }

    ArithmeticEncoder* m_enc;
    GpsTimeState m_s;
    SymbolModel m_multi;
    SymbolModel m_zeroDiff;
    IntegerCompressor m_ic;
};

} // namespace vx::laz::detail
