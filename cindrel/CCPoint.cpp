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

std::uint8_t CCPoint::toField8(double v)
{
    return static_cast<std::uint8_t>(lowBits(v) & 0xFFu);
}

CCPoint CCPoint::fromNumbers(const double* v, int count)
{
    CCPoint p;
    p.X = v[0];
    p.Y = v[1];
    p.Z = v[2];
    switch (count) {
    case 4:
        p.intens = toField16(v[3]);
        break;
    case 6:
        p.R = toField16(v[3]);
        p.G = toField16(v[4]);
        p.B = toField16(v[5]);
        break;
    case 7:
    case 8:
        p.intens = toField16(v[3]);
        p.R = toField16(v[4]);
        p.G = toField16(v[5]);
        p.B = toField16(v[6]);
        if (count == 8)
            p.classification = toField8(v[7]);
        break;
    default:
        break;
    }
    return p;
}
