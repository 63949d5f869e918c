// The WMS layer in a renderer over the recording engine, against MapServer's CGI serving a
// GeoTIFF written here: what is asked (the exact GetMap), when (camera, display options,
// per-view visibility, gestures, the wheel timer, sources off and on, a layer-only edit),
// what is drawn (texture corners, order, the requested range, never a map of a previous
// global origin) and every hostile answer.
#include "RecordingRenderingEngine.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "WMS/WMSLayer.h"
#include "support/MapServerFront.h"
#include "support/RefusedPort.h"
#include "support/WaitFor.h"
#include "support/WatchedPort.h"
#include "support/WmsQuadrants.h"
#include "viewer/Settings/FakeDataFiles.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using namespace wmsquadrants;

class WMSLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!MapServerFront::available())
            GTEST_SKIP() << "mapserv is not installed (Debian package cgi-mapserver)";
        ASSERT_TRUE(dir.isValid());
        const QString tif = dir.filePath("quadrants.tif");
        ASSERT_TRUE(wmsquadrants::write(tif));
        front = std::make_unique<MapServerFront>(dir.path(), tif, kWest, kSouth, kEast, kNorth);
        ASSERT_TRUE(front->ok()) << front->error().toStdString();
        ASSERT_TRUE(appstate.coordInfo.Initialize());
        ASSERT_TRUE(appstate.coordInfo.SetActive(2180));
        appstate.coordInfo.SetOrigin(kWest, kSouth, 0);
        appstate.wmsCoordPrec = 3;
        appstate.config.cloudDetail = 50;
        renderer = std::make_unique<Renderer>(1000, SceneCapacities{1000, 1000, 1000, 1000});
        renderer->setRenderingEngine(&engine);
        RendererNeighbours parts;
        parts.wms = &layer;
        renderer->setNeighbours(parts);
        renderer->resize(800, 600);
        renderer->renderFrame();
        view = renderer->getView(1);
        lookDown(*view);
        WMSSimpleSource::setTimeoutMs(30000);
        // The hosts accepted live for this test only: no user's settings file is read or written.
        appstate.wmsHosts().useFile(QString());
    }
    void TearDown() override
    {
        renderer.reset();
        qDeleteAll(appstate.WMSsources.entries);
        appstate.WMSsources.entries.clear();
    }
    static void lookDown(View& v)
    {
        v.camera->setProjection(CAMERA_PROJECTION_ORTHO);
        v.camera->setCamera(CVector3d(100, 100, 500), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
        v.zoomBoundingBox(SDoubleBBox{0, 0, -1, 200, 200, 1});
    }
    // A source of a host the user accepted, unless `accepted` is false.
    SrcEntry* addSource(const QString& name, const QString& url, const QString& crs = QStringLiteral("EPSG:2180"),
                        const QString& layers = QStringLiteral("ortho"), QSize serverMax = {}, bool accepted = true)
    {
        if (accepted)
            appstate.wmsHosts().accept(url);
        wmssourcedef def;
        def.maxWidth = serverMax.width();
        def.maxHeight = serverMax.height();
        def.name = name;
        def.url = url;
        def.srs.name = crs;
        for (const QString& l : layers.split(',', Qt::SkipEmptyParts)) {
            wmslayer layer;
            layer.name = layer.title = l;
            layer.set = true;
            def.layers.append(layer);
        }
        auto* entry = new SrcEntry(def);
        entry->setVisible(true);
        entry->setShowWMSinView({{1, true}, {2, true}, {3, true}, {4, true}});
        appstate.WMSsources.Add(entry);
        return entry;
    }
    QStringList getMaps() const { return front->requests().filter("REQUEST=GetMap"); }
    // Renders, waits for a map of view 1 and renders again so that it is drawn.
    bool renderUntilMap(int maps = 1)
    {
        QSignalSpy arrived(&layer, &WMSLayer::newWMSTileForView);
        renderer->renderFrame();
        if (!QTest::qWaitFor([&] { return arrived.size() >= maps; }, 20000))
            return false;
        engine.clearRecord();
        renderer->renderFrame();
        return true;
    }
    QImage textureOf(int source, int viewId = 1) const
    {
        const WMSTilePtr tile = layer.sources().value(source)->getTile(viewId);
        if (!tile || !tile->getTexture())
            return {};
        return static_cast<FakeTexture*>(tile->getTexture().data())->pixels;
    }
    // The colour of the map at a local point, through the range it was requested for.
    static QColor colourAt(const QImage& image, const SDoubleRect& r, double x, double y)
    {
        const int px = int((x - r.m_XMin) / (r.m_XMax - r.m_XMin) * image.width());
        const int py = int((r.m_YMax - y) / (r.m_YMax - r.m_YMin) * image.height());
        return image.pixelColor(px, py);
    }

    QTemporaryDir dir;
    std::unique_ptr<MapServerFront> front;
    RecordingRenderingEngine engine;
    WMSLayer layer;
    std::unique_ptr<Renderer> renderer;
    ViewPtr view;
};

} // namespace

