// A user's raster or vector file is read only by the drivers of the format its suffix names:
// GDAL's virtual formats, named .tif or .kml, would otherwise fetch the URLs or read the files
// they name. Nor may the files GDAL opens beside a raster (overviews, masks, ".aux" files, world
// files) or the files they name reach anything: the process has no such driver, GDAL's network
// file systems and standard streams open nothing whatever a name ends in, and locally only
// regular files open, so a pipe beside a raster or named by its sidecar holds nothing. The port below proves that
// nothing connects; each fixture is first shown to connect (or to read a file) when GDAL is as
// it is by itself, or as the viewer had it before its file systems were guarded.
#include "Common/CrsDefinition.h"
#include "Common/GdalInput.h"
#include "Common/GdalOpenScope.h"
#include "Common/PamSidecar.h"
#include "Common/RegularFile.h"

#include "support/EmbeddedCrsFiles.h"
#include "support/HostileFiles.h"
#include "support/NamedDatasets.h"
#include "support/OpenedFiles.h"
#include "support/PlainTempDir.h"
#include "support/RemoteRasterDocuments.h"
#include "support/WatchedPort.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_http.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <ogr_srs_api.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// The run of `use` with GDAL's own file systems and HTTP requests, as GDAL has them unless
// told otherwise: with the viewer's drivers and the value its network guard once was (network
// names ending in none of "{no network access}"'s words refused), or, with `virtualDrivers`,
// with GDAL's drivers of virtual documents and of URLs registered and nothing refused. All as
// the viewer has it again afterwards.
void withoutTheGuard(bool virtualDrivers, const std::function<void()>& use)
{
    GdalInput::registerDrivers();
    GdalOpenScope::unguardDrivers();
    // GDAL installs its own file systems again at their next use.
    VSICleanupFileManager();
    CPLHTTPSetFetchCallback(nullptr, nullptr);
    const std::pair<void (*)(), const char*> virtualOnes[] = {
        {GDALRegister_VRT, "VRT"}, {RegisterOGRVRT, "OGR_VRT"}, {GDALRegister_WMS, "WMS"}, {GDALRegister_HTTP, "HTTP"}};
    if (virtualDrivers)
        for (const auto& [registerDriver, name] : virtualOnes)
            registerDriver();
    CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", virtualDrivers ? nullptr : "{no network access}");
    use();
    CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", nullptr);
    for (const auto& [registerDriver, name] : virtualOnes)
        if (GDALDriverH driver = GDALGetDriverByName(name)) {
            GDALDeregisterDriver(driver);
            GDALDestroyDriver(driver);
        }
    VSICurlClearCache();
    GdalInput::registerDrivers();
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
    std::ignore = GDALRasterIO(band, GF_Read, 0, 0, size, size, pixels.data(), 64, 64, GDT_Byte, 0, 0);
    for (int i = 0; i < GDALGetOverviewCount(band); ++i)
        if (GDALRasterBandH overview = GDALGetOverview(band, i))
            std::ignore = GDALRasterIO(overview, GF_Read, 0, 0, 64, 64, pixels.data(), 64, 64, GDT_Byte, 0, 0);
    if (GDALGetMaskFlags(band) != GMF_ALL_VALID)
        std::ignore =
            GDALRasterIO(GDALGetMaskBand(band), GF_Read, 0, 0, size, size, pixels.data(), 64, 64, GDT_Byte, 0, 0);
    double transform[6];
    (void)GDALGetGeoTransform(ds, transform);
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
    withoutTheGuard(true, [&] {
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
    withoutTheGuard(true, [&] {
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
// a few hundred bytes on disk. Without a georeference it is placed by a world file beside it.
void writeSparseGeoTiff(const QString& path, int size, bool georeferenced = true)
{
    GdalInput::registerDrivers();
    const char* options[] = {"TILED=YES", "COMPRESS=DEFLATE", "SPARSE_OK=TRUE", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), size, size, 1, GDT_Byte,
                                 const_cast<char**>(options));
    ASSERT_NE(ds, nullptr);
    double transform[6] = {512000, 8000.0 / size, 0, 5405000, 0, -8000.0 / size};
    if (georeferenced)
        GDALSetGeoTransform(ds, transform);
    GDALClose(ds);
}

// A PAM sidecar that names the raster's overviews.
QByteArray overviewsNamedBy(const QString& name)
{
    return QStringLiteral("<PAMDataset>\n <Metadata domain=\"OVERVIEWS\">\n"
                          "  <MDI key=\"OVERVIEW_FILE\">%1</MDI>\n </Metadata>\n</PAMDataset>\n")
        .arg(name.toHtmlEscaped())
        .toUtf8();
}

// GDAL's network file systems, each reaching a port on 127.0.0.1 under the endpoints below,
// and a bare URL: a name that ends in `ending`.
struct NetworkName {
    const char* fileSystem;
    QString (*name)(int port, const QString& ending);
};

const NetworkName kNetworkNames[] = {
    {"vsicurl", [](int p, const QString& e) { return QStringLiteral("/vsicurl/http://127.0.0.1:%1/o/").arg(p) + e; }},
    {"vsicurl_streaming",
     [](int p, const QString& e) { return QStringLiteral("/vsicurl_streaming/http://127.0.0.1:%1/o/").arg(p) + e; }},
    {"vsicurl?",
     [](int p, const QString& e) { return QStringLiteral("/vsicurl?url=http://127.0.0.1:%1/q/").arg(p) + e; }},
    {"vsis3", [](int, const QString& e) { return "/vsis3/bucket/o/" + e; }},
    {"vsis3_streaming", [](int, const QString& e) { return "/vsis3_streaming/bucket/o/" + e; }},
    {"vsigs", [](int, const QString& e) { return "/vsigs/bucket/o/" + e; }},
    {"vsigs_streaming", [](int, const QString& e) { return "/vsigs_streaming/bucket/o/" + e; }},
    {"vsiaz", [](int, const QString& e) { return "/vsiaz/container/o/" + e; }},
    {"vsiaz_streaming", [](int, const QString& e) { return "/vsiaz_streaming/container/o/" + e; }},
    {"vsiadls", [](int, const QString& e) { return "/vsiadls/container/o/" + e; }},
    {"vsioss", [](int, const QString& e) { return "/vsioss/bucket/o/" + e; }},
    {"vsioss_streaming", [](int, const QString& e) { return "/vsioss_streaming/bucket/o/" + e; }},
    {"vsiswift", [](int, const QString& e) { return "/vsiswift/container/o/" + e; }},
    {"vsiswift_streaming", [](int, const QString& e) { return "/vsiswift_streaming/container/o/" + e; }},
    {"vsiwebhdfs",
     [](int p, const QString& e) {
         return QStringLiteral("/vsiwebhdfs/http://127.0.0.1:%1/webhdfs/v1/o/").arg(p) + e;
     }},
    {"bare URL", [](int p, const QString& e) { return QStringLiteral("http://127.0.0.1:%1/o/").arg(p) + e; }},
};

// The words GDAL made of the network guard's former value, "{no network access}", and a name
// ending as a raster's does.
const char* const kEndings[] = {"{no", "network", "access}", "a.tif"};

// The cloud services' endpoints at `port` on 127.0.0.1, without signing, for the life of
// this object; GDAL gives up on a closed connection at once.
class Endpoints {
public:
    explicit Endpoints(int port)
    {
        const QByteArray at = "127.0.0.1:" + QByteArray::number(port);
        m_options = {{"AWS_S3_ENDPOINT", at},
                     {"AWS_HTTPS", "NO"},
                     {"AWS_VIRTUAL_HOSTING", "FALSE"},
                     {"AWS_NO_SIGN_REQUEST", "YES"},
                     {"CPL_GS_ENDPOINT", "http://" + at + "/"},
                     {"GS_NO_SIGN_REQUEST", "YES"},
                     {"AZURE_STORAGE_CONNECTION_STRING",
                      "DefaultEndpointsProtocol=http;AccountName=account;AccountKey=a2V5;BlobEndpoint=http://" + at
                          + "/account"},
                     {"OSS_ENDPOINT", at},
                     {"OSS_HTTPS", "NO"},
                     {"OSS_VIRTUAL_HOSTING", "FALSE"},
                     {"OSS_ACCESS_KEY_ID", "key"},
                     {"OSS_SECRET_ACCESS_KEY", "secret"},
                     {"SWIFT_STORAGE_URL", "http://" + at + "/v1/AUTH_test"},
                     {"SWIFT_AUTH_TOKEN", "token"},
                     {"GDAL_HTTP_TIMEOUT", "5"},
                     {"GDAL_HTTP_MAX_RETRY", "0"}};
        for (const auto& [key, value] : m_options)
            CPLSetConfigOption(key.constData(), value.constData());
    }
    ~Endpoints()
    {
        for (const auto& [key, value] : m_options)
            CPLSetConfigOption(key.constData(), nullptr);
    }
    Endpoints(const Endpoints&) = delete;
    Endpoints& operator=(const Endpoints&) = delete;

private:
    std::vector<std::pair<QByteArray, QByteArray>> m_options;
};

// Everything GDAL may do with a name by itself: look at it, read it, open it as a raster.
void reach(const QString& name)
{
    const QByteArray n = name.toUtf8();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    VSIStatBufL stat;
    std::ignore = VSIStatL(n.constData(), &stat);
    if (VSILFILE* f = VSIFOpenL(n.constData(), "rb")) {
        char byte;
        (void)VSIFReadL(&byte, 1, 1, f);
        VSIFCloseL(f);
    }
    if (GDALDatasetH ds = GDALOpenEx(n.constData(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr))
        GDALClose(ds);
    CPLPopErrorHandler();
}

void readRaster(const QString& path, QString* why = nullptr)
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GdalInput::open(path, GdalInput::Kind::Raster, 0, why);
    CPLPopErrorHandler();
    ASSERT_NE(ds, nullptr) << path.toStdString() << ": " << (why ? why->toStdString() : std::string());
    readAsTheViewerDoes(ds);
    GDALClose(ds);
}

struct Sidecar {
    const char* name;
    const char* suffix; // after the raster's own name
    QByteArray (*document)(int port);
    bool virtualDrivers; // the document connects when GDAL has its driver; else with the viewer's drivers
};

} // namespace

TEST(GdalInput, NoNetworkFileSystemOpensWhateverTheNameEnds)
{
    // Each fixture reaches the port when GDAL is as it is by itself.
    {
        WatchedPort port;
        ASSERT_GT(port.port(), 0);
        const Endpoints endpoints(port.port());
        withoutTheGuard(true, [&] {
            for (const NetworkName& n : kNetworkNames) {
                const int before = port.connections();
                reach(n.name(port.port(), "network"));
                EXPECT_GT(port.connections(), before) << n.fileSystem << ": the fixture should connect";
            }
        });
    }

    QTemporaryDir dir;
    const QString raster = dir.filePath(QString::fromUtf8("Żnin ortho.tif"));
    writeSparseGeoTiff(raster, 1024);
    WatchedPort port;
    const Endpoints endpoints(port.port());
    GdalInput::registerDrivers();
    for (const NetworkName& n : kNetworkNames)
        for (const char* ending : kEndings) {
            const QString name = n.name(port.port(), QString::fromUtf8(ending));
            const int before = port.connections();
            reach(name);
            // Named as the raster's overviews by its sidecar.
            write(raster + ".aux.xml", overviewsNamedBy(name));
            readRaster(raster);
            EXPECT_EQ(port.connections(), before) << name.toStdString();
        }
    // Nor do the standard streams: a sidecar naming GDAL's standard input would wait on it.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const QByteArray redirected = "/vsistdout_redirect/" + QFile::encodeName(dir.filePath("out"));
    for (const char* stream : {"/vsistdin/", "/vsistdin?buffer_limit=1", "/vsistdout/", redirected.constData()}) {
        VSILFILE* f = VSIFOpenL(stream, std::strstr(stream, "out") ? "wb" : "rb");
        EXPECT_EQ(f, nullptr) << stream;
        if (f)
            VSIFCloseL(f);
    }
    CPLPopErrorHandler();
    // Nor do GDAL's own requests of a URL (drivers that fetch one, a reference system named by one).
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLHTTPResult* answer =
        CPLHTTPFetch(QStringLiteral("http://127.0.0.1:%1/o/network").arg(port.port()).toUtf8().constData(), nullptr);
    CPLPopErrorHandler();
    ASSERT_NE(answer, nullptr);
    EXPECT_NE(answer->nStatus, 0);
    CPLHTTPDestroyResult(answer);
    EXPECT_EQ(port.connections(), 0);
}

TEST(GdalInput, FilesBesideARasterReachNothing)
{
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
        {"an .aux.xml naming overviews at a URL ending in \"network\"", ".aux.xml",
         [](int port) { return overviewsNamedBy(QStringLiteral("/vsicurl/http://127.0.0.1:%1/o/network").arg(port)); },
         false},
        {"an .aux.xml naming overviews at a URL ending in \"access}\"", ".aux.xml",
         [](int port) { return overviewsNamedBy(QStringLiteral("/vsicurl/http://127.0.0.1:%1/o/access}").arg(port)); },
         false},
        {"an .aux.xml naming overviews at a bare URL", ".aux.xml",
         [](int port) { return overviewsNamedBy(QStringLiteral("http://127.0.0.1:%1/o/ortho.tif").arg(port)); }, true},
    };
    for (const Sidecar& c : cases) {
        QTemporaryDir dir;
        const QString raster = dir.filePath(QString::fromUtf8("Żnin ortho.tif"));
        writeSparseGeoTiff(raster, 1024);
        // Each run its own port: GDAL remembers the URLs that failed.
        {
            WatchedPort before;
            const Endpoints endpoints(before.port());
            write(raster + c.suffix, c.document(before.port()));
            withoutTheGuard(c.virtualDrivers, [&] {
                CPLPushErrorHandler(CPLQuietErrorHandler);
                GDALDatasetH ds = GDALOpenEx(raster.toUtf8().constData(), GDAL_OF_RASTER | GDAL_OF_READONLY,
                                             nullptr, nullptr, nullptr);
                CPLPopErrorHandler();
                if (ds) {
                    readAsTheViewerDoes(ds);
                    GDALClose(ds);
                }
            });
            EXPECT_GT(before.connections(), 0) << c.name << ": the fixture should connect";
        }

        WatchedPort port;
        const Endpoints endpoints(port.port());
        write(raster + c.suffix, c.document(port.port()));
        readRaster(raster);
        EXPECT_EQ(port.connections(), 0) << c.name;
    }
}

// A pipe in the place of a file GDAL opens beside a raster, or named by its sidecar, is not
// opened: the reader never waits for a writer, the raster is read from its own pixels, and
// the pipe stays a pipe. A reader that did wait is let go by the watchdog, and the case fails.
TEST(GdalInput, PipesBesideARasterHoldNothing)
{
    struct Piped {
        const char* name;
        const char* pipe;    // after the raster's name, or in place of its suffix when `replacesSuffix`
        const char* sidecar; // a regular sidecar after the raster's name, naming the pipe; or null
        bool georeferenced;
        bool replacesSuffix = false;
    };
    const Piped cases[] = {
        {"the .aux.xml is a pipe", ".aux.xml", nullptr, true},
        {"the .aux is a pipe", ".aux", nullptr, true},
        {"the overviews (.ovr) are a pipe", ".ovr", nullptr, true},
        {"the mask (.msk) is a pipe", ".msk", nullptr, true},
        {"the world file (.tfw) is a pipe", ".tfw", nullptr, false, true},
        {"the .aux.xml names a pipe as the overviews", " overviews", ".aux.xml", true},
    };
    for (const Piped& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString raster = dir.filePath(QString::fromUtf8("Żnin ortho.tif"));
        writeSparseGeoTiff(raster, 1024, c.georeferenced);
        const QString pipe = (c.replacesSuffix ? dir.filePath(QString::fromUtf8("Żnin ortho")) : raster) + c.pipe;
        ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, pipe));
        if (c.sidecar)
            write(raster + c.sidecar, overviewsNamedBy(pipe));
        {
            const vxtest::PipeWatchdog watchdog({pipe});
            readRaster(raster);
            EXPECT_FALSE(watchdog.fired()) << "reading the raster waited in the open of the pipe";
        }
        {
            // The pipe itself, as GDAL takes any name.
            const vxtest::PipeWatchdog watchdog({pipe});
            EXPECT_EQ(VSIFOpenL(pipe.toUtf8().constData(), "rb"), nullptr);
            EXPECT_FALSE(watchdog.fired()) << "the open of the pipe waited";
        }
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe, &what)) << what.toStdString();
    }
}

