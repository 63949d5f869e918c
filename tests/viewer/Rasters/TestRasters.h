#pragma once
// Rasters made with GDAL at test time: a GeoTIFF of any band layout with a fill function,
// optional colour table and overviews; a JPEG with a world file; a JPEG 2000 copy.
#include "Common/GdalOpenScope.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gdal.h>

#include <cpl_conv.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace testrasters {

struct Spec {
    int cols = 64;
    int rows = 64;
    std::vector<GDALColorInterp> bands{GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
    // Value of band b (0-based) at column c, row r.
    std::function<double(int b, int c, int r)> value = [](int b, int, int) { return 10 * (b + 1); };
    GDALDataType type = GDT_Byte;
    double originX = 500000.0; // top-left corner
    double originY = 6000000.0;
    double pixel = 1.0; // north-up: pixel height -pixel
    bool georeferenced = true;
    GDALPaletteInterp paletteInterp = GPI_RGB;
    std::vector<GDALColorEntry> palette; // a colour table on band 1 when not empty
    bool overviews = false;
    QStringList creationOptions;
};

inline void registerDrivers()
{
    GDALAllRegister();
}

// GDAL's option list: the texts as UTF-8 and the null-ended pointers into them.
struct Options {
    explicit Options(const QStringList& options)
    {
        for (const QString& o : options)
            bytes.push_back(o.toUtf8());
        for (QByteArray& b : bytes)
            pointers.push_back(b.data());
        pointers.push_back(nullptr);
    }
    char** list() { return pointers.data(); }
    std::vector<QByteArray> bytes;
    std::vector<char*> pointers;
};

// Writes a GeoTIFF; true on success.
inline bool writeGeoTiff(const QString& path, const Spec& s)
{
    registerDrivers();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    QStringList options = s.creationOptions;
    const bool rgb = s.bands.size() >= 3 && s.bands[0] == GCI_RedBand;
    if (rgb)
        options << "PHOTOMETRIC=RGB";
    else if (s.bands.size() > 1)
        options << "PHOTOMETRIC=MINISBLACK";
    if (std::find(s.bands.begin(), s.bands.end(), GCI_AlphaBand) != s.bands.end())
        options << "ALPHA=YES";
    Options opts(options);
    GDALDatasetH ds = GDALCreate(driver, path.toUtf8().constData(), s.cols, s.rows, int(s.bands.size()), s.type,
                                 opts.list());
    if (!ds)
        return false;
    if (s.georeferenced) {
        double t[6] = {s.originX, s.pixel, 0.0, s.originY, 0.0, -s.pixel};
        GDALSetGeoTransform(ds, t);
    }
    std::vector<double> row(size_t(s.cols));
    for (size_t b = 0; b < s.bands.size(); ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, int(b) + 1);
        GDALSetRasterColorInterpretation(band, s.bands[b]);
        for (int r = 0; r < s.rows; ++r) {
            for (int c = 0; c < s.cols; ++c)
                row[size_t(c)] = s.value(int(b), c, r);
            if (GDALRasterIO(band, GF_Write, 0, r, s.cols, 1, row.data(), s.cols, 1, GDT_Float64, 0, 0) != CE_None) {
                GDALClose(ds);
                return false;
            }
        }
    }
    if (!s.palette.empty()) {
        GDALColorTableH table = GDALCreateColorTable(s.paletteInterp);
        for (size_t i = 0; i < s.palette.size(); ++i)
            GDALSetColorEntry(table, int(i), &s.palette[i]);
        GDALSetRasterColorTable(GDALGetRasterBand(ds, 1), table);
        GDALSetRasterColorInterpretation(GDALGetRasterBand(ds, 1), GCI_PaletteIndex);
        GDALDestroyColorTable(table);
    }
    if (s.overviews) {
        int levels[] = {2, 4, 8};
        if (GDALBuildOverviews(ds, "NEAREST", 3, levels, 0, nullptr, nullptr, nullptr) != CE_None) {
            GDALClose(ds);
            return false;
        }
    }
    GDALClose(ds);
    return true;
}

// Copies a GeoTIFF into another format (JPEG with a world file, JP2OpenJPEG); false when
// the driver is missing or the copy fails.
inline bool copyAs(const QString& from, const QString& to, const char* driverName, QStringList options = {})
{
    registerDrivers();
    GDALDriverH driver = GDALGetDriverByName(driverName);
    if (!driver)
        return false;
    // The program's drivers open a file by name only inside an open of that file.
    GDALDatasetH src = [&] {
        const GdalOpenScope own(from, GdalOpenScope::Kind::Raster);
        return GDALOpen(from.toUtf8().constData(), GA_ReadOnly);
    }();
    if (!src)
        return false;
    Options opts(options);
    GDALDatasetH dst = GDALCreateCopy(driver, to.toUtf8().constData(), src, FALSE, opts.list(), nullptr, nullptr);
    GDALClose(src);
    if (!dst)
        return false;
    GDALClose(dst);
    return true;
}

// The files of a directory, for "nothing written beside the image".
inline QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace testrasters
