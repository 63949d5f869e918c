#pragma once
// Where the chunks of a LAZ file lie. The compressed point block starts with
// the 64-bit offset of the chunk table; the table (after the chunks) holds the
// compressed byte count of every chunk, and the point count too when chunks
// vary in size. Plain functions; any thread.
#include "laz/LazVlr.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx::laz {

struct LazChunkInfo {
    uint64_t offset = 0;     // absolute file offset of the chunk's first byte
    uint64_t byteCount = 0;  // compressed bytes
    uint64_t pointCount = 0;
    uint64_t firstPoint = 0; // index of the chunk's first point in the file
};

// How many points the chunks of a file hold, whether its header counts them all or not:
// exact, or a lower bound where the table tells no more (the last of chunks of a fixed size
// whose points are not layered: only decoding it would tell).
struct LazChunksHold {
    uint64_t points = 0;
    bool atLeast = false;
};

// Reads `size` bytes at absolute `offset` into `dst`, or throws.
using ReadAt = std::function<void(uint64_t offset, void* dst, size_t size)>;

// Locates the chunks that hold the first `pointCount` points of a file of `fileSize`
// bytes whose point block starts at `pointDataOffset`. A table that lists more points
// than that (a header whose count was lowered) is read up to the count: the chunks past it
// are left out, and the last chunk kept keeps all its points (a chunk decodes whole).
// `holds`, when given, receives what all the chunks of the table hold, and stays empty when
// the file does not tell (points that are not layered, in chunks of a fixed size, whose
// last chunk holds the count's end). Throws
// std::runtime_error naming `source` when the table is missing, points past the end, or
// holds fewer points than the count.
std::vector<LazChunkInfo> readChunkTable(const ReadAt& read, uint64_t fileSize, uint64_t pointDataOffset,
                                         uint64_t pointCount, const LazVlr& vlr, const std::string& source,
                                         std::optional<LazChunksHold>* holds = nullptr);

// The table's bytes (version, count, then the compressed entries) for chunks
// of the given byte and point counts. Point counts are written only when
// `variableChunks` is set.
std::vector<uint8_t> serializeChunkTable(const std::vector<LazChunkInfo>& chunks, bool variableChunks);

} // namespace vx::laz
