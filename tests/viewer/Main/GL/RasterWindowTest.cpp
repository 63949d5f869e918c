// Rasters opened with File > Open raster in the real window (Mesa's software OpenGL on the
// test command's virtual display): the first raster of an empty project is shown at once,
// the views fitted to it; a 16-bit orthophoto looks as its 8-bit copy does; a named pipe
// beside the raster, or named by its sidecar, holds neither the window nor its exit. Skips
// without a display.
#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

#include "NeedsDisplay.h"
#include "RealWindow.h"

#include "support/EmbeddedCrsFiles.h"
#include "support/HostileFiles.h"
#include "support/PlainTempDir.h"

#include <QAction>
#include <QFile>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gdal.h>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class RasterAnswers : public UnattendedDialogs {
public:
    QStringList files;
    QStringList readErrors; // the texts of the boxes saying a raster could not be read
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return files; }
    ReadErrorAnswer readError(QWidget* parent, const QString& text, bool moreFiles) override
    {
        readErrors << text;
        return UnattendedDialogs::readError(parent, text, moreFiles);
    }
};

// Four quadrants whose colours take each band from 0 to 255, as an orthophoto's bands span
// their range; `scale` 257 writes the same picture in 16 bits.
const QColor kQuadrants[4] = {QColor(255, 0, 40), QColor(0, 255, 200), QColor(120, 60, 0), QColor(30, 200, 255)};

bool writeQuadrants(const QString& path, GDALDataType type, int scale)
{
    GDALAllRegister();
    const int size = 256;
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), size, size, 3, type, nullptr);
    if (!ds)
        return false;
    double transform[6] = {630000, 1.0, 0.0, 480000, 0.0, -1.0};
    GDALSetGeoTransform(ds, transform);
    std::vector<double> row(size_t(size) * 3);
    bool ok = true;
    for (int r = 0; r < size && ok; ++r) {
        for (int c = 0; c < size; ++c) {
            const QColor& q = kQuadrants[(r < size / 2 ? 0 : 2) + (c < size / 2 ? 0 : 1)];
            row[size_t(c) * 3] = q.red() * scale;
            row[size_t(c) * 3 + 1] = q.green() * scale;
            row[size_t(c) * 3 + 2] = q.blue() * scale;
        }
        ok = GDALDatasetRasterIO(ds, GF_Write, 0, r, size, 1, row.data(), size, 1, GDT_Float64, 3, nullptr,
                                 3 * sizeof(double), size * 3 * sizeof(double), sizeof(double))
             == CE_None;
    }
    GDALClose(ds);
    return ok;
}

int quadrantPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            for (const QColor& q : kQuadrants)
                if (std::abs(qRed(image.pixel(x, y)) - q.red()) < 12 && std::abs(qGreen(image.pixel(x, y)) - q.green()) < 12
                    && std::abs(qBlue(image.pixel(x, y)) - q.blue()) < 12) {
                    ++n;
                    break;
                }
    return n;
}

// The window's picture after the raster was opened through File > Open raster, once its
// tiles stopped changing it.
QImage openThroughTheMenu(const QString& home, const QString& raster)
{
    RasterAnswers answers;
    answers.files = {raster};
    RealWindow run(home, &answers);
    EXPECT_TRUE(run.exposed);
    QOpenGLWidget* gl = run.gl;
    EXPECT_TRUE(gl);
    if (!gl)
        return {};
    MainWindow* window = run.window.get();
    auto* open = window->findChild<QAction*>("actionOpen_image");
    EXPECT_TRUE(open);
    if (!open)
        return {};
    open->trigger();
    EXPECT_EQ(appstate.IMGfiles.count(), 1);
    Renderer& renderer = *window->getRendererPtr();
    // Every tile asked for painted and drawn, then a frame the next one repeats.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->rastersIdle(); }, 120000)) << "the raster's tiles did not come";
    QImage frame;
    int last = -1;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            renderer.forceRenderingEngineRepaint();
            frame = gl->grabFramebuffer();
            const int now = quadrantPixels(frame);
            const bool same = now > 0 && now == last;
            last = now;
            return same;
        },
        120000))
        << "the raster was not drawn";
    window->getProjectMngr()->clearTree();
    appstate.coordInfo.Reset();
    return frame;
}

