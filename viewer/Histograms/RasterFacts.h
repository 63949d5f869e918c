#pragma once
// The facts of a raster image that its properties show, read through GDAL: format, size in
// pixels, colour depth of the first band, size on disk, file date and, for a georeferenced
// image, its extents. GUI thread (the texts are translated when read); the dataset is
// opened for the call alone.
#include <QString>

#include <optional>

struct SRasterFacts {
    bool opened = false; // false: GDAL cannot open the file, only `fileName` is set
    QString fileName;
    QString format;      // "GTiff-GeoTIFF"
    QString size;        // "10000x8000 Pixels  (80.00 MPixels)"
    QString colors;      // the colour depth of the first band, with a trailing blank
    QString diskSize;    // "1MB"
    QString fileDate;
    struct Extents {
        double minX, maxX, minY, maxY;
    };
    std::optional<Extents> extents;

    static SRasterFacts read(const QString& path);
    // "10000x8000 Pixels  (80.00 MPixels)".
    static QString sizeText(qint64 columns, qint64 rows);
    // The colour-depth text of a GDAL data type number.
    static QString colorDepthText(int gdalDataType);
};
