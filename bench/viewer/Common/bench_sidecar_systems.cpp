// What a raster's ".aux.xml" costs the open of the raster, next to the same raster without it,
// measured in the same run:
//  - a sidecar whose metadata hold `count` distinct small geographic systems (its own system
//    an authority code): only the systems GDAL reads are judged, not every text;
//  - a sidecar of `count` distinct systems where GDAL reads systems (every "<SRS>"), which the
//    judge's bound in time answers;
//  - twenty rasters, each with a WKT sidecar of a system of its own, opened twice: the second
//    time every system is known to the process.
// Each open is GdalInput::open and the close, as the window does it. Usage (Release build):
// bench_sidecar_systems [count, default 1000] [directory]
#include "Common/GdalInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool writeRaster(const QString& path)
{
    GdalInput::registerDrivers();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), 256, 256, 1, GDT_Byte, nullptr);
    if (!ds)
        return false;
    double transform[6] = {500000, 1, 0, 500000, 0, -1};
    GDALSetGeoTransform(ds, transform);
    GDALClose(ds);
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A small geographic system of its own: its flattening differs by `i`.
QByteArray system(int i)
{
    return QStringLiteral("GEOGCS[\"g%1\",DATUM[\"d%1\",SPHEROID[\"s%1\",6378137,%2]],PRIMEM[\"Greenwich\",0],"
                          "UNIT[\"degree\",0.0174532925199433]]")
        .arg(i)
        .arg(298.0 + i / 1000.0, 0, 'f', 4)
        .toHtmlEscaped()
        .toUtf8();
}

// Milliseconds of one open and close; negative when refused (`why` then says why).
double openMs(const QString& path, QString* why = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GdalInput::open(path, GdalInput::Kind::Raster, 0, why);
    CPLPopErrorHandler();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!ds)
        return -ms;
    GDALClose(ds);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/sidecarsXXXXXX" : QString());
    if (!scratch.isValid()) {
        std::printf("no scratch directory\n");
        return 1;
    }
    const QDir dir(scratch.path());
    for (const char* name : {"plain.tif", "metadata.tif", "systems.tif"})
        if (!writeRaster(dir.filePath(name)))
            return 1;
    QByteArray metadata = "<PAMDataset>\n <SRS>EPSG:2180</SRS>\n <Metadata>\n";
    QByteArray systems = "<PAMDataset>\n <SRS>EPSG:2180</SRS>\n";
    for (int i = 0; i < count; ++i) {
        metadata += "  <MDI key=\"system" + QByteArray::number(i) + "\">" + system(i) + "</MDI>\n";
        systems += " <Metadata domain=\"d" + QByteArray::number(i) + "\"><SRS>" + system(count + i) + "</SRS></Metadata>\n";
    }
    metadata += " </Metadata>\n</PAMDataset>\n";
    systems += "</PAMDataset>\n";
    if (!writeFile(dir.filePath("metadata.tif.aux.xml"), metadata) || !writeFile(dir.filePath("systems.tif.aux.xml"), systems))
        return 1;

    (void)openMs(dir.filePath("plain.tif")); // GDAL's drivers and PROJ loaded, not counted
    const double plain = openMs(dir.filePath("plain.tif"));
    const double withMetadata = openMs(dir.filePath("metadata.tif"));
    const double again = openMs(dir.filePath("metadata.tif"));
    std::printf("open with a sidecar of %d systems in its metadata: %.1f ms, again %.1f ms (without a sidecar: %.1f ms)\n",
                count, std::abs(withMetadata), std::abs(again), plain);
    QString why;
    const double withSystems = openMs(dir.filePath("systems.tif"), &why);
    std::printf("open with a sidecar of %d systems where GDAL reads systems: %.1f ms, %s (without a sidecar: %.1f ms)\n",
                count, std::abs(withSystems), withSystems < 0 ? qPrintable("refused: " + why) : "opened", plain);

    constexpr int kRasters = 20;
    for (int i = 0; i < kRasters; ++i) {
        const QString raster = dir.filePath(QStringLiteral("r%1.tif").arg(i));
        if (!writeRaster(raster)
            || !writeFile(raster + ".aux.xml", "<PAMDataset><SRS>" + system(3 * count + i) + "</SRS></PAMDataset>"))
            return 1;
    }
    double first = 0, second = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kRasters; ++i)
            (pass == 0 ? first : second) += std::abs(openMs(dir.filePath(QStringLiteral("r%1.tif").arg(i))));
    std::printf("open of %d rasters with a WKT sidecar each: %.1f ms a raster the first time, %.1f ms again "
                "(without a sidecar: %.1f ms)\n",
                kRasters, first / kRasters, second / kRasters, plain);
    GdalInput::shutDown();
    return 0;
}
