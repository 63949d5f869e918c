#pragma once
// The forms in which surveyors receive rasters, made from one picture by GDAL's own programs
// (gdal_translate, gdaladdo) in a process of their own, as a supplier makes them: JPEG-compressed
// GeoTIFFs tiled (YCbCr, RGB) and stripped, with and without overviews; deflate, LZW, WebP,
// 16-bit, paletted, BigTIFF, a cloud-optimised GeoTIFF, internal overviews, an external ".ovr",
// an ERDAS ".aux" with its spill file beside it. Each form has its twin: the same pixels stored
// with deflate, no overviews, against which what is drawn of it is compared. The picture has a
// quadrant of a colour each (red north-west, green north-east, blue south-west, yellow
// south-east) with a grain in it, so that JPEG tiles are of a real photo's size; the twin of a
// JPEG form is its own pixels as JPEG left them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cpl_conv.h>
#include <gdal.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vxtest {

struct RasterForm {
    const char* name;
    QStringList translate;           // gdal_translate's options making it from the picture
    QStringList overviews;           // gdaladdo's options and levels, none when empty
    bool paletted = false;           // made from the one-band paletted picture
    double tolerance = 6.0;          // of a mean of its twin's values, in its own unit per 255
};

inline const std::vector<RasterForm>& rasterForms()
{
    static const std::vector<RasterForm> forms{
        {"JpegTiledYCbCr", {"-co", "TILED=YES", "-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"}, {}},
        {"JpegTiledRgb", {"-co", "TILED=YES", "-co", "COMPRESS=JPEG"}, {}},
        {"JpegStripped", {"-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"}, {}},
        {"JpegOneStrip", {"-co", "COMPRESS=JPEG", "-co", "BLOCKYSIZE=1024"}, {}},
        // Its overviews JPEG of JPEG: their colours are a little further from the full size's.
        {"JpegTiledYCbCrWithOverviews",
         {"-co", "TILED=YES", "-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"},
         {"-r", "average", "--config", "COMPRESS_OVERVIEW", "JPEG", "--config", "PHOTOMETRIC_OVERVIEW", "YCBCR", "2",
          "4", "8"},
         false,
         16.0},
        {"JpegStrippedWithOverviews", {"-co", "COMPRESS=JPEG"}, {"-r", "average", "2", "4", "8"}},
        {"Deflate", {"-co", "COMPRESS=DEFLATE"}, {}},
        {"Lzw", {"-co", "COMPRESS=LZW", "-co", "TILED=YES"}, {}},
        {"WebP", {"-co", "COMPRESS=WEBP", "-co", "TILED=YES", "-co", "WEBP_LEVEL=95"}, {}},
        {"SixteenBit", {"-ot", "UInt16", "-scale", "0", "255", "0", "65280", "-co", "COMPRESS=LZW"}, {}},
        {"Paletted", {"-co", "COMPRESS=LZW", "-co", "TILED=YES"}, {"-r", "nearest", "2", "4"}, true},
        {"BigTiff", {"-co", "BIGTIFF=YES", "-co", "TILED=YES", "-co", "COMPRESS=DEFLATE"}, {}},
        {"CloudOptimised", {"-of", "COG", "-co", "COMPRESS=DEFLATE", "-co", "BLOCKSIZE=256"}, {}},
        {"InternalOverviews", {"-co", "TILED=YES", "-co", "COMPRESS=DEFLATE"}, {"-r", "average", "2", "4", "8"}},
        {"ExternalOvr", {"-co", "TILED=YES", "-co", "COMPRESS=DEFLATE"}, {"-ro", "-r", "average", "2", "4", "8"}},
        {"ErdasAuxWithSpill",
         {"-co", "TILED=YES"},
         {"-ro", "--config", "USE_RRD", "YES", "--config", "USE_SPILL", "YES", "-r", "average", "2", "4", "8"}},
    };
    return forms;
}

// Whether GDAL's programs are at hand (and this GDAL writes WebP, for that form).
inline bool haveGdalPrograms()
{
    return !QStandardPaths::findExecutable("gdal_translate").isEmpty()
           && !QStandardPaths::findExecutable("gdaladdo").isEmpty();
}

// Runs one of GDAL's programs on its own, without our process's configuration; the error
// output when it fails, empty when it worked.
inline QString runGdalProgram(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + ' ' + arguments.join(' ') + ": " + QString::fromLocal8Bit(p.readAll());
    return {};
}

