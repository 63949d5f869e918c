// WMS maps end to end in the real window (Mesa's software OpenGL on the test command's
// virtual display), EPSG:2180 active, against MapServer's CGI serving a GeoTIFF of four
// coloured quadrants: the GeoTIFF opened as a raster in view 1 and its map from MapServer in
// view 2 put the quadrant borders on the same pixels (within one); a source asking for the
// map in EPSG:4326 lands on the same pixels; a server answering text/html puts that error on
// the status line and draws nothing; the log holds no password of the source's URL; a server
// 15 s slow draws its map of a survey opened with it; the map is drawn under classified
// surveys at terrain heights (150 to 2000 m, sloping), their class colours over it, and with
// the bundled sample, beside it; after File > Clear
// project a survey 6 km away opened with the same source gets only maps of its own area; a
// tick of the source in the project panel removes and draws its map without a camera move.
// Skips without a display or without mapserv.
#include "Common/Logging.h"
#include "Main/MainWindow.h"
#include "Main/MainWindowForm.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorSrcList.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "WMS/WMSLayer.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "las/LasWriter.h"
#include "support/MapServerFront.h"
#include "support/WaitFor.h"
#include "support/WmsQuadrants.h"

#include "RealWindow.h"
#include "NeedsDisplay.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace wmsquadrants;

namespace {

// Draws frames, each once the one before is on screen (the map server's replies come in
// between), until `done` holds after one or `boundMs` has passed: whether it held.
bool framesUntil(QOpenGLWidget& gl, Renderer& renderer, int boundMs, const std::function<bool()>& done)
{
    const QDeadlineTimer bound(boundMs);
    do {
        QSignalSpy swapped(&gl, &QOpenGLWidget::frameSwapped);
        renderer.forceRenderingEngineRepaint();
        if ((swapped.wait(int(std::clamp<qint64>(bound.remainingTime(), 1, boundMs))) || !swapped.isEmpty()) && done())
            return true;
    } while (!bound.hasExpired());
    return false;
}

enum class Quadrant { None, NW, NE, SW, SE };

Quadrant quadrantOf(QRgb p)
{
    auto near = [&](const QColor& c) {
        return std::abs(qRed(p) - c.red()) < 40 && std::abs(qGreen(p) - c.green()) < 40
            && std::abs(qBlue(p) - c.blue()) < 40;
    };
    return near(kNW) ? Quadrant::NW : near(kNE) ? Quadrant::NE : near(kSW) ? Quadrant::SW : near(kSE) ? Quadrant::SE
                                                                                              : Quadrant::None;
}

// A view's part of the grabbed frame (the renderer counts y upwards).
QImage viewPart(const QImage& frame, const Viewport& vp)
{
    return frame.copy(vp.getXMin(), frame.height() - vp.getYMax(), vp.getXMax() - vp.getXMin(),
                      vp.getYMax() - vp.getYMin());
}

// Where the quadrants meet in a view's picture: the column where the north half turns from
// west to east and the row where the west half turns from north to south; -1 when not seen.
struct Borders {
    int column = -1;
    int row = -1;
};

Borders bordersOf(const QImage& part)
{
    // Texture filtering may blend one column or row at a border: the border is the first
    // pixel of the next quadrant within two pixels of the last one of the first.
    auto across = [](auto pixelAt, int length, Quadrant from, Quadrant to) {
        int last = -10;
        for (int i = 0; i < length; ++i) {
            const Quadrant q = quadrantOf(pixelAt(i));
            if (q == from)
                last = i;
            else if (q == to && i - last <= 3)
                return i;
        }
        return -1;
    };
    Borders b;
    const int y = part.height() / 2 - part.height() / 8; // in the north half
    b.column = across([&](int x) { return part.pixel(x, y); }, part.width(), Quadrant::NW, Quadrant::NE);
    const int x = b.column > 0 ? b.column / 2 + part.width() / 8 : part.width() / 3;
    b.row = across([&](int yy) { return part.pixel(x, yy); }, part.height(), Quadrant::NW, Quadrant::SW);
    return b;
}

int quadrantPixels(const QImage& part)
{
    int n = 0;
    for (int y = 0; y < part.height(); y += 4)
        for (int x = 0; x < part.width(); x += 4)
            n += quadrantOf(part.pixel(x, y)) != Quadrant::None;
    return n;
}

// A survey over the map's western half, one point every 4 m, its ground rising from zWest
// at the west edge to zEast at the east edge; moved east and north by (east, north) metres.
void writeGridSurvey(const QString& path, double zWest, double zEast, double east = 0, double north = 0)
{
    std::vector<LasPoint> points;
    for (int i = 0; i <= 25; ++i)
        for (int j = 0; j <= 50; ++j) {
            LasPoint p;
            p.x = kWest + east + 4.0 * i;
            p.y = kSouth + north + 4.0 * j;
            p.z = zWest + (zEast - zWest) * i / 25.0;
            p.classification = 2;
            p.returnNumber = p.numberOfReturns = 1;
            points.push_back(p);
        }
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(2, 1, LasScaling()));
    writer.writePoints(points.data(), points.size());
    writer.close();
}