// The process's standard input read from `fifo` while it lives (opened without waiting for a
// writer: none comes), as it was afterwards.
class StandardInputFrom {
public:
    explicit StandardInputFrom(const QString& fifo) : m_saved(::dup(0))
    {
        const int end = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_redirected = m_saved >= 0 && end >= 0 && ::dup2(end, 0) == 0;
        if (end >= 0)
            ::close(end);
    }
    ~StandardInputFrom()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, 0);
            ::close(m_saved);
        }
    }
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;
    bool redirected() const { return m_redirected; }

private:
    int m_saved;
    bool m_redirected = false;
};

} // namespace

TEST(RasterWindow, OpenRasterShowsTheFirstRasterAndSixteenBitsLookAsEight)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    const QString eight = dir.filePath("ortho8.tif");
    const QString sixteen = dir.filePath("ortho16.tif");
    ASSERT_TRUE(writeQuadrants(eight, GDT_Byte, 1));
    ASSERT_TRUE(writeQuadrants(sixteen, GDT_UInt16, 257));
    appstate.app_cache_dir = dir.filePath("cache");

    const QImage wide = openThroughTheMenu(dir.filePath("user"), sixteen);
    ASSERT_FALSE(wide.isNull());
    wide.save(dir.filePath("sixteen.png"));
    const int shown = quadrantPixels(wide);
    // The views were fitted to the raster: it fills much of the window's drawing.
    EXPECT_GT(shown, wide.width() * wide.height() / 4 / 5) << "the 16-bit raster is shown in its own colours";

    appstate.coordInfo.Reset();
    const QImage narrow = openThroughTheMenu(dir.filePath("user"), eight);
    ASSERT_FALSE(narrow.isNull());
    ASSERT_EQ(narrow.size(), wide.size());
    // The same picture, within a few levels: the 16-bit copy is scaled by its bands' range.
    double sum = 0;
    int far = 0;
    for (int y = 0; y < narrow.height(); ++y)
        for (int x = 0; x < narrow.width(); ++x) {
            const QRgb a = narrow.pixel(x, y), b = wide.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            sum += d;
            far += d > 8;
        }
    EXPECT_LT(sum / (narrow.width() * narrow.height()), 2.0);
    EXPECT_LT(far, narrow.width() * narrow.height() / 100) << "pixels more than 8 levels apart";
    EXPECT_NEAR(quadrantPixels(narrow), shown, shown / 20);
}