// Nor is a pipe where GDAL would write (a sidecar it saves) opened for writing: the open fails
// at once and the pipe stays. A writer that did wait for a reader is given one by the watchdog.
TEST(GdalInput, APipeWhereGdalWouldWriteIsNotOpened)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QString::fromUtf8("Żnin ortho.tif.aux.xml"));
    ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, pipe));
    GdalInput::registerDrivers();
    bool held = false;
    {
        const vxtest::PipeWatchdog watchdog({pipe});
        for (const char* mode : {"wb", "ab", "r+b", "w+b"}) {
            CPLPushErrorHandler(CPLQuietErrorHandler);
            VSILFILE* f = VSIFOpenL(pipe.toUtf8().constData(), mode);
            CPLPopErrorHandler();
            EXPECT_EQ(f, nullptr) << mode;
            if (f)
                VSIFCloseL(f);
        }
        held = watchdog.fired();
    }
    EXPECT_FALSE(held) << "the writer waited in the open of the pipe";
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe, &what)) << what.toStdString();
}

// Overviews and masks beside a raster that claim blocks of more than such files hold: GDAL
// would allocate each block whole, whatever a few bytes on disk say. Written by GDAL itself
// (bands interleaved by pixel, so a block holds all of them; tiles left unwritten), the raster
// is refused naming itself; with GDAL's own overviews beside it, it opens.
TEST(GdalInput, OverviewsAndMasksClaimingHugeBlocksAreNotRead)
{
    struct Claim {
        const char* name;
        const char* suffix;
        int size;
        int bands;
        const char* says;
    };
    const Claim cases[] = {
        {"overviews of 2000 bands by pixel", ".ovr", 512, 2000, "its overviews claim blocks of 125 MB"},
        {"a mask of 100 bands by pixel", ".msk", 1024, 100, "its mask claims blocks of 100 MB"},
    };
    for (const Claim& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString raster = dir.filePath(QString::fromUtf8("Żnin ortho.tif"));
        writeSparseGeoTiff(raster, 1024);
        const char* options[] = {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "INTERLEAVE=PIXEL",
                                 "SPARSE_OK=TRUE", nullptr};
        const char* maskOptions[] = {"TILED=YES", "BLOCKXSIZE=1024", "BLOCKYSIZE=1024", "INTERLEAVE=PIXEL",
                                     "SPARSE_OK=TRUE", nullptr};
        GDALDatasetH side = GDALCreate(GDALGetDriverByName("GTiff"), (raster + c.suffix).toUtf8().constData(), c.size,
                                       c.size, c.bands, GDT_Byte,
                                       const_cast<char**>(QByteArray(c.suffix) == ".msk" ? maskOptions : options));
        ASSERT_NE(side, nullptr);
        // GDAL takes a mask file's flags from its metadata.
        GDALSetMetadataItem(side, "INTERNAL_MASK_FLAGS_1", "2", nullptr);
        GDALClose(side);
        EXPECT_LT(QFileInfo(raster + c.suffix).size(), 1024 * 1024);
        QString why;
        openAndClose(raster, GdalInput::Kind::Raster, &why);
        EXPECT_TRUE(why.startsWith(raster + ": " + c.says)) << why.toStdString();
    }
    QTemporaryDir dir;
    const QString raster = dir.filePath("ortho.tif");
    writeSparseGeoTiff(raster, 1024);
    std::optional<GdalOpenScope> own(std::in_place, raster, GdalOpenScope::Kind::Raster);
    GDALDatasetH ds = GDALOpen(raster.toUtf8().constData(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    int levels[] = {2, 4, 8};
    ASSERT_EQ(GDALBuildOverviews(ds, "AVERAGE", 3, levels, 0, nullptr, nullptr, nullptr), CE_None);
    GDALClose(ds);
    own.reset();
    ASSERT_TRUE(QFile::exists(raster + ".ovr"));
    readRaster(raster);
}

namespace {

// Where GDAL's reader of an ".aux.xml" (its PAM) finds a system, as a document of `text` (XML
// escaped) in that place beside the raster's transform; `readHere` when GDAL itself reads a
// system from there (shown with a plain WKT), the others texts it never reads as one.
struct SidecarPlace {
    const char* name;
    QString document; // %1: the text, %2: the transform's element
    bool readHere;
};

QString sidecarIn(const SidecarPlace& place, const QString& text, const QString& transform)
{
    return QString(place.document).arg(text.toHtmlEscaped(), transform);
}

std::vector<SidecarPlace> sidecarPlaces()
{
    const QString gcps = "<GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"19\" Y=\"50\"/>"
                         "<GCP Id=\"2\" Pixel=\"256\" Line=\"0\" X=\"20\" Y=\"50\"/>"
                         "<GCP Id=\"3\" Pixel=\"0\" Line=\"256\" X=\"19\" Y=\"49\"/>";
    const QString esri = "<GeodataXform><SpatialReference><WKT>%1</WKT></SpatialReference></GeodataXform>";
    return {
        {"the SRS element", "<PAMDataset>%2<SRS>%1</SRS></PAMDataset>", true},
        {"the SRS element with GDAL's own axis mapping",
         "<PAMDataset>%2<SRS dataAxisToSRSAxisMapping=\"2,1\">%1</SRS></PAMDataset>", true},
        {"an SRS attribute of the document", "<PAMDataset SRS=\"%1\">%2</PAMDataset>", true},
        {"the control points' Projection attribute", "<PAMDataset>%2<GCPList Projection=\"%1\">" + gcps + "</GCPList></PAMDataset>",
         true},
        {"the control points' Projection element",
         "<PAMDataset>%2<GCPList><Projection>%1</Projection>" + gcps + "</GCPList></PAMDataset>", true},
        {"an ESRI transform in the xml:ESRI domain",
         "<PAMDataset>%2<Metadata domain=\"xml:ESRI\" format=\"xml\">" + esri + "</Metadata></PAMDataset>", true},
        {"an ESRI transform's WKT attribute",
         "<PAMDataset>%2<Metadata domain=\"xml:ESRI\" format=\"xml\"><GeodataXform><SpatialReference WKT=\"%1\"/>"
         "</GeodataXform></Metadata></PAMDataset>",
         true},
        {"an ESRI transform encoded in a metadata item",
         "<PAMDataset>%2<Metadata domain=\"xml:ESRI\"><MDI key=\"x\">" + QString(esri).toHtmlEscaped()
             + "</MDI></Metadata></PAMDataset>",
         false},
        {"nested in another element", "<PAMDataset>%2<Other><SRS>%1</SRS></Other></PAMDataset>", false},
        {"a subdataset's", "<PAMDataset>%2<Subdataset name=\"s\"><PAMDataset><SRS>%1</SRS></PAMDataset></Subdataset>"
                           "</PAMDataset>",
         false},
        {"a band's", "<PAMDataset>%2<PAMRasterBand band=\"1\"><SRS>%1</SRS><Metadata domain=\"xml:ESRI\" format=\"xml\">"
                     + esri + "</Metadata></PAMRasterBand></PAMDataset>",
         false},
    };
}

} // namespace

// GDAL's reader of a raster's ".aux.xml" hands the system it finds in any of several places
// (an element or an attribute, of the document or of its control points, an ESRI transform in
// a metadata domain it parses again) to its own parser, which reads a "DICT:" entry from a
// dictionary of the author's choice (in the working directory, or out of GDAL's data folder by
// "../") and a file by its name, and hands PROJ the grids a WKT names: a pipe froze the window.
// Each place is first shown to give GDAL a system when it is as it is by itself. With the guard,
// every one of them, holding a dictionary entry, a file's name or a WKT whose grids are the
// pipe, opens the raster placed by the sidecar's transform (or control points), with no system
// and nothing said of one; nothing waits, and the pipe stays a pipe. A reader that did wait is let go by the
// watchdog, and the case fails.
TEST(GdalInput, NoSidecarSpellingGivesGdalASystem)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("grids.fifo");
    VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::Pipe, fifo);
    const QString grids = QString::fromStdString(vxtest::gridsDefinition(fifo));
    write(dir.filePath("d.csv"), "1," + grids.toUtf8() + "\n");
    GdalInput::registerDrivers();
    const char* found = CPLFindFile("gdal", "header.dxf");
    const QString data = found ? QFileInfo(QString::fromUtf8(found)).absolutePath() : QStringLiteral("/usr/share/gdal");
    const QString climbing = "DICT:" + QDir(data).relativeFilePath(dir.filePath("d.csv")) + ",1";
    ASSERT_TRUE(climbing.startsWith("DICT:../")) << climbing.toStdString();
    const QString transform = "<GeoTransform>600000, 2, 0, 400000, 0, -2</GeoTransform>";
    const QString raster = dir.filePath(QString::fromUtf8("Żnin ortho.tif"));
    writeSparseGeoTiff(raster, 256, false);

    const std::vector<SidecarPlace> places = sidecarPlaces();
    const QString plain = QString::fromStdString(vxtest::gridsDefinition({}));
    withoutTheGuard(false, [&] {
        for (const SidecarPlace& place : places) {
            if (!place.readHere)
                continue;
            SCOPED_TRACE(place.name);
            write(raster + ".aux.xml", sidecarIn(place, plain, transform).toUtf8());
            GDALDatasetH ds = openAnyDriver(raster, GDAL_OF_RASTER);
            ASSERT_NE(ds, nullptr);
            EXPECT_TRUE(GDALGetSpatialRef(ds) || GDALGetGCPSpatialRef(ds)) << "GDAL reads no system from here";
            GDALClose(ds);
        }
    });

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const SidecarPlace& place : places)
        for (const QString& text : {QStringLiteral("DICT:d.csv,1"), climbing, dir.filePath("d.csv"), grids}) {
            SCOPED_TRACE(std::string(place.name) + ": " + text.toStdString());
            write(raster + ".aux.xml", sidecarIn(place, text, transform).toUtf8());
            QString why, withoutSystem = "unset";
            {
                const vxtest::PipeWatchdog watchdog({fifo});
                CPLPushErrorHandler(CPLQuietErrorHandler);
                GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster, 0, &why, &withoutSystem);
                EXPECT_NE(ds, nullptr) << why.toStdString();
                if (ds) {
                    // The sidecar was read: the raster is placed by its control points where
                    // it has them, else by its transform.
                    const bool controlPoints = place.document.contains("<GCPList");
                    double t[6] = {};
                    EXPECT_EQ(GDALGetGCPCount(ds), controlPoints ? 3 : 0);
                    if (!controlPoints) {
                        EXPECT_EQ(GDALGetGeoTransform(ds, t), CE_None);
                        EXPECT_EQ(t[0], 600000.0);
                        EXPECT_EQ(t[5], -2.0);
                    }
                    readAsTheViewerDoes(ds);
                    EXPECT_EQ(GDALGetSpatialRef(ds), nullptr);
                    EXPECT_EQ(GDALGetGCPSpatialRef(ds), nullptr);
                    GDALClose(ds);
                }
                CPLPopErrorHandler();
                EXPECT_FALSE(watchdog.fired()) << "opening the raster waited in the open of the pipe";
            }
            EXPECT_TRUE(withoutSystem.isEmpty()) << withoutSystem.toStdString();
            QString what;
            EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();
        }
    ASSERT_TRUE(QDir::setCurrent(before));
}

