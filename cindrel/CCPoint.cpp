#include "cindrel/CCPoint.h"

#include <cmath>

std::uint16_t CCPoint::toField16(double v, bool& clamped, bool& fraction)
{
    const double whole = std::nearbyint(v);
    clamped = !(whole >= 0.0 && whole <= 65535.0);
    fraction = !clamped && whole != v;
    if (!clamped)
        return static_cast<std::uint16_t>(whole);
    return whole > 0.0 ? 65535 : 0; // NaN is no number a reader hands out; 0 were it one
}
