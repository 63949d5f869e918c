// An orthophoto as it is most often delivered, a tiled JPEG-compressed (YCbCr) GeoTIFF of side x
// side pixels without overviews, shown whole: read reduced to a twentieth of its side in one
// read, as the viewer reads it (GdalInput::open, then the read on a thread other than the
// opener's, through the raster's own set), next to GDAL alone reading the same: the same read
// in this process with GDAL's dataset as it is, and `gdal_translate -outsize 5% 5%` of the
// file in a process of its own. GDAL reads such a file reduced through the JPEG decoder's own
// reduced sizes, in in-memory files it makes for itself. Each is run three times; the best of
// each is compared. Usage (Release build): bench_jpeg_orthophoto [side, default 20000] [directory]
#include "BenchScratch.h"
#include "Common/GdalInput.h"
#include "Common/GdalOpenScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 3;

// A photo's texture of coloured fields with grain, written a row of tiles at a time.
bool writeOrthophoto(const QString& path, int side)
{
    GdalInput::registerDrivers();
    const char* options[] = {"TILED=YES", "COMPRESS=JPEG", "PHOTOMETRIC=YCBCR", "JPEG_QUALITY=85", "BIGTIFF=IF_SAFER",
                             nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), side, side, 3, GDT_Byte,
                                 const_cast<char**>(options));
    if (!ds)
        return false;
    double transform[6] = {500000.0, 0.1, 0.0, 5400000.0, 0.0, -0.1};
    GDALSetGeoTransform(ds, transform);
    constexpr int kRows = 256;
    std::vector<unsigned char> strip(size_t(side) * kRows * 3);
    std::uint32_t grain = 1;
    bool ok = true;
    for (int top = 0; top < side && ok; top += kRows) {
        const int rows = std::min(kRows, side - top);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < side; ++c) {
                grain = grain * 1664525u + 1013904223u;
                const int field = ((top + r) / 700 * 7 + c / 900) % 5;
                const int noise = int(grain >> 27) - 16;
                unsigned char* p = &strip[(size_t(r) * side + c) * 3];
                p[0] = (unsigned char)std::clamp(60 + field * 30 + noise, 0, 255);
                p[1] = (unsigned char)std::clamp(90 + field * 20 + noise, 0, 255);
                p[2] = (unsigned char)std::clamp(50 + field * 10 + noise, 0, 255);
            }
        ok = GDALDatasetRasterIO(ds, GF_Write, 0, top, side, rows, strip.data(), side, rows, GDT_Byte, 3, nullptr, 3,
                                 size_t(side) * 3, 1)
             == CE_None;
    }
    GDALClose(ds);
    return ok;
}

// Reads `ds` whole into a twentieth of its side on a thread of its own, with `set` (when given)
// on that thread; seconds, or -1.
double readWhole(GDALDatasetH ds, std::shared_ptr<GdalOpenScope::State> set = nullptr)
{
    double seconds = -1;
    std::thread reader([&] {
        std::optional<GdalOpenScope> within;
        if (set)
            within.emplace(set);
        const int w = std::max(1, GDALGetRasterXSize(ds) / 20), h = std::max(1, GDALGetRasterYSize(ds) / 20);
        std::vector<unsigned char> rgb(size_t(w) * h * 3);
        QElapsedTimer t;
        t.start();
        if (GDALDatasetRasterIO(ds, GF_Read, 0, 0, GDALGetRasterXSize(ds), GDALGetRasterYSize(ds), rgb.data(), w, h,
                                GDT_Byte, 3, nullptr, 3, size_t(w) * 3, 1)
            == CE_None)
            seconds = double(t.nsecsElapsed()) / 1e9;
        else
            std::fprintf(stderr, "read failed: %s\n", CPLGetLastErrorMsg());
    });
    reader.join();
    return seconds;
}

double viewerRead(const QString& path)
{
    QElapsedTimer t;
    t.start();
    QString why;
    GDALDatasetH ds = GdalInput::open(path, GdalInput::Kind::Raster, 0, &why);
    if (!ds) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return -1;
    }
    const double read = readWhole(ds);
    GDALClose(ds);
    return read < 0 ? -1 : double(t.nsecsElapsed()) / 1e9;
}

// GDAL's dataset as it is, opened in a scope of its file (the program's drivers open a name
// only there) and read with that scope's set put on the reading thread.
double plainRead(const QString& path)
{
    QElapsedTimer t;
    t.start();
    std::shared_ptr<GdalOpenScope::State> set;
    GDALDatasetH ds = [&] {
        const GdalOpenScope own(path, GdalOpenScope::Kind::Raster);
        set = own.set();
        return GDALOpen(path.toUtf8().constData(), GA_ReadOnly);
    }();
    if (!ds)
        return -1;
    const double read = readWhole(ds, set);
    GDALClose(ds);
    return read < 0 ? -1 : double(t.nsecsElapsed()) / 1e9;
}

double translateRead(const QString& path, const QString& out)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("gdal_translate", {"-q", "-outsize", "5%", "5%", path, out});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

double best(double (*measure)(const QString&), const QString& path)
{
    double b = -1;
    for (int i = 0; i < kRounds; ++i)
        if (const double s = measure(path); s >= 0 && (b < 0 || s < b))
            b = s;
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int side = argc > 1 ? std::atoi(argv[1]) : 20000;
    const auto scratch = benchScratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), "bench_jpeg_XXXXXX");
    const QString path = scratch->filePath("ortho.tif");
    QElapsedTimer made;
    made.start();
    if (!writeOrthophoto(path, side)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%d x %d JPEG (YCbCr, tiled) GeoTIFF without overviews: written in %.1f s\n", side, side,
                double(made.elapsed()) / 1000);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const double viewer = best(viewerRead, path);
    const double plain = best(plainRead, path);
    CPLPopErrorHandler();
    double translate = -1;
    for (int i = 0; i < kRounds; ++i)
        if (const double s = translateRead(path, scratch->filePath("small.tif")); s >= 0 && (translate < 0 || s < translate))
            translate = s;
    std::printf("shown whole (open, and one read to 1/20 of its side): %.3f s\n", viewer);
    std::printf("  GDAL's dataset as it is, the same read in this process: %.3f s (viewer at %.2fx)\n", plain,
                plain > 0 ? viewer / plain : 0.0);
    std::printf("  gdal_translate -outsize 5%% 5%% in a process of its own: %.3f s (viewer at %.2fx)\n", translate,
                translate > 0 ? viewer / translate : 0.0);
    return viewer < 0 ? 1 : 0;
}
