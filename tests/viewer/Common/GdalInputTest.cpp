// A user's raster or vector file is read only by the drivers of the format its suffix names:
// GDAL's virtual formats, named .tif or .kml, would otherwise fetch the URLs or read the files
// they name. Nor may the files GDAL opens beside a raster (overviews, masks, ".aux" files)
// reach anything: the process has no such driver at all. The port below proves that nothing
// connects; each fixture is first shown to connect (or to read a file) when GDAL has the
// driver of the fixture's document for the time of the proof.
#include "Common/GdalInput.h"
#include "Common/RegularFile.h"

#include "support/RemoteRasterDocuments.h"
#include "support/WatchedPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

namespace {

// The whole run of `use` with GDAL's drivers of virtual documents registered and its network
// file systems open, as GDAL has them unless told otherwise; all closed again afterwards.
void withVirtualDrivers(const std::function<void()>& use)
{
    GdalInput::registerDrivers();
    const std::pair<void (*)(), const char*> virtualDrivers[] = {
        {GDALRegister_VRT, "VRT"}, {RegisterOGRVRT, "OGR_VRT"}, {GDALRegister_WMS, "WMS"}};
    for (const auto& [registerDriver, name] : virtualDrivers)
        registerDriver();
    const QByteArray allowed = CPLGetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", "");
    CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", nullptr);
    use();
    CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", allowed.constData());
    for (const auto& [registerDriver, name] : virtualDrivers)
        if (GDALDriverH driver = GDALGetDriverByName(name)) {
            GDALDeregisterDriver(driver);
            GDALDestroyDriver(driver);
        }
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray rasterVrtOf(const QString& source)
{
    return QStringLiteral("<VRTDataset rasterXSize=\"4\" rasterYSize=\"4\">\n"
                          " <VRTRasterBand dataType=\"Byte\" band=\"1\">\n"
                          "  <SimpleSource><SourceFilename relativeToVRT=\"0\">%1</SourceFilename>\n"
                          "   <SourceBand>1</SourceBand></SimpleSource>\n"
                          " </VRTRasterBand>\n</VRTDataset>\n")
        .arg(source)
        .toUtf8();
}

// Shows the bytes of any file as pixels.
QByteArray rawVrtOf(const QString& file)
{
    return QStringLiteral("<VRTDataset rasterXSize=\"8\" rasterYSize=\"1\">\n"
                          " <VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
                          "  <SourceFilename relativetoVRT=\"0\">%1</SourceFilename>\n"
                          "  <ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset><LineOffset>8</LineOffset>\n"
                          " </VRTRasterBand>\n</VRTDataset>\n")
        .arg(file)
        .toUtf8();
}

QByteArray vectorVrtOf(const QString& source)
{
    return QStringLiteral("<OGRVRTDataSource>\n <OGRVRTLayer name=\"marks\">\n"
                          "  <SrcDataSource>%1</SrcDataSource>\n </OGRVRTLayer>\n</OGRVRTDataSource>\n")
        .arg(source)
        .toUtf8();
}

// GDAL's own choice of driver, among `allowed` when given.
GDALDatasetH openAnyDriver(const QString& path, unsigned kind, const char* const* allowed = nullptr)
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpenEx(path.toUtf8().constData(), kind | GDAL_OF_READONLY, allowed, nullptr, nullptr);
    CPLPopErrorHandler();
    return ds;
}

// What the viewer asks of a raster and what GDAL may do for it: a reduced picture of the
// whole, each overview, the mask, the reference system, the files that make the dataset.
void readAsTheViewerDoes(GDALDatasetH ds)
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    const int size = GDALGetRasterXSize(ds);
    std::vector<unsigned char> pixels(64 * 64);
    (void)GDALRasterIO(band, GF_Read, 0, 0, size, size, pixels.data(), 64, 64, GDT_Byte, 0, 0);
    for (int i = 0; i < GDALGetOverviewCount(band); ++i)
        if (GDALRasterBandH overview = GDALGetOverview(band, i))
            (void)GDALRasterIO(overview, GF_Read, 0, 0, 64, 64, pixels.data(), 64, 64, GDT_Byte, 0, 0);
    if (GDALGetMaskFlags(band) != GMF_ALL_VALID)
        (void)GDALRasterIO(GDALGetMaskBand(band), GF_Read, 0, 0, size, size, pixels.data(), 64, 64, GDT_Byte, 0, 0);
    (void)GDALGetSpatialRef(ds);
    CSLDestroy(GDALGetFileList(ds));
    CPLPopErrorHandler();
}

void openAndClose(const QString& path, GdalInput::Kind kind, QString* why)
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GdalInput::open(path, kind, 0, why);
    CPLPopErrorHandler();
    if (ds)
        GDALClose(ds);
    ASSERT_EQ(ds, nullptr) << path.toStdString();
}

} // namespace

