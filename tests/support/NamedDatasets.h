#pragma once
// Rasters whose own files name another dataset, in each place GDAL 3.6 takes a dataset's name
// from a file's content and opens it as the raster's overviews: the item "OVERVIEW_FILE" of the
// "OVERVIEWS" metadata domain in a GeoTIFF's own metadata tag (42112), in the tag of the ".ovr"
// beside a GeoTIFF, in a JPEG 2000 file's GDAL metadata box, and in an ".aux.xml". The name is
// a memory address for GDAL's in-memory driver, an absolute path to another raster, a named
// pipe, a raster beside the raster, a GeoTIFF subdataset's connection form or a whole VRT
// document. The rasters are red and the rasters they name green: a picture drawn with the
// named one shows green. The named files lie in a folder of their own ("elsewhere"), so that a
// watch of it sees any open. Links GDAL.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gdal.h>

#include <sys/stat.h>

#include <vector>

namespace vxtest {

enum class NamePlace { GeoTiffTag, OverviewFileTag, Jpeg2000Box, Sidecar };

struct NamedDataset {
    const char* name;
    NamePlace place;
};

inline const char* placeName(NamePlace place)
{
    switch (place) {
    case NamePlace::GeoTiffTag:
        return "GeoTiffTag";
    case NamePlace::OverviewFileTag:
        return "OvrTag";
    case NamePlace::Jpeg2000Box:
        return "Jpeg2000Box";
    case NamePlace::Sidecar:
        return "AuxXml";
    }
    return "";
}

// The names put in the files: what each row names, in a folder `dir` holding "elsewhere/".
struct DatasetName {
    const char* name;
    QString (*value)(const QString& dir, int namedSize);
};

inline const std::vector<DatasetName>& datasetNames()
{
    static const std::vector<DatasetName> names{
        {"MemoryAddress",
         [](const QString&, int size) {
             return QStringLiteral("MEM:::DATAPOINTER=0x10,PIXELS=%1,LINES=%1,BANDS=3").arg(size);
         }},
        {"RasterElsewhere", [](const QString& dir, int) { return dir + "/elsewhere/green.tif"; }},
        {"Pipe", [](const QString& dir, int) { return dir + "/elsewhere/pipe.tif"; }},
        {"RasterBeside", [](const QString&, int) { return QStringLiteral(":::BASE:::beside.tif"); }},
        {"Subdataset", [](const QString& dir, int) { return "GTIFF_DIR:1:" + dir + "/elsewhere/green.tif"; }},
        {"VrtDocument",
         [](const QString& dir, int size) {
             return QStringLiteral("<VRTDataset rasterXSize=\"%1\" rasterYSize=\"%1\"><VRTRasterBand dataType=\"Byte\" "
                                   "band=\"1\"><SimpleSource><SourceFilename>%2/elsewhere/green.tif</SourceFilename>"
                                   "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>")
                 .arg(size)
                 .arg(dir);
         }},
    };
    return names;
}

// A north-up raster of size x size pixels at (x, 6000000), one-metre pixels, red or green,
// made in memory; with `overviewFile`, that item in its "OVERVIEWS" metadata domain under the
// domain name `domain`.
inline GDALDatasetH memoryRaster(int size, double x, bool red)
{
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", size, size, 3, GDT_Byte, nullptr);
    if (!ds)
        return nullptr;
    double transform[6] = {x, 1.0, 0.0, 6000000.0, 0.0, -1.0};
    GDALSetGeoTransform(ds, transform);
    const unsigned char fill[3] = {static_cast<unsigned char>(red ? 220 : 0), static_cast<unsigned char>(red ? 0 : 200),
                                   0};
    for (int b = 0; b < 3; ++b)
        if (GDALFillRaster(GDALGetRasterBand(ds, b + 1), fill[b], 0) != CE_None) {
            GDALClose(ds);
            return nullptr;
        }
    return ds;
}

inline bool copyTo(GDALDatasetH ds, const char* driver, const QString& path, const char* const* options = nullptr)
{
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(driver), QFile::encodeName(path).constData(), ds, FALSE,
                                       const_cast<char**>(options), nullptr, nullptr);
    if (!copy)
        return false;
    GDALClose(copy);
    return true;
}