// A named pipe where GDAL looks for a raster's ".aux.xml", ".aux" or ".ovr", or named by its
// ".aux.xml" as its overviews: File > Open raster looks for the raster's overviews on the GUI
// thread, the tile thread draws it, Exit ends the window and waits for that thread. None of
// them may wait in the pipe's open for a writer: the raster is drawn from its own pixels, the
// window ends, and the pipe stays a pipe. A window that did wait is let go by the watchdog, and
// the case fails.
TEST(RasterWindow, APipeBesideAnOpenedRasterHoldsNeitherTheWindowNorItsExit)
{
    VX_SKIP_WITHOUT_GL();
    struct Piped {
        const char* name;
        const char* pipe;  // after the raster's name, or the name of a file beside it
        bool namedAsOverviews; // the ".aux.xml" names the pipe as the raster's overviews
    };
    const Piped cases[] = {
        {"the .aux.xml is a pipe", ".aux.xml", false},
        {"the .aux is a pipe", ".aux", false},
        {"the overviews (.ovr) are a pipe", ".ovr", false},
        {"the .aux.xml names a pipe beside the raster as the overviews", "podgląd", true},
    };
    for (const Piped& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString raster = dir.filePath(QString::fromUtf8("ortofotomapa Żnin.tif"));
        ASSERT_TRUE(writeQuadrants(raster, GDT_Byte, 1));
        const QString pipe = c.namedAsOverviews ? dir.filePath(QString::fromUtf8(c.pipe)) : raster + c.pipe;
        ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, pipe));
        if (c.namedAsOverviews) {
            QFile aux(raster + ".aux.xml");
            ASSERT_TRUE(aux.open(QIODevice::WriteOnly));
            aux.write(QStringLiteral("<PAMDataset>\n <Metadata domain=\"OVERVIEWS\">\n"
                                     "  <MDI key=\"OVERVIEW_FILE\">%1</MDI>\n </Metadata>\n</PAMDataset>\n")
                          .arg(pipe.toHtmlEscaped())
                          .toUtf8());
        }
        appstate.app_cache_dir = dir.filePath("cache");
        appstate.coordInfo.Reset();
        bool drawn = false;
        bool closed = false;
        bool held = false;
        {
            const vxtest::PipeWatchdog watchdog({pipe});
            RasterAnswers answers;
            answers.files = {raster};
            RealWindow run(dir.filePath("user"), &answers);
            ASSERT_TRUE(run.exposed);
            ASSERT_TRUE(run.gl);
            auto* open = run.window->findChild<QAction*>("actionOpen_image");
            auto* exit = run.window->findChild<QAction*>("actionExit");
            ASSERT_TRUE(open && exit);
            open->trigger();
            EXPECT_EQ(appstate.IMGfiles.count(), 1);
            // Drawn once the tiles came: the views were fitted to the raster, which fills much
            // of the drawing. A tile thread held by the pipe draws only once it is let go.
            const int enough = run.gl->width() * run.gl->height() / 4 / 10;
            drawn = QTest::qWaitFor(
                [&] {
                    run.renderer().forceRenderingEngineRepaint();
                    return quadrantPixels(run.gl->grabFramebuffer()) > enough;
                },
                40000);
            exit->trigger();
            closed = !run.window->isVisible();
            // The window's end waits for its tile thread.
            run.window.reset();
            held = watchdog.fired();
        }
        EXPECT_FALSE(held) << "the window waited in the open of the pipe";
        EXPECT_TRUE(drawn) << "the raster is drawn from its own pixels";
        EXPECT_TRUE(closed) << "Exit closed the window";
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe, &what)) << what.toStdString();
        // The list outlives the window: the next case starts without this raster.
        while (appstate.IMGfiles.count() > 0)
            appstate.IMGfiles.Remove(appstate.IMGfiles.count() - 1);
        appstate.coordInfo.Reset();
    }
}

