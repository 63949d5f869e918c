#pragma once
// Turns one chunk of compressed bytes into raw point records and back. Chunks
// are independent of each other, so any thread may work on any chunk; these
// functions keep no state between calls.
#include "laz/LazVlr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::laz {

// Decodes `pointCount` records of vlr.recordLength() bytes into `out` from
// exactly the `size` compressed bytes of one chunk. Throws std::runtime_error
// describing the fault (data that ends early, a layer past the chunk, a point
// count that disagrees); the caller adds the file and chunk. The vlr must have
// passed checkSupported().
void decodeChunk(const LazVlr& vlr, const uint8_t* data, size_t size, uint64_t pointCount, uint8_t* out);

// Encodes `pointCount` (at least 1) raw records into one chunk appended to `out`.
void encodeChunk(const LazVlr& vlr, const uint8_t* records, uint64_t pointCount, std::vector<uint8_t>& out);

} // namespace vx::laz