// The served layer "ortho" as a project source named `name`, asked in `crs`.
wmssourcedef orthoSource(const QString& name, const QString& url, const QString& crs = QStringLiteral("EPSG:2180"))
{
    wmssourcedef def;
    def.name = name;
    def.url = url;
    def.srs.name = crs;
    wmslayer layer;
    layer.name = QStringLiteral("ortho");
    layer.title = QStringLiteral("Orthophoto");
    layer.set = true;
    def.layers = {layer};
    return def;
}

// Whether the one source has its map of the view's present area on the GPU, nothing asked
// and not yet answered.
bool mapOfTheAreaDrawn(const WMSLayer& wms, const View& view)
{
    const QList<WMSSimpleSourcePtr>& sources = wms.sources();
    if (sources.size() != 1 || sources[0]->pendingRequestCount() != 0 || !sources[0]->hasTileForView(view.viewport.getId()))
        return false;
    const WMSTilePtr tile = sources[0]->getTile(view.viewport.getId());
    const SDoubleRect shown = view.getRange(), mapped = tile->getRange();
    return tile->hasTexture() && shown.m_XMin == mapped.m_XMin && shown.m_YMin == mapped.m_YMin
           && shown.m_XMax == mapped.m_XMax && shown.m_YMax == mapped.m_YMax;
}

// A pixel of the ground's class colour (class 2 in the shipped class scheme) as the views
// shade it: its hue and saturation, brighter or darker.
bool groundColoured(QRgb p)
{
    static const QColor ground(166, 112, 60);
    const QColor q(p);
    return q.saturation() > 40 && std::abs(q.hue() - ground.hue()) <= 3
        && std::abs(q.saturation() - ground.saturation()) <= 12;
}

int groundPixels(const QImage& part)
{
    int n = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            n += groundColoured(part.pixel(x, y));
    return n;
}

// A survey opened in a new window, as a surveyor opens one (view 1 from the top, fitted to
// it by the program, the eye where the program keeps it, coloured by class), with the
// served map as its source: how many of view 1's sampled pixels show the map once the map
// of its area came, and how many show the ground's class colour.
void mapPixelsOverSurvey(const QString& survey, const QString& url, const QString& home, const QString& picture,
                         int& pixels, int* ground = nullptr)
{
    pixels = -1;
    RealWindow run(home);
    appstate.lowDiskSpaceGB = 0;
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    Renderer& renderer = run.renderer();
    ASSERT_TRUE(appstate.coordInfo.SetActive(2180));
    bool warn = true;
    run.window->openCloud(survey, warn, 0, 1);
    wmssourcedef def = orthoSource(QStringLiteral("terrain"), url);
    appstate.wmsHosts().accept(def.url); // the user's own source
    run.window->getProjectMngr()->addWMS(def);
    auto* wms = dynamic_cast<WMSLayer*>(renderer.getNeighbours().wms);
    ASSERT_TRUE(wms);
    const ViewPtr view = renderer.getView(1);
    ASSERT_TRUE(view);
    view->getDisplayOptions().setCloudDisplayMode(EDM_CLASS);
    renderer.requestFullRender(1, false);
    const bool drawn = framesUntil(*run.gl, renderer, 60000,
                                   [&] { return !view->isWaitingForPortion() && mapOfTheAreaDrawn(*wms, *view); });
    ASSERT_TRUE(drawn) << "no map of view 1's area within 60 s";
    const QImage frame = run.gl->grabFramebuffer();
    frame.save(picture);
    pixels = quadrantPixels(viewPart(frame, view->viewport));
    if (ground)
        *ground = groundPixels(viewPart(frame, view->viewport));
    run.window->getProjectMngr()->clearTree();
}

} // namespace