namespace {

// What the program asks GDAL of a raster and its bands, as text: the transform, the control
// points, and per band the colour interpretation, no-data value, statistics and colour table.
QString factsOf(GDALDatasetH ds)
{
    QString facts;
    double t[6] = {};
    if (GDALGetGeoTransform(ds, t) == CE_None)
        facts += QStringLiteral("transform %1 %2 %3 %4 %5 %6\n").arg(t[0]).arg(t[1]).arg(t[2]).arg(t[3]).arg(t[4]).arg(t[5]);
    for (int i = 0; i < GDALGetGCPCount(ds); ++i) {
        const GDAL_GCP& p = GDALGetGCPs(ds)[i];
        facts += QStringLiteral("point %1 %2 %3 %4 %5\n").arg(p.dfGCPPixel).arg(p.dfGCPLine).arg(p.dfGCPX).arg(p.dfGCPY).arg(p.dfGCPZ);
    }
    for (int b = 1; b <= GDALGetRasterCount(ds); ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        int hasNoData = 0, hasMin = 0, hasMax = 0;
        const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
        const double min = GDALGetRasterMinimum(band, &hasMin);
        const double max = GDALGetRasterMaximum(band, &hasMax);
        facts += QStringLiteral("band %1 %2 no-data %3 min %4 max %5\n")
                     .arg(b)
                     .arg(GDALGetColorInterpretationName(GDALGetRasterColorInterpretation(band)))
                     .arg(hasNoData ? QString::number(noData) : QStringLiteral("none"))
                     .arg(hasMin ? QString::number(min) : QStringLiteral("none"))
                     .arg(hasMax ? QString::number(max) : QStringLiteral("none"));
        if (GDALColorTableH table = GDALGetRasterColorTable(band))
            for (int i = 0; i < GDALGetColorEntryCount(table); ++i) {
                const GDALColorEntry* e = GDALGetColorEntry(table, i);
                facts += QStringLiteral("colour %1 %2 %3 %4\n").arg(e->c1).arg(e->c2).arg(e->c3).arg(e->c4);
            }
    }
    return facts;
}

} // namespace

