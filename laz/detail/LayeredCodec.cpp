#include "laz/detail/ChunkCoders.h"

#include <stdexcept>

namespace vx::laz::detail {

void decodeLayeredChunk(const LazVlr&, const uint8_t*, size_t, uint64_t, uint8_t*)
{
    throw std::runtime_error("layered chunks are not decoded yet");
}

void encodeLayeredChunk(const LazVlr&, const uint8_t*, uint64_t, std::vector<uint8_t>&)
{
    throw std::runtime_error("layered chunks are not encoded yet");
}

} // namespace vx::laz::detail
