// What coordinate systems in a raster's files cost the opens of one action of the user (the
// files of a dialog, a project or the command line, opened one after another while the window's
// input waits), next to the same rasters without them, measured in the same run:
//  - a raster whose ".aux.xml" holds `count` distinct systems, in its metadata or where GDAL
//    would read systems: GDAL is handed a sidecar of ours, with no system, and none is judged;
//  - ten rasters whose sidecars each hold an authority code and 30 nested systems of their own
//    (the case), against the ten with a plain sidecar and without one;
//  - ten GeoTIFFs whose keys hold one system of their own each, as real files do, and ten
//    whose keys hold 400 each: their systems are judged, the ten share one bound, and those
//    past it are refused at once (the next action goes on with the judging); against ten
//    without such keys.
// Each open is GdalInput::open and the close, on the thread of the application's events as
// the window does it; the events are handled between two actions, which ends a wait. Usage
// (Release build): bench_sidecar_systems [count, default 1000] [directory]
#include "Common/GdalInput.h"

#include "support/EmbeddedCrsFiles.h"

#include <QCoreApplication>
#include <QDateTime>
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

struct Action {
    double ms = 0;   // the opens one after another: how long the window's input waits
    int refused = 0; // of them
};

// The opens of `paths` one after another, as one action, and the events handled after it.
Action open(const QStringList& paths)
{
    Action action;
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : paths) {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        GDALDatasetH ds = GdalInput::open(path, GdalInput::Kind::Raster);
        CPLPopErrorHandler();
        if (ds)
            GDALClose(ds);
        else
            ++action.refused;
    }
    action.ms = double(timer.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    return action;
}

QStringList rasters(const QDir& dir, const QString& pattern, int n)
{
    QStringList paths;
    for (int i = 0; i < n; ++i)
        paths << dir.filePath(pattern.arg(i));
    return paths;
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

    (void)open({dir.filePath("plain.tif")}); // GDAL's drivers and PROJ loaded, not counted
    const double plain = open({dir.filePath("plain.tif")}).ms;
    std::printf("open with a sidecar of %d systems in its metadata: %.1f ms (without a sidecar: %.1f ms)\n", count,
                open({dir.filePath("metadata.tif")}).ms, plain);
    const Action withSystems = open({dir.filePath("systems.tif")});
    std::printf("open with a sidecar of %d systems where GDAL reads systems: %.1f ms, %s (without a sidecar: %.1f ms)\n",
                count, withSystems.ms, withSystems.refused ? "refused" : "opened", plain);

    // The case: ten rasters, each sidecar an authority code and 30 nested systems.
    constexpr int kRasters = 10;
    for (int i = 0; i < kRasters; ++i) {
        const QString nested = dir.filePath(QStringLiteral("nested %1.tif").arg(i));
        const QString simple = dir.filePath(QStringLiteral("simple %1.tif").arg(i));
        const QString bare = dir.filePath(QStringLiteral("bare %1.tif").arg(i));
        QByteArray document = "<PAMDataset><SRS>EPSG:2180</SRS>";
        for (int k = 0; k < 30; ++k)
            document += "<X" + QByteArray::number(k) + "><SRS>" + system(2 * count + 30 * i + k) + "</SRS></X"
                        + QByteArray::number(k) + ">";
        if (!writeRaster(nested) || !writeFile(nested + ".aux.xml", document + "</PAMDataset>") || !writeRaster(simple)
            || !writeFile(simple + ".aux.xml", "<PAMDataset><SRS>EPSG:2180</SRS></PAMDataset>") || !writeRaster(bare))
            return 1;
    }
    const Action nested = open(rasters(dir, "nested %1.tif", kRasters));
    const Action simple = open(rasters(dir, "simple %1.tif", kRasters));
    const Action bare = open(rasters(dir, "bare %1.tif", kRasters));
    std::printf("open of %d rasters, each sidecar an authority code and 30 nested systems: input held %.1f ms, "
                "%d refused (plain sidecars: %.1f ms; no sidecars: %.1f ms)\n",
                kRasters, nested.ms, nested.refused, simple.ms, bare.ms);

    // Systems GDAL reads, judged: ten GeoTIFFs of 400 systems of their own each.
    const double salt = double(QDateTime::currentMSecsSinceEpoch() % 100000) / 1e7;
    for (int i = 0; i < kRasters; ++i)
        if (!vxtest::writeGeoTiffWithCitations(dir.filePath(QStringLiteral("cited %1.tif").arg(i)),
                                               vxtest::distinctCitations(400, salt + i / 100.0))
            || !vxtest::writeGeoTiffWithCitations(dir.filePath(QStringLiteral("uncited %1.tif").arg(i)), {}))
            return 1;
    // As real files hold them: one system of its own a GeoTIFF.
    for (int i = 0; i < kRasters; ++i)
        if (!vxtest::writeGeoTiffWithCitations(dir.filePath(QStringLiteral("one %1.tif").arg(i)),
                                               vxtest::distinctCitations(1, salt + 0.5 + i / 100.0)))
            return 1;
    const Action one = open(rasters(dir, "one %1.tif", kRasters));
    const Action cited = open(rasters(dir, "cited %1.tif", kRasters));
    const Action uncited = open(rasters(dir, "uncited %1.tif", kRasters));
    const Action again = open(rasters(dir, "cited %1.tif", kRasters));
    std::printf("open of %d GeoTIFFs of 400 systems each: input held %.1f ms, %d refused by the bound of %.0f s of PROJ's work; "
                "the next action %.1f ms, %d refused (without such keys: %.1f ms)\n",
                kRasters, cited.ms, cited.refused, double(GdalInput::kMaxHold.count()) / 1000.0, again.ms,
                again.refused, uncited.ms);
    std::printf("open of %d GeoTIFFs of one system of its own each: input held %.1f ms, %d refused (without such "
                "keys: %.1f ms)\n",
                kRasters, one.ms, one.refused, uncited.ms);
    GdalInput::shutDown();
    return 0;
}
