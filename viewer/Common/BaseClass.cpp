#include "Common/BaseClass.h"

#include "Common/UsableCoordinates.h"
#include "fileio/NumberText.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// --- rgb16 ---------------------------------------------------------------------------

bool rgb16::needsNormalizationTo16bit() const
{
    auto in8bitRange = [](std::uint16_t v) { return v >= 1 && v <= 255; };
    return in8bitRange(r) && in8bitRange(g) && in8bitRange(b);
}

bool rgb16::needsNormalizationTo8bit() const
{
    return r > 255 || g > 255 || b > 255;
}

void rgb16::Normalizeto16bit()
{
    r = std::uint16_t(r * 256);
    g = std::uint16_t(g * 256);
    b = std::uint16_t(b * 256);
}

void rgb16::Normalizeto8bit()
{
    r = std::uint16_t(r / 256);
    g = std::uint16_t(g / 256);
    b = std::uint16_t(b / 256);
}

void rgb16::getRGBFileItem(RGBFileItem& item) const
{
    item.r = std::uint8_t(r);
    item.g = std::uint8_t(g);
    item.b = std::uint8_t(b);
}

// --- rgb8 ----------------------------------------------------------------------------

bool rgb8::needsNormalizationTo8bit(std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    return red > 255 || green > 255 || blue > 255;
}

void rgb8::Normalizeto8bit(std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    r = std::uint8_t(red / 256);
    g = std::uint8_t(green / 256);
    b = std::uint8_t(blue / 256);
}

void rgb8::SetByRGB16(const rgb16& c)
{
    r = std::uint8_t(c.getR());
    g = std::uint8_t(c.getG());
    b = std::uint8_t(c.getB());
}

// --- rgba8 ---------------------------------------------------------------------------

void rgba8::Normalizeto8bit(std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    r = std::uint8_t(red / 256);
    g = std::uint8_t(green / 256);
    b = std::uint8_t(blue / 256);
}

void rgba8::setValues(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    r = red;
    g = green;
    b = blue;
    a = alpha;
}

void rgba8::zeroRGBA()
{
    setValues(0, 0, 0, 0);
}

void rgba8::SetByRGB16(const rgb16& c)
{
    r = std::uint8_t(c.getR());
    g = std::uint8_t(c.getG());
    b = std::uint8_t(c.getB());
}

void rgba8::SetByRGB8(const rgb8& c)
{
    setValues(c.getR(), c.getG(), c.getB(), 255);
}

// --- colorEntry ----------------------------------------------------------------------

SRGBA colorEntry::getColorSRGBA() const
{
    return SRGBA(m_color.getR(), m_color.getG(), m_color.getB(), m_color.getA());
}

// --- double3 -------------------------------------------------------------------------

bool double3::operator==(const double3& o) const
{
    constexpr double kTolerance = 0.0001;
    return std::fabs(x - o.x) < kTolerance && std::fabs(y - o.y) < kTolerance
        && std::fabs(z - o.z) < kTolerance;
}

void double3::getDouble3FileItem(Double3FileItem& item) const
{
    item.x = x;
    item.y = y;
    item.z = z;
}

namespace {

constexpr const char* kTripleSeparators = " ,;\t\n";

bool isTripleSeparator(char c)
{
    return c != '\0' && std::strchr(kTripleSeparators, c) != nullptr;
}

} // namespace

bool double3::setFromChars(const char* text, bool getZ)
{
    if (!text)
        return false;
    double* targets[3] = {&x, &y, &z};
    const int needed = getZ ? 3 : 2;
    const char* p = text;
    for (int i = 0; i < needed; ++i) {
        // Separators run together: empty tokens are skipped, as strtok does.
        while (isTripleSeparator(*p))
            ++p;
        if (*p == '\0')
            return false;
        const char* end = p;
        while (*end != '\0' && !isTripleSeparator(*end))
            ++end;
        *targets[i] = NumberText::leadingReal(p, end);
        p = end;
    }
    return true;
}

std::string double3::AsString(int prec, bool getZ) const
{
    const double values[3] = {x, y, z};
    std::string out;
    for (int i = 0; i < (getZ ? 3 : 2); ++i) {
        if (i > 0)
            out += ", ";
        out += NumberText::fixed(values[i], prec); // a negative prec is 6, as printf treats it
    }
    return out;
}

// --- box routines --------------------------------------------------------------------

void SDoubleBBox_init(SDoubleBBox& bbox)
{
    bbox.m_XMin = bbox.m_YMin = bbox.m_ZMin = DBL_MAX;
    bbox.m_XMax = bbox.m_YMax = bbox.m_ZMax = -DBL_MAX;
}

void SDoubleRect_init(SDoubleRect& rect)
{
    rect.m_XMin = rect.m_YMin = DBL_MAX;
    rect.m_XMax = rect.m_YMax = -DBL_MAX;
}

void SDoubleBBox_SumRange(SDoubleBBox& bbox, const SDoubleBBox& loc)
{
    bbox.m_XMin = std::min(bbox.m_XMin, loc.m_XMin);
    bbox.m_YMin = std::min(bbox.m_YMin, loc.m_YMin);
    bbox.m_ZMin = std::min(bbox.m_ZMin, loc.m_ZMin);
    bbox.m_XMax = std::max(bbox.m_XMax, loc.m_XMax);
    bbox.m_YMax = std::max(bbox.m_YMax, loc.m_YMax);
    bbox.m_ZMax = std::max(bbox.m_ZMax, loc.m_ZMax);
}

bool SDoubleBBox_overlaps(const SDoubleBBox& one, const SDoubleBBox& two)
{
    return two.m_XMin < one.m_XMax && two.m_YMin < one.m_YMax && two.m_XMax > one.m_XMin
        && two.m_YMax > one.m_YMin;
}

bool SDoubleBBox_fromString(SDoubleBBox& bbox, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('#'), Qt::KeepEmptyParts);
    if (parts.size() != 6)
        return false;
    // Stored as min/max pairs per axis, not in field order. A part that is not a number
    // reads as 0; a value that is not finite or absurdly far leaves the box as it was.
    double v[6];
    for (int i = 0; i < 6; ++i) {
        const QString part = parts[i].trimmed();
        bool ok = false;
        v[i] = part.toDouble(&ok);
        if (!ok) {
            // A number that does not fit a double (1e999) is no text to read as 0.
            static const QRegularExpression numberLike("[0-9]|nan|inf", QRegularExpression::CaseInsensitiveOption);
            if (part.contains(numberLike))
                return false;
            v[i] = 0.0;
        }
        if (!isUsableCoordinate(v[i]))
            return false;
    }
    bbox.m_XMin = v[0];
    bbox.m_XMax = v[1];
    bbox.m_YMin = v[2];
    bbox.m_YMax = v[3];
    bbox.m_ZMin = v[4];
    bbox.m_ZMax = v[5];
    return true;
}