// Writes the picture (three bands, or one paletted band) of size x size pixels, north up, over
// a square of `side` metres whose top-left corner is at (left, top). Plain GTiff, uncompressed.
inline bool writeQuadrants(const QString& path, int size, bool paletted, double left = 500000.0,
                           double top = 5400000.0, double side = 1000.0)
{
    GDALDriverH gtiff = GDALGetDriverByName("GTiff");
    if (!gtiff)
        return false;
    const int bands = paletted ? 1 : 3;
    GDALDatasetH ds = GDALCreate(gtiff, path.toUtf8().constData(), size, size, bands, GDT_Byte, nullptr);
    if (!ds)
        return false;
    double transform[6] = {left, side / size, 0.0, top, 0.0, -side / size};
    GDALSetGeoTransform(ds, transform);
    static const unsigned char colours[4][3] = {{220, 0, 0}, {0, 200, 0}, {0, 0, 220}, {220, 220, 0}};
    if (paletted) {
        GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
        for (short i = 0; i < 4; ++i) {
            const GDALColorEntry e{colours[i][0], colours[i][1], colours[i][2], 255};
            GDALSetColorEntry(table, i, &e);
        }
        GDALSetRasterColorTable(GDALGetRasterBand(ds, 1), table);
        GDALDestroyColorTable(table);
    }
    std::vector<unsigned char> row(size_t(size) * bands);
    std::uint32_t grain = 12345;
    bool ok = true;
    for (int r = 0; r < size && ok; ++r) {
        for (int c = 0; c < size; ++c) {
            const int quadrant = (r >= size / 2) * 2 + (c >= size / 2);
            grain = grain * 1664525u + 1013904223u;
            const int shade = int(grain >> 28) - 8; // -8..7, a photo's grain
            for (int b = 0; b < bands; ++b)
                row[size_t(c) * bands + b] =
                    paletted ? (unsigned char)quadrant
                             : (unsigned char)std::clamp(int(colours[quadrant][b]) + shade + 16, 0, 255);
        }
        ok = GDALDatasetRasterIO(ds, GF_Write, 0, r, size, 1, row.data(), size, 1, GDT_Byte, bands, nullptr, bands,
                                 size_t(size) * bands, 1)
             == CE_None;
    }
    GDALClose(ds);
    return ok;
}

// Makes `form` of the picture at `picture` (written by writeQuadrants) as `path`, and its twin
// (its full-size pixels as GDAL reads them, stored with deflate, no overviews) as `twin`; the
// error when it failed, empty otherwise.
// `twinOptions`: further gdal_translate options of the twin (another place: "-a_ullr" ...).
inline QString makeForm(const RasterForm& form, const QString& picture, const QString& path, const QString& twin,
                        const QStringList& twinOptions = {})
{
    if (QString e = runGdalProgram("gdal_translate", QStringList{"-q"} + form.translate + QStringList{picture, path});
        !e.isEmpty())
        return e;
    if (!form.overviews.isEmpty()) {
        // Options first, then the file, then the levels (the trailing numbers).
        QStringList options = form.overviews, levels;
        while (!options.isEmpty() && !options.last().isEmpty() && options.last().at(0).isDigit())
            levels.prepend(options.takeLast());
        if (QString e = runGdalProgram("gdaladdo", QStringList{"-q"} + options + QStringList{path} + levels);
            !e.isEmpty())
            return e;
    }
    return runGdalProgram("gdal_translate",
                          QStringList{"-q", "-co", "COMPRESS=DEFLATE"} + twinOptions + QStringList{path, twin});
}

// One colour, three bands, `size` pixels square; placed over (left, top) and `side` metres when
// `side` is not 0, else without a transform.
inline bool writeFlat(const QString& path, int size, unsigned char red, unsigned char green, unsigned char blue,
                      double left = 0, double top = 0, double side = 0)
{
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), size, size, 3, GDT_Byte,
                                 nullptr);
    if (!ds)
        return false;
    if (side != 0) {
        double transform[6] = {left, side / size, 0.0, top, 0.0, -side / size};
        GDALSetGeoTransform(ds, transform);
    }
    const unsigned char colour[3] = {red, green, blue};
    for (int b = 0; b < 3; ++b)
        GDALFillRaster(GDALGetRasterBand(ds, b + 1), colour[b], 0);
    GDALClose(ds);
    return true;
}

// In `folder`: a red raster "rrrrrrrrrrrrrr.tif" whose ERDAS ".aux" (with a spill file) names,
// in place of its own spill file, one of a green raster in `folder`/../E (same length, patched
// in the ".aux"); GDAL by itself draws it green whole. The raster's path, or empty on failure.
inline QString writeSpillNamedElsewhere(const QString& folder, double left = 0, double top = 0, double side = 0,
                                        QString* error = nullptr)
{
    QDir().mkpath(folder);
    QDir().mkpath(folder + "/../E");
    const QString raster = folder + "/rrrrrrrrrrrrrr.tif", other = folder + "/../E/rrrrrrrrr.tif";
    if (!writeFlat(raster, 512, 220, 0, 0, left, top, side) || !writeFlat(other, 512, 0, 220, 0, left, top, side))
        return {};
    for (const QString& f : {raster, other})
        if (const QString e = runGdalProgram("gdaladdo", {"-q", "-ro", "--config", "USE_RRD", "YES", "--config",
                                                          "USE_SPILL", "YES", f, "2", "4", "8"});
            !e.isEmpty()) {
            if (error)
                *error = e;
            return {};
        }
    QFile aux(folder + "/rrrrrrrrrrrrrr.aux");
    if (!aux.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = aux.readAll();
    aux.close();
    if (!bytes.contains("rrrrrrrrrrrrrr.axe"))
        return {};
    bytes.replace("rrrrrrrrrrrrrr.axe", "../E/rrrrrrrrr.axe");
    if (!aux.open(QIODevice::WriteOnly | QIODevice::Truncate) || aux.write(bytes) != bytes.size())
        return {};
    return raster;
}

} // namespace vxtest
