#include "laz/LazChunkCodec.h"

#include "laz/detail/ChunkCoders.h"

#include <stdexcept>

namespace vx::laz {

void decodeChunk(const LazVlr& vlr, const uint8_t* data, size_t size, uint64_t pointCount, uint8_t* out)
{
    if (pointCount == 0)
        return;
    if (vlr.compressor == LazCompressor::LayeredChunked)
        detail::decodeLayeredChunk(vlr, data, size, pointCount, out);
    else
        detail::decodePointwiseChunk(vlr, data, size, pointCount, out);
}

void encodeChunk(const LazVlr& vlr, const uint8_t* records, uint64_t pointCount, std::vector<uint8_t>& out)
{
    if (pointCount == 0)
        throw std::runtime_error("encodeChunk - a chunk holds at least one point");
    if (vlr.compressor == LazCompressor::LayeredChunked)
        detail::encodeLayeredChunk(vlr, records, pointCount, out);
    else
        detail::encodePointwiseChunk(vlr, records, pointCount, out);
}

} // namespace vx::laz