// What the program reads of an ".aux.xml" reaches GDAL as the file gave it: the transform or
// the control points, and per band its colour interpretation, no-data value (a NaN too), colour
// table and the statistics its values are scaled by, whatever spelling GDAL's reader takes (an
// attribute for an element, a later band element of the same number, numbers with blanks).
// GDAL as it is by itself reads the same of the file's own text; only what the program does
// not ask for is gone (metadata, a band's description, the control points' names). A document
// GDAL cannot read is none to either: the raster opens with its own transform.
TEST(GdalInput, TheSidecarGdalReadsHoldsWhatTheProgramUses)
{
    QTemporaryDir dir;
    GdalInput::registerDrivers();
    const QString gcps = "<GCPList><GCP Id=\"a\" Info=\"b\" Pixel=\"0.5\" Line=\"1\" X=\"19\" Y=\"50\"/>"
                         "<GCP Pixel=\"256\" Line=\"0\" X=\"20\" Y=\"50\" GCPZ=\"7\"/><Other/></GCPList>";
    const QString bands =
        " <PAMRasterBand band=\"1\"><ColorInterp>Red</ColorInterp><NoDataValue>7</NoDataValue></PAMRasterBand>\n"
        " <PAMRasterBand band=\"1\" ColorInterp=\"Blue\"><Description>x</Description>\n"
        "  <Metadata><MDI key=\"STATISTICS_MINIMUM\">120</MDI><MDI key=\"statistics_maximum\">4000.5</MDI>"
        "<MDI key=\"STATISTICS_MEAN\">9</MDI></Metadata>\n"
        " </PAMRasterBand>\n"
        " <PAMRasterBand band=\"2\"><NoDataValue le_hex_equiv=\"000000000000F87F\">nan</NoDataValue>\n"
        "  <ColorTable><Entry c1=\"1\" c2=\"2\" c3=\"3\" c4=\"4\"/><Other/><Entry c1=\"5\"/></ColorTable></PAMRasterBand>\n"
        " <PAMRasterBand band=\"9\"><ColorInterp>Red</ColorInterp></PAMRasterBand>\n";
    const struct {
        const char* name;
        QString document;
    } cases[] = {
        {"a transform", "<PAMDataset>\n <GeoTransform> 6.0e5,  0.25,0, 4.0e5,0,-0.25 </GeoTransform>\n"
                        " <Metadata><MDI key=\"AREA_OR_POINT\">Point</MDI></Metadata>\n" + bands + "</PAMDataset>\n"},
        {"control points", "<PAMDataset GeoTransform=\"1,2,3,4,5,6\">" + gcps + bands + "</PAMDataset>"},
        {"a document GDAL cannot read", "<PAMDataset><GeoTransform>1,2,3,4,5,6</GeoTransform>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString raster = dir.filePath("bands.tif");
        QFile::remove(raster);
        GDALDatasetH made =
            GDALCreate(GDALGetDriverByName("GTiff"), raster.toUtf8().constData(), 16, 16, 2, GDT_UInt16, nullptr);
        ASSERT_NE(made, nullptr);
        double own[6] = {500000, 1, 0, 500000, 0, -1};
        GDALSetGeoTransform(made, own);
        GDALClose(made);
        write(raster + ".aux.xml", c.document.toUtf8());
        QString asItIs;
        withoutTheGuard(false, [&] {
            GDALDatasetH ds = openAnyDriver(raster, GDAL_OF_RASTER);
            ASSERT_NE(ds, nullptr);
            asItIs = factsOf(ds);
            GDALClose(ds);
        });
        // GDAL read the values of the document, not the raster's own.
        if (c.document.contains("</PAMDataset>")) {
            EXPECT_TRUE(asItIs.contains("band 1 Blue no-data 7 min 120 max 4000.5\nband 2 Palette no-data nan"))
                << asItIs.toStdString();
            EXPECT_TRUE(asItIs.contains(c.document.contains("GCPList") ? "point 256 0 20 50 7" : "transform 600000 0.25"))
                << asItIs.toStdString();
        }
        QString why;
        GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster, 0, &why);
        ASSERT_NE(ds, nullptr) << why.toStdString();
        EXPECT_EQ(factsOf(ds), asItIs);
        EXPECT_EQ(GDALGetMetadataItem(ds, "AREA_OR_POINT", nullptr), nullptr);
        EXPECT_STREQ(GDALGetDescription(GDALGetRasterBand(ds, 1)), "");
        for (int i = 0; i < GDALGetGCPCount(ds); ++i)
            EXPECT_STREQ(GDALGetGCPs(ds)[i].pszInfo, "");
        GDALClose(ds);
    }
}

// On the thread of the application's events (the window's), a raster whose systems take PROJ
// a while to judge (systems of their own, never judged before in this process) is opened while
// the events go on: one posted before the open is handled before the open returns.
TEST(GdalInput, TheApplicationsEventsGoOnWhileARasterOpens)
{
    QTemporaryDir dir;
    const QString raster = dir.filePath("slow.tif");
    const double salt = double(QDateTime::currentMSecsSinceEpoch() % 100000) / 1e7;
    ASSERT_TRUE(vxtest::writeGeoTiffWithCitations(raster, vxtest::distinctCitations(30, salt)));
    // Every thread of the application's pool busy, as with conversions under way: the raster
    // neither waits for one nor comes back to the events' thread.
    QThreadPool* const pool = QThreadPool::globalInstance();
    const int busy = pool->maxThreadCount();
    QSemaphore started, release;
    for (int i = 0; i < busy; ++i)
        pool->start([&] {
            started.release();
            release.acquire();
        });
    ASSERT_TRUE(started.tryAcquire(busy, 20000));
    bool handled = false;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        handled = true;
        EXPECT_FALSE(opened);
    });
    // Opened, or refused by the bound of the wait's work on a slow machine: either way after
    // the event.
    GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster);
    opened = true;
    release.release(busy);
    pool->waitForDone();
    if (ds)
        GDALClose(ds);
    EXPECT_TRUE(handled) << "the events waited for the open";
    QCoreApplication::processEvents(); // the wait is over
}