// Each test serves the quadrants from a folder of its own (kept when VX_KEEP_TEST_FILES is
// set), the window's caches in it too; without a display or mapserv it skips.
class WmsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        VX_SKIP_WITHOUT_GL();
        if (!MapServerFront::available())
            GTEST_SKIP() << "mapserv is not installed (Debian package cgi-mapserver)";
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("VX_KEEP_TEST_FILES"));
        appstate.app_cache_dir = dir.filePath("cache");
        // No origin of an earlier window's data: the survey opened places it, as in a new run.
        appstate.coordInfo.Reset();
    }
    // The quadrants with their north-west corner at (west, north), served over that extent.
    void serve(double west = kWest, double south = kSouth, double east = kEast, double north = kNorth)
    {
        ASSERT_TRUE(wmsquadrants::write(tif, west, north));
        front = std::make_unique<MapServerFront>(dir.path(), tif, west, south, east, north);
        ASSERT_TRUE(front->ok()) << front->error().toStdString();
    }

    QTemporaryDir dir;
    const QString tif = dir.filePath("quadrants.tif");
    std::unique_ptr<MapServerFront> front;
};

TEST_F(WmsWindow, MapServerMapsAgreeWithTheRasterAndAnHtmlServerShowsItsError)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    const QString logFile = dir.filePath("viewer.log");
    logOn(logFile);

    RealWindow run(dir.filePath("user"));
    appstate.lowDiskSpaceGB = 0;
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    MainWindow& window = *run.window;
    Renderer& renderer = run.renderer();
    ASSERT_TRUE(appstate.coordInfo.SetActive(2180));

    renderer.renderFrame();
    ASSERT_TRUE(renderer.getViewportSplitter().splitAt(run.gl->width() / 2, run.gl->height() / 2, LeftRight));
    run.gl->update(); // the second view is made as the window paints
    VX_ASSERT_WITHIN(30000, renderer.getView(2) != nullptr);
    const ViewPtr view1 = renderer.getView(1);
    const ViewPtr view2 = renderer.getView(2);
    ASSERT_TRUE(view1 && view2);

    bool warn = true;
    window.addImageToProject(tif, warn);
    ASSERT_EQ(appstate.IMGfiles.count(), 1);
    view2->getDisplayOptions().setRasterVisibility(false);
    const SDoubleBBox box{kWest - appstate.coordInfo.GetOriginX() - 20, kSouth - appstate.coordInfo.GetOriginY() - 20, -1,
                          kEast - appstate.coordInfo.GetOriginX() + 20, kNorth - appstate.coordInfo.GetOriginY() + 20, 1};
    view1->zoomBoundingBox(box);
    view2->zoomBoundingBox(box);
    // Where the quadrant borders must lie in a view's picture: the splitter may give the two
    // views a pixel of width apart, so each view is measured against its own projection.
    auto expectedBorders = [&](const View& v) {
        double px = 0, py = 0;
        v.project(CVector3d(kWest + 100 - appstate.coordInfo.GetOriginX(), kSouth + 100 - appstate.coordInfo.GetOriginY(), 0),
                  px, py);
        return Borders{int(std::lround(px)), int(std::lround(v.height() - py))};
    };
    auto agree = [&](const Borders& raster, const Borders& map, const char* what) {
        const Borders e1 = expectedBorders(*view1);
        const Borders e2 = expectedBorders(*view2);
        EXPECT_LE(std::abs(raster.column - e1.column), 2) << what << ": raster column " << raster.column << " vs " << e1.column;
        EXPECT_LE(std::abs(raster.row - e1.row), 2) << what << ": raster row " << raster.row << " vs " << e1.row;
        EXPECT_LE(std::abs((map.column - e2.column) - (raster.column - e1.column)), 1)
            << what << ": map column " << map.column << " (" << e2.column << "), raster " << raster.column << " (" << e1.column << ")";
        EXPECT_LE(std::abs((map.row - e2.row) - (raster.row - e1.row)), 1)
            << what << ": map row " << map.row << " (" << e2.row << "), raster " << raster.row << " (" << e1.row << ")";
    };

    auto* wms = dynamic_cast<WMSLayer*>(renderer.getNeighbours().wms);
    ASSERT_TRUE(wms);
    ProjectManagerWidget& panel = *window.getProjectMngr();
    auto addSource = [&](const QString& name, const QString& url, const QString& crs) {
        wmssourcedef def = orthoSource(name, url, crs);
        appstate.wmsHosts().accept(def.url); // the user's own source
        panel.addWMS(def);
        SrcEntry* entry = appstate.WMSsources.at(appstate.WMSsources.count() - 1);
        entry->setShowWMSinView({{1, false}, {2, true}, {3, true}, {4, true}});
        return entry;
    };
    // Frames until view 2 has a map of the one source shown and view 1 its raster tiles.
    auto frameWithMap = [&](const QString& name) {
        QImage frame;
        framesUntil(*run.gl, renderer, 30000, [&] {
            const QList<WMSSimpleSourcePtr>& sources = wms->sources();
            const bool mapDrawn = sources.size() == 1 && sources[0]->getSourceDef().name == name
                                  && sources[0]->hasTileForView(2) && sources[0]->getTile(2)->hasTexture();
            frame = run.gl->grabFramebuffer();
            return mapDrawn && bordersOf(viewPart(frame, view1->viewport)).column > 0
                   && bordersOf(viewPart(frame, view2->viewport)).column > 0;
        });
        return frame;
    };

    // The password goes along to the server, never into the log.
    QString secretUrl = front->url();
    secretUrl.replace("http://", "http://ann:s3cretPW@");
    SrcEntry* plane = addSource("plane", secretUrl + "?apikey=K9secret", "EPSG:2180");
    QImage frame = frameWithMap("plane");
    frame.save(dir.filePath("plane.png"));
    const Borders raster = bordersOf(viewPart(frame, view1->viewport));
    const Borders mapped = bordersOf(viewPart(frame, view2->viewport));
    ASSERT_GT(raster.column, 0);
    ASSERT_GT(raster.row, 0);
    agree(raster, mapped, "EPSG:2180");
    EXPECT_GT(quadrantPixels(viewPart(frame, view2->viewport)), 1000);

    // The same layer asked for in EPSG:4326 lands on the same pixels.
    plane->setVisible(false);
    SrcEntry* geo = addSource("geo", front->url(), "EPSG:4326");
    frame = frameWithMap("geo");
    frame.save(dir.filePath("geo.png"));
    const Borders geographic = bordersOf(viewPart(frame, view2->viewport));
    agree(raster, geographic, "EPSG:4326");

    // A server answering text/html: its error on the status line, nothing drawn.
    geo->setVisible(false);
    addSource("html", front->url("/hostile/html"), "EPSG:2180");
    // The status history keeps the line as the status bar showed it (elided in the middle
    // when long); the log has it whole.
    const QString expected = QStringLiteral("WMS source html");
    const bool told = framesUntil(*run.gl, renderer, 20000,
                                  [&] { return window.statusHistory().filter(expected).size() == 1; });
    EXPECT_TRUE(told) << window.statusHistory().join('\n').toStdString();
    frame = run.gl->grabFramebuffer(); // drawn now: the sources switched off are gone from it
    frame.save(dir.filePath("html.png"));
    EXPECT_EQ(quadrantPixels(viewPart(frame, view2->viewport)), 0);
    EXPECT_GT(quadrantPixels(viewPart(frame, view1->viewport)), 1000);

    panel.clearTree();
    logOff();
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    EXPECT_TRUE(lines.contains("Simple request send: ")) << "the requests are logged";
    EXPECT_EQ(lines.count("WMS source html: text/html instead of an image"), 1);
    EXPECT_FALSE(lines.contains("s3cretPW"));
    EXPECT_FALSE(lines.contains("K9secret"));
}

