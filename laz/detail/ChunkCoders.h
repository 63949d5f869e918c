#pragma once
// The two chunk layouts of the format: pointwise (one arithmetic stream after
// a raw first point) and layered (one stream per field group).
#include "laz/LazVlr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::laz::detail {

void decodePointwiseChunk(const LazVlr& vlr, const uint8_t* data, size_t size, uint64_t count, uint8_t* out);
void encodePointwiseChunk(const LazVlr& vlr, const uint8_t* records, uint64_t count, std::vector<uint8_t>& out);
void decodeLayeredChunk(const LazVlr& vlr, const uint8_t* data, size_t size, uint64_t count, uint8_t* out);
void encodeLayeredChunk(const LazVlr& vlr, const uint8_t* records, uint64_t count, std::vector<uint8_t>& out);

} // namespace vx::laz::detail
