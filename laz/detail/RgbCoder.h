#pragma once
// The RGB coder shared by the pointwise (RGB12) and layered (RGB14) items:
// each 16-bit channel as two bytes, green and blue predicted from red's move.
#include "laz/detail/ArithmeticDecoder.h"
#include "laz/detail/ArithmeticEncoder.h"

#include <cstdint>

namespace vx::laz::detail {

struct RgbModels {
    explicit RgbModels(bool forDecoding)
        : used(128, forDecoding),
          diff{{256, forDecoding}, {256, forDecoding}, {256, forDecoding},
               {256, forDecoding}, {256, forDecoding}, {256, forDecoding}}
    {
    }
    SymbolModel used;
    SymbolModel diff[6];
};

void decodeRgb(ArithmeticDecoder& dec, RgbModels& m, const uint16_t* last, uint16_t* rgb);
// Returns whether any channel differs from `last`.
bool encodeRgb(ArithmeticEncoder& enc, RgbModels& m, const uint16_t* last, const uint16_t* rgb);

} // namespace vx::laz::detail