// A tick of a source in the project panel changes the picture at once: the frame last drawn
// into the drawing widget (read back without drawing one) loses the source's map when it is
// unticked, and when it is ticked again a GetMap goes out and the map is drawn, with no camera
// move or other repaint in between.
TEST_F(WmsWindow, ATickOfASourceInTheProjectPanelRemovesAndDrawsItsMapAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    RealWindow run(dir.filePath("user"));
    appstate.lowDiskSpaceGB = 0;
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    Renderer& renderer = run.renderer();
    ASSERT_TRUE(appstate.coordInfo.SetActive(2180));
    renderer.renderFrame();
    const ViewPtr view = renderer.getView(1);
    ASSERT_TRUE(view);
    ProjectManagerWidget& panel = *run.window->getProjectMngr();
    wmssourcedef def = orthoSource(QStringLiteral("ortho ticked"), front->url());
    appstate.wmsHosts().accept(def.url); // the user's own source
    panel.addWMS(def);
    // The source names no extent: the view is put over the served map.
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    view->zoomBoundingBox(
        SDoubleBBox{kWest - origin.m_X - 20, kSouth - origin.m_Y - 20, -1, kEast - origin.m_X + 20, kNorth - origin.m_Y + 20, 1});
    renderer.forceRenderingEngineRepaint();
    auto mapPixels = [&] { return quadrantPixels(viewPart(renderer.grabFrameBuffer(), view->viewport)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapPixels() > 1000; }, 60000))
        << "the added source's map is not drawn; requests: " << front->requests().join(QLatin1Char(10)).toStdString();

    const QModelIndex source = panel.model()->index(0, 0, panel.model()->WmsEntries);
    ASSERT_TRUE(source.isValid());
    ASSERT_TRUE(panel.model()->setData(source, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapPixels() == 0; }, 15000)) << "the unticked source's map is still drawn";

    front->clearRequests();
    ASSERT_TRUE(panel.model()->setData(source, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapPixels() > 1000; }, 60000))
        << "the ticked source's map is not drawn again; GetMap requests: "
        << front->requests().filter("GetMap").join('\n').toStdString();
    EXPECT_FALSE(front->requests().filter("REQUEST=GetMap").isEmpty());
    renderer.grabFrameBuffer().save(dir.filePath("ticked.png"));
    panel.clearTree();
}

