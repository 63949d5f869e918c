#include "las/LasRecordCodec.h"

#include "las/detail/ByteIo.h"
#include "las/detail/LasDecodeForms.h"
#include "fileio/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VX_LAS_VECTOR_DECODE 1
#include <immintrin.h>
#endif

using lasio::get;
using lasio::put;

namespace {

// Field offsets of one format, fixed at compile time so each format's loop is straight code.
template <int F>
struct Layout {
    static constexpr bool extended = F >= 6;
    static constexpr bool hasTime = F == 1 || F >= 3;
    static constexpr bool hasRgb = F == 2 || F == 3 || F == 5 || F == 7 || F == 8 || F == 10;
    static constexpr bool hasNir = F == 8 || F == 10;
    static constexpr int timeAt = extended ? 22 : 20;
    static constexpr int rgbAt = extended ? 30 : (F == 2 ? 20 : 28);
    static constexpr int nirAt = 36;
    static constexpr bool hasWave = F == 4 || F == 5 || F == 9 || F == 10;
    static constexpr int waveAt = extended ? (F == 9 ? 30 : 38) : (F == 4 ? 28 : 34);
};

// The decoder writes each LasPoint in a few wide stores (words of 8 and 16 bytes rather than
// one store per field), so it relies on the struct's layout; these asserts keep that honest.
static_assert(std::is_trivially_copyable_v<LasPoint> && sizeof(LasPoint) == 72);
static_assert(offsetof(LasPoint, x) == 0 && offsetof(LasPoint, y) == 8 && offsetof(LasPoint, z) == 16
              && offsetof(LasPoint, gpsTime) == 24 && offsetof(LasPoint, rawX) == 32 && offsetof(LasPoint, rawY) == 36
              && offsetof(LasPoint, rawZ) == 40 && offsetof(LasPoint, intensity) == 44 && offsetof(LasPoint, red) == 46
              && offsetof(LasPoint, green) == 48 && offsetof(LasPoint, blue) == 50 && offsetof(LasPoint, nir) == 52
              && offsetof(LasPoint, pointSourceId) == 54 && offsetof(LasPoint, scanAngle) == 56
              && offsetof(LasPoint, returnNumber) == 58 && offsetof(LasPoint, numberOfReturns) == 59
              && offsetof(LasPoint, classification) == 60 && offsetof(LasPoint, classFlags) == 61
              && offsetof(LasPoint, scannerChannel) == 62 && offsetof(LasPoint, scanDirection) == 63
              && offsetof(LasPoint, edgeOfFlightLine) == 64 && offsetof(LasPoint, userData) == 65);

// The word at byte 56 of a LasPoint (scan angle, returns, class, flags, channel, direction)
// gets the bit fields of a record's flag bytes from these tables, one load per byte.
struct FlagTables {
    std::array<std::uint64_t, 256> legacyReturns{}; // formats 0-5, byte 14: returns and scan direction
    std::array<std::uint64_t, 256> legacyClass{};   // formats 0-5, byte 15: class and flags
    std::array<std::uint64_t, 256> returns{};       // formats 6-10, byte 14
    std::array<std::uint64_t, 256> flags{};         // formats 6-10, byte 15: flags, channel, direction
};

constexpr FlagTables makeFlagTables()
{
    FlagTables t;
    for (std::uint64_t b = 0; b < 256; ++b) {
        t.legacyReturns[b] = (b & 0x07) << 16 | ((b >> 3) & 0x07) << 24 | ((b >> 6) & 0x01) << 56;
        t.legacyClass[b] = (b & 0x1F) << 32 | (b >> 5) << 40;
        t.returns[b] = (b & 0x0F) << 16 | (b >> 4) << 24;
        t.flags[b] = (b & 0x0F) << 40 | ((b >> 4) & 0x03) << 48 | ((b >> 6) & 0x01) << 56;
    }
    return t;
}

constexpr FlagTables kFlagTables = makeFlagTables();

template <int F>
void decodeFormat(const std::uint8_t* __restrict r, std::size_t n, std::size_t stride, const LasScaling& s,
                  LasPoint* out)
{
    using L = Layout<F>;
    const double sx = s.scale[0], sy = s.scale[1], sz = s.scale[2];
    const double ox = s.offset[0], oy = s.offset[1], oz = s.offset[2];
    auto* __restrict o = reinterpret_cast<std::uint8_t*>(out);
    std::uint8_t* const end = o + n * sizeof(LasPoint);
#pragma GCC unroll 2
    for (; o != end; r += stride, o += sizeof(LasPoint)) {
        // Every load stays inside the format's own bytes: the last record may end the buffer.
        put(o, get<std::int32_t>(r) * sx + ox);
        put(o + 8, get<std::int32_t>(r + 4) * sy + oy);
        put(o + 16, get<std::int32_t>(r + 8) * sz + oz);
        put(o + 24, L::hasTime ? get<std::uint64_t>(r + L::timeAt) : std::uint64_t(0));
        // Raw X, Y, Z and intensity as they stand; bytes 46-47 (red) are written next.
        std::memcpy(o + 32, r, 16);
        put(o + 46, L::hasRgb ? get<std::uint16_t>(r + L::rgbAt) : std::uint16_t(0));
        const std::uint64_t greenBlue = L::hasRgb ? get<std::uint32_t>(r + L::rgbAt + 2) : 0;
        const std::uint64_t nir = L::hasNir ? get<std::uint16_t>(r + L::nirAt) : 0;
        const std::uint8_t b14 = r[14], b15 = r[15];
        std::uint64_t angleWord, sourceId, edge;
        if constexpr (L::extended) {
            // 16 class, 17 user data, 18 scan angle, 20 point source id
            angleWord = get<std::uint16_t>(r + 18) | kFlagTables.returns[b14] | std::uint64_t(r[16]) << 32
                        | kFlagTables.flags[b15];
            sourceId = get<std::uint16_t>(r + 20);
            edge = b15 >> 7;
        } else {
            // 16 scan angle rank (signed byte), 17 user data, 18 point source id
            const std::uint16_t angle = std::uint16_t(std::int16_t(static_cast<std::int8_t>(r[16])));
            angleWord = angle | kFlagTables.legacyReturns[b14] | kFlagTables.legacyClass[b15];
            sourceId = get<std::uint16_t>(r + 18);
            edge = b14 >> 7;
        }
        put(o + 48, greenBlue | nir << 32 | sourceId << 48);
        put(o + 56, angleWord);
        put(o + 64, edge | std::uint64_t(r[17]) << 8); // edge of flight line, user data, zero padding
    }
}

#ifdef VX_LAS_VECTOR_DECODE
// The AVX-512 VBMI form of decodeFormat, one point per step: bytes 32-71 of the point (raw
// coordinates, intensity, colours, source id, scan angle, every flag, user data) come from
// one byte permutation of the record (vpermb), one bit-field extraction (vpmultishiftqb) and
// one mask; x, y and z from one four-lane multiply and add. The same IEEE operations as the
// portable loop in the same order (this file is built without fused multiply-add), so the
// same bits.
struct VectorTables {
    alignas(64) std::uint8_t source[64]{};  // record byte of each of the point's bytes 32-71 (the rest unused)
    alignas(64) std::uint8_t shift[64]{};   // bit of that byte's 8-byte word to start from
    alignas(64) std::uint8_t keep[64]{};    // bits kept (0: a field the format does not have)
    alignas(64) std::uint16_t signShift[32]{}; // 8 for the legacy scan angle: sign-extends the byte
    int recordBytes = 0;                    // record bytes read: never past the format's own
};

template <int F>
constexpr VectorTables makeVectorTables()
{
    using L = Layout<F>;
    VectorTables t;
    for (int j = 0; j < 64; ++j)
        t.shift[j] = std::uint8_t((j % 8) * 8);
    // j is the byte of the point minus 32
    const auto copy = [&](int j, int from) {
        t.source[j] = std::uint8_t(from);
        t.keep[j] = 0xFF;
    };
    const auto bits = [&](int j, int from, int firstBit, int mask) {
        t.source[j] = std::uint8_t(from);
        t.shift[j] = std::uint8_t((j % 8) * 8 + firstBit);
        t.keep[j] = std::uint8_t(mask);
    };
    int bytes = L::extended ? 22 : 20;
    for (int j = 0; j < 14; ++j)
        copy(j, j); // raw X, Y, Z, intensity
    if (L::hasRgb) {
        for (int k = 0; k < 6; ++k)
            copy(14 + k, L::rgbAt + k);
        bytes = std::max(bytes, L::rgbAt + 6);
    }
    if (L::hasNir) {
        copy(20, L::nirAt);
        copy(21, L::nirAt + 1);
        bytes = std::max(bytes, L::nirAt + 2);
    }
    if (L::extended) {
        copy(22, 20); // point source id
        copy(23, 21);
        copy(24, 18); // scan angle
        copy(25, 19);
        bits(26, 14, 0, 0x0F); // return number
        bits(27, 14, 4, 0x0F); // number of returns
        copy(28, 16);          // class
        bits(29, 15, 0, 0x0F); // class flags
        bits(30, 15, 4, 0x03); // scanner channel
        bits(31, 15, 6, 0x01); // scan direction
        bits(32, 15, 7, 0x01); // edge of flight line
    } else {
        copy(22, 18);
        copy(23, 19);
        copy(25, 16); // scan angle rank in the high byte, shifted down with its sign
        t.signShift[12] = 8;
        bits(26, 14, 0, 0x07);
        bits(27, 14, 3, 0x07);
        bits(28, 15, 0, 0x1F);
        bits(29, 15, 5, 0x07);
        bits(31, 14, 6, 0x01);
        bits(32, 14, 7, 0x01);
    }
    copy(33, 17); // user data
    t.recordBytes = bytes;
    return t;
}

template <int F>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) void
decodeFormatVector(const std::uint8_t* r, std::size_t n, std::size_t stride, const LasScaling& s, LasPoint* out)
{
    using L = Layout<F>;
    static constexpr VectorTables t = makeVectorTables<F>();
    const __m512i source = _mm512_load_si512(t.source);
    const __m512i shift = _mm512_load_si512(t.shift);
    const __m512i keep = _mm512_load_si512(t.keep);
    const __m512i signShift = _mm512_load_si512(t.signShift);
    const __mmask64 recordMask = (std::uint64_t(1) << t.recordBytes) - 1;
    constexpr __mmask64 kPointTailMask = (std::uint64_t(1) << (sizeof(LasPoint) - 32)) - 1; // bytes 32-71
    const __m256d scale = _mm256_set_pd(0.0, s.scale[2], s.scale[1], s.scale[0]);
    const __m256d offset = _mm256_set_pd(0.0, s.offset[2], s.offset[1], s.offset[0]);
    auto* o = reinterpret_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < n; ++i, r += stride, o += sizeof(LasPoint)) {
        // A masked load: the bytes past the format's own are neither read nor able to fault.
        const __m512i record = _mm512_maskz_loadu_epi8(recordMask, r);
        // x, y, z and a fourth lane (from the intensity) that the GPS time overwrites
        const __m128i xyzi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r)); // X, Y, Z, intensity
        const __m256d xyz = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(xyzi), scale), offset);
        _mm256_storeu_pd(reinterpret_cast<double*>(o), xyz);
        put(o + 24, L::hasTime ? get<std::uint64_t>(r + L::timeAt) : std::uint64_t(0));
        // (the zero-masked forms: GCC 12 warns about the undefined vectors inside the plain ones)
        const __m512i placed = _mm512_maskz_permutexvar_epi8(~__mmask64(0), source, record);
        __m512i fields = _mm512_and_si512(_mm512_maskz_multishift_epi64_epi8(~__mmask64(0), shift, placed), keep);
        if constexpr (!L::extended)
            fields = _mm512_srav_epi16(fields, signShift);
        _mm512_mask_storeu_epi8(o + 32, kPointTailMask, fields);
    }
}

