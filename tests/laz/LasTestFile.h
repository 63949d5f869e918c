#pragma once
// Just enough of the LAS file format for the codec's tests: the header fields
// that locate the points, the LASzip record, and writing a LAZ file around a
// compressed point block. The real LAS layer lives elsewhere; these tests
// must not depend on it.
#include "laz/LazPointWriter.h"
#include "laz/LazVlr.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace laztest {

inline std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

template <typename T>
T get(const std::vector<uint8_t>& b, size_t at)
{
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

template <typename T>
void put(std::vector<uint8_t>& b, size_t at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

struct LasFile {
    std::vector<uint8_t> bytes;
    uint16_t headerSize = 0;
    uint32_t pointDataOffset = 0;
    uint32_t vlrCount = 0;
    uint8_t formatByte = 0;
    uint16_t recordLength = 0;
    uint64_t pointCount = 0;
    size_t lazVlrAt = 0; // offset of the LASzip record's payload, 0 when absent
    uint16_t lazVlrSize = 0;

    uint8_t pointFormat() const { return formatByte & 0x3F; }

    vx::laz::LazVlr lazVlr(const std::string& source) const
    {
        if (!lazVlrAt)
            throw std::runtime_error(source + ": no LASzip record");
        return vx::laz::LazVlr::parse(bytes.data() + lazVlrAt, lazVlrSize, source);
    }

    // The raw records of an uncompressed file.
    std::vector<uint8_t> records() const
    {
        return {bytes.begin() + pointDataOffset, bytes.begin() + pointDataOffset + pointCount * recordLength};
    }
};

inline LasFile parseLas(std::vector<uint8_t> bytes)
{
    LasFile f;
    f.headerSize = get<uint16_t>(bytes, 94);
    f.pointDataOffset = get<uint32_t>(bytes, 96);
    f.vlrCount = get<uint32_t>(bytes, 100);
    f.formatByte = bytes[104];
    f.recordLength = get<uint16_t>(bytes, 105);
    f.pointCount = get<uint32_t>(bytes, 107);
    if (bytes[25] >= 4 && f.pointCount == 0 && bytes.size() >= 255)
        f.pointCount = get<uint64_t>(bytes, 247);
    size_t at = f.headerSize;
    for (uint32_t i = 0; i < f.vlrCount && at + 54 <= bytes.size(); ++i) {
        const std::string user(reinterpret_cast<const char*>(bytes.data() + at + 2), strnlen(reinterpret_cast<const char*>(bytes.data() + at + 2), 16));
        const uint16_t id = get<uint16_t>(bytes, at + 18);
        const uint16_t length = get<uint16_t>(bytes, at + 20);
        if (user == vx::laz::kLazVlrUserId && id == vx::laz::kLazVlrRecordId) {
            f.lazVlrAt = at + 54;
            f.lazVlrSize = length;
        }
        at += 54 + length;
    }
    f.bytes = std::move(bytes);
    return f;
}

inline LasFile readLas(const std::filesystem::path& path) { return parseLas(readBytes(path)); }

// An output that collects bytes in memory.
class MemoryOutput : public vx::laz::ILazOutput {
public:
    explicit MemoryOutput(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    void write(const uint8_t* data, size_t size) override { m_bytes.insert(m_bytes.end(), data, data + size); }
    void writeAt(uint64_t offset, const uint8_t* data, size_t size) override
    {
        std::memcpy(m_bytes.data() + offset, data, size);
    }
    uint64_t position() const override { return m_bytes.size(); }

private:
    std::vector<uint8_t>& m_bytes;
};

// The header and LASzip record of a LAZ file made from an uncompressed `las`
// (its VLRs dropped, EVLRs not kept) for `count` points; the compressed point
// block follows.
inline std::vector<uint8_t> lazHeader(const LasFile& las, uint64_t count, const vx::laz::LazVlr& vlr)
{
    const std::vector<uint8_t> payload = vlr.serialize();
    std::vector<uint8_t> out(las.bytes.begin(), las.bytes.begin() + las.headerSize);
    std::vector<uint8_t> vlrHeader(54, 0);
    std::memcpy(vlrHeader.data() + 2, vx::laz::kLazVlrUserId, std::strlen(vx::laz::kLazVlrUserId));
    put<uint16_t>(vlrHeader, 18, vx::laz::kLazVlrRecordId);
    put<uint16_t>(vlrHeader, 20, uint16_t(payload.size()));
    out.insert(out.end(), vlrHeader.begin(), vlrHeader.end());
    out.insert(out.end(), payload.begin(), payload.end());
    put<uint32_t>(out, 96, uint32_t(out.size()));
    put<uint32_t>(out, 100, 1);
    out[104] = uint8_t(las.pointFormat() | 0x80);
    if (out[25] >= 4)
        put<uint64_t>(out, 247, count);
    if (las.pointFormat() <= 5)
        put<uint32_t>(out, 107, uint32_t(count));
    if (out[25] >= 4 && las.headerSize >= 375)
        put<uint32_t>(out, 243, 0); // no EVLRs
    return out;
}

// A whole LAZ file in memory: lazHeader() and `records` compressed.
inline std::vector<uint8_t> makeLaz(const LasFile& las, const std::vector<uint8_t>& records,
                                    uint32_t chunkSize = vx::laz::kDefaultChunkSize, unsigned threads = 1)
{
    vx::laz::LazVlr vlr = vx::laz::LazVlr::forPointFormat(las.pointFormat(), las.recordLength);
    vlr.chunkSize = chunkSize;
    const uint64_t count = records.size() / las.recordLength;
    std::vector<uint8_t> out = lazHeader(las, count, vlr);
    MemoryOutput sink(out);
    vx::laz::LazPointWriter writer(sink, vlr, threads);
    writer.write(records.data(), count);
    writer.finish();
    return out;
}

} // namespace laztest
