#include "las/LasRecordCodec.h"

#include "las/detail/ByteIo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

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

template <int F>
void decodeFormat(const std::uint8_t* r, std::size_t n, std::size_t stride, const LasScaling& s, LasPoint* out)
{
    using L = Layout<F>;
    const double sx = s.scale[0], sy = s.scale[1], sz = s.scale[2];
    const double ox = s.offset[0], oy = s.offset[1], oz = s.offset[2];
    for (std::size_t i = 0; i < n; ++i, r += stride) {
        // Built in a local and stored whole: the stores cannot alias the byte loads.
        LasPoint p;
        p.rawX = get<std::int32_t>(r);
        p.rawY = get<std::int32_t>(r + 4);
        p.rawZ = get<std::int32_t>(r + 8);
        p.x = p.rawX * sx + ox;
        p.y = p.rawY * sy + oy;
        p.z = p.rawZ * sz + oz;
        p.intensity = get<std::uint16_t>(r + 12);
        const std::uint8_t b14 = r[14];
        if constexpr (L::extended) {
            const std::uint8_t b15 = r[15];
            p.returnNumber = b14 & 0x0F;
            p.numberOfReturns = b14 >> 4;
            p.classFlags = b15 & 0x0F;
            p.scannerChannel = (b15 >> 4) & 0x03;
            p.scanDirection = (b15 >> 6) & 0x01;
            p.edgeOfFlightLine = b15 >> 7;
            p.classification = r[16];
            p.userData = r[17];
            p.scanAngle = get<std::int16_t>(r + 18);
            p.pointSourceId = get<std::uint16_t>(r + 20);
        } else {
            const std::uint8_t c = r[15];
            p.returnNumber = b14 & 0x07;
            p.numberOfReturns = (b14 >> 3) & 0x07;
            p.scanDirection = (b14 >> 6) & 0x01;
            p.edgeOfFlightLine = b14 >> 7;
            p.classification = c & 0x1F;
            p.classFlags = c >> 5;
            p.scannerChannel = 0;
            p.scanAngle = static_cast<std::int8_t>(r[16]);
            p.userData = r[17];
            p.pointSourceId = get<std::uint16_t>(r + 18);
        }
        p.gpsTime = L::hasTime ? get<double>(r + L::timeAt) : 0.0;
        if constexpr (L::hasRgb) {
            p.red = get<std::uint16_t>(r + L::rgbAt);
            p.green = get<std::uint16_t>(r + L::rgbAt + 2);
            p.blue = get<std::uint16_t>(r + L::rgbAt + 4);
        } else {
            p.red = p.green = p.blue = 0;
        }
        p.nir = L::hasNir ? get<std::uint16_t>(r + L::nirAt) : 0;
        out[i] = p;
    }
}

std::int32_t toRaw(double value, double scale, double offset, int axis)
{
    const double raw = std::nearbyint((value - offset) / scale);
    if (!(raw >= double(std::numeric_limits<std::int32_t>::min()) && raw <= double(std::numeric_limits<std::int32_t>::max())))
        throw std::out_of_range(std::string("encodeLasRecords - coordinate ") + "XYZ"[axis] + " = " + std::to_string(value)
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
    dispatch<Decode>(format, records, n, std::size_t(recordLength), scaling, out);
}

void encodeLasRecords(const LasPoint* points, std::size_t n, int format, std::uint16_t recordLength,
                      const LasScaling& scaling, std::uint8_t* out)
{
    dispatch<Encode>(format, points, n, std::size_t(recordLength), scaling, out);
}

int lasRecordClass(const std::uint8_t* record, int format)
{
    return format >= 6 ? record[16] : (record[15] & 0x1F);
}

void setLasRecordClass(std::uint8_t* record, int format, int newClass)
{
    const int limit = format >= 6 ? 255 : kMaxLegacyClass;
    if (newClass < 0 || newClass > limit)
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
