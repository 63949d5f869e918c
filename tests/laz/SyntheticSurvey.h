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

inline LasFile syntheticSurvey(uint8_t format, uint64_t count, uint32_t seed, uint16_t extraBytes = 0,
                               bool channelSwitches = true)
{
    static const uint16_t kSizes[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
    const bool layered = format >= 6;
    const uint16_t recordLength = uint16_t(kSizes[format] + extraBytes);
    const uint16_t headerSize = layered ? 375 : 227;
    std::vector<uint8_t> b(headerSize, 0);
    std::memcpy(b.data(), "LASF", 4);
    b[24] = 1;
    b[25] = layered ? 4 : 2;
    put<uint16_t>(b, 94, headerSize);
    put<uint32_t>(b, 96, headerSize);
    b[104] = format;
    put<uint16_t>(b, 105, recordLength);
    if (!layered)
        put<uint32_t>(b, 107, uint32_t(count));
    else
        put<uint64_t>(b, 247, count);
    put<double>(b, 131, 0.01);
    put<double>(b, 139, 0.01);
    put<double>(b, 147, 0.01);

    b.resize(headerSize + count * recordLength, 0);
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto rnd = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 11);
    };
    double gps = 300000.0 + seed;
    int32_t x = 0, y = 0;
    uint32_t returns = 1, returnNumber = 1;
    uint16_t source = 17;
    uint8_t channel = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* p = b.data() + headerSize + i * recordLength;
        if (returnNumber >= returns) { // a new pulse
            returns = 1 + (rnd() % 7 == 0) + (rnd() % 11 == 0);
            returnNumber = 1;
            gps += 1.0e-5 * (1 + rnd() % 3);
            x += 25 + int32_t(rnd() % 5);
            if (x > 200000) { // next scan line
                x = 0;
                y += 70;
            }
            if (i % 40000 == 39999)
                ++source; // next flight line
            if (layered && channelSwitches && rnd() % 500 == 0)
                channel = uint8_t(rnd() % 2);
        } else {
            ++returnNumber;
        }
        const double terrain = 30000 + 800 * std::sin(x * 1.0e-4) + 500 * std::cos(y * 3.0e-4);
        int32_t z = int32_t(terrain) - int32_t(returnNumber - 1) * 350 + int32_t(rnd() % 9);
        if (rnd() % 5000 == 0)
            z -= 100000; // a low outlier
        const uint16_t intensity = uint16_t(200 + (rnd() % 40) + (returnNumber == 1 ? 300 : 0));
        const uint8_t cls = uint8_t(returnNumber == returns ? 2 : (returns > 1 ? 5 : 1));
        const int32_t angle = (x / 2000) - 50;
        std::memcpy(p, &x, 4);
        std::memcpy(p + 4, &y, 4);
        std::memcpy(p + 8, &z, 4);
        std::memcpy(p + 12, &intensity, 2);
        size_t at;
        if (!layered) {
            p[14] = uint8_t(returnNumber | (returns << 3) | ((y / 70) % 2 ? 0x40 : 0));
            p[15] = cls;
            p[16] = uint8_t(int8_t(angle));
            p[17] = uint8_t(i % 3);
            std::memcpy(p + 18, &source, 2);
            at = 20;
            if (format == 1 || format == 3) {
                std::memcpy(p + at, &gps, 8);
                at += 8;
            }
        } else {
            p[14] = uint8_t(returnNumber | (returns << 4));
            p[15] = uint8_t((rnd() % 100 == 0 ? 1 : 0) | (channel << 4) | ((y / 70) % 2 ? 0x40 : 0));
            p[16] = cls;
            p[17] = uint8_t(i % 3);
            const int16_t scan = int16_t(angle * 166);
            std::memcpy(p + 18, &scan, 2);
            std::memcpy(p + 20, &source, 2);
            std::memcpy(p + 22, &gps, 8);
            at = 30;
        }
        if (format == 2 || format == 3 || format == 7 || format == 8) {
            const uint16_t r = uint16_t((x / 300) % 256 * 256), g = uint16_t(r / 2 + (rnd() % 4) * 256),
                           bl = uint16_t((y / 100) % 256 * 256);
            std::memcpy(p + at, &r, 2);
            std::memcpy(p + at + 2, &g, 2);
            std::memcpy(p + at + 4, &bl, 2);
            at += 6;
            if (format == 8) {
                const uint16_t nir = uint16_t(intensity * 40);
                std::memcpy(p + at, &nir, 2);
                at += 2;
            }
        }
        for (uint16_t e = 0; e < extraBytes; ++e)
            p[at + e] = uint8_t(e == 0 ? (z >> 4) : rnd() % 4);
    }
    return parseLas(std::move(b));
}

} // namespace laztest