// A map server under load answers each map 15 s late. A survey opened with the source added
// before its points are read: the first map is asked only once the view shows the survey,
// the request is never dropped and sent again while the view renders, and the map is drawn.
TEST_F(WmsWindow, ASlowServersMapOfTheSurveyIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    // A survey over the map's western half on ground at 300 m.
    const QString survey = dir.filePath("survey.las");
    writeGridSurvey(survey, 300.0, 300.0);

    RealWindow run(dir.filePath("user"));
    appstate.lowDiskSpaceGB = 0;
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    MainWindow& window = *run.window;
    Renderer& renderer = run.renderer();
    ASSERT_TRUE(appstate.coordInfo.SetActive(2180));

    bool warn = true;
    window.openCloud(survey, warn, 0, 1);
    wmssourcedef def = orthoSource(QStringLiteral("loaded"), front->url(QStringLiteral("/hostile/delayed/15000")));
    appstate.wmsHosts().accept(def.url); // the user's own source
    window.getProjectMngr()->addWMS(def);

    auto* wms = dynamic_cast<WMSLayer*>(renderer.getNeighbours().wms);
    ASSERT_TRUE(wms);
    const ViewPtr view = renderer.getView(1);
    ASSERT_TRUE(view);
    QImage frame;
    const bool drawn = framesUntil(*run.gl, renderer, 90000, [&] {
        const QList<WMSSimpleSourcePtr>& sources = wms->sources();
        return sources.size() == 1 && sources[0]->hasTileForView(1) && sources[0]->getTile(1)->hasTexture();
    });
    ASSERT_TRUE(drawn) << "no map within 90 s; GetMap requests: "
                       << front->requests().filter("GetMap").join('\n').toStdString();
    frame = run.gl->grabFramebuffer(); // drawn now, with the map's texture
    frame.save(dir.filePath("slow.png"));
    EXPECT_GT(quadrantPixels(viewPart(frame, view->viewport)), 1000) << "the map is drawn";

    const QStringList getMaps = front->requests().filter("REQUEST=GetMap");
    ASSERT_FALSE(getMaps.isEmpty());
    for (const QString& target : getMaps) {
        const QStringList box = QUrlQuery(QUrl("http://x" + target)).queryItemValue("BBOX").split(',');
        ASSERT_EQ(box.size(), 4) << target.toStdString();
        // Each asks for ground near the survey, never for the area around (0, 0). WMS 1.3.0
        // gives EPSG:2180's box northing first, as the system's axes are.
        ASSERT_TRUE(target.contains("VERSION=1.3.0")) << target.toStdString();
        EXPECT_LT(box[1].toDouble(), kEast + 500) << target.toStdString();
        EXPECT_GT(box[3].toDouble(), kWest - 500) << target.toStdString();
        EXPECT_LT(box[0].toDouble(), kNorth + 500) << target.toStdString();
        EXPECT_GT(box[2].toDouble(), kSouth - 500) << target.toStdString();
    }
    QStringList distinct = getMaps;
    EXPECT_EQ(distinct.removeDuplicates(), 0) << "a map asked twice: the first request was dropped";
    // A view may be fitted to the survey while its first map is on the way: that request is
    // superseded and dropped, every later one is answered.
    EXPECT_LT(front->abandonedConnections(), getMaps.size());
    window.getProjectMngr()->clearTree();
}

