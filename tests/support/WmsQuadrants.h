#pragma once
// The GeoTIFF the WMS tests serve through MapServer: 200 × 200 m in EPSG:2180 at 1 m a
// pixel, four coloured quadrants, so that where a map lands and which way up it is shows in
// a few pixels. Header only; the test links GDAL.
#include "viewer/Rasters/TestRasters.h"

#include <QColor>

namespace wmsquadrants {

constexpr double kWest = 500000, kSouth = 300000, kEast = 500200, kNorth = 300200;
inline const QColor kNW(0, 0, 255), kNE(255, 255, 0), kSW(255, 0, 0), kSE(0, 255, 0);

// The quadrants with their north-west corner at (west, north); kWest, kNorth by default.
inline bool write(const QString& path, double west = kWest, double north = kNorth)
{
    testrasters::Spec s;
    s.cols = s.rows = 200;
    s.originX = west;
    s.originY = north;
    s.value = [](int b, int c, int r) {
        const QColor q = r < 100 ? (c < 100 ? kNW : kNE) : (c < 100 ? kSW : kSE);
        return b == 0 ? q.red() : b == 1 ? q.green() : q.blue();
    };
    return testrasters::writeGeoTiff(path, s);
}

} // namespace wmsquadrants