// Rasters opened one after another while the window's input waits (the files of one action)
// share one bound for judging their systems, not one each: ten GeoTIFFs whose keys hold
// hundreds of systems never judged before are opened until the bound is spent, and the others
// are refused at once, each by the bound (refusedForTime), without a text judged more. When
// the events are handled again the wait is over: its refusals are said once, naming them all,
// and the next action has the bound afresh, the texts judged before costing nothing.
TEST(GdalInput, RastersOpenedInOneWaitShareOneBoundAndAreSaidOnce)
{
    QCoreApplication::processEvents(); // no wait under way
    QTemporaryDir dir;
    const double salt = double(QDateTime::currentMSecsSinceEpoch() % 100000) / 1e7;
    QStringList rasters;
    for (int i = 0; i < 10; ++i) {
        const QString raster = dir.filePath(QStringLiteral("ortho %1.tif").arg(i));
        ASSERT_TRUE(vxtest::writeGeoTiffWithCitations(raster, vxtest::distinctCitations(400, salt + i / 100.0)));
        rasters << raster;
    }
    QStringList said;
    GdalInput::setHoldReporter([&](const QString& text) { said << text; });
    QStringList refused;
    for (const QString& raster : rasters) {
        QString why;
        CPLPushErrorHandler(CPLQuietErrorHandler);
        GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster, 0, &why);
        CPLPopErrorHandler();
        if (ds) {
            GDALClose(ds);
            EXPECT_FALSE(GdalInput::refusedForTime(raster));
            continue;
        }
        EXPECT_TRUE(GdalInput::refusedForTime(raster)) << why.toStdString();
        EXPECT_TRUE(why.contains("were not all judged within 3 s of PROJ's work, what the files opened together "
                                 "may take while they hold the window"))
            << why.toStdString();
        refused << raster;
    }
    ASSERT_FALSE(refused.isEmpty()) << "4000 systems judged within the bound";
    EXPECT_TRUE(said.isEmpty());
    QCoreApplication::processEvents();
    GdalInput::setHoldReporter({});
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().endsWith(refused.join(", "))) << said.first().toStdString();
    EXPECT_FALSE(GdalInput::refusedForTime(refused.first()));
    // A new wait: the first raster's systems, all judged, cost nothing.
    if (refused.first() != rasters.first()) {
        GDALDatasetH ds = GdalInput::open(rasters.first(), GdalInput::Kind::Raster);
        EXPECT_NE(ds, nullptr);
        if (ds)
            GDALClose(ds);
        QCoreApplication::processEvents();
    }
}

// A plain grid name is PROJ's own data: GDAL's contexts look for it in PROJ's directories
// only, never in the working directory, where a folder handed over may hold a pipe of that
// name. The raster is read, its system (its GeoTIFF's ESRI citation) converted to WGS 84 (PROJ
// then opens the grids), and nothing waits.
// The overviews "gdaladdo -ro --config USE_RRD YES r.tif 2 4" writes beside a GeoTIFF of
// EPSG:2180, in an ERDAS ".aux" whose texts are names ("r.aux(:Layer_1:_ss_2_)"): the judge
// handed them to PROJ, which looked each up in its database, seconds on a busy machine, and
// the window refused the raster past its bound. Names are not handed to PROJ: the raster opens
// with its system and the overviews of its ".aux" while the bound is spent already, no text of
// its files asking PROJ for any work.
TEST(GdalInput, AnOverviewAuxOfNamesAsksPROJForNoWork)
{
    QTemporaryDir dir;
    GdalInput::registerDrivers();
    const QString raster = dir.filePath("r.tif");
    writeSparseGeoTiff(raster, 64);
    {
        const GdalOpenScope own(raster, GdalOpenScope::Kind::Raster);
        GDALDatasetH ds = GDALOpen(raster.toUtf8().constData(), GA_Update);
        ASSERT_NE(ds, nullptr);
        ASSERT_EQ(GDALSetProjection(ds, vxtest::epsgWkt(2180).c_str()), CE_None);
        GDALClose(ds);
    }
    ASSERT_TRUE(vxtest::writeOverviewAux(raster));
    CrsDefinition::TimeBudget spent(std::chrono::milliseconds(0));
    QString why, withoutSystem, system;
    int overviews = -1;
    // Off the thread of the events, an open draws on the thread's budget.
    std::thread([&] {
        const CrsDefinition::BudgetInUse use(&spent);
        GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster, 0, &why, &withoutSystem);
        if (!ds)
            return;
        overviews = GDALGetOverviewCount(GDALGetRasterBand(ds, 1));
        if (withoutSystem.isEmpty())
            system = QString::fromUtf8(GDALGetProjectionRef(ds));
        GDALClose(ds);
    }).join();
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_TRUE(withoutSystem.isEmpty()) << withoutSystem.toStdString();
    EXPECT_EQ(spent.refusals(), 0);
    EXPECT_EQ(overviews, 2);
    EXPECT_TRUE(system.contains(R"(AUTHORITY["EPSG","2180"]])")) << system.toStdString();
}

TEST(GdalInput, APlainGridNameIsNotLookedForInTheWorkingDirectory)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("site_grid");
    VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::Pipe, fifo);
    const QString raster = dir.filePath("site.tif");
    GdalInput::registerDrivers();
    ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(raster, vxtest::gridsDefinition("@null,site_grid")));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        const vxtest::PipeWatchdog watchdog({fifo});
        GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster);
        EXPECT_NE(ds, nullptr);
        if (ds) {
            OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
            OSRImportFromEPSG(wgs84, 4326);
            OGRSpatialReferenceH system = GDALGetSpatialRef(ds);
            EXPECT_NE(system, nullptr);
            if (system)
                if (OGRCoordinateTransformationH t = OCTNewCoordinateTransformation(system, wgs84))
                    OCTDestroyCoordinateTransformation(t);
            OSRDestroySpatialReference(wgs84);
            GDALClose(ds);
        }
        EXPECT_FALSE(watchdog.fired()) << "PROJ waited in the open of the pipe in the working directory";
    }
    ASSERT_TRUE(QDir::setCurrent(before));
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();
}

// GDAL reads a raster's system from the raster's own files too: an ESRI definition in a
// GeoTIFF's citation key, or in the projection entry of an ERDAS ".aux" beside it, goes to
// PROJ as it stands, and PROJ opened the grids it names: a pipe held the reader. Such a file
// is refused by name like a sidecar: the raster is not opened, the message names it and the
// file, nothing waits, the pipe stays a pipe. The same definitions without files are read.
TEST(GdalInput, SystemsInsideTheRastersFilesNamingFilesRefuseTheRaster)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("grids.fifo");
    VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::Pipe, fifo);
    GdalInput::registerDrivers();
    // A "|" ends a key text in the key texts, but libgeotiff hands out a key by its offset and
    // count: one inside a quoted name is part of the definition GDAL reads.
    const auto barred = [](std::string definition) {
        const std::string datum = "DATUM[\"d\"";
        if (const std::size_t at = definition.find(datum); at != std::string::npos)
            definition.replace(at, datum.size(), "DATUM[\"d|x\"");
        return definition;
    };
    for (const int kind : {0, 1, 2}) {
        const bool inAux = kind == 2;
        SCOPED_TRACE(inAux       ? "the ESRI definition of the .aux beside it"
                     : kind == 1 ? "the GeoTIFF's own citation, a bar in a name"
                                 : "the GeoTIFF's own citation");
        const QString raster =
            dir.filePath(QString::fromUtf8(inAux ? "Żnin aux.tif" : kind == 1 ? "Żnin barred.tif" : "Żnin cited.tif"));
        if (inAux) {
            writeSparseGeoTiff(raster, 64, false);
            ASSERT_TRUE(vxtest::writeAuxWithEsriDefinition(raster, vxtest::gridsDefinition(fifo)));
        } else {
            const std::string definition = vxtest::gridsDefinition(fifo);
            ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(raster, kind == 1 ? barred(definition) : definition));
        }
        QString why;
        {
            const vxtest::PipeWatchdog watchdog({fifo});
            openAndClose(raster, GdalInput::Kind::Raster, &why);
            EXPECT_FALSE(watchdog.fired()) << "opening the raster waited in the open of the pipe";
        }
        const QString carrier = inAux ? raster + ".aux" : raster;
        EXPECT_TRUE(why.startsWith(raster + ": not opened: " + carrier + ": its coordinate system names \"" + fifo))
            << why.toStdString();
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();

        // Without the grids the same files are read, with their system.
        QFile::remove(raster);
        QFile::remove(raster + ".aux");
        if (inAux) {
            writeSparseGeoTiff(raster, 64, false);
            ASSERT_TRUE(vxtest::writeAuxWithEsriDefinition(raster, vxtest::gridsDefinition({})));
        } else {
            const std::string definition = vxtest::gridsDefinition({});
            ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(raster, kind == 1 ? barred(definition) : definition));
        }
        GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster, 0, &why);
        ASSERT_NE(ds, nullptr) << why.toStdString();
        EXPECT_NE(GDALGetSpatialRef(ds), nullptr);
        GDALClose(ds);
    }
    // The ".aux" GDAL writes with a raster's overviews (pixel blocks and their lists beside the
    // entries looked at) is read, its overviews with it.
    const QString raster = dir.filePath("overviews.tif");
    writeSparseGeoTiff(raster, 1024);
    CPLSetConfigOption("USE_RRD", "YES");
    {
        const GdalOpenScope own(raster, GdalOpenScope::Kind::Raster);
        GDALDatasetH writer = GDALOpen(raster.toUtf8().constData(), GA_ReadOnly);
        ASSERT_NE(writer, nullptr);
        int levels[] = {2, 4};
        EXPECT_EQ(GDALBuildOverviews(writer, "NEAREST", 2, levels, 0, nullptr, nullptr, nullptr), CE_None);
        GDALClose(writer);
    }
    CPLSetConfigOption("USE_RRD", nullptr);
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("overviews.aux")));
    QString why;
    GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster, 0, &why);
    ASSERT_NE(ds, nullptr) << why.toStdString();
    EXPECT_EQ(GDALGetOverviewCount(GDALGetRasterBand(ds, 1)), 2);
    GDALClose(ds);
}

