#include "cindrel/CCPoint.h"

#include <cmath>

namespace {

std::uint64_t lowBits(double v)
{
    // Beyond what a 64-bit integer holds (and NaN) the conversion would be undefined.
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0))
        return 0;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}

} // namespace

std::uint16_t CCPoint::toField16(double v)
{
    return static_cast<std::uint16_t>(lowBits(v) & 0xFFFFu);
}
