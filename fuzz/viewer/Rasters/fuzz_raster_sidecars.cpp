// The files beside a raster on any bytes: a real GeoTIFF (GDAL's own, with its pixels) read as
// the viewer reads it, with the input as its ".aux.xml", its ".ovr" and its ".aux" (ERDAS HFA,
// which carries overviews and a coordinate system; the parts cut at lines "==ovr=="). In the input, "PORT" stands for a port that ends the run when anything connects
// to it (it is also every cloud file system's endpoint, and PROJ's network is on as the
// environment may have it) and "DIR" for the raster's folder, which holds a named pipe "pipe":
// also as an init file, grids or an archive that a coordinate system or an overview names. The reading ends (no connection, no wait in the pipe), and
// the pipe is still a pipe afterwards.
#include "Common/GdalInput.h"
#include "Rasters/ImageFile.h"
#include "Settings/ViewerState.h"
#include "support/ConnectionTrap.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string g_raster;
std::string g_pipe;

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The sidecar `suffix` holding `bytes`, or none when they are empty.
void writeSidecar(const std::string& suffix, std::string bytes)
{
    const std::string path = g_raster + suffix;
    if (bytes.empty()) {
        ::unlink(path.c_str());
        return;
    }
    bytes = vxfuzz::ConnectionTrap::instance().aimed(std::move(bytes));
    replaceAll(bytes, "DIR", vxfuzz::scratchPath(""));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
}

// A 1024 x 1024 orthophoto band of real map coordinates, tiled as GDAL writes them.
void writeRaster()
{
    const char* options[] = {"TILED=YES", "COMPRESS=DEFLATE", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), g_raster.c_str(), 1024, 1024, 1, GDT_Byte,
                                 const_cast<char**>(options));
    if (!ds)
        std::abort();
    double transform[6] = {512000.0, 0.5, 0.0, 5405000.0, 0.0, -0.5};
    GDALSetGeoTransform(ds, transform);
    std::vector<unsigned char> row(1024);
    for (int r = 0; r < 1024; ++r) {
        for (int c = 0; c < 1024; ++c)
            row[std::size_t(c)] = static_cast<unsigned char>((r ^ c) & 0xff);
        if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, r, 1024, 1, row.data(), 1024, 1, GDT_Byte, 0, 0)
            != CE_None)
            std::abort();
    }
    GDALClose(ds);
}

// The tiles of the whole raster in a zoomed-out view (GDAL reads them from overviews) and of
// its top-left corner at its own pixel size.
void drawAsTheViewerDoes()
{
    ImageFile image(QStringLiteral("ortho"));
    QString why;
    if (image.Open(QString::fromStdString(g_raster), why) != tvSuccess)
        return;
    SDoubleBBox box;
    image.getBoundBox(box);
    const SDoubleRect whole{box.m_XMin, box.m_YMin, box.m_XMax, box.m_YMax};
    const SDoubleRect corner{box.m_XMin, box.m_YMax - 128.0, box.m_XMin + 128.0, box.m_YMax};
    for (const auto& [range, pixel] : {std::pair{whole, 4.0}, std::pair{corner, 0.5}}) {
        CMatrix3d toGlobal;
        TileCoords tc;
        SIntRect rect;
        SRGBA* pixels = nullptr;
        if (image.reset(range, pixel, toGlobal, tc))
            (void)image.getPixels(rect, pixels);
    }
}

// What the raster dialog and the properties ask: the overviews of each band and the mask.
void lookAsTheDialogsDo()
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
    if (GDALDatasetH ds = GdalInput::open(QString::fromStdString(g_raster), GdalInput::Kind::Raster)) {
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        std::vector<unsigned char> pixels(64 * 64);
        for (int i = 0; i < GDALGetOverviewCount(band) && i < 4; ++i)
            if (GDALRasterBandH overview = GDALGetOverview(band, i))
                (void)GDALRasterIO(overview, GF_Read, 0, 0, std::min(64, GDALGetRasterBandXSize(overview)),
                                   std::min(64, GDALGetRasterBandYSize(overview)), pixels.data(), 64, 64, GDT_Byte,
                                   0, 0);
        if (GDALGetMaskFlags(band) != GMF_ALL_VALID)
            (void)GDALRasterIO(GDALGetMaskBand(band), GF_Read, 0, 0, 1024, 1024, pixels.data(), 64, 64, GDT_Byte, 0,
                               0);
        (void)GDALGetSpatialRef(ds);
        CSLDestroy(GDALGetFileList(ds));
        GDALClose(ds);
    }
    CPLPopErrorHandler();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    // As many GIS users have it: a definition that reached PROJ's network would connect.
    ::setenv("PROJ_NETWORK", "ON", 1);
    GdalInput::registerDrivers();
    CPLSetConfigOption("GDAL_CACHEMAX", "16");
    CPLSetConfigOption("CPL_LOG", "/dev/null");
    // Every cloud file system's endpoint is the trap, so that a name of theirs in an input
    // would reach it.
    vxfuzz::ConnectionTrap::instance().aimCloudFileSystems();
    appstate.coordInfo.SetOrigin(512000.0, 5404000.0, 0.0);
    g_raster = vxfuzz::scratchPath("ortho.tif");
    g_pipe = vxfuzz::scratchPath("pipe");
    writeRaster();
    if (::mkfifo(g_pipe.c_str(), 0600) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = vxfuzz::splitInput(data, size, "\n==ovr==\n", 3);
    writeSidecar(".aux.xml", parts[0]);
    writeSidecar(".ovr", parts.size() > 1 ? parts[1] : std::string());
    writeSidecar(".aux", parts.size() > 2 ? parts[2] : std::string());
    drawAsTheViewerDoes();
    lookAsTheDialogsDo();
    struct stat st {};
    if (::lstat(g_pipe.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
        std::abort();
    return 0;
}
