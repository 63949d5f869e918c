// Rasters end to end in the VexalViewer program on the test command's virtual display: a
// generated survey and a GeoTIFF larger than it, red in its north half and blue in its
// south half, named on the command line; the screenshot option waits until the survey and
// the raster's tiles are drawn. The top view shows the points over red above its middle and
// over blue below, and the program leaves no thread. A GeoTIFF whose overviews beside it are
// documents that read a URL or a WMS is drawn from its own pixels, and nothing connects; so
// are a project's orthophotos whose ".aux.xml" sidecars name their overviews at URLs or in a
// named pipe, or beside which pipes stand, which hold neither the window nor its end. Skips
// without a display. A sidecar gives GDAL no system; the systems of a raster's own files reach
// GDAL only as our own context built them, or not at all.
#include "GeneratedSurvey.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "SheetProject.h"
#include "ViewerRun.h"
#include "NeedsDisplay.h"

#include "support/BusyCore.h"
#include "support/EmbeddedCrsFiles.h"
#include "support/HostileFiles.h"
#include "support/NamedDatasets.h"
#include "support/OpenedFiles.h"
#include "support/RemoteRasterDocuments.h"
#include "support/WatchedPort.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <cpl_conv.h>
#include <gdal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// A north-up GeoTIFF of size x size pixels over the square with that top-left corner and
// side: red rows above the middle, blue rows below; in the system of `wkt` where given.
bool writeHalves(const QString& path, double left, double top, double side, int size, const std::string& wkt = {})
{
    GDALAllRegister();
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), size, size, 3, GDT_Byte, nullptr);
    if (!ds)
        return false;
    double transform[6] = {left, side / size, 0.0, top, 0.0, -side / size};
    GDALSetGeoTransform(ds, transform);
    if (!wkt.empty())
        GDALSetProjection(ds, wkt.c_str());
    std::vector<unsigned char> row(size_t(size) * 3);
    bool ok = true;
    for (int r = 0; r < size && ok; ++r) {
        const bool north = r < size / 2;
        for (int c = 0; c < size; ++c) {
            row[size_t(c) * 3] = north ? 220 : 0;
            row[size_t(c) * 3 + 2] = north ? 0 : 220;
        }
        ok = GDALDatasetRasterIO(ds, GF_Write, 0, r, size, 1, row.data(), size, 1, GDT_Byte, 3, nullptr, 3,
                                 size * 3, 1) == CE_None;
    }
    GDALClose(ds);
    return ok;
}

constexpr GDALColorEntry kCheckerRed{220, 0, 0, 255};
constexpr GDALColorEntry kCheckerBlue{0, 0, 220, 255};

// A north-up GeoTIFF of size x size palette pixels over the square with that top-left corner
// and side, tiled and compressed: as an orthophoto is stored, every tile written, a checker of
// red and blue squares of `square` pixels; with `square` 0, its tiles left unwritten (a few
// kilobytes whatever its size), all of it index 0, red.
bool writeChecker(const QString& path, double left, double top, double side, int size, int square)
{
    GDALAllRegister();
    const char* options[] = {"TILED=YES", "BLOCKXSIZE=512", "BLOCKYSIZE=512", "COMPRESS=DEFLATE", "ZLEVEL=1",
                             "PHOTOMETRIC=PALETTE", square > 0 ? nullptr : "SPARSE_OK=TRUE", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), size, size, 1, GDT_Byte,
                                 const_cast<char**>(options));
    if (!ds)
        return false;
    double transform[6] = {left, side / size, 0.0, top, 0.0, -side / size};
    GDALSetGeoTransform(ds, transform);
    GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
    GDALSetColorEntry(table, 0, &kCheckerRed);
    GDALSetColorEntry(table, 1, &kCheckerBlue);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterColorTable(band, table);
    GDALDestroyColorTable(table);
    // A row of tiles at a time.
    const int rows = 512;
    std::vector<unsigned char> strip(size_t(size) * rows);
    bool ok = true;
    for (int top = 0; square > 0 && top < size && ok; top += rows) {
        const int height = std::min(rows, size - top);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < size; ++c)
                strip[size_t(r) * size + c] = (((top + r) / square + c / square) % 2) ? 1 : 0;
        ok = GDALRasterIO(band, GF_Write, 0, top, size, height, strip.data(), size, height, GDT_Byte, 0, 0) == CE_None;
    }
    GDALClose(ds);
    return ok;
}

