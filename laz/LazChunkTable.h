#pragma once
// Where the chunks of a LAZ file lie. The compressed point block starts with
// the 64-bit offset of the chunk table; the table (after the chunks) holds the
// compressed byte count of every chunk, and the point count too when chunks
// vary in size. Plain functions; any thread.
#include "laz/LazVlr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx::laz {

struct LazChunkInfo {
    uint64_t offset = 0;     // absolute file offset of the chunk's first byte
    uint64_t byteCount = 0;  // compressed bytes
    uint64_t pointCount = 0;
    uint64_t firstPoint = 0; // index of the chunk's first point in the file
};

// Reads `size` bytes at absolute `offset` into `dst`, or throws.
using ReadAt = std::function<void(uint64_t offset, void* dst, size_t size)>;

// Locates every chunk of a file of `fileSize` bytes whose point block starts at
// `pointDataOffset` and holds `pointCount` points. Throws std::runtime_error
// naming `source` when the table is missing, points past the end, or disagrees
// with the point count.
std::vector<LazChunkInfo> readChunkTable(const ReadAt& read, uint64_t fileSize, uint64_t pointDataOffset,
                                         uint64_t pointCount, const LazVlr& vlr, const std::string& source);

// The table's bytes (version, count, then the compressed entries) for chunks
// of the given byte and point counts. Point counts are written only when
// `variableChunks` is set.
std::vector<uint8_t> serializeChunkTable(const std::vector<LazChunkInfo>& chunks, bool variableChunks);

} // namespace vx::laz