// A system that no system is built from (a cut definition, a dictionary entry) is not read,
// wherever the raster's own files carry it: GDAL reads a GeoTIFF's keys only when asked for
// its system, so the GeoTIFF opens and is drawn, and is not asked; GDAL reads an ERDAS
// ".aux"'s ESRI definition as it opens it, so the ".aux" is left out and the raster opens
// without it. Either way the open says so, naming the file and the text.
TEST(GdalInput, SystemsInsideTheRastersFilesThatBuildNothingAreLeftOut)
{
    QTemporaryDir dir;
    GdalInput::registerDrivers();
    const std::string cut = "GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\"";
    for (const bool inAux : {false, true}) {
        SCOPED_TRACE(inAux ? "an .aux's ESRI definition" : "a GeoTIFF's ESRI citation");
        const QString raster = dir.filePath(QString::fromUtf8(inAux ? "Żnin cut aux.tif" : "Żnin cut.tif"));
        if (inAux) {
            writeSparseGeoTiff(raster, 64);
            ASSERT_TRUE(vxtest::writeAuxWithEsriDefinition(raster, cut));
        } else {
            ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(raster, cut));
        }
        QString why, withoutSystem;
        GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster, 0, &why, &withoutSystem);
        ASSERT_NE(ds, nullptr) << why.toStdString();
        double t[6] = {};
        EXPECT_EQ(GDALGetGeoTransform(ds, t), CE_None);
        std::vector<unsigned char> pixels(64 * 64);
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, 64, 64, pixels.data(), 64, 64, GDT_Byte, 0, 0),
                  CE_None);
        GDALClose(ds);
        // The text as the library reads it: the whole citation, the entry's definition.
        const QString text = (inAux ? "" : "ESRI PE String = ") + QString::fromStdString(cut);
        const QString carrier = inAux ? raster + ".aux" : raster;
        EXPECT_EQ(withoutSystem, raster + ": opened without its coordinate system: " + carrier
                                     + ": its coordinate system \"" + text
                                     + "\" is not read: no system is built from it (a system is read from WKT, "
                                       "PROJJSON, a PROJ string or an authority code)"
                                     + (inAux ? "; GDAL reads it as it opens the file, which is left out with the "
                                                "overviews it holds"
                                              : ""))
            << withoutSystem.toStdString();
    }
}

namespace {

// Whether `said` is `head`, then `text` or a start of it cut with "...", then `tail`.
bool quotesTheStartOf(const QString& said, const QString& head, const QString& text, const QString& tail)
{
    if (!said.startsWith(head) || !said.endsWith(tail) || said.size() < head.size() + tail.size())
        return false;
    const QString quoted = said.mid(head.size(), said.size() - head.size() - tail.size());
    if (quoted == text)
        return true;
    const QString cut = QStringLiteral("...");
    return quoted.endsWith(cut) && quoted.size() > cut.size() && text.startsWith(quoted.chopped(cut.size()))
           && quoted.size() < text.size() + cut.size();
}

// The transform GDAL's JPEG 2000 files below are written with, as the open hands it out.
void expectPlacedAsWritten(GDALDatasetH ds)
{
    double t[6] = {};
    ASSERT_EQ(GDALGetGeoTransform(ds, t), CE_None);
    const double expected[6] = {500000, 10, 0, 500640, 0, -10};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(t[i], expected[i], 1e-6) << "transform value " << i;
}

} // namespace

// GDAL names a system without an EPSG code in a JPEG 2000 file's GML by a reference into the
// file's own GML dictionary ("gmljp2://xml/CRSDictionary.gml#ogrcrs1"), from which nothing is
// built as it stands: every such file GDAL wrote was refused, though GDAL reads it with its
// system. Now the dictionary entry it names is read as GDAL reads it. The files GDAL writes
// (its default boxes, its version-2 GML, either GML alone, no GML; the EPSG forms) open placed
// as written, nothing said of their system, which is the one written. A file a process writes
// after its first names an entry its dictionary lacks (GDAL numbers them on): it opens too,
// with the system of its GeoJP2 box where it has one (GDAL falls back to it), and without it
// its GML's system said not read.
TEST(GdalInput, EveryJpeg2000GdalWritesOpens)
{
    QTemporaryDir dir;
    GdalInput::registerDrivers();
    const struct {
        const char* name;
        const char* system;
        QStringList options;
        bool first; // written as a process writes its first file
    } written[] = {
        {"custom", vxtest::kCustomTmerc, {}, true},
        {"custom gml 2", vxtest::kCustomTmerc, {"GMLJP2V2_DEF=YES"}, true},
        {"custom gml only", vxtest::kCustomTmerc, {"GeoJP2=NO"}, true},
        {"custom gml 2 only", vxtest::kCustomTmerc, {"GMLJP2V2_DEF=YES", "GeoJP2=NO"}, true},
        {"custom no gml", vxtest::kCustomTmerc, {"GMLJP2=NO"}, true},
        {"epsg", "EPSG:2180", {}, true},
        {"epsg gml 2 only", "EPSG:2180", {"GMLJP2V2_DEF=YES", "GeoJP2=NO"}, true},
        {"custom of a batch", vxtest::kCustomTmerc, {}, false},
        {"custom gml only of a batch", vxtest::kCustomTmerc, {"GeoJP2=NO"}, false},
    };
    for (const auto& w : written) {
        SCOPED_TRACE(w.name);
        const QString path = dir.filePath(QString::fromUtf8(w.name) + ".jp2");
        ASSERT_TRUE(vxtest::writeGdalJpeg2000(path, w.system, w.options, 500000, 500640, 640, w.first));
        QString why, withoutSystem;
        QCoreApplication::processEvents(); // each file opened by an action of its own
        GDALDatasetH ds = GdalInput::open(path, GdalInput::Kind::Raster, 0, &why, &withoutSystem);
        ASSERT_NE(ds, nullptr) << why.toStdString();
        expectPlacedAsWritten(ds);
        if (!w.first && w.options.contains("GeoJP2=NO")) {
            EXPECT_EQ(withoutSystem, path + ": opened without its coordinate system: " + path
                                         + ": its coordinate system \"gmljp2://xml/CRSDictionary.gml#ogrcrs1\" is not "
                                           "read: no system is built from it (a system is read from WKT, PROJJSON, a "
                                           "PROJ string or an authority code); the file's own GML dictionary it names "
                                           "holds no entry of that id");
            GDALClose(ds);
            continue;
        }
        EXPECT_TRUE(withoutSystem.isEmpty()) << withoutSystem.toStdString();
        const OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
        ASSERT_NE(srs, nullptr);
        if (std::strncmp(w.system, "EPSG:", 5) == 0) {
            EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "2180");
        } else {
            EXPECT_DOUBLE_EQ(OSRGetProjParm(srs, SRS_PP_CENTRAL_MERIDIAN, 0, nullptr), 19.5);
            EXPECT_DOUBLE_EQ(OSRGetProjParm(srs, SRS_PP_FALSE_NORTHING, 0, nullptr), -5300000);
        }
        GDALClose(ds);
    }
}