// The x and y range of a LAS file's points as its header gives them (the minima and maxima at
// their places in every LAS version).
std::optional<QRectF> surveyBox(const QString& las)
{
    QFile file(las);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(227);
    if (header.size() < 227)
        return std::nullopt;
    const auto at = [&](int offset) {
        double v = 0;
        std::memcpy(&v, header.constData() + offset, sizeof v);
        return v;
    };
    const double maxX = at(179), minX = at(187), maxY = at(195), minY = at(203);
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

bool isRed(QRgb p) { return qRed(p) > 180 && qGreen(p) < 60 && qBlue(p) < 60; }
bool isBlue(QRgb p) { return qBlue(p) > 180 && qRed(p) < 60 && qGreen(p) < 60; }

struct Counts {
    int red = 0;
    int blue = 0;
    int points = 0; // coloured pixels of neither the raster's colours nor the window's greys
    int greenPoints = 0; // those with green in them, which no blend of red and blue holds
};

Counts count(const QImage& image, const QRect& area)
{
    Counts c;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (isRed(p))
                ++c.red;
            else if (isBlue(p))
                ++c.blue;
            else if (std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 25) {
                ++c.points;
                c.greenPoints += qGreen(p) > 100;
            }
        }
    return c;
}

} // namespace

// The views are first framed on the survey whole, whichever of the two is ready first: the
// raster's halves meet in the middle of the view when it is centred on the survey's points (their
// box, as the file's header gives it; the flight lines do not fill the survey's square evenly).
TEST(RasterProgram, DrawsTheRasterUnderTheSurveyInTheTopView)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SampleSurveyOptions options = generatedSurveyOptions(20000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const std::optional<QRectF> box = surveyBox(survey);
    ASSERT_TRUE(box);
    // One and a half times the survey's larger side, centred on its points.
    const double side = std::max(box->width(), box->height()) * 3 / 2;
    const QString raster = dir.filePath("halves.tif");
    ASSERT_TRUE(writeHalves(raster, box->center().x() - side / 2, box->center().y() + side / 2, side, 900));

    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), {"--screenshot", picture, survey, raster});
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the viewer did not finish" << run.report();
    const QString& out = run.out;
    const QString& err = run.err;
    ASSERT_EQ(run.status, QProcess::NormalExit) << err.right(4000).toStdString();
    EXPECT_EQ(run.exitCode, 0) << out.toStdString() << err.right(4000).toStdString();
    EXPECT_TRUE(out.contains("0 worker threads running after the window closed")) << out.toStdString();
    EXPECT_FALSE(err.contains("QThread: Destroyed while thread is still running"));
    // Nothing was written beside the raster.
    EXPECT_FALSE(QFile::exists(raster + ".aux.xml"));
    EXPECT_FALSE(QFile::exists(raster + ".ovr"));

    const QImage window(picture);
    ASSERT_FALSE(window.isNull());
    // Bands of the middle of the window, above and below its centre, between the docks.
    const int w = window.width() / 3;
    const int h = window.height() / 10;
    const QRect above(window.width() / 3, window.height() / 2 - 2 * h, w, h);
    const QRect below(window.width() / 3, window.height() / 2 + h, w, h);
    const Counts north = count(window, above);
    const Counts south = count(window, below);
    const int area = w * h;
    EXPECT_GT(north.red, area / 4) << "red under the points above the middle";
    EXPECT_LT(north.blue, area / 50);
    EXPECT_GT(south.blue, area / 4) << "blue under the points below the middle";
    EXPECT_LT(south.red, area / 50);
    EXPECT_GT(north.points + south.points, area / 100) << "the survey's points over the raster";
}

TEST(RasterProgram, OverviewsBesideAGeoTiffThatNameAUrlOrAWmsConnectNowhere)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const SampleSurveyOptions options = generatedSurveyOptions(20000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const double extent = SampleSurveyGenerator(options).extent();
    // Two 16000 x 16000 rasters over the survey: GDAL would draw the whole from their overviews.
    QStringList rasters;
    const std::pair<const char*, QByteArray> overviews[] = {
        {"ortho vrt.tif", remoteraster::vrt(port.port(), 4000)}, {"ortho wms.tif", remoteraster::wms(port.port(), 4000)}};
    for (const auto& [name, document] : overviews) {
        const QString raster = dir.filePath(name);
        ASSERT_TRUE(writeChecker(raster, options.originX - extent / 4, options.originY + extent * 5 / 4, extent * 3 / 2,
                                 16000, 0));
        QFile ovr(raster + ".ovr");
        ASSERT_TRUE(ovr.open(QIODevice::WriteOnly));
        ovr.write(document);
        rasters << raster;
    }
    EXPECT_LT(QFileInfo(rasters.first()).size(), 64 * 1024);

    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), QStringList{"--screenshot", picture, survey} + rasters);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the viewer did not finish" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_EQ(port.connections(), 0) << run.report();

    // The rasters were drawn all the same, from their own pixels.
    const QImage window(picture);
    ASSERT_FALSE(window.isNull());
    const QRect middle(window.width() / 3, window.height() / 3, window.width() / 3, window.height() / 3);
    EXPECT_GT(count(window, middle).red, middle.width() * middle.height() / 4);
}

