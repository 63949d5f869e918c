/*
 * Builds complete LAS files in memory from a short layout description, with point values that
 * follow from the point's index and format alone. A test describes a file, turns it into bytes,
 * overwrites a field at its byte offset when it wants a broken one, and writes the result to a
 * temporary folder for the reader. Since point i can be computed again at will, tests compare what
 * they read with a freshly made point.
 */
#pragma once
// Small LAS files for the tests: a temporary folder, and a few points of any format written
// straight into bytes, so that a test can break exactly the field it is about.
#include "las/LasHeader.h"
#include "las/LasPoint.h"
#include "las/LasPointFormat.h"
#include "las/LasRecordCodec.h"
#include "las/LasVlr.h"

#include "../fileio/FileFixtures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace lastest {

#ifdef VX_LAS_HAS_LAZ
inline constexpr bool kLazSupported = true;
// What the LASzip source says about a file it cannot decode.
inline constexpr const char* kCompressedRefusal = "LASzip";
#else
inline constexpr bool kLazSupported = false;
inline constexpr const char* kCompressedRefusal = "compressed LAS (LAZ) is not supported yet";
#endif

// The temporary folder and whole-file reads and writes of the file layer's tests.
using fiotest::TempDir;
using fiotest::readBytes;
using fiotest::writeBytes;

// Values stay within the field widths of the format for small i: formats 6 and up get up to 15
// returns and 256 classes, the older ones 7 and 32. The format must be a known one, because its
// table entry is used without a check.
inline LasPoint fixturePoint(int i, int format)
{
    const bool extended = format >= 6;
    LasPoint p;
    p.x = 1000.0 + i * 1.25;
    p.y = 2000.0 - i * 0.5;
    p.z = 10.0 + i * 0.01;
    p.intensity = std::uint16_t(100 + i);
    p.numberOfReturns = std::uint8_t(extended ? 1 + i % 15 : 1 + i % 7);
    // Taken modulo the count just set, so it lies between 1 and numberOfReturns: in format 3,
    // point 4 is return 5 of 5 and point 8 is return 1 of 2.
    p.returnNumber = std::uint8_t(1 + i % p.numberOfReturns);
    p.classification = std::uint8_t(extended ? (i * 37) % 256 : i % 32);
    p.classFlags = std::uint8_t(extended ? i % 16 : i % 8);
    p.scannerChannel = std::uint8_t(extended ? i % 4 : 0);
    p.scanDirection = std::uint8_t(i % 2);
    // Halving first runs the two flags through their four combinations in points 0 to 3.
    p.edgeOfFlightLine = std::uint8_t((i / 2) % 2);
    p.userData = std::uint8_t(200 + i);
    p.scanAngle = std::int16_t(extended ? -15000 + 100 * i : -20 + i % 40);
    p.pointSourceId = std::uint16_t(7000 + i);
    const LasPointFormatInfo* info = lasPointFormatInfo(format);
    if (info->hasTime)
        p.gpsTime = 123456.789 + i;
    if (info->hasRgb) {
        // The channels differ by one, so swapped colours show. From point 66 on the values wrap at
        // 16 bits.
        p.red = std::uint16_t(1000 * i + 1);
        p.green = std::uint16_t(1000 * i + 2);
        p.blue = std::uint16_t(1000 * i + 3);
    }
    if (info->hasNir)
        p.nir = std::uint16_t(500 + i);
    return p;
}

struct FixtureLayout {
    int versionMinor = 2;
    int format = 3;
    int points = 5;
    std::uint16_t extraBytes = 0;
    std::vector<LasVlr> vlrs;
    std::vector<LasVlr> evlrs; // 1.4 only
    std::size_t paddingBeforePoints = 0;
};

// A complete file of layout.points fixture points, with consistent counts and bounds.
inline std::vector<std::uint8_t> makeLasBytes(const FixtureLayout& layout)
{
    const LasPointFormatInfo* info = lasPointFormatInfo(layout.format);
    LasHeader h;
    h.versionMinor = std::uint8_t(layout.versionMinor);
    // The size depends on the version, so versionMinor has to be set before this.
    h.headerSize = h.standardHeaderSize();
    h.pointDataFormatByte = std::uint8_t(layout.format);
    h.pointDataRecordLength = std::uint16_t(info->size + layout.extraBytes);
    h.setSystemIdentifier("FIXTURE");
    h.setGeneratingSoftware("tests");
    h.creationYear = 2024;
    h.creationDayOfYear = 100;
    h.scaleX = h.scaleY = h.scaleZ = 0.01;
    h.offsetX = 1000;
    h.offsetY = 2000;
    std::vector<std::uint8_t> records;
    for (const LasVlr& v : layout.vlrs)
        v.appendTo(records);
    h.numberOfVlrs = std::uint32_t(layout.vlrs.size());
    // For a 1.2 file with records of 10 and 20 data bytes, each behind a 54-byte record header,
    // this gives 227 + 64 + 74 = 365.
    h.offsetToPointData = std::uint32_t(h.headerSize + records.size() + layout.paddingBeforePoints);

    std::vector<LasPoint> pts;
    std::array<std::uint64_t, 15> byReturn{};
    for (int i = 0; i < layout.points; ++i) {
        pts.push_back(fixturePoint(i, layout.format));
        ++byReturn[pts.back().returnNumber - 1];
    }
    std::vector<std::uint8_t> data(pts.size() * h.pointDataRecordLength, 0);
    encodeLasRecords(pts.data(), pts.size(), layout.format, h.pointDataRecordLength, LasScaling::fromHeader(h), data.data());
    // Extra byte k of point i is i * 16 + k modulo 256, so byte 1 of point 2 is 33.
    for (std::size_t i = 0; i < pts.size(); ++i)
        for (std::uint16_t k = 0; k < layout.extraBytes; ++k)
            data[i * h.pointDataRecordLength + info->size + k] = std::uint8_t(i * 16 + k);
    // Version and format must be set by now, as they decide which count fields are filled.
    h.setPointCount(pts.size());
    h.setPointsByReturn(byReturn);
    // Without points there is no pts[0] to start from, and the bounds keep the header's initial
    // values.
    if (!pts.empty()) {
        h.minX = h.maxX = pts[0].x;
        h.minY = h.maxY = pts[0].y;
        h.minZ = h.maxZ = pts[0].z;
        for (const LasPoint& p : pts) {
            h.minX = std::min(h.minX, p.x), h.maxX = std::max(h.maxX, p.x);
            h.minY = std::min(h.minY, p.y), h.maxY = std::max(h.maxY, p.y);
            h.minZ = std::min(h.minZ, p.z), h.maxZ = std::max(h.maxZ, p.z);
        }
    }
    std::vector<std::uint8_t> tail;
    for (LasVlr v : layout.evlrs) {
        v.extended = true;
        v.appendTo(tail);
    }
    if (!layout.evlrs.empty()) {
        h.numberOfEvlrs = std::uint32_t(layout.evlrs.size());
        h.startOfFirstEvlr = h.offsetToPointData + data.size();
    }
    // Serialized once counts, bounds and offsets are final. The pieces appended below must keep
    // the order those offsets assume.
    std::vector<std::uint8_t> out = h.serialize();
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), layout.paddingBeforePoints, 0xAB);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// T decides how many bytes are overwritten, so callers name it: a bare 100 would be an int and
// spill over a 16-bit field into the next one. The value must end inside the buffer. memcpy copes
// with unaligned fields such as the one at 105.
template <typename T>
void patch(std::vector<std::uint8_t>& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

} // namespace lastest