// What a JPEG 2000 file's GML may name its system by, the file otherwise as GDAL wrote it (its
// GML alone): the entry of its own dictionary, by every spelling GDAL looks it up by, gives it
// the system GDAL reads too; an entry of its own dictionary that no system is built from (a conversion GDAL's
// reader does not know) leaves the file opened and placed by its GML, without its system, and
// said. A reference to anything but the file's own dictionary (a dictionary in another file,
// one at an address) and a "DICT:" entry are followed nowhere: the file is refused as before, nothing they name is opened and nothing connects; an entry whose texts name a pipe
// refuses it by that name.
TEST(GdalInput, AJpeg2000SystemIsReadFromTheFilesOwnDictionaryOnly)
{
    QTemporaryDir dir;
    GdalInput::registerDrivers();
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    // The pipe is named in a PROJ string, which splits at spaces: its folder's name has none.
    const vxtest::PlainTempDir plain;
    const QString fifo = plain.filePath("init.fifo");
    VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::Pipe, fifo);
    // Elsewhere, a dictionary GDAL wrote and a "DICT:" file, both of the same system: were either
    // followed, it would be opened and the system read.
    const QString template_ = dir.filePath("template.jp2");
    ASSERT_TRUE(vxtest::writeGdalJpeg2000(template_, vxtest::kCustomTmerc, {"GeoJP2=NO"}));
    std::string gdalsDictionary;
    ASSERT_TRUE(vxtest::changeJpeg2000Gml(template_, [&](std::string&, std::string& d) { gdalsDictionary = d; }));
    ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
    const QString elsewhere = dir.filePath("elsewhere");
    QFile other(elsewhere + "/CRSDictionary.gml");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(gdalsDictionary.data(), qint64(gdalsDictionary.size()));
    other.close();
    QFile csv(elsewhere + "/d.csv");
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(QByteArray("1,") + vxtest::kCustomTmerc + "\n");
    csv.close();
    vxtest::OpenedFiles opened(QFile::encodeName(elsewhere).toStdString());
    ASSERT_TRUE(opened.watching());

    const std::string reference = "gmljp2://xml/CRSDictionary.gml#ogrcrs1";
    const auto named = [&](const QString& text) {
        return [&reference, text](std::string& coverage, std::string&) {
            for (std::size_t at; (at = coverage.find(reference)) != std::string::npos;)
                coverage.replace(at, reference.size(), text.toHtmlEscaped().toStdString());
        };
    };
    const QString address = QStringLiteral("http://127.0.0.1:%1/CRSDictionary.gml#ogrcrs1").arg(port.port());
    const struct {
        const char* name;
        std::function<void(std::string&, std::string&)> change;
        QString unread; // the text said not read: refused, or opened without its system with `opens`
        bool opens;
    } cases[] = {
        // The other spellings GDAL looks the entry up by, and reads the system from.
        {"the reference spelt as a urn", named("urn:ogc:tc:gmljp2:xml:CRSDictionary.gml#ogrcrs1"), {}, true},
        {"the reference spelt as a jp2k urn", named("urn:jp2k:xml:CRSDictionary.gml#ogrcrs1"), {}, true},
        {"the reference in other capitals", named("gmljp2://xml/crsdictionary.GML#OGRCRS1"), {}, true},
        {"an entry that builds nothing",
         [](std::string&, std::string& d) { d.replace(d.find("EPSG::9807"), 10, "EPSG::1"); },
         QString::fromStdString(reference), true},

        {"a dictionary in another file", named("gmljp2://xml/" + elsewhere + "/CRSDictionary.gml#ogrcrs1"),
         "gmljp2://xml/" + elsewhere + "/CRSDictionary.gml#ogrcrs1", false},
        {"a dictionary named by its path", named(elsewhere + "/CRSDictionary.gml#ogrcrs1"),
         elsewhere + "/CRSDictionary.gml#ogrcrs1", false},
        {"a dictionary at an address", named(address), address, false},
        {"a DICT: entry", named("DICT:" + elsewhere + "/d.csv,1"), "DICT:" + elsewhere + "/d.csv,1", false},
        {"an entry naming a pipe",
         [&fifo](std::string&, std::string& d) {
             const std::string name = "<gml:srsName>unknown</gml:srsName>";
             d.replace(d.find(name), name.size(), "<gml:srsName>+init=" + fifo.toStdString() + ":1</gml:srsName>");
         },
         {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name) + ".jp2");
        ASSERT_TRUE(vxtest::writeGdalJpeg2000(path, vxtest::kCustomTmerc, {"GeoJP2=NO"}));
        ASSERT_TRUE(vxtest::changeJpeg2000Gml(path, c.change));
        QString why, withoutSystem;
        GDALDatasetH ds = nullptr;
        {
            const vxtest::PipeWatchdog watchdog({fifo});
            QCoreApplication::processEvents(); // each file opened by an action of its own
            CPLPushErrorHandler(CPLQuietErrorHandler);
            ds = GdalInput::open(path, GdalInput::Kind::Raster, 0, &why, &withoutSystem);
            CPLPopErrorHandler();
            EXPECT_FALSE(watchdog.fired()) << "opening the raster waited in the open of the pipe";
        }
        // A message quotes a long text by its start: some of these name the test's folder, whose
        // length is the machine's.
        const QString unreadHead = path + ": its coordinate system \"";
        const QString unreadTail = "\" is not read: no system is built from it (a system is read from WKT, PROJJSON, "
                                   "a PROJ string or an authority code)";
        if (c.opens) {
            ASSERT_NE(ds, nullptr) << why.toStdString();
            expectPlacedAsWritten(ds);
            if (c.unread.isEmpty()) {
                EXPECT_TRUE(withoutSystem.isEmpty()) << withoutSystem.toStdString();
                const OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
                ASSERT_NE(srs, nullptr);
                EXPECT_DOUBLE_EQ(OSRGetProjParm(srs, SRS_PP_CENTRAL_MERIDIAN, 0, nullptr), 19.5);
            } else {
                EXPECT_TRUE(quotesTheStartOf(withoutSystem, path + ": opened without its coordinate system: " + unreadHead,
                                             c.unread,
                                             unreadTail + ", nor from the entry of the file's own GML dictionary it names"))
                    << withoutSystem.toStdString();
            }
            GDALClose(ds);
        } else {
            if (ds)
                GDALClose(ds);
            ASSERT_EQ(ds, nullptr);
            if (c.unread.isEmpty())
                EXPECT_TRUE(why.startsWith(path + ": not opened: " + path + ": its coordinate system names \"" + fifo))
                    << why.toStdString();
            else
                EXPECT_TRUE(quotesTheStartOf(why, path + ": not opened: " + unreadHead, c.unread,
                                             unreadTail + "; GDAL reads it as it opens the file, so the file is not read"))
                    << why.toStdString();
        }
        EXPECT_EQ(opened.names(), std::vector<std::string>{});
    }
    EXPECT_EQ(port.connections(), 0);
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();
}

// A sidecar GDAL reads whole is bounded: a sparse ".aux.xml" of 2 GB (GDAL's own are a few
// kilobytes) is refused by its size, unread, naming the raster.
TEST(GdalInput, ASidecarLargerThanAnySuchFileIsNotRead)
{
    QTemporaryDir dir;
    const QString raster = dir.filePath(QString::fromUtf8("Żnin ortho.tif"));
    writeSparseGeoTiff(raster, 256);
    VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::HugeSparse, raster + ".aux.xml");
    QString why;
    openAndClose(raster, GdalInput::Kind::Raster, &why);
    EXPECT_TRUE(why.startsWith(raster + ": not opened: " + raster + ".aux.xml: larger than 16 MB"))
        << why.toStdString();
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::HugeSparse, raster + ".aux.xml", &what)) << what.toStdString();
}

// GDAL allocates a block whole before it reads it: a GeoTIFF of a few hundred bytes whose
// image claims one tile of 768 MB is refused naming itself. Bands by pixel put all three in
// one block, as GDAL reads them.
TEST(GdalInput, AnImageClaimingMoreThanItsBytesHoldIsNotRead)
{
    QTemporaryDir dir;
    const QString raster = dir.filePath(QString::fromUtf8("Żnin one tile.tif"));
    GdalInput::registerDrivers();
    const char* options[] = {"TILED=YES",        "BLOCKXSIZE=16384", "BLOCKYSIZE=16384", "INTERLEAVE=PIXEL",
                             "COMPRESS=DEFLATE", "SPARSE_OK=TRUE",   nullptr};
    GDALDatasetH created = GDALCreate(GDALGetDriverByName("GTiff"), raster.toUtf8().constData(), 16384, 16384, 3,
                                      GDT_Byte, const_cast<char**>(options));
    ASSERT_NE(created, nullptr);
    GDALClose(created);
    ASSERT_LT(QFileInfo(raster).size(), 4096);
    QString why;
    openAndClose(raster, GdalInput::Kind::Raster, &why);
    EXPECT_TRUE(why.startsWith(raster + ": its image claims blocks of 768 MB")) << why.toStdString();
    // A raster of GDAL's usual tiles opens, however small its file.
    const QString usual = dir.filePath("ortho.tif");
    writeSparseGeoTiff(usual, 16384);
    ASSERT_LT(QFileInfo(usual).size(), 1 << 20);
    readRaster(usual);
}