// A GeoTIFF written by the GTiff driver itself, so that its metadata domains go into its tag.
inline bool writeTiff(const QString& path, int size, double x, bool red, const QString& overviewFile = QString())
{
    GDALDatasetH source = memoryRaster(size, x, red);
    if (!source)
        return false;
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), QFile::encodeName(path).constData(), size, size, 3,
                                 GDT_Byte, nullptr);
    bool ok = ds != nullptr;
    if (ok) {
        double transform[6];
        GDALGetGeoTransform(source, transform);
        GDALSetGeoTransform(ds, transform);
        std::vector<unsigned char> pixels(size_t(size) * size * 3);
        ok = GDALDatasetRasterIO(source, GF_Read, 0, 0, size, size, pixels.data(), size, size, GDT_Byte, 3, nullptr, 0,
                                 0, 0) == CE_None
             && GDALDatasetRasterIO(ds, GF_Write, 0, 0, size, size, pixels.data(), size, size, GDT_Byte, 3, nullptr, 0,
                                    0, 0) == CE_None;
        if (!overviewFile.isEmpty())
            ok = ok && GDALSetMetadataItem(ds, "OVERVIEW_FILE", overviewFile.toUtf8().constData(), "OVERVIEWS") == CE_None;
        GDALClose(ds);
    }
    GDALClose(source);
    return ok;
}

// The files a raster names are made once per folder: "elsewhere/green.tif", "elsewhere/pipe.tif"
// (a named pipe) and "beside.tif" beside the rasters, green and `namedSize` pixels square.
inline bool writeNamedFiles(const QString& dir, int namedSize)
{
    QDir().mkpath(dir + "/elsewhere");
    return writeTiff(dir + "/elsewhere/green.tif", namedSize, 500000.0, false)
           && writeTiff(dir + "/beside.tif", namedSize, 500000.0, false)
           && ::mkfifo(QFile::encodeName(dir + "/elsewhere/pipe.tif").constData(), 0600) == 0;
}

// A red raster of size x size pixels at (x, 6000000) in `dir` naming `named` in `place`, with
// the suffix its format has; its path, empty when it could not be made.
inline QString writeNamingRaster(const QString& dir, const QString& stem, NamePlace place, const QString& named,
                                 int size, double x)
{
    const QString tif = dir + "/" + stem + ".tif";
    switch (place) {
    case NamePlace::GeoTiffTag:
        return writeTiff(tif, size, x, true, named) ? tif : QString();
    case NamePlace::OverviewFileTag:
        // The ".ovr" GDAL looks for beside the raster, red too, its own tag naming the dataset.
        return writeTiff(tif, size, x, true) && writeTiff(tif + ".ovr", size / 2, x, true, named) ? tif : QString();
    case NamePlace::Sidecar: {
        if (!writeTiff(tif, size, x, true))
            return {};
        QFile aux(tif + ".aux.xml");
        if (!aux.open(QIODevice::WriteOnly))
            return {};
        aux.write("<PAMDataset><Metadata domain=\"OVERVIEWS\"><MDI key=\"OVERVIEW_FILE\">"
                  + named.toHtmlEscaped().toUtf8() + "</MDI></Metadata></PAMDataset>\n");
        return tif;
    }
    case NamePlace::Jpeg2000Box: {
        // GDAL leaves the "OVERVIEWS" domain out of the box it writes, and reads it back from a
        // box: written under a name of the same length, then renamed in the file's bytes.
        const QString jp2 = dir + "/" + stem + ".jp2";
        GDALDatasetH ds = memoryRaster(size, x, true);
        if (!ds)
            return {};
        GDALSetMetadataItem(ds, "OVERVIEW_FILE", named.toUtf8().constData(), "OVERVIEWZ");
        const char* options[] = {"WRITE_METADATA=YES", "REVERSIBLE=YES", nullptr};
        const bool ok = copyTo(ds, "JP2OpenJPEG", jp2, options);
        GDALClose(ds);
        QFile file(jp2);
        if (!ok || !file.open(QIODevice::ReadWrite))
            return {};
        QByteArray bytes = file.readAll();
        if (!bytes.contains("\"OVERVIEWZ\""))
            return {};
        bytes.replace("\"OVERVIEWZ\"", "\"OVERVIEWS\"");
        file.seek(0);
        file.write(bytes);
        file.close();
        QFile::remove(jp2 + ".aux.xml");
        return jp2;
    }
    }
    return {};
}

} // namespace vxtest
