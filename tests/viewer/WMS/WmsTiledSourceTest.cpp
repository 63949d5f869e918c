// The tiled WMS raster and its request queue: the query's CRS whatever the version, the
// disk-cache key, the bounds and scale messages, at most six requests on the wire, the
// dropping of far-off scales, redirects judged by the one rule of WMS redirects, and against
// MapServer a tile cached under its key whose repeat sends nothing.
#include "Settings/ViewerState.h"
#include "WMS/CDiskCache.h"
#include "WMS/WmsTiledSource.h"
#include "support/MapServerFront.h"
#include "support/WatchedPort.h"
#include "support/WmsQuadrants.h"
#include "support/WmsSourceFixture.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace wmsquadrants;

namespace {

class WmsTiledSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(appstate.coordInfo.Initialize());
        ASSERT_TRUE(appstate.coordInfo.SetActive(2180));
        appstate.coordInfo.SetOrigin(kWest, kSouth, 0);
        appstate.wms_cache_dir = dir.filePath("cache");
        appstate.wmsCoordPrec = 3;
        appstate.maxWMSPixelSize = 0.01;
        appstate.minWMSPixelSize = 100;
    }
    wmssourcedef definition(const QString& url) const
    {
        return wmsSourceAt(QStringLiteral("tiles"), url, QStringLiteral("1.1.1"));
    }
    bool startServer()
    {
        if (!MapServerFront::available())
            return false;
        const QString tif = dir.filePath("quadrants.tif");
        if (!wmsquadrants::write(tif))
            return false;
        front = std::make_unique<MapServerFront>(dir.path(), tif, kWest, kSouth, kEast, kNorth);
        return front->ok();
    }

    QTemporaryDir dir;
    std::unique_ptr<MapServerFront> front;
};

} // namespace

TEST_F(WmsTiledSourceTest, QueryNamesCrsEvenForA111DefinitionAndTheCacheDirectoryIsMade)
{
    wmssource src(QStringLiteral("http://h/wms?map=/a.map"));
    EXPECT_TRUE(QFileInfo(appstate.wms_cache_dir).isDir());
    src.setBySourceDef(definition(QStringLiteral("http://h/wms?map=/a.map")));
    src.setBBox(2, 1, 4, 3);
    const QString q = src.query();
    EXPECT_TRUE(q.startsWith("http://h/wms?map=/a.map&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&STYLES=&LAYERS=ortho"
                             "&CRS=EPSG:2180&FORMAT=image/png&TRANSPARENT=TRUE"))
        << q.toStdString();
    EXPECT_FALSE(q.contains("SRS="));
    // EPSG:2180 lists northing first: the y pair comes first in the box.
    EXPECT_TRUE(q.endsWith("&BBOX=1.000,2.000,3.000,4.000")) << q.toStdString();
    EXPECT_EQ(src.checksrc(), QStringLiteral("http://h/wms?map=/a.map&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetCapabilities"));
}

TEST_F(WmsTiledSourceTest, CacheKey)
{
    Request_t r;
    r.source = QStringLiteral("http://h/wms");
    r.layer = QStringLiteral("a,b");
    r.zoomFactor = 0.390625;
    r.xmin = 1, r.xmax = 3, r.ymin = 2, r.ymax = 4;
    const QString md5 = QCryptographicHash::hash("http://h/wms#a,b", QCryptographicHash::Md5).toHex();
    EXPECT_EQ(wmssource::dataToFName(r, 3), md5 + "#0.390625#1.000#3.000#2.000#4.000");
    EXPECT_EQ(wmssource::dataToFName(r, 0), md5 + "#0.390625#1#3#2#4");
    EXPECT_TRUE(CDiskCache::isCacheKey(wmssource::dataToFName(r, 3)));
    Request_t copy = r;
    EXPECT_EQ(copy.reply, nullptr);
}

TEST_F(WmsTiledSourceTest, BoundsAndScaleMessages)
{
    wmssource src(QStringLiteral("http://h/wms"));
    QSignalSpy status(&src, &wmssource::signalStatusInfo);
    wmssourcedef def = definition(QStringLiteral("http://h/wms"));
    def.srs.name = QStringLiteral("EPSG:32633"); // easting first
    def.srs.minx = 100, def.srs.miny = 200, def.srs.maxx = 300, def.srs.maxy = 400;
    src.setBySourceDef(def);
    EXPECT_TRUE(src.inBounds(150, 350, 250, 250));
    EXPECT_FALSE(src.inBounds(310, 350, 400, 250));
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0][0].toString(), QStringLiteral("View range beyond WMS range"));
    def.srs.minx = def.srs.miny = def.srs.maxx = def.srs.maxy = 0.001; // no bounds
    src.setBySourceDef(def);
    EXPECT_TRUE(src.inBounds(1e9, 1e9, 2e9, -1e9));

    QSignalSpy scale(&src, &wmssource::signalStatusInfo);
    CMatrix3d m;
    TileCoords tc;
    EXPECT_FALSE(src.reset(SDoubleRect{0, 0, 10, 10}, 0.001, m, tc));
    EXPECT_FALSE(src.reset(SDoubleRect{0, 0, 10, 10}, 1000, m, tc));
    ASSERT_GE(scale.size(), 2);
    EXPECT_EQ(scale[0][0].toString(), QStringLiteral("Too large scale for WMS"));
    EXPECT_EQ(scale[1][0].toString(), QStringLiteral("Too small scale for WMS"));
}