TEST_F(WMSLayerTest, TopViewGetsItsMapFromMapServer)
{
    addSource("ortho", front->url());
    ASSERT_TRUE(renderUntilMap());
    const SDoubleRect r = view->getRange();
    // EPSG:2180 takes northing first; the image is the viewport's size.
    const QStringList maps = getMaps();
    ASSERT_EQ(maps.size(), 1);
    const QString bbox = QString::asprintf("%.3f,%.3f,%.3f,%.3f", r.m_YMin + kSouth, r.m_XMin + kWest,
                                           r.m_YMax + kSouth, r.m_XMax + kWest);
    const QSize size(view->width(), view->height());
    EXPECT_EQ(maps[0].toStdString(),
              QString("/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=ortho&CRS=EPSG:2180&FORMAT=image/png"
                      "&TRANSPARENT=TRUE&WIDTH=%1&HEIGHT=%2&STYLES=&BBOX=%3&MAP_RESOLUTION=96&DPI=184"
                      "&FORMAT_OPTIONS=dpi:184")
                  .arg(size.width())
                  .arg(size.height())
                  .arg(bbox)
                  .toStdString());
    const QImage image = textureOf(0);
    ASSERT_EQ(image.size(), size);
    EXPECT_EQ(colourAt(image, r, 50, 150), kNW);
    EXPECT_EQ(colourAt(image, r, 150, 150), kNE);
    EXPECT_EQ(colourAt(image, r, 50, 50), kSW);
    EXPECT_EQ(colourAt(image, r, 150, 50), kSE);
    EXPECT_EQ(colourAt(image, r, -5, 100).alpha(), 0); // beyond the GeoTIFF: transparent

    // One rectangle over the view's range, texture corners (0,0)..(1,1) in one system.
    const auto draws = engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(draws.size(), 1);
    const auto& d = draws[0];
    EXPECT_FALSE(d.depthTest);
    EXPECT_FLOAT_EQ(d.x(0), float(r.m_XMin));
    EXPECT_FLOAT_EQ(d.y(2), float(r.m_YMax));
    const std::vector<float>& t = d.buffer->texCoords;
    EXPECT_NEAR(t[0], 0, 1e-6); EXPECT_NEAR(t[1], 0, 1e-6); // lower left
    EXPECT_NEAR(t[2], 1, 1e-6); EXPECT_NEAR(t[3], 0, 1e-6); // lower right
    EXPECT_NEAR(t[4], 1, 1e-6); EXPECT_NEAR(t[5], 1, 1e-6); // upper right
    EXPECT_NEAR(t[10], 0, 1e-6); EXPECT_NEAR(t[11], 1, 1e-6); // upper left
    EXPECT_TRUE(engine.depthTest);
    EXPECT_FALSE(engine.transparency);

    // The same range again asks nothing (a request is under way from the moment it is asked);
    // the image went to the GPU and left memory.
    renderer->renderFrame();
    EXPECT_EQ(layer.sources()[0]->pendingRequestCount(), 0);
    EXPECT_EQ(getMaps().size(), 1);
    EXPECT_FALSE(layer.sources()[0]->getTile(1)->hasImage());
}