// A raster alone gives the views no portion to wait for: the run pictures the window as it
// is within seconds and succeeds.
TEST(RasterProgram, ARasterWithoutACloudIsPicturedWithinSeconds)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raster = dir.filePath("halves.tif");
    // Real map coordinates: a 600 m square.
    ASSERT_TRUE(writeHalves(raster, 512000.0, 5403600.0, 600.0, 600));

    const QString picture = dir.filePath("window.png");
    // Far below the run's own limit of 300 s.
    const ViewerRun run = runViewer(dir.filePath("home"), {"--screenshot", picture, raster}, 90000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the screenshot run waited for a portion that never comes" << run.report();
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    const QImage window(picture);
    ASSERT_FALSE(window.isNull()) << run.report();
    const Counts c = count(window, window.rect());
    EXPECT_GT(c.red + c.blue, window.width() * window.height() / 20) << "the raster is in the picture";
}

// An ordinary GeoTIFF in EPSG:2180 with the overviews "gdaladdo -ro --config USE_RRD YES r.tif
// 2 4" writes in an ".aux" beside it, pictured alone and with the program on one core beside
// three busy loops. The window refused it on a busy machine ("A raster was not opened: their
// coordinate systems were not all judged within 3 s"): the ".aux"'s names went to PROJ's search
// by name, and the bound was the clock's. Both runs now add it and draw it, nothing said of it.
TEST(RasterProgram, AGeoTiffWithItsAuxIsDrawnAloneAndBesideBusyLoops)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raster = dir.filePath("r.tif");
    ASSERT_TRUE(writeHalves(raster, 500000.0, 500600.0, 600.0, 600, vxtest::epsgWkt(2180)));
    ASSERT_TRUE(vxtest::writeOverviewAux(raster));
    std::vector<int> drawn;
    for (const int loops : {0, 3}) {
        SCOPED_TRACE(std::to_string(loops) + " busy loops");
        const QString log = dir.filePath(QStringLiteral("viewer %1.log").arg(loops));
        const QString picture = dir.filePath(QStringLiteral("window %1.png").arg(loops));
        ViewerRun run;
        {
            const vxtest::BusyCore core(loops, std::chrono::seconds(300));
            const vxtest::RunOnCore here(core.cpu());
            run = runViewer(dir.filePath(QStringLiteral("home %1").arg(loops)),
                            {"-l", log, "--screenshot", picture, raster}, 300000);
        }
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        QFile logFile(log);
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        const QString said = QString::fromUtf8(logFile.readAll());
        EXPECT_TRUE(said.contains("Added raster file " + raster)) << said.right(6000).toStdString();
        EXPECT_FALSE(said.contains("not opened")) << said.right(6000).toStdString();
        EXPECT_FALSE(said.contains("coordinate system")) << said.right(6000).toStdString();
        const QImage window(picture);
        ASSERT_FALSE(window.isNull()) << run.report();
        const Counts c = count(window, window.rect());
        EXPECT_GT(c.red + c.blue, window.width() * window.height() / 20) << "the raster is in the picture";
        drawn.push_back(c.red + c.blue);
    }
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], drawn[1]) << "the raster drawn alike alone and beside busy loops";
}

