#include "pointread/CCPoint.h"

#include <cmath>

std::uint16_t CCPoint::toField16(double v, bool& clamped, bool& fraction)
{
    // Half up to the nearest, without the rounding-mode call of nearbyint: this runs for every
    // intensity of a text.
    clamped = !(v >= -0.5 && v < 65535.5);
    if (clamped) {
        fraction = false;
        return v > 0.0 ? 65535 : 0; // NaN is no number a reader hands out; 0 were it one
    }
    const auto whole = static_cast<std::uint16_t>(v + 0.5);
    fraction = double(whole) != v;
    return whole;
}