TEST_F(WMSLayerTest, GeographicSourceCoversTheSameGround)
{
    addSource("geo", front->url(), QStringLiteral("EPSG:4326"));
    ASSERT_TRUE(renderUntilMap());
    const QString map = getMaps().value(0);
    // Latitude first: about 50.5 N before 19 E.
    const QString bbox = map.section("BBOX=", 1).section('&', 0, 0);
    EXPECT_NEAR(bbox.section(',', 0, 0).toDouble(), 50.5, 1.0) << map.toStdString();
    EXPECT_NEAR(bbox.section(',', 1, 1).toDouble(), 19.0, 1.0);
    const WMSTilePtr tile = layer.sources()[0]->getTile(1);
    const WMSTexCoords t = tile->getTexCoords();
    // The requested box holds the view: the view's corners lie inside the image.
    for (const CVector2d& c : {t.lowerLeftCorner, t.lowerRightCorner, t.upperLeftCorner, t.upperRightCorner}) {
        EXPECT_GE(c.m_X, -1e-6);
        EXPECT_LE(c.m_X, 1 + 1e-6);
        EXPECT_GE(c.m_Y, -1e-6);
        EXPECT_LE(c.m_Y, 1 + 1e-6);
    }
    // Through the texture corners, the quadrants are where the GeoTIFF puts them.
    const QImage image = textureOf(0);
    const SDoubleRect r = view->getRange();
    auto at = [&](double x, double y) {
        const double u = t.lowerLeftCorner.m_X + (x - r.m_XMin) / (r.m_XMax - r.m_XMin) * (t.lowerRightCorner.m_X - t.lowerLeftCorner.m_X);
        const double v = t.lowerLeftCorner.m_Y + (y - r.m_YMin) / (r.m_YMax - r.m_YMin) * (t.upperLeftCorner.m_Y - t.lowerLeftCorner.m_Y);
        return image.pixelColor(int(u * image.width()), int((1 - v) * image.height()));
    };
    EXPECT_EQ(at(40, 160), kNW);
    EXPECT_EQ(at(160, 40), kSE);
}

struct Gate {
    const char* name;
    std::function<void(View&, SrcEntry&)> setUp;
};

class WMSLayerGates : public WMSLayerTest, public ::testing::WithParamInterface<Gate> {};

TEST_P(WMSLayerGates, ViewsThatCannotShowTheMapNeitherAskNorDraw)
{
    SrcEntry* entry = addSource("ortho", front->url());
    GetParam().setUp(*view, *entry);
    renderer->renderFrame();
    renderer->requestFullRender(1, false);
    renderer->renderFrame();
    // A source records a view it asked for at once, before any answer can come.
    for (const WMSSimpleSourcePtr& source : layer.sources())
        EXPECT_FALSE(source->hasRequestedForView(1));
    EXPECT_TRUE(getMaps().isEmpty());
    EXPECT_TRUE(engine.drawsOf(RecordingRenderingEngine::Triangles).empty());
}