// Surveys at terrain heights, flat and sloping, coloured by class: the map of each is drawn
// under it, its points' class colour over the map and the map between them. From about 1.1
// half-diagonals of a survey's box up, the whole survey lies behind the eye of the top view,
// its near and far planes both behind the eye; the map's plane is then above every point.
TEST_F(WmsWindow, TheMapLiesUnderClassifiedSurveysAtTerrainHeights)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    struct Case {
        const char* name;
        double zWest, zEast;
    };
    const Case cases[] = {{"150 m", 150, 150}, {"300 m", 300, 300}, {"1200 m", 1200, 1200},
                          {"2000 m", 2000, 2000}, {"200 to 270 m", 200, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString survey = dir.filePath(QStringLiteral("survey %1.las").arg(c.name));
        writeGridSurvey(survey, c.zWest, c.zEast);
        int pixels = -1, ground = -1;
        mapPixelsOverSurvey(survey, front->url(), dir.filePath("user"), dir.filePath(QStringLiteral("%1.png").arg(c.name)),
                            pixels, &ground);
        if (HasFatalFailure())
            return;
        EXPECT_GT(pixels, 1000) << "the map is drawn";
        // 1,326 points of the ground class, each a few pixels wide, over the map.
        EXPECT_GT(ground, 1000) << "the survey's class colour is shown over the map";
    }
}

// The sample survey the program comes with (written as scripts/run-sample.sh writes it, at
// its own place and heights), with the quadrants served half over its northern edge and half
// beyond it: the million points cover the map where they lie, and the map is drawn beside
// them, in the view's room north of the square survey.
TEST_F(WmsWindow, TheMapIsDrawnWithTheBundledSample)
{
    SampleSurveyOptions options;
    options.seed = 1;
    options.pointCount = 1000000;
    const QString survey = dir.filePath("survey.las");
    writeSampleSurvey(QFile::encodeName(survey).toStdString(), options);
    const double west = options.originX, south = options.originY + SampleSurveyGenerator(options).extent() - 100;
    ASSERT_NO_FATAL_FAILURE(serve(west, south, west + 200, south + 200));
    int pixels = -1;
    mapPixelsOverSurvey(survey, front->url(), dir.filePath("user"), dir.filePath("sample.png"), pixels);
    if (HasFatalFailure())
        return;
    EXPECT_GT(pixels, 300) << "the map is drawn"; // sampled every 4th pixel each way
}

