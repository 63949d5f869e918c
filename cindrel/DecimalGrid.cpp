#include "cindrel/DecimalGrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

using Wide = __int128;

// What the arithmetic holds: every value in units below 10^36 (a 128-bit integer holds 1.7e38,
// and a difference of two such values stays within it).
constexpr int kMostDigits = 36;
constexpr int kMostPower = 30;

struct Decimal {
    Wide digits = 0;
    int power = 0; // the value is digits * 10^-power
};

Wide tenTo(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

Wide absolute(Wide v)
{
    return v < 0 ? -v : v;
}

Wide gcd(Wide a, Wide b)
{
    a = absolute(a);
    b = absolute(b);
    while (b != 0) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The decimal of `v` at 15 significant digits, its trailing zeros dropped.
std::optional<Decimal> decimalOf(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 1e20)
        return std::nullopt;
    if (v == 0.0)
        return Decimal{};
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 14).ptr;
    Decimal d;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int digits = 0;
    for (; p != end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') {
            d.digits = d.digits * 10 + (*p - '0');
            ++digits;
        }
    int exponent = 0;
    if (p != end)
        std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    d.power = digits - 1 - exponent;
    while (d.digits != 0 && d.digits % 10 == 0) {
        d.digits /= 10;
        --d.power;
    }
    if (d.power < 0) {
        d.digits *= tenTo(-d.power);
        d.power = 0;
    }
    if (negative)
        d.digits = -d.digits;
    return d;
}

std::string digitsOf(Wide v)
{
    std::string s;
    const bool negative = v < 0;
    v = absolute(v);
    do {
        s.insert(s.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    if (negative)
        s.insert(s.begin(), '-');
    return s;
}

} // namespace

std::optional<DecimalGrid> DecimalGrid::common(const std::vector<Input>& inputs)
{
    if (inputs.empty())
        return std::nullopt;
    std::vector<Decimal> steps, offsets;
    int power = 0;
    double largest = 0.0;
    for (const Input& in : inputs) {
        const std::optional<Decimal> step = decimalOf(in.step);
        const std::optional<Decimal> offset = decimalOf(in.offset);
        if (!(in.step > 0.0) || !step || !offset)
            return std::nullopt;
        steps.push_back(*step);
        offsets.push_back(*offset);
        power = std::max({power, step->power, offset->power});
        largest = std::max({largest, in.step, std::fabs(in.offset)});
    }
    if (power > kMostPower || (largest > 0.0 && std::log10(largest) + power >= kMostDigits))
        return std::nullopt;
    const auto units = [power](const Decimal& d) { return d.digits * tenTo(power - d.power); };
    DecimalGrid grid;
    grid.m_power = power;
    const Wide first = units(offsets.front());
    Wide g = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        g = gcd(g, units(steps[i]));
        g = gcd(g, units(offsets[i]) - first);
    }
    grid.m_step = g;
    grid.m_residue = ((first % g) + g) % g;
    return grid;
}

double DecimalGrid::toDouble(Wide units, int morePower) const
{
    const std::string text = digitsOf(units) + "e-" + std::to_string(m_power + morePower);
    double v = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

double DecimalGrid::step() const
{
    return toDouble(m_step);
}

double DecimalGrid::stepNoCoarserThan(double most) const
{
    const double whole = step();
    if (!(most > 0.0) || whole <= most * (1.0 + 1e-12))
        return whole;
    // The fewest parts that make a step no coarser than `most`, and from there the first count
    // of parts whose step is a decimal: a power of ten always is one.
    const double fewest = std::ceil(whole / most * (1.0 - 1e-12));
    if (fewest > 1e9)
        return most;
    Wide powerOfTen = 1;
    int tens = 0;
    while (double(powerOfTen) < fewest) {
        powerOfTen *= 10;
        ++tens;
    }
    for (Wide parts = Wide(fewest); parts <= powerOfTen; ++parts) {
        Wide scaled = m_step;
        for (int more = 0; more <= tens + 12 && absolute(scaled) < tenTo(kMostDigits); ++more, scaled *= 10)
            if (scaled % parts == 0)
                return toDouble(scaled / parts, more);
    }
    return whole / double(powerOfTen); // past what the arithmetic holds: the nearest double
}

bool DecimalGrid::holdsPartOf(double part) const
{
    if (!(part > 0.0))
        return false;
    const double ratio = step() / part;
    const double parts = std::nearbyint(ratio);
    return parts >= 1.0 && std::fabs(ratio - parts) <= 1e-9 * parts;
}

double DecimalGrid::pointNear(double near) const
{
    if (!std::isfinite(near))
        return toDouble(m_residue);
    const long double inSteps =
        (static_cast<long double>(near) * std::pow(10.0L, m_power) - static_cast<long double>(m_residue))
        / static_cast<long double>(m_step);
    const long double bound = std::pow(10.0L, kMostDigits) / static_cast<long double>(m_step);
    const long double n = std::clamp(std::nearbyint(inSteps), -bound, bound);
    return toDouble(m_residue + Wide(n) * m_step);
}