INSTANTIATE_TEST_SUITE_P(
    All, WMSLayerGates,
    ::testing::Values(
        Gate{"Perspective", [](View& v, SrcEntry&) { v.camera->setProjection(CAMERA_PROJECTION_PERSPECTIVE); }},
        Gate{"Front", [](View& v, SrcEntry&) { v.camera->setCamera(CVector3d(100, -500, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1)); }},
        Gate{"Tilted", [](View& v, SrcEntry&) { v.camera->setCamera(CVector3d(100, 100, 500), CVector3d(0.01, 0, -1), CVector3d(0, 1, 0)); }},
        Gate{"WmsHidden", [](View& v, SrcEntry&) { v.getDisplayOptions().setWMSVisibility(false); }},
        Gate{"NotInThisView", [](View&, SrcEntry& e) { e.setShowWMSinView({{1, false}, {2, true}}); }},
        Gate{"SwitchedOff", [](View&, SrcEntry& e) { e.setVisible(false); }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(WMSLayerTest, LaterSourceDrawsOverTheEarlier)
{
    addSource("first", front->url());
    addSource("second", front->url() + "?x=1");
    ASSERT_TRUE(renderUntilMap(2));
    ASSERT_EQ(layer.sources().size(), 2);
    const auto draws = engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(draws.size(), 2);
    EXPECT_EQ(layer.sources()[0]->getSourceDef().name, QStringLiteral("first"));
    EXPECT_EQ(draws[0].buffer, layer.sources()[0]->getTile(1)->getVertexBuffer());
    EXPECT_EQ(draws[1].buffer, layer.sources()[1]->getTile(1)->getVertexBuffer());
}

TEST_F(WMSLayerTest, GesturesHoldRequestsUntilTheViewStops)
{
    addSource("ortho", front->url());
    ASSERT_TRUE(renderUntilMap());
    front->clearRequests();
    // A wheel step blocks; frames during the zoom draw the old map and ask nothing.
    const QPointF pos(400, 300);
    QWheelEvent wheel(pos, pos, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    ASSERT_TRUE(renderer->wheelEvent(&wheel));
    EXPECT_TRUE(layer.areServerRequestsBlocked());
    engine.clearRecord();
    renderer->renderFrame();
    EXPECT_EQ(engine.drawsOf(RecordingRenderingEngine::Triangles).size(), 1);
    EXPECT_EQ(layer.sources()[0]->pendingRequestCount(), 0);
    EXPECT_TRUE(getMaps().isEmpty());
    // 400 ms after the last step the view has stopped: one request for the new range.
    QSignalSpy arrived(&layer, &WMSLayer::newWMSTileForView);
    ASSERT_TRUE(arrived.wait(20000));
    EXPECT_FALSE(layer.areServerRequestsBlocked());
    EXPECT_EQ(getMaps().size(), 1);
    renderer->renderFrame();
    EXPECT_EQ(layer.sources()[0]->getTile(1)->getRange().m_XMin, view->getRange().m_XMin);
}

TEST_F(WMSLayerTest, OffAndOnAndALayerOnlyEditMakeFreshSources)
{
    SrcEntry* entry = addSource("ortho", front->url());
    ASSERT_TRUE(renderUntilMap());
    const WMSSimpleSourcePtr first = layer.sources()[0]; // kept, so that its address stays its own
    entry->setVisible(false);
    renderer->renderFrame();
    EXPECT_TRUE(layer.sources().isEmpty());
    entry->setVisible(true);
    ASSERT_TRUE(renderUntilMap());
    EXPECT_EQ(getMaps().size(), 2);
    ASSERT_EQ(layer.sources().size(), 1);
    EXPECT_NE(layer.sources()[0], first);

    // Only the layer selection changes: the next frame asks with the new selection.
    wmssourcedef def;
    entry->GetData(&def);
    def.layers[0].set = false;
    entry->SetData(&def);
    renderer->renderFrame();
    VX_ASSERT_WITHIN(30000, getMaps().size() >= 3);
    ASSERT_EQ(getMaps().size(), 3);
    EXPECT_TRUE(getMaps().last().contains("LAYERS=&")) << getMaps().last().toStdString();
}

TEST_F(WMSLayerTest, ALateMapLiesWhereItWasAskedFor)
{
    addSource("ortho", front->url());
    QSignalSpy arrived(&layer, &WMSLayer::newWMSTileForView);
    renderer->renderFrame();
    const SDoubleRect asked = view->getRange();
    layer.blockServerRequests(true); // the view moves on without a new request
    view->translateByVector(0, 0, 100, 0);
    renderer->renderFrame();
    ASSERT_TRUE(arrived.wait(20000));
    engine.clearRecord();
    renderer->renderFrame();
    const auto draws = engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(draws.size(), 1);
    EXPECT_FLOAT_EQ(draws[0].x(0), float(asked.m_XMin));
    EXPECT_NE(view->getRange().m_XMin, asked.m_XMin);
}

TEST_F(WMSLayerTest, MapFileNamedInTheUrlAndRedirectsWithinBounds)
{
    // The map file's name as the user typed it into the address: a folder's name may hold
    // spaces and any letters, which the request carries percent-encoded and the server reads
    // back whole.
    addSource("cgi", front->url("/cgi") + "?map=" + front->mapFile());
    ASSERT_TRUE(renderUntilMap());
    const QString sent = getMaps().value(0);
    EXPECT_TRUE(QUrl::fromPercentEncoding(sent.toUtf8()).startsWith("/cgi?map=" + front->mapFile() + "&SERVICE=WMS&"))
        << sent.toStdString();
    EXPECT_FALSE(sent.contains(' ')) << sent.toStdString();
    EXPECT_EQ(colourAt(textureOf(0), view->getRange(), 50, 150), kNW);

    qDeleteAll(appstate.WMSsources.entries);
    appstate.WMSsources.entries.clear();
    front->clearRequests();
    addSource("hops", front->url("/hostile/redirect/3"));
    ASSERT_TRUE(renderUntilMap());
    EXPECT_EQ(front->requests().size(), 4 + 1);
}

// A server the user accepted answers with a redirect to another server on this machine: the
// request is not sent on (that server counts no connection) and the status line says why.
// Once the user has accepted the other server too, the redirect is followed there.
TEST_F(WMSLayerTest, ARedirectGoesOnlyToAServerTheUserAccepted)
{
    WatchedPort other;
    ASSERT_GT(other.port(), 0);
    const QString elsewhere = QStringLiteral("http://127.0.0.1:%1").arg(other.port());
    addSource("away", front->url(QStringLiteral("/hostile/elsewhere/%1").arg(other.port())));
    QSignalSpy failed(&layer, &WMSLayer::sourceFailed);
    renderer->renderFrame();
    ASSERT_TRUE(failed.wait(30000));
    EXPECT_EQ(failed[0][0].toString(),
              "WMS source away: redirect to " + elsewhere + " refused: not a map server you accepted");
    EXPECT_EQ(other.connections(), 0);
    EXPECT_FALSE(layer.sources()[0]->hasTileForView(1));

    appstate.wmsHosts().accept(elsewhere + "/wms");
    renderer->requestFullRender(1, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.connections() > 0; }, 30000));
}

struct HostileCase {
    const char* name;
    const char* path;
    const char* message;
    int timeoutMs = 30000;
};

class WMSLayerHostile : public WMSLayerTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(WMSLayerHostile, OneStatusErrorNoMapBoundedMemory)
{
    WMSSimpleSource::setTimeoutMs(GetParam().timeoutMs);
    addSource("bad", front->url(QString::fromLatin1(GetParam().path)));
    QSignalSpy failed(&layer, &WMSLayer::sourceFailed);
    QSignalSpy arrived(&layer, &WMSLayer::newWMSTileForView);
    renderer->renderFrame();
    ASSERT_TRUE(failed.wait(180000));
    EXPECT_TRUE(failed[0][0].toString().contains(QString::fromUtf8(GetParam().message)))
        << failed[0][0].toString().toStdString();
    EXPECT_TRUE(failed[0][0].toString().startsWith("WMS source bad: "));
    EXPECT_FALSE(failed[0][0].toString().contains("hunter2"));
    // The failed request is over (an endless answer was cut off at its bound).
    EXPECT_EQ(layer.sources()[0]->pendingRequestCount(), 0);
    // The same cause again is not told again: asked once the refused answer's connection is
    // gone, as a later redraw would.
    ASSERT_TRUE(QTest::qWaitFor([&] { return front->openConnections() == 0; }, 30000)) << front->openConnections();
    renderer->requestFullRender(1, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer.sources()[0]->pendingRequestCount() == 0; }, 180000));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(arrived.isEmpty());
    EXPECT_FALSE(layer.sources()[0]->hasTileForView(1));
}