TEST(GdalInput, VirtualDocumentsUnderOurSuffixesMakeNoConnection)
{
    QTemporaryDir dir;
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const QString url = QStringLiteral("/vsicurl/http://127.0.0.1:%1/").arg(port.port());
    CPLSetConfigOption("GDAL_HTTP_TIMEOUT", "5");
    CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", "0");
    const QString raster = dir.filePath("ortho.tif");
    write(raster, rasterVrtOf(url + "tile.tif"));
    const QString markers = dir.filePath("marks.kml");
    write(markers, vectorVrtOf(url + "marks.kml"));

    // The fixtures do reach the port when GDAL picks the driver.
    withVirtualDrivers([&] {
        const char* const virtualOnly[] = {"VRT", "OGR_VRT", nullptr};
        for (const auto& [path, kind] : {std::pair{raster, GDAL_OF_RASTER}, std::pair{markers, GDAL_OF_VECTOR}}) {
            if (GDALDatasetH ds = openAnyDriver(path, kind, virtualOnly)) {
                // A VRT opens its source when its pixels or a layer's features are first asked for.
                if (kind == GDAL_OF_RASTER)
                    readAsTheViewerDoes(ds);
                else if (GDALDatasetGetLayerCount(ds) > 0)
                    OGR_L_GetFeatureCount(GDALDatasetGetLayer(ds, 0), TRUE);
                GDALClose(ds);
            }
        }
    });
    const int baseline = port.connections();
    ASSERT_GE(baseline, 2) << "the unrestricted open should have connected for each fixture";

    QString why;
    openAndClose(raster, GdalInput::Kind::Raster, &why);
    EXPECT_TRUE(why.startsWith(raster)) << why.toStdString();
    openAndClose(markers, GdalInput::Kind::Vector, &why);
    EXPECT_TRUE(why.startsWith(markers)) << why.toStdString();
    // A virtual path given as the file itself is refused before GDAL sees it.
    openAndClose(url + "tile.tif", GdalInput::Kind::Raster, &why);
    EXPECT_TRUE(why.contains("GDAL virtual path")) << why.toStdString();
    EXPECT_EQ(port.connections(), baseline);
    CPLSetConfigOption("GDAL_HTTP_TIMEOUT", nullptr);
    CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", nullptr);
}

TEST(GdalInput, AVirtualRasterShowsNoOtherFileAsPixels)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.txt");
    write(secret, "password");
    const QString raster = dir.filePath("secret.tif");
    write(raster, rawVrtOf(secret));
    withVirtualDrivers([&] {
        GDALDatasetH any = openAnyDriver(raster, GDAL_OF_RASTER);
        ASSERT_NE(any, nullptr) << "GDAL's own choice reads the other file";
        GDALClose(any);
    });
    QString why;
    openAndClose(raster, GdalInput::Kind::Raster, &why);
    EXPECT_TRUE(why.contains("GTiff")) << why.toStdString();
}

struct Refused {
    const char* name;
    const char* file;
    GdalInput::Kind kind;
    const char* says;
};

TEST(GdalInput, RefusesWhatIsNoFileOfItsSuffixUnopened)
{
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.tif")).constData(), 0600), 0);
    write(dir.filePath("plain.vrt"), rasterVrtOf(dir.filePath("x.tif")));
    write(dir.filePath("plain.png"), "\x89PNG");
    write(dir.filePath("text.shp"), "not a shapefile");
    QDir(dir.path()).mkdir("folder.kml");
    const Refused cases[] = {
        {"pipe: its open would wait for a writer", "pipe.tif", GdalInput::Kind::Raster, "not a regular file"},
        {"a virtual raster", "plain.vrt", GdalInput::Kind::Raster, "a GDAL virtual dataset is not opened"},
        {"a suffix we do not read", "plain.png", GdalInput::Kind::Raster, "names no raster format"},
        {"a raster suffix read as markers", "pipe.tif", GdalInput::Kind::Vector, "not a regular file"},
        {"bytes of another format", "text.shp", GdalInput::Kind::Vector, "ESRI Shapefile"},
        {"folder", "folder.kml", GdalInput::Kind::Vector, "not a regular file"},
        {"missing", "none.jpg", GdalInput::Kind::Raster, "no such file"},
    };
    for (const Refused& c : cases) {
        const QString path = dir.filePath(c.file);
        QString why;
        openAndClose(path, c.kind, &why);
        EXPECT_TRUE(why.startsWith(path) || why.contains(path)) << c.name << ": " << why.toStdString();
        EXPECT_TRUE(why.contains(c.says)) << c.name << ": " << why.toStdString();
    }
    EXPECT_EQ(notARegularFileText("/d/p.mis"),
              "Unable to open file: /d/p.mis\nIt is not a regular file (a pipe, a device or a folder)");
}