// End to end: a project of a survey and four 8000 x 8000 orthophotos (GeoTIFFs) in a square
// over it, whose ".aux.xml" sidecars name their overviews at URLs of this test's port (ending
// in words GDAL once made of the network guard's value, and as a raster's name does) and in a
// named pipe beside them; beside two of them a pipe stands where GDAL looks for overviews
// (".ovr") and for an ".aux" file. The window is pictured within a bound with the survey and
// the rasters drawn from their own pixels, closes, nothing connects, and the pipes stay pipes.
// A window held in the open of a pipe is let go by the watchdog, and fails the test.
TEST(RasterProgram, AProjectsSidecarsNamingUrlsOrPipesReachNothingAndHoldNothing)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("VX_KEEP_TEST_FILES"));
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const SampleSurveyOptions options = generatedSurveyOptions(20000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const double extent = SampleSurveyGenerator(options).extent();
    const QString namedPipe = dir.filePath(QString::fromUtf8("podgląd.ovr"));
    const QString url = QStringLiteral("/vsicurl/http://127.0.0.1:%1/o/").arg(port.port());
    const QString overviews[] = {url + "network", url + "access}", url + "a.tif", namedPipe};
    QStringList rasters;
    for (int i = 0; i < 4; ++i) {
        // Four in a square over the survey, reaching a quarter of its side beyond it.
        const double side = extent * 3 / 4;
        const double left = options.originX - extent / 4 + (i % 2) * side;
        const double top = options.originY + extent * 5 / 4 - (i / 2) * side;
        const QString raster = dir.filePath(QString::fromUtf8("ortofotomapa %1.tif").arg(i + 1));
        ASSERT_TRUE(writeChecker(raster, left, top, side, 8000, 1000));
        QFile aux(raster + ".aux.xml");
        ASSERT_TRUE(aux.open(QIODevice::WriteOnly));
        aux.write(QStringLiteral("<PAMDataset>\n <Metadata domain=\"OVERVIEWS\">\n"
                                 "  <MDI key=\"OVERVIEW_FILE\">%1</MDI>\n </Metadata>\n</PAMDataset>\n")
                      .arg(overviews[i].toHtmlEscaped())
                      .toUtf8());
        rasters << raster;
    }
    const QStringList pipes{namedPipe, rasters[0] + ".ovr", rasters[1] + ".aux"};
    for (const QString& pipe : pipes)
        ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, pipe));

    const QString project = dir.filePath("ortofotomapy.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.setValue("originX", options.originX);
        qs.setValue("originY", options.originY);
        qs.setValue("originZ", 0.0);
        qs.beginWriteArray("Clouds", 1);
        qs.setArrayIndex(0);
        qs.setValue("cloud", survey);
        qs.endArray();
        qs.beginWriteArray("Images", int(rasters.size()));
        for (int i = 0; i < rasters.size(); ++i) {
            qs.setArrayIndex(i);
            qs.setValue("image", rasters[i]);
        }
        qs.endArray();
        // View 1 looks straight down on the rasters' square.
        writeTopViewCamera(qs, -extent / 4, extent * 5 / 4);
        qs.sync();
        ASSERT_EQ(qs.status(), QSettings::NoError);
    }

    const QString picture = dir.filePath("window.png");
    ViewerRun run;
    bool held = false;
    {
        const vxtest::PipeWatchdog watchdog(pipes);
        // Far below the run's own limit: a window that never draws ends the test here.
        run = runViewer(dir.filePath("home"), {"-l", dir.filePath("viewer.log"), "--screenshot", picture, project},
                        90000);
        held = watchdog.fired();
    }
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    EXPECT_FALSE(held) << "the window waited in the open of a pipe" << run.report();
    ASSERT_TRUE(run.finished) << "the window froze" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_EQ(port.connections(), 0) << "a sidecar made a connection";
    for (const QString& pipe : pipes) {
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe, &what)) << what.toStdString();
    }

    const QImage window(picture);
    ASSERT_FALSE(window.isNull()) << run.report();
    const QRect view = viewInPicture(run, 1);
    ASSERT_FALSE(view.isEmpty()) << run.report();
    // The rasters' square fills the view; the survey lies in its middle.
    const QRect middle(view.center().x() - view.height() / 3, view.top() + view.height() / 6, view.height() * 2 / 3,
                       view.height() * 2 / 3);
    const Counts c = count(window, middle);
    const int area = middle.width() * middle.height();
    EXPECT_GT(c.red, area / 8) << "the rasters' red squares are drawn";
    EXPECT_GT(c.blue, area / 8) << "the rasters' blue squares are drawn";
    // The survey's points: pixels with green in them, which neither the checker's squares nor
    // their blends hold.
    EXPECT_GT(count(window, view).greenPoints, view.width() * view.height() / 200) << "the survey is drawn";
}

