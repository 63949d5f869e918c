#pragma once
// Rasters that carry a coordinate system inside their own bytes, as ESRI's software writes
// them: a GeoTIFF whose projected-system citation holds a whole definition ("ESRI PE String =
// ..."), which GDAL hands to PROJ as it stands, and an ERDAS ".aux" beside a GeoTIFF whose
// projection entry holds one. With a definition naming grids elsewhere, PROJ (in GDAL's own
// contexts) opens that file while the raster's system is read. Links GDAL, libgeotiff and
// libtiff.
#include "Common/GdalOpenScope.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gdal.h>
#include <geotiffio.h>
#include <geovalues.h>
#include <xtiffio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vxtest {

// A geographic system whose datum shifts through the grids `file`; GDAL 3.6 hands it to PROJ,
// which opens the file to learn the grid. With an empty `file`, the same system without grids.
inline std::string gridsDefinition(const QString& file)
{
    const std::string grids = file.isEmpty() ? std::string()
                                             : ",EXTENSION[\"PROJ4_GRIDS\",\"" + file.toStdString() + "\"]";
    return "GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.3]" + grids
           + "],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
}

// A 64 x 64 TIFF at (630000, 480000), one metre pixels, open for its keys to be set; null
// when it cannot be made.
inline TIFF* openPlacedTiff(const QString& path)
{
    TIFF* tif = XTIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return nullptr;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 64);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 64);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    double scale[3] = {1, 1, 0};
    double tie[6] = {0, 0, 0, 630000, 480000, 0};
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    return tif;
}

// The pixels of an openPlacedTiff, a gradient, and the file closed; false when a row failed.
inline bool writeGradientAndClose(TIFF* tif)
{
    std::vector<unsigned char> row(64, 0);
    bool ok = true;
    for (int r = 0; r < 64 && ok; ++r) {
        std::fill(row.begin(), row.end(), static_cast<unsigned char>(r * 4));
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(r), 0) == 1;
    }
    XTIFFClose(tif);
    return ok;
}

// A 64 x 64 GeoTIFF at (630000, 480000), one metre pixels, its values a gradient, whose keys
// say "user-defined model" with `definition` as the ESRI citation of its projected system.
inline bool writeEsriCitedGeoTiff(const QString& path, const std::string& definition)
{
    TIFF* tif = openPlacedTiff(path);
    if (!tif)
        return false;
    GTIF* keys = GTIFNew(tif);
    GTIFKeySet(keys, GTModelTypeGeoKey, TYPE_SHORT, 1, KvUserDefined);
    GTIFKeySet(keys, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    const std::string citation = "ESRI PE String = " + definition;
    GTIFKeySet(keys, PCSCitationGeoKey, TYPE_ASCII, 0, citation.c_str());
    GTIFWriteKeys(keys);
    GTIFFree(keys);
    return writeGradientAndClose(tif);
}

// The same GeoTIFF, its keys holding each of `texts` as a citation of a key of its own (key
// ids from 5000 up), written as raw key tags: many more texts than a real file holds, for the
// judge's bounds.
inline bool writeGeoTiffWithCitations(const QString& path, const std::vector<std::string>& texts)
{
    std::vector<uint16_t> directory{1, 1, 0, uint16_t(texts.size())};
    std::string ascii;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        directory.insert(directory.end(), {uint16_t(5000 + i), TIFFTAG_GEOASCIIPARAMS, uint16_t(texts[i].size() + 1),
                                           uint16_t(ascii.size())});
        ascii += texts[i] + "|";
        if (ascii.size() > 65535)
            return false;
    }
    TIFF* tif = openPlacedTiff(path);
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_GEOKEYDIRECTORY, uint32_t(directory.size()), directory.data());
    TIFFSetField(tif, TIFFTAG_GEOASCIIPARAMS, ascii.c_str());
    return writeGradientAndClose(tif);
}

// `count` small geographic systems of their own, each an ESRI citation: their flattening
// differs by the index and `salt`, so no other run has judged them.
inline std::vector<std::string> distinctCitations(int count, double salt)
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(QStringLiteral("ESRI PE String = GEOGCS[\"g%1\",DATUM[\"d%1\",SPHEROID[\"s%1\",6378137,%2]],"
                                       "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]")
                            .arg(i)
                            .arg(298.0 + i / 10000.0 + salt, 0, 'f', 9)
                            .toStdString());
    return texts;
}

// An ERDAS ".aux" beside `raster` (named "<raster>.aux", its dependent file the raster, of
// the raster's `size` x `size` pixels) that gives it a projected system, its ESRI definition replaced by `definition` (padded with
// spaces to the length GDAL wrote, which must hold it).
inline bool writeAuxWithEsriDefinition(const QString& raster, const std::string& definition, int size = 64)
{
    GDALAllRegister();
    const QString aux = raster + ".aux";
    const QByteArray dependent = "DEPENDENT_FILE=" + QFileInfo(raster).fileName().toUtf8();
    const char* options[] = {"AUX=YES", dependent.constData(), nullptr};
    // GDAL reopens the file it creates by its name: an open of the program's drivers only
    // inside an open of that file (Common/GdalOpenScope.h).
    const GdalOpenScope own(aux, GdalOpenScope::Kind::Raster);
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("HFA"), aux.toUtf8().constData(), size, size, 1, GDT_Byte, const_cast<char**>(options));
    if (!ds)
        return false;
    // A long name leaves room for the definition put in its place.
    const std::string written = "PROJCS[\"" + std::string(400, 'x')
                                + "\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                                  "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
                                  "PROJECTION[\"Mercator\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\","
                                  "0.0],PARAMETER[\"Central_Meridian\",0.0],PARAMETER[\"Standard_Parallel_1\",0.0],"
                                  "UNIT[\"Meter\",1.0]]";
    GDALSetProjection(ds, written.c_str());
    GDALClose(ds);
    QFile file(aux);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype start = bytes.indexOf("PROJCS[\"xxxx");
    const qsizetype end = start < 0 ? -1 : bytes.indexOf('\0', start);
    if (end < 0 || qsizetype(definition.size()) > end - start)
        return false;
    QByteArray replacement = QByteArray::fromStdString(definition);
    replacement.append(QByteArray(end - start - replacement.size(), ' '));
    bytes.replace(start, end - start, replacement);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace vxtest