INSTANTIATE_TEST_SUITE_P(
    All, WMSLayerHostile,
    ::testing::Values(HostileCase{"Html", "/hostile/html", "text/html instead of an image"},
                      HostileCase{"Exception", "/hostile/xml", "Invalid layer(s) given in the LAYERS parameter."},
                      HostileCase{"HugePng", "/hostile/bigpng", "image of 60000 × 60000 pixels refused"},
                      HostileCase{"Endless", "/hostile/endless", "answer larger than 64 MB refused", 150000},
                      HostileCase{"ByteASecond", "/hostile/slow", "no answer in 5 s", 5000},
                      HostileCase{"RedirectChain", "/hostile/redirect/9", "more than 5 redirects"},
                      HostileCase{"RedirectToFile", "/hostile/file", "redirect to file refused"},
                      HostileCase{"ServerError", "/hostile/status/500", "HTTP 500"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(WMSLayerTest, OversizedViewAsksAtMost4096PixelsASide)
{
    // A map server's own default refuses more: the request stays within, aspect kept.
    EXPECT_EQ(WMSSimpleSource::boundImageSize(10000, 5000, 4096), QSize(4096, 2048));
    EXPECT_EQ(WMSSimpleSource::boundImageSize(0, -3, 4096), QSize(1, 1));
    EXPECT_EQ(WMSSimpleSource::boundImageSize(800, 600, 4096), QSize(800, 600));
    // A server's own width and height limits, each kept with the aspect.
    EXPECT_EQ(WMSSimpleSource::boundImageSize(800, 600, 400, 1000), QSize(400, 300));
    EXPECT_EQ(WMSSimpleSource::boundImageSize(800, 600, 1000, 150), QSize(200, 150));
    EXPECT_EQ(WMSSimpleSource::boundImageSize(800, 600, 0, 0), QSize(1, 1));
}

TEST_F(WMSLayerTest, TheServersMaxWidthAndMaxHeightBoundTheMapAskedFor)
{
    addSource("ortho", front->url(), QStringLiteral("EPSG:2180"), QStringLiteral("ortho"), QSize(120, 90));
    ASSERT_TRUE(renderUntilMap());
    const QUrlQuery first(QUrl(getMaps().value(0)).query());
    const int width = first.queryItemValue("WIDTH").toInt(), height = first.queryItemValue("HEIGHT").toInt();
    EXPECT_TRUE((width == 120 && height <= 90) || (height == 90 && width <= 120)) << getMaps().value(0).toStdString();
    EXPECT_GT(std::min(width, height), 1);
}

TEST_F(WMSLayerTest, TheCardsLargestTextureBoundsTheMapAskedFor)
{
    int cardSide = 500;
    WMSSimpleSource::setTextureSideSource([&] { return cardSide; });
    const auto restore = qScopeGuard([] { WMSSimpleSource::setTextureSideSource({}); });
    EXPECT_EQ(WMSSimpleSource::maxImageSide(), 500);
    addSource("ortho", front->url());
    ASSERT_TRUE(renderUntilMap());
    const QUrlQuery first(QUrl(getMaps().value(0)).query());
    const int width = first.queryItemValue("WIDTH").toInt(), height = first.queryItemValue("HEIGHT").toInt();
    EXPECT_EQ(std::max(width, height), 500) << getMaps().value(0).toStdString();
    EXPECT_GT(std::min(width, height), 1);

    cardSide = 0; // not known yet: the fixed bound alone
    EXPECT_EQ(WMSSimpleSource::maxImageSide(), 4096);
    cardSide = 16384;
    EXPECT_EQ(WMSSimpleSource::maxImageSide(), 4096);
}

TEST_F(WMSLayerTest, SecretsOfTheUrlNeverReachTheLog)
{
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        lines << m;
    });
    addSource("secret", QString(front->url()).replace("http://", "http://ann:s3cret@") + "?apikey=K9key");
    QSignalSpy arrived(&layer, &WMSLayer::newWMSTileForView);
    renderer->renderFrame();
    const bool got = arrived.wait(20000);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(got);
    ASSERT_FALSE(lines.filter("Simple request send: ").isEmpty());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
        EXPECT_FALSE(line.contains("K9key")) << line.toStdString();
    }
}