TEST_F(WmsTiledSourceTest, SixOnTheWireAndFarScalesDropped)
{
    if (!startServer())
        GTEST_SKIP() << "mapserv is not installed (Debian package cgi-mapserver)";
    CDiskCache cache(false);
    WmsProvider provider(&cache);
    auto request = [&](int i, double zoom) {
        Request_t r;
        r.url = QUrl(front->url("/hostile/slow") + "?n=" + QString::number(i));
        r.zoomFactor = zoom;
        return r;
    };
    provider.addToQueue(request(0, 10)); // dropped by the next: a far other scale
    for (int i = 1; i <= 10; ++i)
        provider.addToQueue(request(i, 1));
    provider.addToQueue(request(3, 1)); // seen already
    EXPECT_EQ(provider.queuedCount(), 10);
    provider.checkQueue();
    EXPECT_EQ(provider.pendingCount(), WmsProvider::kMaxPending);
    EXPECT_EQ(provider.queuedCount(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return front->requests().size() >= 6; }, 25000));
    // The six are under way (the server answers a byte a second) and four wait: a seventh is
    // sent only once one of the six has ended.
    EXPECT_EQ(provider.pendingCount(), WmsProvider::kMaxPending);
    EXPECT_EQ(provider.queuedCount(), 4);
    EXPECT_EQ(front->requests().size(), 6);
    EXPECT_FALSE(front->requests().contains("/hostile/slow?n=0"));
    provider.waitUntilFinished();
    EXPECT_EQ(provider.pendingCount(), 0);
}

// The queue's redirects go where those of the other request paths go: within bounds, and to
// another server on this machine only once the user accepted it; a refused one asks nothing
// of its target and is told.
TEST_F(WmsTiledSourceTest, ARedirectGoesOnlyToAServerTheUserAcceptedAndNotWithoutEnd)
{
    if (!startServer())
        GTEST_SKIP() << "mapserv is not installed (Debian package cgi-mapserver)";
    appstate.wmsHosts().useFile(QString()); // no user's settings file is read or written
    appstate.wmsHosts().accept(front->url());
    WatchedPort other;
    ASSERT_GT(other.port(), 0);
    const QString elsewhere = QStringLiteral("http://127.0.0.1:%1").arg(other.port());
    CDiskCache cache(false);
    WmsProvider provider(&cache);
    QSignalSpy failed(&provider, &WmsProvider::failed);
    auto ask = [&](const QString& path, int n) {
        Request_t r;
        r.url = QUrl(front->url(path) + "?n=" + QString::number(n));
        provider.addToQueue(r);
        provider.checkQueue();
        return failed.wait(20000);
    };

    ASSERT_TRUE(ask(QStringLiteral("/hostile/elsewhere/%1").arg(other.port()), 1));
    EXPECT_EQ(failed.takeFirst()[0].toString(), "redirect to " + elsewhere + " refused: not a map server you accepted");
    EXPECT_EQ(other.connections(), 0);

    ASSERT_TRUE(ask(QStringLiteral("/hostile/redirect/9"), 2));
    EXPECT_EQ(failed.takeFirst()[0].toString(), QStringLiteral("more than 5 redirects"));
    EXPECT_EQ(front->requests().filter("/hostile/redirect/").size(), 6);

    appstate.wmsHosts().accept(elsewhere + "/wms");
    ASSERT_TRUE(ask(QStringLiteral("/hostile/elsewhere/%1").arg(other.port()), 3));
    EXPECT_GT(other.connections(), 0); // followed; that server closes at once
    EXPECT_FALSE(failed.takeFirst()[0].toString().contains("redirect"));
    provider.waitUntilFinished();
}

TEST_F(WmsTiledSourceTest, MapServerTileIsCachedUnderItsKeyAndARepeatSendsNothing)
{
    if (!startServer())
        GTEST_SKIP() << "mapserv is not installed (Debian package cgi-mapserver)";
    wmssource src(front->url());
    src.setBySourceDef(definition(front->url()));
    QSignalSpy ready(&src, &wmssource::tileReady);
    const SDoubleRect southWest{10, 10, 90, 90}; // inside the red quadrant
    const double pixel = 80.0 / 256;
    CMatrix3d m;
    TileCoords tc(1, 1, 2, 3, 4);
    EXPECT_FALSE(src.reset(southWest, pixel, m, tc));
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_EQ(ready[0][0].value<TileCoords>(), tc);
    const QStringList maps = front->requests();
    ASSERT_EQ(maps.size(), 1);
    EXPECT_TRUE(maps[0].contains("WIDTH=256&HEIGHT=256")) << maps[0].toStdString();
    const QStringList files = QDir(appstate.wms_cache_dir).entryList({"*.png"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(CDiskCache::isCacheKey(QFileInfo(files[0]).completeBaseName())) << files[0].toStdString();

    // Again: from the cache, nothing sent; the block is the red tile, 256 pixels a side.
    QSignalSpy asked(&src, &wmssource::signalAddToQueue); // every request of the source is queued through it
    ASSERT_TRUE(src.reset(southWest, pixel, m, tc));
    EXPECT_NEAR(m.m_Matrix[0], pixel, 1e-9);
    EXPECT_NEAR(m.m_Matrix[12], 10, 1e-3);
    EXPECT_NEAR(m.m_Matrix[13], 90, 1e-3);
    SIntRect rect;
    SRGBA* pixels = nullptr;
    ASSERT_TRUE(src.getPixels(rect, pixels));
    EXPECT_EQ(rect.m_XMax, 256);
    EXPECT_EQ(rect.m_YMax, 256);
    const QImage image(reinterpret_cast<const uchar*>(pixels), 256, 256, QImage::Format_ARGB32);
    EXPECT_EQ(image.pixelColor(128, 128), kSW);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(src.provider().queuedCount() + src.provider().pendingCount(), 0);
    EXPECT_EQ(front->requests().size(), 1);
}
