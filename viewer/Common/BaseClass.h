#pragma once
// The small shared vocabulary of the viewer: status and message levels, display modes,
// colour values with their 8/16-bit conversions, the double triple `double3`, plain file
// records, constants and the SDoubleBBox routines. Plain data without locking: any
// thread may use its own values.
#include "Common/ApplicationInfo.h"
#include "Common/GeometryStructs.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <string>

// Result of loading and file operations, returned together with an error or information text.
enum TevStatus { tvSuccess = 0, tvSuccessWithInfo = 1, tvError = 2 };

// Level of a status message (status bar, project panel, worker signals).
enum MessageLevel { mlInfo = 0, mlSuccess = 1, mlWarning = 2, mlError = 3 };

// How the points of a cloud are coloured.
enum DisplayMode {
    dmRGB = 0,
    dmClassification = 1,
    dmHipsometric = 2,
    dmIntensity = 3,
    dmDensity = 4,
    dmMix = 5,
    dmDedicated = 6
};

// Whether a cross section is drawn from its start or from its centre to its end point.
enum CrossSectionSelectionMode { csmStartEnd = 0, csmCenterEnd = 1 };

// Leading characters of a cloud's cache name that name the cache sub-folder holding it.
inline constexpr int CACHE_PREFIX_COUNT = 4;

// Organisation and application names of the user's settings store.
inline constexpr const char* PRODUCER_NAME = ApplicationInfo::kOrganizationName;
inline constexpr const char* APP_NAME = ApplicationInfo::kApplicationName;

// Owned arrays: delete when set, and leave the pointer null.
#define DELETE_TAB(a)          \
    do {                       \
        if (a) {               \
            delete[] (a);      \
            (a) = nullptr;     \
        }                      \
    } while (0)

// Plain records as they are written to and read from binary files.
struct RGBFileItem {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

struct Double3FileItem {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Float3FileItem {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A 16-bit colour as LAS files store it; some writers use only the low 8 bits.
class rgb16 {
public:
    rgb16() = default;
    explicit rgb16(std::uint16_t i) : r(i), g(i), b(i) {}
    rgb16(std::uint16_t red, std::uint16_t green, std::uint16_t blue) : r(red), g(green), b(blue) {}

    std::uint16_t getR() const { return r; }
    std::uint16_t getG() const { return g; }
    std::uint16_t getB() const { return b; }
    void setR(std::uint16_t v) { r = v; }
    void setG(std::uint16_t v) { g = v; }
    void setB(std::uint16_t v) { b = v; }

    // All three components in 1..255: an 8-bit colour stored in 16-bit fields.
    bool needsNormalizationTo16bit() const;
    // Any component above 255: a true 16-bit colour.
    bool needsNormalizationTo8bit() const;
    void Normalizeto16bit();
    void Normalizeto8bit();
    // Each component truncated to its low 8 bits.
    void getRGBFileItem(RGBFileItem& item) const;

private:
    std::uint16_t r = 0;
    std::uint16_t g = 0;
    std::uint16_t b = 0;
};

// An 8-bit colour; values given to the constructors keep their low 8 bits.
class rgb8 {
public:
    rgb8() = default;
    explicit rgb8(int i) : r(std::uint8_t(i)), g(std::uint8_t(i)), b(std::uint8_t(i)) {}
    rgb8(int red, int green, int blue) : r(std::uint8_t(red)), g(std::uint8_t(green)), b(std::uint8_t(blue)) {}

    std::uint8_t getR() const { return r; }
    std::uint8_t getG() const { return g; }
    std::uint8_t getB() const { return b; }
    void setR(std::uint8_t v) { r = v; }
    void setG(std::uint8_t v) { g = v; }
    void setB(std::uint8_t v) { b = v; }

