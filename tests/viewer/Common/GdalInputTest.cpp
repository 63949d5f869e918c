// A user's raster or vector file is read only by the drivers of the format its suffix names:
// GDAL's virtual formats, named .tif or .kml, would otherwise fetch the URLs or read the files
// they name. The port below proves that nothing connects; each fixture is first shown to
// connect (or to read a file) when GDAL may choose its driver itself.
#include "Common/GdalInput.h"
#include "Common/RegularFile.h"

#include "support/WatchedPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

namespace {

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

GDALDatasetH openAnyDriver(const QString& path, unsigned kind)
{
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpenEx(path.toUtf8().constData(), kind | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    CPLPopErrorHandler();
    return ds;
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
    for (const auto& [path, kind] : {std::pair{raster, GDAL_OF_RASTER}, std::pair{markers, GDAL_OF_VECTOR}}) {
        if (GDALDatasetH ds = openAnyDriver(path, kind)) {
            // The vector VRT opens its source when a layer is first asked for.
            if (GDALDatasetGetLayerCount(ds) > 0)
                OGR_L_GetFeatureCount(GDALDatasetGetLayer(ds, 0), TRUE);
            GDALClose(ds);
        }
    }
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
    GDALDatasetH any = openAnyDriver(raster, GDAL_OF_RASTER);
    ASSERT_NE(any, nullptr) << "GDAL's own choice reads the other file";
    GDALClose(any);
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
    write(dir.filePath("text.shp"), "not a shapefile");
    QDir(dir.path()).mkdir("folder.kml");
    const Refused cases[] = {
        {"pipe: its open would wait for a writer", "pipe.tif", GdalInput::Kind::Raster, "not a regular file"},
        {"a suffix we do not read", "plain.vrt", GdalInput::Kind::Raster, "names no raster format"},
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
    GDALAllRegister();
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