// File > Clear project while a source's map is drawn and, the server being slow, another is
// on the way; then a survey 6 km away opened with the same source, at once or after the views
// were drawn empty. The clear also clears the global origin, so the old map's local corners
// would lie over the new survey: no map of the old area is asked after the clear, none is
// drawn over the new survey (the served quadrants cover the old area only), and the map of
// the new view's area comes.
TEST_F(WmsWindow, AClearedProjectsSourceAsksOnlyForTheNewSurvey)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    const QString nearSurvey = dir.filePath("near.las");
    writeGridSurvey(nearSurvey, 300.0, 300.0);
    // The same grid 6 km east and 4 km north, on ground at 900 m.
    const QString farSurvey = dir.filePath("far.las");
    writeGridSurvey(farSurvey, 900.0, 900.0, 6000, 4000);

    RealWindow run(dir.filePath("user"));
    appstate.lowDiskSpaceGB = 0;
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    MainWindow& window = *run.window;
    Renderer& renderer = run.renderer();
    ASSERT_TRUE(appstate.coordInfo.SetActive(2180));
    auto* wms = dynamic_cast<WMSLayer*>(renderer.getNeighbours().wms);
    ASSERT_TRUE(wms);
    ViewPtr view;
    const wmssourcedef def = orthoSource(QStringLiteral("slow"), front->url(QStringLiteral("/hostile/delayed/3000")));
    auto open = [&](const QString& survey) {
        bool warn = true;
        window.openCloud(survey, warn, 0, 1);
        wmssourcedef d = def;
        appstate.wmsHosts().accept(d.url); // the user's own source
        window.getProjectMngr()->addWMS(d);
    };
    // The window paints once more: what a change asks for as the window paints (a map of the
    // view's new area) is asked by then.
    auto painted = [&] {
        QSignalSpy swapped(run.gl, &QOpenGLWidget::frameSwapped);
        renderer.forceRenderingEngineRepaint();
        return swapped.wait(60000) || !swapped.isEmpty();
    };
    // Frames until view 1 shows its survey with the map of its area; the most quadrant pixels
    // any of those frames showed in view 1.
    auto waitForMap = [&](int& mostQuadrantPixels) {
        mostQuadrantPixels = 0;
        return framesUntil(*run.gl, renderer, 60000, [&] {
            mostQuadrantPixels =
                std::max(mostQuadrantPixels, quadrantPixels(viewPart(run.gl->grabFramebuffer(), view->viewport)));
            return !view->isWaitingForPortion() && mapOfTheAreaDrawn(*wms, *view);
        });
    };

    for (const bool drawnEmpty : {false, true}) {
        SCOPED_TRACE(drawnEmpty ? "views drawn empty between" : "at once");
        open(nearSurvey);
        view = renderer.getView(1);
        ASSERT_TRUE(view);
        int pixels = 0;
        ASSERT_TRUE(waitForMap(pixels)) << "no map of the first survey within 60 s";
        EXPECT_GT(pixels, 1000) << "the first survey's map is drawn";
        // A request of the old area under way when the project is cleared.
        view->zoomBoundingBox(SDoubleBBox{kWest - appstate.coordInfo.GetOriginX() - 30,
                                          kSouth - appstate.coordInfo.GetOriginY() - 30, 0,
                                          kEast - appstate.coordInfo.GetOriginX() + 30,
                                          kNorth - appstate.coordInfo.GetOriginY() + 30, 1000});
        ASSERT_TRUE(painted()); // the server holds that map for 3 s
        window.form().actionClear_Project_Data->trigger();
        front->clearRequests();
        if (drawnEmpty) {
            ASSERT_TRUE(painted());
        }
        open(farSurvey);
        view = renderer.getView(1);
        ASSERT_TRUE(view);
        ASSERT_TRUE(waitForMap(pixels)) << "no map of the far survey within 60 s; GetMap requests: "
                                        << front->requests().filter("GetMap").join('\n').toStdString();
        EXPECT_EQ(pixels, 0) << "a map of the old area drawn over the far survey";
        const QStringList getMaps = front->requests().filter("REQUEST=GetMap");
        EXPECT_FALSE(getMaps.isEmpty());
        for (const QString& target : getMaps) {
            const QStringList box = QUrlQuery(QUrl("http://x" + target)).queryItemValue("BBOX").split(',');
            ASSERT_EQ(box.size(), 4) << target.toStdString();
            // Northing first (WMS 1.3.0, EPSG:2180): each box holds the far survey's middle.
            EXPECT_LT(box[0].toDouble(), kSouth + 4100) << target.toStdString();
            EXPECT_GT(box[2].toDouble(), kSouth + 4100) << target.toStdString();
            EXPECT_LT(box[1].toDouble(), kWest + 6050) << target.toStdString();
            EXPECT_GT(box[3].toDouble(), kWest + 6050) << target.toStdString();
        }
        window.form().actionClear_Project_Data->trigger();
        ASSERT_TRUE(painted());
    }
}