// Rasters on the command line whose coordinate systems name files and addresses for PROJ to
// open, with PROJ_NETWORK=ON in the environment as many GIS users have it: an ".aux.xml" with
// "+init=" of a named pipe, of the standard input (the program's is a pipe nobody writes to),
// of an address and grids at an address of this test's port, and a GeoTIFF whose own ESRI
// citation names grids at that address. The window froze on the first two and sent requests
// for the others. GDAL reads no system of an ".aux.xml" now: those rasters are added as any
// other; the GeoTIFF is refused, the log naming it and the address. The rasters are drawn,
// nothing connects and the pipe stays a pipe. A window held in the open of the pipe is let go
// by the watchdog, and fails the test.
TEST(RasterProgram, SystemsNamingPipesStreamsOrAddressesHoldNothingAndConnectNowhere)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const QString fifo = dir.filePath("system.fifo");
    ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, fifo));
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(port.port());
    struct Refused {
        QString raster;
        QString carrier; // the file that names it
        QString named;
    };
    QList<Refused> refused;
    const struct {
        const char* name;
        QString definition;
        QString named;
    } sidecars[] = {
        {"pipe init.tif", "+init=" + fifo + ":1", fifo},
        {"stdin init.tif", "+init=/proc/self/fd/0:1", "/proc/self/fd/0"},
        {"address init.tif", "+proj=longlat +init=" + address + "crs:1", address + "crs"},
        {"address grids.tif", "+proj=longlat +ellps=GRS80 +nadgrids=" + address + "grid.tif +type=crs",
         address + "grid.tif"},
    };
    QStringList added;
    for (const auto& c : sidecars) {
        const QString raster = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(writeHalves(raster, 630000, 480000, 100, 64));
        QFile aux(raster + ".aux.xml");
        ASSERT_TRUE(aux.open(QIODevice::WriteOnly));
        aux.write(("<PAMDataset>\n <SRS>" + c.definition.toHtmlEscaped() + "</SRS>\n</PAMDataset>\n").toUtf8());
        added << raster;
    }
    const QString cited = dir.filePath("esri cited.tif");
    ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(cited, vxtest::gridsDefinition(address + "grid.tif")));
    refused.append({cited, cited, address + "grid.tif"});
    const QString good = dir.filePath("ortho.tif");
    ASSERT_TRUE(writeHalves(good, 630000, 480000, 100, 256));

    QStringList arguments{"-l", dir.filePath("viewer.log"), "--screenshot", dir.filePath("window.png"), good};
    arguments << added;
    for (const Refused& r : refused)
        arguments << r.raster;
    ViewerRun run;
    bool held = false;
    qputenv("PROJ_NETWORK", "ON");
    {
        const vxtest::PipeWatchdog watchdog({fifo});
        run = runViewer(dir.filePath("home"), arguments, 120000);
        held = watchdog.fired();
    }
    qunsetenv("PROJ_NETWORK");
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    EXPECT_FALSE(held) << "the window waited in the open of the pipe" << run.report();
    ASSERT_TRUE(run.finished) << "the window froze" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_EQ(port.connections(), 0) << "a coordinate system made a connection";
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();

    QFile logFile(dir.filePath("viewer.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(logFile.readAll());
    for (const Refused& r : refused)
        EXPECT_TRUE(said.contains(r.raster + ": not opened: " + r.carrier + ": its coordinate system names \"" + r.named))
            << r.named.toStdString() << "\nlog:\n" << said.right(6000).toStdString();
    for (const QString& raster : added) {
        EXPECT_TRUE(said.contains("Added raster file " + raster)) << raster.toStdString() << "\nlog:\n"
                                                                    << said.right(6000).toStdString();
        EXPECT_FALSE(said.contains(raster + " without its coordinate system")) << raster.toStdString();
    }
    const QImage window(dir.filePath("window.png"));
    ASSERT_FALSE(window.isNull()) << run.report();
    const Counts c = count(window, window.rect());
    EXPECT_GT(c.red + c.blue, window.width() * window.height() / 20) << "the good raster is drawn";
}

// Systems GDAL's own parser would read from files of the author's choice, in the real window:
// ".aux.xml" sidecars that hold a "DICT:" entry (a dictionary beside the rasters, in the
// window's working directory, or reached out of GDAL's data folder by "../") whose system names
// grids in a named pipe, or that WKT itself, in every spelling GDAL's reader takes a system
// from: the "<SRS>" element, with GDAL's own axis mapping before its text, an "SRS" attribute
// of the document, the control points' "Projection" as attribute and as element, an ESRI
// transform's WKT as element and as attribute in the "xml:ESRI" domain; and a GeoTIFF whose
// ESRI citation names the grids with a "|" inside a quoted name, which hid them from a judge
// that cut the key texts at every "|". The window froze in the open of the pipe for good. Now
// GDAL is handed a sidecar of ours, with the transform and no system: every raster is added
// as any other (the one placed by its control points alone is not placed, as before), nothing
// is said of a system; the GeoTIFF is refused by name; the window is pictured with the rasters
// drawn, and the pipe stays a pipe. A window held in the open of the pipe is let go by
// the watchdog, and fails the test.
TEST(RasterProgram, NoSidecarSpellingReachesThePipe)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("grids.fifo");
    ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, fifo));
    const std::string grids = vxtest::gridsDefinition(fifo);
    const QString wkt = QString::fromStdString(grids).toHtmlEscaped();
    {
        QFile dictionary(dir.filePath("d.csv"));
        ASSERT_TRUE(dictionary.open(QIODevice::WriteOnly));
        dictionary.write("1," + QByteArray::fromStdString(grids) + "\n");
    }
    GDALAllRegister();
    const char* found = CPLFindFile("gdal", "header.dxf");
    const QString data = found ? QFileInfo(QString::fromUtf8(found)).absolutePath() : QStringLiteral("/usr/share/gdal");
    const QString climbing = "DICT:" + QDir(data).relativeFilePath(dir.filePath("d.csv")) + ",1";
    const QString gcp = "<GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"19\" Y=\"50\"/>";
    const struct {
        const char* name;
        QString document;
    } sidecars[] = {
        {"dictionary.tif", "<PAMDataset><SRS>DICT:d.csv,1</SRS></PAMDataset>"},
        {"axis mapping.tif", "<PAMDataset><SRS dataAxisToSRSAxisMapping=\"2,1\">" + climbing + "</SRS></PAMDataset>"},
        {"attribute.tif", "<PAMDataset SRS=\"" + climbing + "\"></PAMDataset>"},
        {"control points.tif", "<PAMDataset><GCPList Projection=\"DICT:d.csv,1\">" + gcp + "</GCPList></PAMDataset>"},
        {"control points element.tif",
         "<PAMDataset><GCPList><Projection>" + climbing + "</Projection>" + gcp + "</GCPList></PAMDataset>"},
        {"esri transform.tif", "<PAMDataset><Metadata domain=\"xml:ESRI\" format=\"xml\"><GeodataXform><SpatialReference>"
                               "<WKT>" + wkt + "</WKT></SpatialReference></GeodataXform></Metadata></PAMDataset>"},
        {"esri attribute.tif", "<PAMDataset><Metadata domain=\"xml:ESRI\" format=\"xml\"><GeodataXform>"
                               "<SpatialReference WKT=\"" + wkt + "\"/></GeodataXform></Metadata></PAMDataset>"},
    };
    QStringList arguments{"-l", dir.filePath("viewer.log"), "--screenshot", dir.filePath("window.png")};
    for (const auto& c : sidecars) {
        const QString raster = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(writeHalves(raster, 630000, 480000, 100, 64));
        QFile aux(raster + ".aux.xml");
        ASSERT_TRUE(aux.open(QIODevice::WriteOnly));
        aux.write(c.document.toUtf8());
        arguments << raster;
    }
    std::string barred = grids;
    const std::string datum = "DATUM[\"d\"";
    barred.replace(barred.find(datum), datum.size(), "DATUM[\"d|x\"");
    const QString cited = dir.filePath("barred.tif");
    ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(cited, barred));
    arguments << cited;
    // A citation no system is built from: the GeoTIFF is added without its system, said.
    const QString cut = dir.filePath("cut.tif");
    ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(cut, "GEOGCS[\"x\",DATUM[\"d\""));
    arguments << cut;

    ViewerRun run;
    bool held = false;
    {
        const vxtest::PipeWatchdog watchdog({fifo});
        run = runViewer(dir.filePath("home"), arguments, 120000, dir.path());
        held = watchdog.fired();
    }
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    EXPECT_FALSE(held) << "the window waited in the open of the pipe" << run.report();
    ASSERT_TRUE(run.finished) << "the window froze" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();

    QFile logFile(dir.filePath("viewer.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(logFile.readAll());
    for (const auto& c : sidecars) {
        const QString raster = dir.filePath(QString::fromUtf8(c.name));
        // Control points in place of the transform leave a raster the view cannot place.
        const QString expected = c.document.contains("GCPList") ? "File " + raster + "\nis not georeferenced."
                                                                : "Added raster file " + raster;
        EXPECT_TRUE(said.contains(expected)) << c.name << "\nlog:\n" << said.right(6000).toStdString();
        EXPECT_FALSE(said.contains(raster + " without its coordinate system")) << c.name;
    }
    EXPECT_TRUE(said.contains(cited + ": not opened: " + cited + ": its coordinate system names \"" + fifo))
        << said.right(6000).toStdString();
    EXPECT_TRUE(said.contains("Added raster file " + cut + " without its coordinate system. " + cut
                              + ": opened without its coordinate system: " + cut
                              + ": its coordinate system \"ESRI PE String = GEOGCS[\"x\",DATUM[\"d\"\" is not read"))
        << said.right(6000).toStdString();
    const QImage window(dir.filePath("window.png"));
    ASSERT_FALSE(window.isNull()) << run.report();
    const Counts c = count(window, window.rect());
    EXPECT_GT(c.red + c.blue, window.width() * window.height() / 20) << "the rasters are drawn";
}

// Ten GeoTIFFs on the command line whose keys hold hundreds of systems never judged before
// each, as a folder handed over may hold them: the window waited for each in turn, the File
// menu answering only after all. Now the ten share one bound of the window's wait: those
// judged within it are added, the others are refused, and the refusal is said in one box
// naming them all, not in a box per raster. The window is pictured and ends.
// The bound is PROJ's work (its CPU time), so how many rasters spend it is the machine's speed,
// never its load: a machine that judges every raster of a run within it (none refused) is given
// twice as many, up to far more than any machine judges in the bound; one bound per raster
// would never refuse any.
TEST(RasterProgram, RastersOfOneActionShareOneBoundAndOneBox)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const double salt = double(QDateTime::currentMSecsSinceEpoch() % 100000) / 1e7;
    QStringList rasters;
    for (int count = 10;; count *= 2) {
        SCOPED_TRACE(std::to_string(count) + " rasters");
        while (rasters.size() < count) {
            const int i = int(rasters.size());
            const QString raster = dir.filePath(QStringLiteral("ortofotomapa %1.tif").arg(i));
            ASSERT_TRUE(vxtest::writeGeoTiffWithCitations(raster, vxtest::distinctCitations(400, salt + i / 100.0)));
            rasters << raster;
        }
        const QString log = dir.filePath(QStringLiteral("viewer %1.log").arg(count));
        const ViewerRun run = runViewer(dir.filePath("home"),
                                        QStringList{"-l", log, "--screenshot", dir.filePath("w.png")} + rasters, 300000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << "the window froze" << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        QFile logFile(log);
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        const QString said = QString::fromUtf8(logFile.readAll());
        EXPECT_EQ(said.count("Error reading raster data file"), 0) << said.right(6000).toStdString();
        const QRegularExpression box("message: Rasters not opened (?:A raster was|(\\d+) rasters were) not opened: ([^\\n]*)");
        const QRegularExpressionMatch m = box.match(said);
        int added = 0, refused = 0;
        for (const QString& raster : rasters) {
            added += said.contains("Added raster file " + raster);
            refused += m.hasMatch() && m.captured(2).contains(raster);
        }
        EXPECT_EQ(added + refused, count) << said.right(6000).toStdString();
        if (refused == 0 && count < 160) {
            EXPECT_EQ(said.count("message: Rasters not opened"), 0) << said.right(6000).toStdString();
            continue;
        }
        EXPECT_EQ(said.count("message: Rasters not opened"), 1) << said.right(6000).toStdString();
        ASSERT_TRUE(m.hasMatch()) << said.right(6000).toStdString();
        EXPECT_GT(refused, 0);
        break;
    }
}

// The JPEG 2000 files GDAL writes of a system without an EPSG code, named on the command line
// with a survey: the window refused each for the reference into its own GML dictionary that
// names the system ("its coordinate system "gmljp2://xml/CRSDictionary.gml#ogrcrs1" is not
// read ..."), though GDAL reads them with their system and place. Now each (GDAL's default
// boxes, its version-2 GML, its GML alone) is added, nothing said of its system, and drawn at
// its place under the survey: red above the middle, blue below. One whose dictionary entry
// builds no system is added without it, said; one whose GML names a "DICT:" entry is still
// refused by name.
TEST(RasterProgram, Jpeg2000FilesGdalWritesAreDrawnAtTheirPlace)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SampleSurveyOptions options = generatedSurveyOptions(20000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const double extent = SampleSurveyGenerator(options).extent();
    const auto write = [&](const char* name, const QStringList& driverOptions) {
        const QString raster = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(vxtest::writeGdalJpeg2000(raster, vxtest::kCustomTmerc, driverOptions,
                                              options.originX - extent / 4, options.originY + extent * 5 / 4,
                                              extent * 3 / 2));
        return raster;
    };
    const QStringList added{write("custom.jp2", {}), write("custom gml 2.jp2", {"GMLJP2V2_DEF=YES"}),
                            write("custom gml only.jp2", {"GeoJP2=NO"})};
    const QString unknown = write("unknown conversion.jp2", {"GeoJP2=NO"});
    ASSERT_TRUE(vxtest::changeJpeg2000Gml(unknown, [](std::string&, std::string& dictionary) {
        dictionary.replace(dictionary.find("EPSG::9807"), 10, "EPSG::1");
    }));
    const QString dictEntry = write("dict entry.jp2", {"GeoJP2=NO"});
    const std::string reference = "gmljp2://xml/CRSDictionary.gml#ogrcrs1";
    ASSERT_TRUE(vxtest::changeJpeg2000Gml(dictEntry, [&](std::string& coverage, std::string&) {
        for (std::size_t at; (at = coverage.find(reference)) != std::string::npos;)
            coverage.replace(at, reference.size(), "DICT:d.csv,1");
    }));
    {
        QFile csv(dir.filePath("d.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(QByteArray("1,") + vxtest::kCustomTmerc + "\n");
    }

    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"),
                                    QStringList{"-l", dir.filePath("viewer.log"), "--screenshot", picture, survey}
                                        + added + QStringList{unknown, dictEntry},
                                    300000, dir.path());
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the viewer did not finish" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();

    QFile logFile(dir.filePath("viewer.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(logFile.readAll());
    for (const QString& raster : added) {
        EXPECT_TRUE(said.contains("Added raster file " + raster)) << raster.toStdString() << "\nlog:\n"
                                                                    << said.right(6000).toStdString();
        EXPECT_FALSE(said.contains(raster + " without its coordinate system")) << raster.toStdString();
    }
    EXPECT_TRUE(said.contains("Added raster file " + unknown + " without its coordinate system. " + unknown
                              + ": opened without its coordinate system: " + unknown + ": its coordinate system \""
                              + QString::fromStdString(reference) + "\" is not read"))
        << said.right(6000).toStdString();
    EXPECT_TRUE(said.contains(dictEntry + ": not opened: " + dictEntry
                              + ": its coordinate system \"DICT:d.csv,1\" is not read"))
        << said.right(6000).toStdString();
    EXPECT_FALSE(said.contains("Added raster file " + dictEntry)) << said.right(6000).toStdString();

    // Drawn at its place under the survey, however the view frames them: in the middle third
    // of the window (between the docks), rows of red above rows of blue, and the survey's points
    // over both.
    const QImage window(picture);
    ASSERT_FALSE(window.isNull()) << run.report();
    const int width = window.width() / 3;
    int redRows = 0, blueRows = 0, pointsOverRed = 0, pointsOverBlue = 0;
    double redY = 0, blueY = 0;
    for (int y = 0; y < window.height(); ++y) {
        const Counts row = count(window, QRect(width, y, width, 1));
        if (row.red > row.blue && row.red > width / 10) {
            ++redRows;
            redY += y;
            pointsOverRed += row.points;
        } else if (row.blue > row.red && row.blue > width / 10) {
            ++blueRows;
            blueY += y;
            pointsOverBlue += row.points;
        }
    }
    ASSERT_GT(redRows, window.height() / 10) << "the raster's red half is drawn";
    ASSERT_GT(blueRows, window.height() / 10) << "the raster's blue half is drawn";
    EXPECT_LT(redY / redRows, blueY / blueRows) << "red north of blue";
    EXPECT_GT(pointsOverRed, width) << "the survey's points over the red half";
    EXPECT_GT(pointsOverBlue, width) << "the survey's points over the blue half";
}

// Where GDAL takes a dataset's name from a raster's own files (a GeoTIFF's metadata tag, the tag
// of the ".ovr" beside it, a JPEG 2000 file's GDAL box, an ".aux.xml"), six 2000 x 2000 red
// rasters side by side name an address for the in-memory driver (the picture run died of it),
// another raster (which was drawn as their overviews), a pipe, a raster beside, a subdataset
// and a VRT document. One picture run per place ends by itself within its bound, with no
// signal; every raster is drawn red from its own pixels and nothing green is drawn; nothing in
// the named files' folder, nor the raster beside, is opened.
TEST(RasterProgram, ANameInsideARastersFilesOpensNothing)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kSize = 2000;
    constexpr int kNamed = 500; // drawn small, the rasters are read from what serves as overviews
    ASSERT_TRUE(vxtest::writeNamedFiles(dir.path(), kNamed));
    for (const vxtest::NamePlace place : {vxtest::NamePlace::GeoTiffTag, vxtest::NamePlace::OverviewFileTag,
                                          vxtest::NamePlace::Jpeg2000Box, vxtest::NamePlace::Sidecar}) {
        SCOPED_TRACE(vxtest::placeName(place));
        QStringList rasters;
        double x = 500000.0;
        for (const vxtest::DatasetName& name : vxtest::datasetNames()) {
            const QString stem = QStringLiteral("%1-%2").arg(vxtest::placeName(place), name.name);
            rasters << vxtest::writeNamingRaster(dir.path(), stem, place, name.value(dir.path(), kNamed), kSize, x);
            ASSERT_FALSE(rasters.last().isEmpty()) << stem.toStdString();
            x += kSize * 1.1;
        }
        vxtest::OpenedFiles elsewhere(QFile::encodeName(dir.filePath("elsewhere")).toStdString());
        vxtest::OpenedFiles beside(QFile::encodeName(dir.path()).toStdString());
        ASSERT_TRUE(elsewhere.watching() && beside.watching());
        const QString picture = dir.filePath(QStringLiteral("%1.png").arg(vxtest::placeName(place)));
        const ViewerRun run = runViewer(dir.filePath("home"), QStringList{"--screenshot", picture} + rasters, 120000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << "the run did not end" << run.report();
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        EXPECT_EQ(elsewhere.names(), std::vector<std::string>{}) << run.report();
        const std::vector<std::string> opened = beside.names();
        EXPECT_EQ(std::count(opened.begin(), opened.end(), std::string("beside.tif")), 0);

        const QImage window(picture);
        ASSERT_FALSE(window.isNull()) << run.report();
        int red = 0, green = 0;
        for (int py = 0; py < window.height(); ++py)
            for (int px = 0; px < window.width(); ++px) {
                const QRgb p = window.pixel(px, py);
                red += isRed(p);
                green += qGreen(p) > 150 && qRed(p) < 60 && qBlue(p) < 60;
            }
        EXPECT_GT(red, window.width() * window.height() / 20) << "the rasters are drawn";
        EXPECT_EQ(green, 0) << "a named raster was drawn";
    }
}