TEST(GdalInput, OpensFilesWrittenByGdalUnderAnySuffixCase)
{
    QTemporaryDir dir;
    GdalInput::registerDrivers();
    const QString tif = dir.filePath("Ortho.TIF");
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("GTiff"), tif.toUtf8().constData(), 4, 4, 1, GDT_UInt16, nullptr);
    ASSERT_NE(out, nullptr);
    GDALClose(out);
    const QString kml = dir.filePath("Żnin marks.kml");
    out = GDALCreate(GDALGetDriverByName("KML"), kml.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(out, nullptr);
    GDALDatasetCreateLayer(out, "marks", nullptr, wkbPoint, nullptr);
    GDALClose(out);
    for (const auto& [path, kind] : {std::pair{tif, GdalInput::Kind::Raster}, std::pair{kml, GdalInput::Kind::Vector}}) {
        QString why;
        GDALDatasetH ds = GdalInput::open(path, kind, 0, &why);
        EXPECT_NE(ds, nullptr) << why.toStdString();
        if (ds)
            GDALClose(ds);
    }
}

namespace {

// A real GeoTIFF of size x size grey pixels, tiled and compressed, its tiles left unwritten:
// a few hundred bytes on disk.
void writeSparseGeoTiff(const QString& path, int size)
{
    GdalInput::registerDrivers();
    const char* options[] = {"TILED=YES", "COMPRESS=DEFLATE", "SPARSE_OK=TRUE", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), size, size, 1, GDT_Byte,
                                 const_cast<char**>(options));
    ASSERT_NE(ds, nullptr);
    double transform[6] = {512000, 8000.0 / size, 0, 5405000, 0, -8000.0 / size};
    GDALSetGeoTransform(ds, transform);
    GDALClose(ds);
}

struct Sidecar {
    const char* name;
    const char* suffix; // after the raster's own name
    QByteArray (*document)(int port);
    bool provenHostile; // the document connects when GDAL has its driver
};

} // namespace

TEST(GdalInput, FilesBesideARasterReachNothing)
{
    CPLSetConfigOption("GDAL_HTTP_TIMEOUT", "5");
    CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", "0");
    const Sidecar cases[] = {
        {"overviews that are a VRT of a URL", ".ovr", [](int port) { return remoteraster::vrt(port, 512); }, true},
        {"overviews that are a WMS", ".ovr", [](int port) { return remoteraster::wms(port, 512); }, true},
        {"a mask that is a VRT of a URL", ".msk",
         [](int port) {
             // GDAL takes a mask file's flags from its metadata.
             return remoteraster::vrt(port, 1024).replace(
                 "<VRTRasterBand", "<Metadata><MDI key=\"INTERNAL_MASK_FLAGS_1\">2</MDI></Metadata>\n <VRTRasterBand");
         },
         true},
        {"an .aux that is a VRT of a URL", ".aux", [](int port) { return remoteraster::vrt(port, 512); }, false},
        {"an .aux.xml whose reference system is a URL", ".aux.xml",
         [](int port) {
             return QStringLiteral("<PAMDataset>\n <SRS>http://127.0.0.1:%1/crs.wkt</SRS>\n"
                                   " <Metadata><MDI key=\"source\">http://127.0.0.1:%1/</MDI></Metadata>\n"
                                   "</PAMDataset>\n")
                 .arg(port)
                 .toUtf8();
         },
         false},
    };
    for (const Sidecar& c : cases) {
        QTemporaryDir dir;
        const QString raster = dir.filePath("Żnin ortho.tif");
        writeSparseGeoTiff(raster, 1024);
        // Each run its own port: GDAL remembers the URLs that failed.
        WatchedPort before;
        write(raster + c.suffix, c.document(before.port()));
        withVirtualDrivers([&] {
            if (GDALDatasetH ds = openAnyDriver(raster, GDAL_OF_RASTER)) {
                readAsTheViewerDoes(ds);
                GDALClose(ds);
            }
        });
        if (c.provenHostile)
            EXPECT_GT(before.connections(), 0) << c.name << ": the fixture should connect when GDAL has its driver";

        WatchedPort port;
        write(raster + c.suffix, c.document(port.port()));
        QString why;
        GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster, 0, &why);
        ASSERT_NE(ds, nullptr) << c.name << ": " << why.toStdString();
        readAsTheViewerDoes(ds);
        GDALClose(ds);
        EXPECT_EQ(port.connections(), 0) << c.name;
    }
    // Nor does a network path open, whatever names it.
    WatchedPort port;
    VSIStatBufL stat;
    const QByteArray url = QStringLiteral("/vsicurl/http://127.0.0.1:%1/a.tif").arg(port.port()).toUtf8();
    EXPECT_NE(VSIStatL(url.constData(), &stat), 0);
    EXPECT_EQ(VSIFOpenL(url.constData(), "rb"), nullptr);
    EXPECT_EQ(port.connections(), 0);
    CPLSetConfigOption("GDAL_HTTP_TIMEOUT", nullptr);
    CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", nullptr);
}
