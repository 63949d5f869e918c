#pragma once
// A deterministic airborne-like cloud for the codec's tests and benchmark:
// scan lines over rolling terrain, pulses of one to three returns sharing a GPS
// time, classes, colours, a second scanner channel now and then (layered
// formats) and a few wild outliers. Returns an uncompressed LAS file in memory.
#include "LasTestFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace laztest {

// Point records in batches, so that any size streams with bounded memory.
class SyntheticSurveyGenerator {
public:
    SyntheticSurveyGenerator(uint8_t format, uint32_t seed, uint16_t extraBytes = 0, bool channelSwitches = true)
        : m_format(format), m_layered(format >= 6), m_extraBytes(extraBytes), m_channelSwitches(channelSwitches),
          m_state(seed * 0x9E3779B97F4A7C15ull + 1), m_gps(300000.0 + seed)
    {
        static const uint16_t kSizes[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
        m_recordLength = uint16_t(kSizes[format] + extraBytes);
    }

    uint16_t recordLength() const { return m_recordLength; }

    // An uncompressed LAS header (1.2, or 1.4 for formats 6-10) for `count` points.
    std::vector<uint8_t> header(uint64_t count) const
    {
        const uint16_t headerSize = m_layered ? 375 : 227;
        std::vector<uint8_t> b(headerSize, 0);
        std::memcpy(b.data(), "LASF", 4);
        b[24] = 1;
        b[25] = m_layered ? 4 : 2;
        put<uint16_t>(b, 94, headerSize);
        put<uint32_t>(b, 96, headerSize);
        b[104] = m_format;
        put<uint16_t>(b, 105, m_recordLength);
        if (!m_layered)
            put<uint32_t>(b, 107, uint32_t(count));
        else
            put<uint64_t>(b, 247, count);
        put<double>(b, 131, 0.01);
        put<double>(b, 139, 0.01);
        put<double>(b, 147, 0.01);
        return b;
    }

    void fill(uint8_t* records, uint64_t count)
    {
        for (uint64_t i = 0; i < count; ++i, ++m_index)
            next(records + i * m_recordLength);
    }

private:
    uint32_t rnd()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return uint32_t(m_state >> 11);
    }

