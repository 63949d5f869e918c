#pragma once
// Turning counts of points per cell into palette colours, and the constants a density map
// colours with. Any thread.
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

struct SDensityPalette {
    std::vector<std::uint8_t> rgb; // three bytes per entry
    std::vector<double> values;    // one per entry
    int size() const { return int(values.size()); }
};

// Writes `count` RGB triples into `colors` for the `count` counters of `values`.
// Threshold mode (limit > 0 and some palette value not 0): the first entry j with
// v < vals[j] × limit, else the last. Linear mode otherwise: entry v / range (a range below 1
// counts as 1), the last for anything beyond. Returns `count`.
long linear_colorizer(std::uint8_t* colors, const std::uint32_t* values, long count, const std::uint8_t* palette,
                      int size, const double* vals, double limit, long range);

// The colouring of one map: `pallimit` points per cell make the required density level;
// `palitemrange` is the step of the linear colouring.
struct SDensityScale {
    double pallimit = 0;
    double palitemrange = 0;
    double sumv = 0;
    static SDensityScale of(const SDensityPalette& palette, double cellSize, double level);
    // The linear step as the colouring takes it: 0 (steps of one point) when it is not a finite
    // number within the signed 32-bit range.
    long linearRange() const;
};

// The legend strip beside the map: 100 pixels wide, one bar per palette entry with the count
// it stands for, on a near-black background. `gridHeight` is the map's number of rows; the
// strip is that high, or taller when its bars need it (rows of 10 to 24 pixels). Only its
// drawn top part is the legend; the rows below it are no part of it and stay transparent.
struct SDensityLegend {
    QImage drawn;           // 100 pixels wide, RGB888
    std::uint32_t height;   // rows of the whole strip
    static constexpr std::uint8_t kBackground[3] = {0, 0, 1};
    // The strip's rows for a palette of `entries` beside a map of `gridHeight` rows, and the
    // height of each bar.
    struct Rows {
        std::uint32_t height;
        int bar;
    };
    static Rows rowsFor(int entries, std::uint32_t gridHeight);
    // The 400 bytes (red, green, blue, alpha) of row r: opaque in the drawn part, all zero
    // below it.
    void row(std::uint32_t r, std::uint8_t* out) const;
};
SDensityLegend densityLegend(const SDensityPalette& palette, const SDensityScale& scale, double cellSize, double level,
                     std::uint32_t gridHeight);