    // Any of the given 16-bit values above 255.
    static bool needsNormalizationTo8bit(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    // Stores each given 16-bit value divided by 256.
    void Normalizeto8bit(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    // Stores the low 8 bits of each component.
    void SetByRGB16(const rgb16& c);

private:
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// An 8-bit colour with opacity; opaque (255) unless told otherwise.
class rgba8 {
public:
    rgba8() = default;
    explicit rgba8(int i) : r(std::uint8_t(i)), g(std::uint8_t(i)), b(std::uint8_t(i)) {}
    rgba8(int red, int green, int blue)
        : r(std::uint8_t(red)), g(std::uint8_t(green)), b(std::uint8_t(blue)) {}
    rgba8(int red, int green, int blue, int alpha)
        : r(std::uint8_t(red)), g(std::uint8_t(green)), b(std::uint8_t(blue)), a(std::uint8_t(alpha)) {}
    explicit rgba8(const rgb8& c, int alpha = 255)
        : r(c.getR()), g(c.getG()), b(c.getB()), a(std::uint8_t(alpha)) {}

    std::uint8_t getR() const { return r; }
    std::uint8_t getG() const { return g; }
    std::uint8_t getB() const { return b; }
    std::uint8_t getA() const { return a; }
    void setR(std::uint8_t v) { r = v; }
    void setG(std::uint8_t v) { g = v; }
    void setB(std::uint8_t v) { b = v; }
    void setA(std::uint8_t v) { a = v; }

    // Stores each given 16-bit value divided by 256; alpha is kept.
    void Normalizeto8bit(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    void setValues(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
    void zeroRGBA();
    // Low 8 bits of each component; alpha is kept.
    void SetByRGB16(const rgb16& c);
    // Copies the colour and makes it opaque.
    void SetByRGB8(const rgb8& c);

    bool operator==(const rgba8& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const rgba8& o) const { return !(*this == o); }

private:
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

// One entry of a colour table: intensity and elevation ramps, palettes.
class colorEntry {
public:
    colorEntry() = default;
    colorEntry(const QString& name, const rgba8& color, bool visible, double value = 0.0)
        : m_name(name), m_color(color), m_visible(visible), m_value(value) {}
    colorEntry(const QString& name, const rgb8& color, bool visible, double value = 0.0)
        : m_name(name), m_color(color, 255), m_visible(visible), m_value(value) {}

    const QString& getName() const { return m_name; }
    const rgba8& getColor() const { return m_color; }
    bool getVisible() const { return m_visible; }
    double getValue() const { return m_value; }
    void setName(const QString& name) { m_name = name; }
    void setColor(const rgba8& color) { m_color = color; }
    void setVisible(bool visible) { m_visible = visible; }
    void setValue(double value) { m_value = value; }

    SRGBA getColorSRGBA() const;

private:
    QString m_name;
    rgba8 m_color;
    bool m_visible = false;
    double m_value = 0.0;
};

// An ordered colour table; copied by value (also through queued signals).
class colorEntries {
public:
    QList<colorEntry> colors;

    void Add(const colorEntry& entry) { colors.append(entry); }
    void Clear() { colors.clear(); }
    int size() const { return int(colors.size()); }
    QList<colorEntry>& data() { return colors; }
    const QList<colorEntry>& data() const { return colors; }
};

// A point of three doubles, as read from text and binary files.
class double3 {
public:
    double3() = default;
    double3(double xv, double yv, double zv) : x(xv), y(yv), z(zv) {}

    double getX() const { return x; }
    double getY() const { return y; }
    double getZ() const { return z; }
    void setX(double v) { x = v; }
    void setY(double v) { y = v; }
    void setZ(double v) { z = v; }
    void setCoords(double xv, double yv, double zv)
    {
        x = xv;
        y = yv;
        z = zv;
    }

    // Equal when each coordinate differs by less than 0.0001 (absolute).
    bool operator==(const double3& o) const;
    bool operator!=(const double3& o) const { return !(*this == o); }

    void getDouble3FileItem(Double3FileItem& item) const;

    // Reads x, y and (with getZ) z from text split at blanks, commas, semicolons, tabs and
    // newlines; a token that is not a number reads as 0. False when a needed token is
    // missing; the coordinates read before it are kept. Any length of text.
    bool setFromChars(const char* text, bool getZ = true);
    // "x, y, z" (or "x, y") with prec decimals, independent of the C locale.
    std::string AsString(int prec = 6, bool getZ = true) const;

private:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Box routines. The empty box has the minima at +DBL_MAX and the maxima at -DBL_MAX, so
// that the first merged box or point replaces it exactly.
void SDoubleBBox_init(SDoubleBBox& bbox);
void SDoubleRect_init(SDoubleRect& rect);
// Grows bbox to contain loc.
void SDoubleBBox_SumRange(SDoubleBBox& bbox, const SDoubleBBox& loc);
// Overlap in X and Y only, strict: boxes that merely touch do not overlap.
bool SDoubleBBox_overlaps(const SDoubleBBox& one, const SDoubleBBox& two);
// "XMin#XMax#YMin#YMax#ZMin#ZMax"; false, box untouched, unless there are exactly six parts.
bool SDoubleBBox_fromString(SDoubleBBox& bbox, const QString& text);

Q_DECLARE_METATYPE(TevStatus)
Q_DECLARE_METATYPE(MessageLevel)
Q_DECLARE_METATYPE(DisplayMode)
Q_DECLARE_METATYPE(colorEntry)
Q_DECLARE_METATYPE(colorEntries)
Q_DECLARE_METATYPE(double3)