// A server that refuses the connection: said once by the source, and nothing by Qt (its reply
// is finished with the error already; a second abort would make it complain).
TEST_F(WMSLayerTest, ARefusedConnectionIsSaidOnceAndQtSaysNothing)
{
    const RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    static QStringList said;
    said.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type != QtDebugMsg)
            said << m;
    });
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    QSignalSpy failed(&layer, &WMSLayer::sourceFailed);
    SrcEntry* entry = addSource("refused", QStringLiteral("http://127.0.0.1:%1/wms").arg(refused.port()));
    renderer->renderFrame();
    ASSERT_TRUE(failed.wait(20000));
    // The view moves on and asks again, and the source goes: each reply is dropped once.
    view->translateByVector(0, 0, 100, 0);
    renderer->renderFrame();
    view->translateByVector(0, 0, 100, 0);
    renderer->renderFrame();
    // Every reply asked for has come back refused, and is dropped.
    const auto replied = [&] {
        for (const WMSSimpleSourcePtr& source : layer.sources())
            if (source->pendingRequestCount() > 0)
                return false;
        return true;
    };
    VX_ASSERT_WITHIN(20000, replied());
    entry->setVisible(false);
    renderer->renderFrame();
    EXPECT_TRUE(layer.sources().isEmpty());
    // What Qt might still say comes as the replies and the source are deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WMSLayerTest, ASourceAddedAsksForEveryViewThatShowsIt)
{
    ASSERT_TRUE(renderer->getViewportSplitter().splitAt(400, 300, LeftRight));
    renderer->renderFrame();
    const ViewPtr second = renderer->getView(2);
    ASSERT_TRUE(second);
    lookDown(*view);
    lookDown(*second);
    renderer->renderFrame(); // both ranges recorded before the source comes
    addSource("ortho", front->url());
    QSignalSpy arrived(&layer, &WMSLayer::newWMSTileForView);
    renderer->renderFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= 2; }, 20000));
    EXPECT_TRUE(layer.sources()[0]->hasTileForView(1));
    EXPECT_TRUE(layer.sources()[0]->hasTileForView(2));
    EXPECT_EQ(getMaps().size(), 2);
}