// A source switched off in the project panel stays off across a save: the project opened
// again lists both sources, counts the one shown, draws only its map and asks nothing of the
// server for the other; ticked again, the other is drawn.
TEST_F(WmsWindow, ASourceSwitchedOffStaysOffWhenTheSavedProjectIsOpenedAgain)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    RealWindow run(dir.filePath("user"));
    appstate.lowDiskSpaceGB = 0;
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    Renderer& renderer = run.renderer();
    ASSERT_TRUE(appstate.coordInfo.SetActive(2180));
    ProjectManagerWidget& panel = *run.window->getProjectMngr();
    for (const QString& name : {QStringLiteral("ortho shown"), QStringLiteral("ortho off")}) {
        wmssourcedef def = orthoSource(name, front->url());
        appstate.wmsHosts().accept(def.url); // the user's own sources
        panel.addWMS(def);
    }
    const auto groupText = [&] { return panel.model()->WmsEntries->data(node::nameCol).toString(); };
    EXPECT_EQ(groupText(), "WMS Sources(2/2)");
    ASSERT_TRUE(panel.model()->setData(panel.model()->index(1, 0, panel.model()->WmsEntries), Qt::Unchecked,
                                       Qt::CheckStateRole));
    EXPECT_EQ(groupText(), "WMS Sources(1/2)");
    const QString project = dir.filePath("site.qvp");
    ASSERT_TRUE(appstate.SaveAs(project)) << appstate.lastSaveError().toStdString();

    ASSERT_TRUE(run.window->LoadConfigFile(project));
    ASSERT_EQ(appstate.WMSsources.count(), 2);
    EXPECT_EQ(appstate.WMSsources.GetNameAt(1), "ortho off");
    EXPECT_TRUE(appstate.WMSsources.isVisible(0));
    EXPECT_FALSE(appstate.WMSsources.isVisible(1)) << "the unticked source is drawn again";
    EXPECT_EQ(groupText(), "WMS Sources(1/2)");

    const ViewPtr view = renderer.getView(1);
    ASSERT_TRUE(view);
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    view->camera->setCamera(CVector3d(0, 0, 500), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    view->zoomBoundingBox(
        SDoubleBBox{kWest - origin.m_X - 20, kSouth - origin.m_Y - 20, -1, kEast - origin.m_X + 20, kNorth - origin.m_Y + 20, 1});
    auto* wms = dynamic_cast<WMSLayer*>(renderer.getNeighbours().wms);
    ASSERT_TRUE(wms);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            renderer.forceRenderingEngineRepaint();
            return mapOfTheAreaDrawn(*wms, *view);
        },
        60000))
        << "the shown source's map is not drawn; requests: " << front->requests().join(QLatin1Char(10)).toStdString();
    ASSERT_EQ(wms->sources().size(), 1);
    EXPECT_EQ(wms->sources().first()->getSourceDef().name, "ortho shown");

    ASSERT_TRUE(panel.model()->setData(panel.model()->index(1, 0, panel.model()->WmsEntries), Qt::Checked,
                                       Qt::CheckStateRole));
    EXPECT_EQ(groupText(), "WMS Sources(2/2)");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            renderer.forceRenderingEngineRepaint();
            return wms->sources().size() == 2;
        },
        15000));
    panel.clearTree();
}
