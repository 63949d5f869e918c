#pragma once
// A block of points as LasReader delivers them: the decoded points and, beside them, the raw
// records they came from, so that extra bytes, wave packets and byte-exact copies stay at
// hand. Reused from block to block: its buffers only grow. One thread at a time.
#include "las/LasPoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct LasPointBlock {
    std::vector<LasPoint> points;
    std::vector<std::uint8_t> raw;   // points.size() records of recordLength bytes
    std::uint16_t recordLength = 0;
    std::uint16_t standardSize = 0;  // the format's own size; the rest of a record is extra bytes
    std::uint64_t firstIndex = 0;    // index in the file of points[0]

    std::size_t size() const { return points.size(); }
    const LasPoint& operator[](std::size_t i) const { return points[i]; }
    const std::uint8_t* rawRecord(std::size_t i) const { return raw.data() + i * recordLength; }
    std::uint8_t* rawRecord(std::size_t i) { return raw.data() + i * recordLength; }
    std::size_t extraByteCount() const { return std::size_t(recordLength - standardSize); }
    const std::uint8_t* extraBytes(std::size_t i) const { return rawRecord(i) + standardSize; }
};