// A source switched on whose host the user has not accepted (a project's source declined, or
// ticked again) asks nothing and draws nothing, however the views render; accepted, it asks.
TEST_F(WMSLayerTest, AHostNotAcceptedIsNeverAsked)
{
    addSource("declined", front->url(), QStringLiteral("EPSG:2180"), QStringLiteral("ortho"), {}, false);
    for (int i = 0; i < 3; ++i) {
        renderer->requestFullRender(1, false);
        renderer->renderFrame();
        layer.requestNewMap(*view);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(front->requests().isEmpty()) << front->requests().join('\n').toStdString();
    EXPECT_TRUE(layer.sources().isEmpty());
    EXPECT_TRUE(engine.drawsOf(RecordingRenderingEngine::Triangles).empty());

    appstate.wmsHosts().accept(front->url());
    ASSERT_TRUE(renderUntilMap());
    EXPECT_EQ(getMaps().size(), 1);
}

TEST_F(WMSLayerTest, ASlowServerAnswersTheOneRequestEveryFullRenderAsksFor)
{
    addSource("loaded", front->url("/hostile/delayed/3000"));
    QSignalSpy arrived(&layer, &WMSLayer::newWMSTileForView);
    renderer->renderFrame();
    // The server holds the request it got for 3 s: the views render again and again while a
    // project loads, each full render asks, and the request under way answers them all.
    VX_ASSERT_WITHIN(30000, getMaps().size() >= 1);
    for (int i = 0; i < 6; ++i) {
        renderer->requestFullRender(1, false);
        renderer->renderFrame();
        QCoreApplication::processEvents();
        if (arrived.isEmpty()) {
            EXPECT_EQ(layer.sources()[0]->pendingRequestCount(), 1);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= 1; }, 20000));
    EXPECT_TRUE(layer.sources()[0]->hasTileForView(1));
    EXPECT_EQ(front->requests().filter("REQUEST=GetMap").size(), 1);
    EXPECT_EQ(front->abandonedConnections(), 0);
}