    void next(uint8_t* p)
    {
        if (m_returnNumber >= m_returns) { // a new pulse
            m_returns = 1 + (rnd() % 7 == 0) + (rnd() % 11 == 0);
            m_returnNumber = 1;
            m_gps += 1.0e-5 * (1 + rnd() % 3);
            m_x += 25 + int32_t(rnd() % 5);
            if (m_x > 200000) { // next scan line
                m_x = 0;
                m_y += 70;
            }
            if (m_index % 40000 == 39999)
                ++m_source; // next flight line
            if (m_layered && m_channelSwitches && rnd() % 500 == 0)
                m_channel = uint8_t(rnd() % 2);
        } else {
            ++m_returnNumber;
        }
        const int32_t x = m_x, y = m_y;
        const double terrain = 30000 + 800 * std::sin(x * 1.0e-4) + 500 * std::cos(y * 3.0e-4);
        int32_t z = int32_t(terrain) - int32_t(m_returnNumber - 1) * 350 + int32_t(rnd() % 9);
        if (rnd() % 5000 == 0)
            z -= 100000; // a low outlier
        const uint16_t intensity = uint16_t(200 + (rnd() % 40) + (m_returnNumber == 1 ? 300 : 0));
        const uint8_t cls = uint8_t(m_returnNumber == m_returns ? 2 : (m_returns > 1 ? 5 : 1));
        const int32_t angle = (x / 2000) - 50;
        std::memcpy(p, &x, 4);
        std::memcpy(p + 4, &y, 4);
        std::memcpy(p + 8, &z, 4);
        std::memcpy(p + 12, &intensity, 2);
        size_t at;
        if (!m_layered) {
            p[14] = uint8_t(m_returnNumber | (m_returns << 3) | ((y / 70) % 2 ? 0x40 : 0));
            p[15] = cls;
            p[16] = uint8_t(int8_t(angle));
            p[17] = uint8_t(m_index % 3);
            std::memcpy(p + 18, &m_source, 2);
            at = 20;
            if (m_format == 1 || m_format == 3 || m_format == 4 || m_format == 5) {
                std::memcpy(p + at, &m_gps, 8);
                at += 8;
            }
        } else {
            p[14] = uint8_t(m_returnNumber | (m_returns << 4));
            p[15] = uint8_t((rnd() % 100 == 0 ? 1 : 0) | (m_channel << 4) | ((y / 70) % 2 ? 0x40 : 0));
            p[16] = cls;
            p[17] = uint8_t(m_index % 3);
            const int16_t scan = int16_t(angle * 166);
            std::memcpy(p + 18, &scan, 2);
            std::memcpy(p + 20, &m_source, 2);
            std::memcpy(p + 22, &m_gps, 8);
            at = 30;
        }
        if (m_format == 2 || m_format == 3 || m_format == 5 || m_format == 7 || m_format == 8 || m_format == 10) {
            const uint16_t r = uint16_t((x / 300) % 256 * 256), g = uint16_t(r / 2 + (rnd() % 4) * 256),
                           bl = uint16_t((y / 100) % 256 * 256);
            std::memcpy(p + at, &r, 2);
            std::memcpy(p + at + 2, &g, 2);
            std::memcpy(p + at + 4, &bl, 2);
            at += 6;
            if (m_format == 8 || m_format == 10) {
                const uint16_t nir = uint16_t(intensity * 40);
                std::memcpy(p + at, &nir, 2);
                at += 2;
            }
        }
        if (m_format == 4 || m_format == 5 || m_format == 9 || m_format == 10) {
            // Waveform packets: mostly one after the other in the sample file, now and then a jump.
            const uint32_t size = m_returnNumber == 1 ? 240 : 120;
            m_waveOffset += rnd() % 50 == 0 ? 1000000 + rnd() % 5000 : m_lastWaveSize;
            m_lastWaveSize = size;
            const float location = float(1000 + rnd() % 3000) * 0.25f, dx = 0.0001f * float(rnd() % 7),
                        dy = -0.0002f, dz = -1.0f + 0.001f * float(rnd() % 3);
            p[at] = uint8_t(1 + (rnd() % 13 == 0));
            std::memcpy(p + at + 1, &m_waveOffset, 8);
            std::memcpy(p + at + 9, &size, 4);
            std::memcpy(p + at + 13, &location, 4);
            std::memcpy(p + at + 17, &dx, 4);
            std::memcpy(p + at + 21, &dy, 4);
            std::memcpy(p + at + 25, &dz, 4);
            at += 29;
        }
        for (uint16_t e = 0; e < m_extraBytes; ++e)
            p[at + e] = uint8_t(e == 0 ? (z >> 4) : rnd() % 4);
    }

    uint8_t m_format;
    bool m_layered;
    uint16_t m_extraBytes;
    bool m_channelSwitches;
    uint16_t m_recordLength = 0;
    uint64_t m_state;
    double m_gps;
    uint64_t m_index = 0;
    int32_t m_x = 0, m_y = 0;
    uint32_t m_returns = 1, m_returnNumber = 1;
    uint16_t m_source = 17;
    uint8_t m_channel = 0;
    uint64_t m_waveOffset = 60;
    uint32_t m_lastWaveSize = 0;
};

inline LasFile syntheticSurvey(uint8_t format, uint64_t count, uint32_t seed, uint16_t extraBytes = 0,
                               bool channelSwitches = true)
{
    SyntheticSurveyGenerator gen(format, seed, extraBytes, channelSwitches);
    std::vector<uint8_t> records(size_t(count) * gen.recordLength());
    gen.fill(records.data(), count);
    std::vector<uint8_t> b = gen.header(count);
    b.insert(b.end(), records.begin(), records.end());
    return parseLas(std::move(b));
}

} // namespace laztest