// File > Open raster of a raster whose coordinate system names a file for PROJ to open: its
// ".aux.xml" with "+init=" of a named pipe, or of "/proc/self/fd/0" (here a pipe too, so that
// a window that opened it would wait as it waits on a terminal), an ESRI definition in the
// GeoTIFF's own keys, or in the ".aux" beside it, naming a pipe as its grids; and the forms
// that hide the name from a reading of the text other than PROJ's and GDAL's own (a bracket
// or a quoted space in a grid list, a pipeline step, a JSON escape, an unquoted WKT value, a
// document Qt's XML reader stops at, character references). PROJ opened these on the GUI
// thread, which froze. A raster's own files are refused with a box naming it and the file; an
// ".aux.xml" gives GDAL no system whatever it holds, so its raster opens. Either way the window
// goes on, and every pipe stays a pipe. A window that did wait is let go by the watchdog, and
// the case fails.
TEST(RasterWindow, ASystemNamingAPipeOrAStreamNeverWaits)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    // The pipe is named in PROJ strings, which split at spaces: its folder's name has none.
    const vxtest::PlainTempDir plain;
    const QString fifo = plain.filePath("system.fifo");
    ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, fifo));
    // The window's standard input, for the case that names it.
    const QString stdinFifo = dir.filePath("stdin.fifo");
    ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, stdinFifo));
    // AuxXml: `definition` is the ".aux.xml"'s system; AuxXmlDocument: the whole document;
    // GeoTiffKeys: the ESRI citation's definition (empty: one naming the pipe as its grids).
    enum class Carrier { AuxXml, AuxXmlDocument, GeoTiffKeys, Aux };
    const QString merc = "PROJCS[\"m\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                         "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Mercator_1SP\"],"
                         "PARAMETER[\"central_meridian\",0],PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",0],"
                         "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],EXTENSION[\"PROJ4\",\"+proj=merc +a=6378137 "
                         "+b=6378137 +nadgrids=%1 +wktext\"]]";
    const QString json =
        R"({"type":"BoundCRS","source_crs":{"type":"GeographicCRS","name":"x","datum":{"type":"GeodeticReferenceFrame",)"
        R"("name":"d","ellipsoid":{"name":"GRS 1980","semi_major_axis":6378137,"inverse_flattening":298.257222101}},)"
        R"("coordinate_system":{"subtype":"ellipsoidal","axis":[{"name":"Lat","abbreviation":"lat","direction":)"
        R"("north","unit":"degree"},{"name":"Lon","abbreviation":"lon","direction":"east","unit":"degree"}]}},)"
        R"("target_crs":{"type":"GeographicCRS","name":"WGS 84","datum":{"type":"GeodeticReferenceFrame","name":)"
        R"("World Geodetic System 1984","ellipsoid":{"name":"WGS 84","semi_major_axis":6378137,"inverse_flattening":)"
        R"(298.257223563}},"coordinate_system":{"subtype":"ellipsoidal","axis":[{"name":"Lat","abbreviation":"lat",)"
        R"("direction":"north","unit":"degree"},{"name":"Lon","abbreviation":"lon","direction":"east","unit":)"
        R"("degree"}]}},"transformation":{"name":"t","method":{"name":"NTv2","id":{"authority":"EPSG","code":9615}},)"
        R"("parameters":[{"name":"Latitude and longitude difference file","valu\u0065":")" + fifo
        + R"(","id":{"authority":"EPSG","code":8656}}]}})";
    const struct {
        const char* name;
        Carrier carrier;
        QString definition;
        QString named;
    } cases[] = {
        {"the .aux.xml's init file is a pipe", Carrier::AuxXml, "+init=" + fifo + ":1", fifo},
        {"the .aux.xml's init file is the standard input", Carrier::AuxXml, "+init=/proc/self/fd/0:1",
         "/proc/self/fd/0"},
        {"the GeoTIFF's ESRI citation names a pipe as its grids", Carrier::GeoTiffKeys, {}, fifo},
        {"the .aux beside it names a pipe as its grids", Carrier::Aux, {}, fifo},
        {"a grid list with a bracket", Carrier::AuxXml,
         "+proj=longlat +ellps=GRS80 +nadgrids=@x]," + fifo + " +type=crs", fifo},
        {"a grid list with an opening bracket", Carrier::AuxXml,
         "+proj=longlat +ellps=GRS80 +nadgrids=@x[," + fifo + " +type=crs", fifo},
        {"geoid grids with a bracket", Carrier::AuxXml,
         "+proj=longlat +ellps=GRS80 +geoidgrids=@x]," + fifo + " +type=crs", fifo},
        {"grids of a pipeline step", Carrier::AuxXml, "+proj=pipeline +step +proj=hgridshift +grids=@x]," + fifo,
         fifo},
        {"a quoted grid list with a space", Carrier::AuxXml,
         "+proj=longlat +ellps=GRS80 +nadgrids=\"@ x," + fifo + "\" +type=crs", fifo},
        {"a JSON escape in a parameter's key", Carrier::AuxXml, json, fifo},
        {"grids unquoted in a WKT", Carrier::AuxXml,
         "GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.3],EXTENSION[PROJ4_GRIDS," + fifo
             + "]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
         fifo},
        {"a duplicate attribute and a character reference", Carrier::AuxXmlDocument,
         "<PAMDataset a=\"1\" a=\"2\"><SRS>+in&#105;t=" + fifo + ":1</SRS></PAMDataset>", fifo},
        {"a control character and a slash by reference", Carrier::AuxXmlDocument,
         "<PAMDataset><SRS>\x01 +proj=longlat +ellps=GRS80 +nadgrids=@null,"
             + QString(fifo).replace('/', QLatin1String("&#47;")) + " +type=crs</SRS></PAMDataset>",
         fifo},
        {"the GeoTIFF's citation with a bracket in its grid list", Carrier::GeoTiffKeys, merc.arg("@x]," + fifo),
         fifo},
        {"the GeoTIFF's citation with a quoted space in its grid list", Carrier::GeoTiffKeys,
         merc.arg("\"\"@ x," + fifo + "\"\""), fifo},
    };
    const StandardInputFrom input(stdinFifo);
    ASSERT_TRUE(input.redirected());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString raster = folder.filePath(QString::fromUtf8("ortofotomapa Żnin.tif"));
        QString carrier = raster;
        switch (c.carrier) {
        case Carrier::AuxXml:
        case Carrier::AuxXmlDocument: {
            ASSERT_TRUE(writeQuadrants(raster, GDT_Byte, 1));
            carrier = raster + ".aux.xml";
            QFile aux(carrier);
            ASSERT_TRUE(aux.open(QIODevice::WriteOnly));
            aux.write((c.carrier == Carrier::AuxXmlDocument
                           ? c.definition
                           : "<PAMDataset>\n <SRS>" + c.definition.toHtmlEscaped() + "</SRS>\n</PAMDataset>\n")
                          .toUtf8());
            break;
        }
        case Carrier::GeoTiffKeys:
            ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(
                raster, c.definition.isEmpty() ? vxtest::gridsDefinition(fifo) : c.definition.toStdString()));
            break;
        case Carrier::Aux:
            ASSERT_TRUE(writeQuadrants(raster, GDT_Byte, 1));
            ASSERT_TRUE(vxtest::writeAuxWithEsriDefinition(raster, vxtest::gridsDefinition(fifo), 256));
            carrier = raster + ".aux";
            break;
        }
        const bool sidecar = c.carrier == Carrier::AuxXml || c.carrier == Carrier::AuxXmlDocument;
        appstate.app_cache_dir = folder.filePath("cache");
        appstate.coordInfo.Reset();
        bool held = false;
        bool closed = false;
        RasterAnswers answers;
        answers.files = {raster};
        {
            const vxtest::PipeWatchdog watchdog({fifo, stdinFifo});
            RealWindow run(folder.filePath("user"), &answers);
            ASSERT_TRUE(run.exposed);
            auto* open = run.window->findChild<QAction*>("actionOpen_image");
            auto* exit = run.window->findChild<QAction*>("actionExit");
            ASSERT_TRUE(open && exit);
            open->trigger();
            EXPECT_EQ(appstate.IMGfiles.count(), sidecar ? 1 : 0);
            exit->trigger();
            closed = !run.window->isVisible();
            run.window.reset();
            held = watchdog.fired();
        }
        EXPECT_FALSE(held) << "the window waited in the open of a pipe";
        EXPECT_TRUE(closed) << "Exit closed the window";
        const QString said = answers.readErrors.join('\n');
        if (sidecar)
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        else
            EXPECT_TRUE(said.contains(raster + ": not opened: " + carrier + ": its coordinate system names \"" + c.named))
                << said.toStdString();
        for (const QString& pipe : {fifo, stdinFifo}) {
            QString what;
            EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe, &what)) << what.toStdString();
        }
        while (appstate.IMGfiles.count() > 0)
            appstate.IMGfiles.Remove(appstate.IMGfiles.count() - 1);
        appstate.coordInfo.Reset();
    }
}