TEST_F(WMSLayerTest, ListedCloudsNotYetInTheSceneHoldTheFirstRequest)
{
    FakeFileFactory files;
    ScopedFileFactory installed(&files);
    appstate.LASfiles.Add(new ListEntry(dir.filePath("waiting.las")));
    auto removeCloud = qScopeGuard([] { appstate.LASfiles.Remove(0); });
    addSource("ortho", front->url());
    QSignalSpy arrived(&layer, &WMSLayer::newWMSTileForView);
    renderer->renderFrame();
    renderer->requestFullRender(1, false);
    renderer->renderFrame();
    ASSERT_EQ(layer.sources().size(), 1);
    EXPECT_FALSE(layer.sources()[0]->hasRequestedForView(1)) << "the view still shows the default area";
    EXPECT_TRUE(getMaps().isEmpty());

    // Without the cloud the project holds only the source: the view asks at once.
    removeCloud.dismiss();
    appstate.LASfiles.Remove(0);
    renderer->renderFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= 1; }, 20000));
    EXPECT_EQ(getMaps().size(), 1);
}

// A cleared project and a survey 6 km away opened with the same source: the source is kept,
// the origin moves, and the view's local range may be the same again. The old area's map,
// local to the old origin, would lie over the new ground: it is not drawn, and the view asks
// for the map of its new ground.
TEST_F(WMSLayerTest, AMapOfThePreviousOriginIsNeverDrawn)
{
    addSource("ortho", front->url());
    ASSERT_TRUE(renderUntilMap());
    ASSERT_EQ(engine.drawsOf(RecordingRenderingEngine::Triangles).size(), 1);

    layer.blockServerRequests(true);
    appstate.coordInfo.SetOrigin(kWest + 6000, kSouth + 4000, 0);
    engine.clearRecord();
    renderer->renderFrame();
    EXPECT_TRUE(engine.drawsOf(RecordingRenderingEngine::Triangles).empty()) << "the old area's map is drawn";

    layer.blockServerRequests(false);
    front->clearRequests();
    ASSERT_TRUE(renderUntilMap());
    ASSERT_EQ(getMaps().size(), 1);
    // Northing first (WMS 1.3.0, EPSG:2180).
    const QStringList box = QUrlQuery(QUrl("http://x" + getMaps()[0])).queryItemValue("BBOX").split(',');
    ASSERT_EQ(box.size(), 4);
    EXPECT_GT(box[0].toDouble(), kSouth + 3000) << getMaps()[0].toStdString();
    EXPECT_GT(box[1].toDouble(), kWest + 5000) << getMaps()[0].toStdString();
}