bool vectorDecodeAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f")
                                  && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
                                  && __builtin_cpu_supports("avx512vbmi");
    return available;
}
#endif

std::int32_t toRaw(double value, double scale, double offset, int axis)
{
    const double raw = std::nearbyint((value - offset) / scale);
    if (!(raw >= double(std::numeric_limits<std::int32_t>::min()) && raw <= double(std::numeric_limits<std::int32_t>::max())))
        throw std::out_of_range(std::string("encodeLasRecords - coordinate ") + "XYZ"[axis] + " = " + NumberText::fixed(value)
                                + " does not fit the file's scale and offset");
    return std::int32_t(raw);
}

[[noreturn]] void classDoesNotFit(int cls, int format, std::size_t index)
{
    throw std::out_of_range("encodeLasRecords - class " + std::to_string(cls) + " of point " + std::to_string(index)
                            + " does not fit point format " + std::to_string(format) + " (classes 0 to 31)");
}

template <int F>
void encodeFormat(const LasPoint* points, std::size_t n, std::size_t stride, const LasScaling& s, std::uint8_t* r)
{
    using L = Layout<F>;
    for (std::size_t i = 0; i < n; ++i, r += stride) {
        const LasPoint& p = points[i];
        put(r, toRaw(p.x, s.scale[0], s.offset[0], 0));
        put(r + 4, toRaw(p.y, s.scale[1], s.offset[1], 1));
        put(r + 8, toRaw(p.z, s.scale[2], s.offset[2], 2));
        put(r + 12, p.intensity);
        if constexpr (L::extended) {
            r[14] = std::uint8_t((p.returnNumber & 0x0F) | ((p.numberOfReturns & 0x0F) << 4));
            r[15] = std::uint8_t((p.classFlags & 0x0F) | ((p.scannerChannel & 0x03) << 4)
                                 | ((p.scanDirection & 1) << 6) | ((p.edgeOfFlightLine & 1) << 7));
            r[16] = p.classification;
            r[17] = p.userData;
            put(r + 18, p.scanAngle);
            put(r + 20, p.pointSourceId);
        } else {
            // Five bits of class: a higher class is refused, never cut to another class.
            if (p.classification > kMaxLegacyClass) [[unlikely]]
                classDoesNotFit(p.classification, F, i);
            r[14] = std::uint8_t((p.returnNumber & 0x07) | ((p.numberOfReturns & 0x07) << 3)
                                 | ((p.scanDirection & 1) << 6) | ((p.edgeOfFlightLine & 1) << 7));
            r[15] = std::uint8_t(p.classification | ((p.classFlags & 0x07) << 5));
            r[16] = std::uint8_t(std::int8_t(p.scanAngle));
            r[17] = p.userData;
            put(r + 18, p.pointSourceId);
        }
        if constexpr (L::hasTime)
            put(r + L::timeAt, p.gpsTime);
        if constexpr (L::hasRgb) {
            put(r + L::rgbAt, p.red);
            put(r + L::rgbAt + 2, p.green);
            put(r + L::rgbAt + 4, p.blue);
        }
        if constexpr (L::hasNir)
            put(r + L::nirAt, p.nir);
        if constexpr (L::hasWave)
            std::memset(r + L::waveAt, 0, 29); // no waveform: an empty packet descriptor
    }
}

