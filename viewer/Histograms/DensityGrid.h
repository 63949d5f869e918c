#pragma once
// The grid of a density map: square cells of side `size` over the horizontal extent of the
// point files, columns from minX, rows numbered from the top (maximum Y) down. Finding the
// extent of a set of point files (LAS and LAZ through the LAS layer; ".pts", ".asc",
// ".ascii", ".txt" and ".xyz" text whose lines begin with X and Y) and the cell of a point.
// Any thread: nothing is kept between calls.
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>

struct SDensityExtent {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Columns or rows over min..max: the integer part of (max − min) / size + 1, so an extent of
// exactly n cells gives n + 1. Huge or non-finite quotients give UINT64_MAX.
std::uint64_t raster_dim(double min, double max, double size);

class SDensityGrid {
public:
    // Grids of 2^31 cells or more are beyond the counts file's positions.
    static constexpr std::uint64_t kMaxCells = (std::uint64_t(1) << 31) - 1;

    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    double size = 1;
    std::uint32_t width = 0, height = 0;
    SDensityExtent extent; // what the points span, before the centring

    // Whether over() makes a grid of cells of `size` over `extent`: a positive size, and fewer
    // than 2^31 cells.
    static bool fits(const SDensityExtent& extent, double size);
    // The grid over `extent`, moved so that it centres on it (the cells overhang the extent
    // by less than half a cell on each side). Throws std::runtime_error naming the grid when
    // it does not fit.
    static SDensityGrid over(const SDensityExtent& extent, double size);

    std::uint64_t cells() const { return std::uint64_t(width) * height; }
    // The position (width × row from the top + column) of the cell that holds (x, y), or -1
    // outside the grid. Points up to one cell left of minX fall in column 0 and points up to
    // one cell below minY in the bottom row (the division is truncated toward zero).
    std::int64_t position(double x, double y) const
    {
        const double c = (x - minX) / size, r = (y - minY) / size;
        // Compared as doubles first: no conversion of a huge or non-finite value.
        if (!(c > -1.0 && c < double(width) && r > -1.0 && r < double(height)))
            return -1;
        return std::int64_t(width) * (std::int64_t(height) - 1 - std::int64_t(r)) + std::int64_t(c);
    }
    // "3000 x 2000 cells of 5 m", the cell side in the coordinates' unit
    QString describe(const QString& unit) const;
};

namespace DensityPoints {
// How a point file is read, by the lower-cased suffix of its path.
enum class Kind { Las, Text, Unknown };
Kind kindOf(const QString& path);

// The horizontal extent of every point of the files that count (all returns; a text file's
// points as every reader of text point files takes them, TextPointFile). None when no file
// gives a point. Files that cannot be read or have another suffix add nothing; they go to
// `unreadable` with the reason when given.
std::optional<SDensityExtent> dplot_range(const QStringList& files, QHash<QString, QString>* unreadable = nullptr,
                                          const std::atomic<bool>* stop = nullptr);
} // namespace DensityPoints
