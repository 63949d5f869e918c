#pragma once
// Writes a density map as an 8-bit RGB GeoTIFF with an alpha band (classic TIFF, big-endian),
// one scanline at a time: the grid's columns, then the 100-pixel legend strip. Pixels that
// are no cell and no part of the legend are transparent, so a GIS draws nothing there. The tie point and pixel scale
// carry the clouds' own coordinates, one pixel a cell of the grid; the GeoKeys name the
// coordinate system given by its EPSG code (projected or geographic), none without one. The
// bytes go through the one writer (the caller commits it once close() succeeded). Every step
// is checked and a failure throws std::runtime_error naming the file. One thread.
#include "Histograms/DensityGrid.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class SafeFileWriter;
struct tiff;

class DensityGeoTiff {
public:
    static constexpr std::uint32_t kLegendWidth = 100;
    static constexpr std::uint32_t kBytesPerPixel = 4; // red, green, blue, alpha
    // Images past classic TIFF's 4 GiB cannot be written.
    static bool fitsClassicTiff(const SDensityGrid& grid, std::uint32_t rows);

    // An image of grid.width + 100 columns and `rows` rows into `out`; `epsg` 0 for none.
    DensityGeoTiff(SafeFileWriter& out, const SDensityGrid& grid, std::uint32_t rows, int epsg);
    ~DensityGeoTiff();
    DensityGeoTiff(const DensityGeoTiff&) = delete;
    DensityGeoTiff& operator=(const DensityGeoTiff&) = delete;

    // Row r: (width + 100) × 4 bytes.
    void writeRow(std::uint32_t r, const std::uint8_t* rgb);
    // Writes the GeoKeys and the directory; every byte is then in the writer.
    void close();

    // What libtiff's file calls reach: the writer, the position libtiff seeks to, and the
    // first error of a write.
    struct Sink {
        SafeFileWriter& out;
        std::uint64_t at = 0;
        std::string error;
    };

private:
    [[noreturn]] void fail(const QString& what) const;

    QString m_path;
    std::unique_ptr<Sink> m_sink;
    tiff* m_tif = nullptr;
    void* m_gtif = nullptr;
};

// Whether an EPSG code names a geographic coordinate system (degrees) rather than a
// projected one. Any thread (a PROJ context of its own).
bool isGeographicEpsg(int epsg);
