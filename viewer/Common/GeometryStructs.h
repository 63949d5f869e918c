#pragma once
// Plain geometry records that cross every layer: points, pixel and world rectangles,
// boxes and colours. Field order is memory order (vertex data and raster pixels are
// handed out as arrays of these). Plain values: any thread may use them.
#include <QMetaType>

#include <cstdint>

struct SVector3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct SVector3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct SVector2i {
    int x = 0;
    int y = 0;
};

// A pixel rectangle; bounds included.
struct SIntRect {
    int m_XMin = 0;
    int m_YMin = 0;
    int m_XMax = 0;
    int m_YMax = 0;
};

// A colour with opacity. The default constructor leaves the bytes undefined on purpose:
// raster tiles allocate large arrays of it and fill every pixel themselves.
struct SRGBA {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;

    SRGBA() = default;
    SRGBA(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Four consecutive bytes in the order r, g, b, a.
    explicit SRGBA(const std::uint8_t* rgba) : r(rgba[0]), g(rgba[1]), b(rgba[2]), a(rgba[3]) {}

    bool operator==(const SRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const SRGBA& o) const { return !(*this == o); }
};

// An axis-aligned rectangle in the X-Y plane (world units). Valid when each minimum is
// not greater than its maximum; SDoubleRect_init makes the empty one for accumulating.
struct SDoubleRect {
    double m_XMin = 0.0;
    double m_YMin = 0.0;
    double m_XMax = 0.0;
    double m_YMax = 0.0;
};

// An axis-aligned box: the three minima first, then the three maxima. SDoubleBBox_init
// (Common/BaseClass.h) makes the empty box that the first merged point or box replaces.
struct SDoubleBBox {
    double m_XMin = 0.0;
    double m_YMin = 0.0;
    double m_ZMin = 0.0;
    double m_XMax = 0.0;
    double m_YMax = 0.0;
    double m_ZMax = 0.0;
};

Q_DECLARE_METATYPE(SRGBA)
Q_DECLARE_METATYPE(SDoubleRect)
Q_DECLARE_METATYPE(SDoubleBBox)