template <template <int> class Fn, typename... Args>
void dispatch(int format, Args&&... args)
{
    switch (format) {
    case 0: Fn<0>::run(args...); break;
    case 1: Fn<1>::run(args...); break;
    case 2: Fn<2>::run(args...); break;
    case 3: Fn<3>::run(args...); break;
    case 4: Fn<4>::run(args...); break;
    case 5: Fn<5>::run(args...); break;
    case 6: Fn<6>::run(args...); break;
    case 7: Fn<7>::run(args...); break;
    case 8: Fn<8>::run(args...); break;
    case 9: Fn<9>::run(args...); break;
    case 10: Fn<10>::run(args...); break;
    default: throw std::invalid_argument("LasRecordCodec - unknown point format " + std::to_string(format));
    }
}

template <int F>
struct Decode {
    static void run(const std::uint8_t* r, std::size_t n, std::size_t stride, const LasScaling& s, LasPoint* out)
    {
        decodeFormat<F>(r, n, stride, s, out);
    }
};

#ifdef VX_LAS_VECTOR_DECODE
template <int F>
struct DecodeVector {
    static void run(const std::uint8_t* r, std::size_t n, std::size_t stride, const LasScaling& s, LasPoint* out)
    {
        decodeFormatVector<F>(r, n, stride, s, out);
    }
};
#endif