// The archives and windows open nothing, whatever names them: a sidecar naming a gzip as the
// raster's overviews (GDAL would inflate it on the reader's thread, however large it grows)
// leaves the raster without them. The fixture is read through "/vsigzip/" when GDAL is as it
// is by itself.
TEST(GdalInput, ArchivesNamedBesideARasterAreNotOpened)
{
    QTemporaryDir dir;
    const QString raster = dir.filePath(QString::fromUtf8("Żnin ortho.tif"));
    writeSparseGeoTiff(raster, 1024);
    {
        const GdalOpenScope own(raster, GdalOpenScope::Kind::Raster);
        GDALDatasetH ds = GDALOpen(raster.toUtf8().constData(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        int levels[] = {2};
        ASSERT_EQ(GDALBuildOverviews(ds, "NEAREST", 1, levels, 0, nullptr, nullptr, nullptr), CE_None);
        GDALClose(ds);
    }
    QFile ovr(raster + ".ovr");
    ASSERT_TRUE(ovr.open(QIODevice::ReadOnly));
    const QByteArray tiff = ovr.readAll();
    ovr.close();
    ASSERT_TRUE(ovr.remove());
    const QString gz = dir.filePath("overviews.tif.gz");
    {
        // gzip's own bytes, through GDAL's writer, before the guard is back.
        withoutTheGuard(false, [&] {
            VSILFILE* f = VSIFOpenL(("/vsigzip/" + gz).toUtf8().constData(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(VSIFWriteL(tiff.constData(), 1, size_t(tiff.size()), f), size_t(tiff.size()));
            VSIFCloseL(f);
        });
    }
    const struct {
        const char* name;
        QString overviews;
    } cases[] = {
        {"vsigzip", "/vsigzip/" + gz},
        {"vsisubfile", QStringLiteral("/vsisubfile/0_%1,%2").arg(tiff.size()).arg(dir.filePath("copy.tif"))},
        {"vsisparse", "/vsisparse/" + dir.filePath("sparse.xml")},
        {"vsizip", "/vsizip/" + dir.filePath("o.zip") + "/o.tif"},
        {"vsitar", "/vsitar/" + dir.filePath("o.tar") + "/o.tif"},
    };
    write(dir.filePath("copy.tif"), tiff);
    write(dir.filePath("sparse.xml"), QStringLiteral("<VSISparseFile><Length>%1</Length><SubfileRegion>"
                                                     "<Filename relative=\"0\">%2</Filename><DestinationOffset>0"
                                                     "</DestinationOffset><SourceOffset>0</SourceOffset><RegionLength>"
                                                     "%1</RegionLength></SubfileRegion></VSISparseFile>")
                                          .arg(tiff.size())
                                          .arg(dir.filePath("copy.tif"))
                                          .toUtf8());
    // GdalInput::open puts the guard back: the fixture is opened by GDAL itself.
    const auto overviewCount = [&](const QString& name, bool guarded) {
        write(raster + ".aux.xml", overviewsNamedBy(name));
        GDALDatasetH opened = guarded ? GdalInput::open(raster, GdalInput::Kind::Raster)
                                      : openAnyDriver(raster, GDAL_OF_RASTER);
        EXPECT_NE(opened, nullptr);
        const int count = opened ? GDALGetOverviewCount(GDALGetRasterBand(opened, 1)) : -1;
        if (opened)
            GDALClose(opened);
        return count;
    };
    withoutTheGuard(false,
                    [&] { EXPECT_EQ(overviewCount("/vsigzip/" + gz, false), 1) << "the fixture should be read"; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(overviewCount(c.overviews, true), 0);
        VSIStatBufL stat;
        EXPECT_NE(VSIStatL(c.overviews.toUtf8().constData(), &stat), 0);
    }
}

// A name GDAL reads inside a raster's own files and opens as its overviews ("OVERVIEW_FILE" in
// a GeoTIFF's metadata tag, in the tag of the ".ovr" beside it, in a JPEG 2000 file's GDAL box,
// in an ".aux.xml") opens nothing, whatever it names: an address for the in-memory driver
// (which read the process's memory there and crashed it), another raster (which was drawn in
// the raster's place), a pipe, a raster beside, a subdataset's connection form, a VRT
// document. The raster opens and reads its own red pixels at every scale; nothing in the named
// files' folder nor the raster beside is opened, and the guard's record names the name GDAL
// asked for (an ".aux.xml" is written anew without it: GDAL never sees it).
TEST(GdalInput, ANameInsideARastersFilesOpensNothing)
{
    GdalInput::registerDrivers();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kSize = 512;
    constexpr int kNamed = 128;
    ASSERT_TRUE(vxtest::writeNamedFiles(dir.path(), kNamed));
    vxtest::OpenedFiles elsewhere(QFile::encodeName(dir.filePath("elsewhere")).toStdString());
    ASSERT_TRUE(elsewhere.watching());
    for (const vxtest::NamePlace place : {vxtest::NamePlace::GeoTiffTag, vxtest::NamePlace::OverviewFileTag,
                                          vxtest::NamePlace::Jpeg2000Box, vxtest::NamePlace::Sidecar}) {
        for (const vxtest::DatasetName& name : vxtest::datasetNames()) {
            const QString stem = QStringLiteral("%1-%2").arg(vxtest::placeName(place), name.name);
            SCOPED_TRACE(stem.toStdString());
            const QString value = name.value(dir.path(), kNamed);
            const QString raster = vxtest::writeNamingRaster(dir.path(), stem, place, value, kSize, 500000.0);
            ASSERT_FALSE(raster.isEmpty());
            (void)GdalOpenScope::takeRefusedEverywhere();
            (void)elsewhere.names();
            vxtest::OpenedFiles beside(QFile::encodeName(dir.path()).toStdString());
            QString why;
            GDALDatasetH ds = GdalInput::open(raster, GdalInput::Kind::Raster, 0, &why);
            ASSERT_TRUE(ds) << why.toStdString();
            for (const int side : {kSize / 8, kSize / 4, kSize}) {
                std::vector<unsigned char> pixels(size_t(side) * side * 3);
                ASSERT_EQ(GDALDatasetRasterIO(ds, GF_Read, 0, 0, kSize, kSize, pixels.data(), side, side, GDT_Byte, 3,
                                              nullptr, 3, side * 3, 1),
                          CE_None);
                int notRed = 0;
                for (size_t i = 0; i < pixels.size(); i += 3)
                    notRed += pixels[i] < 180 || pixels[i + 1] > 60;
                EXPECT_EQ(notRed, 0) << "read at " << side << " pixels";
            }
            GDALClose(ds);
            EXPECT_EQ(elsewhere.names(), std::vector<std::string>{});
            const std::vector<std::string> opened = beside.names();
            EXPECT_EQ(std::count(opened.begin(), opened.end(), std::string("beside.tif")), 0);
            const QStringList refused = GdalOpenScope::takeRefusedEverywhere();
            if (place != vxtest::NamePlace::Sidecar) {
                EXPECT_TRUE(refused.contains(value.startsWith(":::BASE:::") ? dir.filePath(value.mid(10)) : value))
                    << refused.join('\n').toStdString();
            }
        }
    }
}

// Outside an open of ours no driver opens anything by name, the in-memory driver's address form
// of a real buffer included; inside one, the file itself opens once and no other name at all.
TEST(GdalInput, NoDriverOpensANameOutsideTheOpenOfItsFile)
{
    GdalInput::registerDrivers();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raster = dir.filePath("own.tif");
    const QString other = dir.filePath("other.tif");
    ASSERT_TRUE(vxtest::writeTiff(raster, 16, 500000.0, true));
    ASSERT_TRUE(vxtest::writeTiff(other, 16, 500000.0, false));
    std::vector<unsigned char> buffer(16 * 16, 7);
    const QByteArray memory = QStringLiteral("MEM:::DATAPOINTER=0x%1,PIXELS=16,LINES=16")
                                  .arg(quintptr(buffer.data()), 0, 16)
                                  .toUtf8();
    const auto opens = [](const QByteArray& name) {
        GDALDatasetH ds = openAnyDriver(QString::fromUtf8(name), GDAL_OF_RASTER);
        if (ds)
            GDALClose(ds);
        return ds != nullptr;
    };
    EXPECT_FALSE(opens(memory));
    EXPECT_FALSE(opens(QFile::encodeName(raster)));
    {
        const GdalOpenScope scope(raster, GdalOpenScope::Kind::Raster);
        EXPECT_FALSE(opens(memory));
        EXPECT_FALSE(opens(QFile::encodeName(other)));
        EXPECT_TRUE(opens(QFile::encodeName(raster)));
        EXPECT_FALSE(opens(QFile::encodeName(raster))) << "the file itself a second time";
        EXPECT_EQ(scope.refused(), QStringList({QString::fromUtf8(memory), other, raster}));
    }
    EXPECT_FALSE(opens(QFile::encodeName(raster)));
}

// The sidecar GDAL reads is written of the integers the file holds in their range: a colour
// table with a component that is no whole number from 0 to 255 is no table (C's atoi made
// "abc" black and 300 a colour of its own), and a band that is no number from 1 is none.
TEST(PamSidecar, IntegersOutsideTheirRangeBuildNothing)
{
    struct Case {
        const char* name;
        const char* entry;
        bool table;
    };
    const Case cases[] = {
        {"whole", R"(<Entry c1="10" c2="20" c3="30" c4="255"/>)", true},
        {"alpha left out", R"(<Entry c1="10" c2="20" c3="30"/>)", true},
        {"word", R"(<Entry c1="abc" c2="20" c3="30" c4="255"/>)", false},
        {"fraction", R"(<Entry c1="10" c2="2.5" c3="30" c4="255"/>)", false},
        {"beyond a byte", R"(<Entry c1="10" c2="20" c3="300" c4="255"/>)", false},
        {"overflow", R"(<Entry c1="10" c2="20" c3="30" c4="99999999999999999999"/>)", false},
    };
    for (const Case& c : cases) {
        const std::string doc = std::string(R"(<PAMDataset><PAMRasterBand band="1"><ColorTable>)") + c.entry
                                + "</ColorTable></PAMRasterBand></PAMDataset>";
        const std::string rebuilt = PamSidecar::rebuilt(doc);
        EXPECT_EQ(rebuilt.find("<ColorTable>") != std::string::npos, c.table) << c.name << ": " << rebuilt;
    }
    for (const char* band : {"x", "0", "-1", "1.5", "99999999999"}) {
        const std::string doc = std::string(R"(<PAMDataset><PAMRasterBand band=")") + band
                                + R"("><ColorInterp>Red</ColorInterp></PAMRasterBand></PAMDataset>)";
        EXPECT_EQ(PamSidecar::rebuilt(doc).find("PAMRasterBand"), std::string::npos) << band;
    }
    EXPECT_NE(PamSidecar::rebuilt(R"(<PAMDataset><PAMRasterBand band="2"><ColorInterp>Red</ColorInterp>)"
                                  "</PAMRasterBand></PAMDataset>")
                  .find(R"(band="2")"),
              std::string::npos);
}
