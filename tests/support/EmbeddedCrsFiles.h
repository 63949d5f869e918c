#pragma once
// Rasters that carry a coordinate system inside their own bytes, as ESRI's software writes
// them: a GeoTIFF whose projected-system citation holds a whole definition ("ESRI PE String =
// ..."), which GDAL hands to PROJ as it stands, and an ERDAS ".aux" beside a GeoTIFF whose
// projection entry holds one. With a definition naming grids elsewhere, PROJ (in GDAL's own
// contexts) opens that file while the raster's system is read. And JPEG 2000 files as GDAL
// writes them, whose GML names a system without an EPSG code by a reference into the file's
// own GML dictionary, with that GML changed at will. Links GDAL, libgeotiff and libtiff.
#include "Common/GdalOpenScope.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <geotiffio.h>
#include <geovalues.h>
#include <xtiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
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

// The WKT GDAL writes into a raster of EPSG code `code`; empty when PROJ has none.
inline std::string epsgWkt(int code)
{
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    std::string wkt;
    char* text = nullptr;
    if (OSRImportFromEPSG(srs, code) == OGRERR_NONE && OSRExportToWkt(srs, &text) == OGRERR_NONE && text)
        wkt = text;
    CPLFree(text);
    OSRDestroySpatialReference(srs);
    return wkt;
}

// Overviews of `raster` at 2 and 4 in an ERDAS ".aux" beside it, as "gdaladdo -ro --config
// USE_RRD YES <raster> 2 4" writes them: named "<raster without its suffix>.aux", its texts
// the names of its layers ("<name>.aux(:Layer_1:_ss_2_)") and of the resampling. False when
// GDAL wrote none.
inline bool writeOverviewAux(const QString& raster)
{
    GDALAllRegister();
    const QFileInfo info(raster);
    const QString aux = info.dir().filePath(info.completeBaseName() + ".aux");
    {
        const GdalOpenScope own(raster, GdalOpenScope::Kind::Raster);
        CPLSetThreadLocalConfigOption("USE_RRD", "YES");
        GDALDatasetH ds = GDALOpen(raster.toUtf8().constData(), GA_ReadOnly);
        int levels[] = {2, 4};
        const bool built = ds && GDALBuildOverviews(ds, "NEAREST", 2, levels, 0, nullptr, nullptr, nullptr) == CE_None;
        if (ds)
            GDALClose(ds);
        CPLSetThreadLocalConfigOption("USE_RRD", nullptr);
        if (!built)
            return false;
    }
    QFile written(aux);
    return written.open(QIODevice::ReadOnly) && written.readAll().contains(".aux(:Layer_1:_ss_2_)");
}

// The custom system of the files GDAL writes with a GML dictionary: a transverse Mercator no
// EPSG code names.
inline const char* const kCustomTmerc =
    "+proj=tmerc +lat_0=0 +lon_0=19.5 +k=0.9993 +x_0=500000 +y_0=-5300000 +ellps=GRS80 +units=m +no_defs";

// The boxes in `bytes` (a JPEG 2000 file, or the content of a box of boxes): each box's type
// and content. GDAL writes no box of 4 GB or more.
inline std::vector<std::pair<std::string, std::string>> jpeg2000Boxes(const std::string& bytes)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::size_t length = 0;
        for (std::size_t i = 0; i < 4; ++i)
            length = (length << 8) | std::uint8_t(bytes[at + i]);
        if (length < 8 || length > bytes.size() - at)
            break;
        found.emplace_back(bytes.substr(at + 4, 4), bytes.substr(at + 8, length - 8));
        at += length;
    }
    return found;
}

inline std::string jpeg2000Box(const std::string& type, const std::string& content)
{
    const std::size_t length = content.size() + 8;
    return std::string{char(length >> 24), char(length >> 16), char(length >> 8), char(length)} + type + content;
}