template <int F>
struct Encode {
    static void run(const LasPoint* p, std::size_t n, std::size_t stride, const LasScaling& s, std::uint8_t* out)
    {
        encodeFormat<F>(p, n, stride, s, out);
    }
};

} // namespace

void decodeLasRecords(const std::uint8_t* records, std::size_t n, int format, std::uint16_t recordLength,
                      const LasScaling& scaling, LasPoint* out)
{
    if (!decodeLasRecordsVector(records, n, format, recordLength, scaling, out))
        decodeLasRecordsPortable(records, n, format, recordLength, scaling, out);
}

void decodeLasRecordsPortable(const std::uint8_t* records, std::size_t n, int format, std::uint16_t recordLength,
                              const LasScaling& scaling, LasPoint* out)
{
    dispatch<Decode>(format, records, n, std::size_t(recordLength), scaling, out);
}

bool decodeLasRecordsVector(const std::uint8_t* records, std::size_t n, int format, std::uint16_t recordLength,
                            const LasScaling& scaling, LasPoint* out)
{
#ifdef VX_LAS_VECTOR_DECODE
    if (!vectorDecodeAvailable())
        return false;
    dispatch<DecodeVector>(format, records, n, std::size_t(recordLength), scaling, out);
    return true;
#else
    (void)records, (void)n, (void)format, (void)recordLength, (void)scaling, (void)out;
    return false;
#endif
}

