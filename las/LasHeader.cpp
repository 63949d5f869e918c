/*
 * Converts the public header block of a LAS file between its bytes and a LasHeader, and chooses
 * between the legacy 32-bit counts and the 64-bit counts of 1.4. parse and serialize use the same
 * fixed byte offsets, so a change to one needs the same change in the other. Which later fields
 * are read or written depends on both the version and headerSize, and bytes past that layout
 * travel in extraHeaderBytes. setPointCount and setPointsByReturn are separate calls, and neither
 * updates the other's fields.
 */
#include "las/LasHeader.h"

#include "las/detail/ByteIo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

using lasio::get;
using lasio::put;

namespace {

// strnlen stops at the field's size, as a full field has no closing NUL.
std::string fixedText(const char* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

// Clearing first leaves no tail of a longer earlier text behind a shorter new one.
template <std::size_t N>
void setFixedText(std::array<char, N>& field, const std::string& text)
{
    field.fill('\0');
    std::memcpy(field.data(), text.data(), std::min(N, text.size()));
}

// The version alone is not enough: a 1.4 header that declares 235 bytes has the waveform field but
// not the fields after it, and reading those would take in whatever follows the header.
bool hasWaveformField(const LasHeader& h) { return h.versionMinor >= 3 && h.headerSize >= LasHeader::kSize13; }
bool hasExtendedFields(const LasHeader& h) { return h.versionMinor >= 4 && h.headerSize >= LasHeader::kSize14; }

} // namespace

// The fallback also serves a 1.4 header too short for the 64-bit fields, since parse leaves them
// at zero.
std::uint64_t LasHeader::pointCount() const
{
    if (hasEvlrFields() && pointCount64 != 0)
        return pointCount64;
    return legacyPointCount;
}

std::uint64_t LasHeader::pointsByReturn(int returnNumber) const
{
    if (returnNumber < 1 || returnNumber > 15)
        return 0;
    // The test is on pointCount64, not on the array, so both getters draw on the same set of
    // fields.
    if (hasEvlrFields() && pointCount64 != 0)
        return pointsByReturn64[returnNumber - 1];
    return returnNumber <= 5 ? legacyPointsByReturn[returnNumber - 1] : 0;
}

// A count that does not fit is stored as 0, not cut to its low 32 bits: 5,000,000,000 points in a
// 1.2 header give a legacy count of 0.
void LasHeader::setPointCount(std::uint64_t count)
{
    const bool legacyFits = count <= std::numeric_limits<std::uint32_t>::max();
    if (hasEvlrFields()) {
        pointCount64 = count;
        // 1.4 keeps the legacy fields for old readers only where they can tell the truth.
        legacyPointCount = (pointFormat() < 6 && legacyFits) ? std::uint32_t(count) : 0;
    } else {
        legacyPointCount = legacyFits ? std::uint32_t(count) : 0;
    }
}

void LasHeader::setPointsByReturn(const std::array<std::uint64_t, 15>& counts)
{
    const std::uint64_t total = [&] {
        std::uint64_t s = 0;
        for (std::uint64_t c : counts)
            s += c;
        return s;
    }();
    // In 1.4 the total decides for the five legacy fields together, by the same limit
    // setPointCount uses; before 1.4 each count is judged by itself below.
    const bool legacyUsable = !hasEvlrFields()
        || (pointFormat() < 6 && total <= std::numeric_limits<std::uint32_t>::max());
    for (int i = 0; i < 5; ++i) {
        const bool fits = counts[i] <= std::numeric_limits<std::uint32_t>::max();
        legacyPointsByReturn[i] = (legacyUsable && fits) ? std::uint32_t(counts[i]) : 0;
    }
    if (hasEvlrFields())
        pointsByReturn64 = counts;
}

std::uint16_t LasHeader::standardHeaderSize() const
{
    if (versionMinor >= 4)
        return kSize14;
    if (versionMinor == 3)
        return kSize13;
    return kSize12;
}

std::string LasHeader::systemIdentifierText() const { return fixedText(systemIdentifier.data(), 32); }
std::string LasHeader::generatingSoftwareText() const { return fixedText(generatingSoftware.data(), 32); }
void LasHeader::setSystemIdentifier(const std::string& text) { setFixedText(systemIdentifier, text); }
void LasHeader::setGeneratingSoftware(const std::string& text) { setFixedText(generatingSoftware, text); }

// Gives 0 for fewer than 96 bytes, a value that parse refuses as a header size.
std::uint16_t LasHeader::peekHeaderSize(const std::uint8_t* bytes, std::size_t size)
{
    return size >= 96 ? get<std::uint16_t>(bytes + 94) : 0;
}

LasHeader LasHeader::parse(const std::uint8_t* b, std::size_t size, const std::string& path)
{
    auto fail = [&](const std::string& what) {
        throw std::runtime_error("LasHeader::parse - " + path + ": " + what);
    };
    if (size < 4 || std::memcmp(b, "LASF", 4) != 0)
        fail("not a LAS file (no \"LASF\" signature)");
    // The fields up to byte 226 are read without further checks, so this test must come before
    // them.
    if (size < kSize12)
        fail("truncated header: " + std::to_string(size) + " bytes, a LAS header has at least "
             + std::to_string(kSize12));

    LasHeader h;
    std::memcpy(h.fileSignature.data(), b, 4);
    h.fileSourceId = get<std::uint16_t>(b + 4);
    h.globalEncoding = get<std::uint16_t>(b + 6);
    h.projectIdGuid1 = get<std::uint32_t>(b + 8);
    h.projectIdGuid2 = get<std::uint16_t>(b + 12);
    h.projectIdGuid3 = get<std::uint16_t>(b + 14);
    std::memcpy(h.projectIdGuid4.data(), b + 16, 8);
    h.versionMajor = b[24];
    h.versionMinor = b[25];
    if (h.versionMajor != 1 || h.versionMinor > 4)
        fail("unsupported LAS version " + std::to_string(h.versionMajor) + "." + std::to_string(h.versionMinor));
    std::memcpy(h.systemIdentifier.data(), b + 26, 32);
    std::memcpy(h.generatingSoftware.data(), b + 58, 32);
    h.creationDayOfYear = get<std::uint16_t>(b + 90);
    h.creationYear = get<std::uint16_t>(b + 92);
    h.headerSize = get<std::uint16_t>(b + 94);
    h.offsetToPointData = get<std::uint32_t>(b + 96);
    h.numberOfVlrs = get<std::uint32_t>(b + 100);
    h.pointDataFormatByte = b[104];
    h.pointDataRecordLength = get<std::uint16_t>(b + 105);
    h.legacyPointCount = get<std::uint32_t>(b + 107);
    for (int i = 0; i < 5; ++i)
        h.legacyPointsByReturn[i] = get<std::uint32_t>(b + 111 + 4 * i);
    h.scaleX = get<double>(b + 131);
    h.scaleY = get<double>(b + 139);
    h.scaleZ = get<double>(b + 147);
    h.offsetX = get<double>(b + 155);
    h.offsetY = get<double>(b + 163);
    h.offsetZ = get<double>(b + 171);
    h.maxX = get<double>(b + 179);
    h.minX = get<double>(b + 187);
    h.maxY = get<double>(b + 195);
    h.minY = get<double>(b + 203);
    h.maxZ = get<double>(b + 211);
    h.minZ = get<double>(b + 219);

    if (h.headerSize < kSize12)
        fail("header size " + std::to_string(h.headerSize) + " is below the " + std::to_string(kSize12)
             + " bytes of a LAS header");
    // With the minimum above, this covers the later reads, which go up to byte 374 only when
    // headerSize reaches that far.
    if (size < h.headerSize)
        fail("truncated header: " + std::to_string(size) + " bytes, the header says "
             + std::to_string(h.headerSize));
    if (h.offsetToPointData < h.headerSize)
        fail("point data offset " + std::to_string(h.offsetToPointData) + " lies inside the "
             + std::to_string(h.headerSize) + "-byte header");

    // layoutEnd moves past each group of fields that is read. A 1.4 header of 300 bytes stops at
    // 235, and its last 65 bytes are kept as extra bytes.
    std::size_t layoutEnd = kSize12;
    if (hasWaveformField(h)) {
        h.startOfWaveformDataPacketRecord = get<std::uint64_t>(b + 227);
        layoutEnd = kSize13;
    }
    if (hasExtendedFields(h)) {
        h.startOfFirstEvlr = get<std::uint64_t>(b + 235);
        h.numberOfEvlrs = get<std::uint32_t>(b + 243);
        h.pointCount64 = get<std::uint64_t>(b + 247);
        for (int i = 0; i < 15; ++i)
            h.pointsByReturn64[i] = get<std::uint64_t>(b + 255 + 8 * i);
        layoutEnd = kSize14;
    }
    h.extraHeaderBytes.assign(b + layoutEnd, b + h.headerSize);
    return h;
}

std::vector<std::uint8_t> LasHeader::serialize() const
{
    std::size_t layoutEnd = kSize12;
    if (hasWaveformField(*this))
        layoutEnd = kSize13;
    if (hasExtendedFields(*this))
        layoutEnd = kSize14;
    // headerSize can exceed what the fields and extra bytes fill, and the gap stays zero. Extra
    // bytes added after parsing can make the block larger than headerSize.
    std::vector<std::uint8_t> out(std::max<std::size_t>(headerSize, layoutEnd + extraHeaderBytes.size()), 0);
    std::uint8_t* b = out.data();
    std::memcpy(b, fileSignature.data(), 4);
    put(b + 4, fileSourceId);
    put(b + 6, globalEncoding);
    put(b + 8, projectIdGuid1);
    put(b + 12, projectIdGuid2);
    put(b + 14, projectIdGuid3);
    std::memcpy(b + 16, projectIdGuid4.data(), 8);
    b[24] = versionMajor;
    b[25] = versionMinor;
    std::memcpy(b + 26, systemIdentifier.data(), 32);
    std::memcpy(b + 58, generatingSoftware.data(), 32);
    put(b + 90, creationDayOfYear);
    put(b + 92, creationYear);
    // The size written is that of the block built here; the member stays as it was.
    // offsetToPointData is written as stored, so a caller that grows the header must move it too,
    // or parse will refuse the result.
    put(b + 94, std::uint16_t(out.size()));
    put(b + 96, offsetToPointData);
    put(b + 100, numberOfVlrs);
    b[104] = pointDataFormatByte;
    put(b + 105, pointDataRecordLength);
    put(b + 107, legacyPointCount);
    for (int i = 0; i < 5; ++i)
        put(b + 111 + 4 * i, legacyPointsByReturn[i]);
    const double doubles[12] = {scaleX, scaleY, scaleZ, offsetX, offsetY, offsetZ,
                                maxX, minX, maxY, minY, maxZ, minZ};
    for (int i = 0; i < 12; ++i)
        put(b + 131 + 8 * i, doubles[i]);
    if (layoutEnd >= kSize13)
        put(b + 227, startOfWaveformDataPacketRecord);
    if (layoutEnd >= kSize14) {
        put(b + 235, startOfFirstEvlr);
        put(b + 243, numberOfEvlrs);
        put(b + 247, pointCount64);
        for (int i = 0; i < 15; ++i)
            put(b + 255 + 8 * i, pointsByReturn64[i]);
    }
    std::copy(extraHeaderBytes.begin(), extraHeaderBytes.end(), out.begin() + layoutEnd);
    return out;
}

bool LasHeader::boundsOnCoordinateGrid() const
{
    const double scale[3] = {scaleX, scaleY, scaleZ};
    const double offset[3] = {offsetX, offsetY, offsetZ};
    const double bounds[6] = {minX, maxX, minY, maxY, minZ, maxZ};
    for (int i = 0; i < 6; ++i) {
        const int a = i / 2;
        // Written as a negation so that a NaN scale is refused along with zero and negative ones.
        if (!(scale[a] > 0.0))
            return false;
        const double steps = (bounds[i] - offset[a]) / scale[a];
        // A thousandth of a step: far above the rounding of the division, far below a bound
        // rounded to single precision.
        if (!std::isfinite(steps) || std::fabs(steps - std::nearbyint(steps)) > 1e-3)
            return false;
    }
    return true;
}