// The GML of a JPEG 2000 file GDAL wrote (its coverage and its dictionary, by the labels GDAL
// gives them) handed to `change`, and the file written again with the changed GML in the box
// where GDAL put it. False when the file holds no such GML.
inline bool changeJpeg2000Gml(const QString& path,
                              const std::function<void(std::string& coverage, std::string& dictionary)>& change)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::string bytes = file.readAll().toStdString();
    file.close();
    std::string written;
    bool changed = false;
    for (const auto& [type, content] : jpeg2000Boxes(bytes)) {
        std::string coverage, dictionary;
        for (const auto& [innerType, inner] : type == "asoc" ? jpeg2000Boxes(content) : decltype(jpeg2000Boxes(content)){}) {
            const auto parts = innerType == "asoc" ? jpeg2000Boxes(inner) : decltype(jpeg2000Boxes(inner)){};
            if (parts.size() != 2 || parts[0].first != "lbl " || parts[1].first != "xml ")
                continue;
            const std::string label = parts[0].second.c_str(), xml = parts[1].second.c_str();
            if (label == "gml.root-instance")
                coverage = xml;
            else if (label == "CRSDictionary.gml")
                dictionary = xml;
        }
        if (coverage.empty()) {
            written += jpeg2000Box(type, content);
            continue;
        }
        change(coverage, dictionary);
        // Each label and document ended by a NUL, as GDAL writes them.
        const auto text = [](const std::string& t) { return t + std::string(1, '\0'); };
        const auto labelled = [&text](const std::string& label, const std::string& xml) {
            return jpeg2000Box("asoc", jpeg2000Box("lbl ", text(label)) + jpeg2000Box("xml ", text(xml)));
        };
        written += jpeg2000Box("asoc", jpeg2000Box("lbl ", text("gml.data")) + labelled("gml.root-instance", coverage)
                                           + (dictionary.empty() ? std::string()
                                                                 : labelled("CRSDictionary.gml", dictionary)));
        changed = true;
    }
    if (!changed || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(written.data(), qint64(written.size())) == qint64(written.size());
}

// A 64 x 64 RGB JPEG 2000 written by GDAL's JP2OpenJPEG driver (losslessly), in `system` (a
// PROJ string or an authority code), over the square of side `side` whose top-left corner is
// (`left`, `top`): red rows above the middle, blue rows below. `options` are the driver's
// ("GMLJP2V2_DEF=YES", "GeoJP2=NO", "GMLJP2=NO"...). GDAL numbers the entries of the GML
// dictionaries it writes on from the last one in a process, while its GML always names the
// entry "ogrcrs1": with `firstOfItsProcess` the file is as a process writes its first one (as
// gdal_translate writes every file), its entries numbered from 1 again; without, as a process
// writes the files after it. False when it cannot be written.
inline bool writeGdalJpeg2000(const QString& path, const char* system, const QStringList& options = {},
                              double left = 500000, double top = 500640, double side = 640,
                              bool firstOfItsProcess = true)
{
    GDALAllRegister();
    GDALDriverH jp2 = GDALGetDriverByName("JP2OpenJPEG");
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", 64, 64, 3, GDT_Byte, nullptr);
    if (!jp2 || !mem)
        return false;
    double transform[6] = {left, side / 64, 0.0, top, 0.0, -side / 64};
    GDALSetGeoTransform(mem, transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRSetFromUserInput(srs, system);
    GDALSetSpatialRef(mem, srs);
    OSRDestroySpatialReference(srs);
    std::vector<unsigned char> band(64 * 64);
    bool filled = true;
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < 64 * 64; ++i)
            band[std::size_t(i)] = (b == 0 && i < 32 * 64) || (b == 2 && i >= 32 * 64) ? 220 : 0;
        filled = filled && GDALRasterIO(GDALGetRasterBand(mem, b + 1), GF_Write, 0, 0, 64, 64, band.data(), 64, 64,
                                        GDT_Byte, 0, 0) == CE_None;
    }
    if (!filled) {
        GDALClose(mem);
        return false;
    }
    std::vector<QByteArray> bytes{"QUALITY=100", "REVERSIBLE=YES"};
    for (const QString& o : options)
        bytes.push_back(o.toUtf8());
    std::vector<const char*> list;
    for (const QByteArray& b : bytes)
        list.push_back(b.constData());
    list.push_back(nullptr);
    GDALDatasetH out = GDALCreateCopy(jp2, path.toUtf8().constData(), mem, FALSE, const_cast<char**>(list.data()),
                                      nullptr, nullptr);
    GDALClose(mem);
    if (!out)
        return false;
    GDALClose(out);
    bool hasDictionary = false;
    if (firstOfItsProcess && !changeJpeg2000Gml(path, [&](std::string&, std::string& d) { hasDictionary = !d.empty(); }))
        return true; // no GML
    if (!firstOfItsProcess || !hasDictionary)
        return true;
    return changeJpeg2000Gml(path, [](std::string&, std::string& dictionary) {
        const std::string id = "\"ogrcrs";
        long first = -1;
        for (std::size_t at = dictionary.find(id); at != std::string::npos; at = dictionary.find(id, at + 1)) {
            const long n = std::strtol(dictionary.c_str() + at + id.size(), nullptr, 10);
            first = first < 0 ? n : std::min(first, n);
        }
        std::string renumbered;
        std::size_t from = 0;
        for (std::size_t at = dictionary.find(id); at != std::string::npos; at = dictionary.find(id, from)) {
            char* end = nullptr;
            const long n = std::strtol(dictionary.c_str() + at + id.size(), &end, 10);
            renumbered += dictionary.substr(from, at - from) + id + std::to_string(n - first + 1);
            from = std::size_t(end - dictionary.c_str());
        }
        dictionary = renumbered + dictionary.substr(from);
    });
}

} // namespace vxtest