void encodeLasRecords(const LasPoint* points, std::size_t n, int format, std::uint16_t recordLength,
                      const LasScaling& scaling, std::uint8_t* out)
{
    dispatch<Encode>(format, points, n, std::size_t(recordLength), scaling, out);
}

ClassCode lasRecordClass(const std::uint8_t* record, int format)
{
    return ClassCode(format >= 6 ? record[16] : (record[15] & 0x1F));
}

void setLasRecordClass(std::uint8_t* record, int format, ClassCode newClass)
{
    const int limit = lasHighestClass(format);
    if (newClass > limit)
        throw std::out_of_range("setLasRecordClass - class " + std::to_string(newClass) + " does not fit point format "
                                + std::to_string(format) + " (0 to " + std::to_string(limit) + ")");
    if (format >= 6)
        record[16] = std::uint8_t(newClass);
    else
        record[15] = std::uint8_t((record[15] & 0xE0) | newClass);
}

void LasRecordSpan::add(const std::uint8_t* records, std::size_t n, int format, std::uint16_t recordLength)
{
    const std::uint8_t returnMask = format >= 6 ? 0x0F : 0x07;
    for (std::size_t i = 0; i < n; ++i, records += recordLength) {
        for (int a = 0; a < 3; ++a) {
            const std::int32_t v = get<std::int32_t>(records + 4 * a);
            rawMin[a] = std::min(rawMin[a], v);
            rawMax[a] = std::max(rawMax[a], v);
        }
        const int ret = records[14] & returnMask;
        if (ret > 0)
            ++byReturn[ret - 1];
    }
}
