// The tile feed's queue (order, generations, withdrawals), its painting of tiles from the
// attached rasters, and its stop. The feed is driven on the test's thread unless a test
// starts it.
#include "FakeRaster.h"
#include "Rasters/TileFeed.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

namespace {

using Place = std::tuple<int, int, int, int>; // view, ov, x, y

std::vector<Place> places(const TileFeed& feed)
{
    std::vector<Place> out;
    for (const QueueItem& i : feed.pendingQueue())
        out.emplace_back(i.viewId, i.ov, i.x, i.y);
    return out;
}

class TileFeedTest : public ::testing::Test {
protected:
    void SetUp() override { Rasters::registerMetaTypes(); }
    // Runs the feed's ticks until its queue is empty.
    void drain()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return feed.pendingQueue().empty(); }, 5000));
        QCoreApplication::processEvents();
    }
    TileFeed feed;
};

TEST_F(TileFeedTest, OrdersByLevelThenByDistanceFromTheAskingViewsCentre)
{
    const CVector2d centre(300, 300); // inside tile (1, 1) of level 0
    feed.addTilesToQueue({TileCoords(1, 0, 0, 0, 0), TileCoords(1, 0, 0, 1, 1), TileCoords(1, 0, 1, 0, 0),
                          TileCoords(1, 0, 0, 3, 3), TileCoords(1, 0, -1, 2, 2)},
                         centre, 0);
    const std::vector<Place> first = places(feed);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0], Place(1, 0, 1, 1));
    EXPECT_EQ(first[1], Place(1, 0, 0, 0));
    EXPECT_EQ(first[2], Place(1, 0, 3, 3));
    // One level away comes after every item of the current level.
    EXPECT_EQ(std::get<1>(first[3]) * std::get<1>(first[3]), 1);
    EXPECT_EQ(std::get<1>(first[4]) * std::get<1>(first[4]), 1);

    // A batch of view 2 re-sorts view 1's pending items by view 2's centre and level.
    feed.addTilesToQueue({TileCoords(2, 0, 1, 0, 0)}, CVector2d(1000, 1000), 1);
    const std::vector<Place> second = places(feed);
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(std::get<1>(second[0]), 1);
    EXPECT_EQ(std::get<1>(second[1]), 1);
    EXPECT_EQ(second[2], Place(1, 0, 3, 3)); // nearest of level 0 to (1000, 1000)
}

TEST_F(TileFeedTest, ANewGenerationReplacesTheQueueAndWithdrawalsMatchEveryView)
{
    QSignalSpy sizes(&feed, &TileFeed::queueSizeUpdate);
    feed.addTilesToQueue({TileCoords(1, 0, 0, 3, 4), TileCoords(1, 0, 0, 5, 5)}, CVector2d(), 0);
    feed.addTilesToQueue({TileCoords(2, 0, 0, 3, 4)}, CVector2d(), 0);
    EXPECT_EQ(places(feed).size(), 3u);
    feed.removeTileFromQueue(0, 0, 3, 4);
    EXPECT_EQ(places(feed), (std::vector<Place>{{1, 0, 5, 5}}));
    EXPECT_EQ(sizes.last()[0].toInt(), 1);
    feed.removeTileFromQueue(1, 0, 5, 5); // another generation: stays
    EXPECT_EQ(places(feed).size(), 1u);

    feed.addTilesToQueue({TileCoords(1, 1, 0, 7, 7)}, CVector2d(), 0);
    EXPECT_EQ(places(feed), (std::vector<Place>{{1, 0, 7, 7}}));
    EXPECT_EQ(feed.pendingQueue().front().providerSetId, 1);
}

TEST_F(TileFeedTest, WithoutRastersItemsAreConsumedWithoutAnswer)
{
    QSignalSpy painted(&feed, &TileFeed::tilePixelsLoaded);
    feed.addTilesToQueue({TileCoords(1, 0, 0, 0, 0), TileCoords(1, 0, 0, 1, 0), TileCoords(1, 0, 0, 2, 0)},
                         CVector2d(), 0);
    drain();
    EXPECT_TRUE(painted.isEmpty());
}

TEST_F(TileFeedTest, LaterRastersCoverEarlierOnesAndTheRestIsTransparent)
{
    QSignalSpy painted(&feed, &TileFeed::tilePixelsLoaded);
    // Level 0, tile (0, 0) covers 0..256 in X and Y. Red over its left half, blue over a
    // square at its top right that overlaps the red one, attached later.
    feed.attachRasterProvider(RasterProviderPtr(new FakeRaster("red", SDoubleRect{0, 0, 128, 256}, Qt::red)));
    feed.attachRasterProvider(RasterProviderPtr(new FakeRaster("blue", SDoubleRect{64, 128, 256, 256}, Qt::blue)));
    feed.addTilesToQueue({TileCoords(1, 0, 0, 0, 0), TileCoords(1, 0, 0, 5, 5)}, CVector2d(), 0);
    drain();
    ASSERT_EQ(painted.size(), 1); // the tile far away got no pixels and no answer
    const QImage image = *painted[0][5].value<ImagePtr>();
    ASSERT_EQ(image.size(), QSize(256, 256));
    // Image rows go from the top (Y = 256) down.
    EXPECT_EQ(image.pixel(10, 200), qRgba(255, 0, 0, 255));   // red only
    EXPECT_EQ(image.pixel(100, 10), qRgba(0, 0, 255, 255));   // both: the later one
    EXPECT_EQ(image.pixel(200, 10), qRgba(0, 0, 255, 255));   // blue only
    EXPECT_EQ(image.pixel(200, 200), qRgba(0, 0, 0, 0));      // neither: transparent black

    // Detaching by name removes every raster of that name.
    feed.attachRasterProvider(RasterProviderPtr(new FakeRaster("blue", SDoubleRect{0, 0, 1, 1}, Qt::blue)));
    feed.detachRasterProvider("blue");
    EXPECT_EQ(feed.providerCount(), 1);
}

TEST_F(TileFeedTest, HandedBackPixelsArePaintedOverForALaterTileUnlessTheirPictureIsShared)
{
    QSignalSpy painted(&feed, &TileFeed::tilePixelsLoaded);
    feed.attachRasterProvider(RasterProviderPtr(new FakeRaster("red", SDoubleRect{0, 0, 128, 256}, Qt::red)));
    const auto paintTile = [&](int x) {
        feed.addTilesToQueue({TileCoords(1, 0, 0, x, 0)}, CVector2d(), 0);
        drain();
        return painted.isEmpty() ? ImagePtr() : painted.takeLast()[5].value<ImagePtr>();
    };
    ImagePtr first = paintTile(0);
    ASSERT_TRUE(first);
    const uchar* const firstPixels = first->constBits();
    first->fill(Qt::green); // what a texture upload leaves is of no concern to the next tile
    feed.recyclePixels(std::move(first));
    EXPECT_EQ(feed.spareImageCount(), 1u);

    ImagePtr second = paintTile(1); // covers 256..512: the raster is not over it
    EXPECT_FALSE(second) << "a tile without pixels gives no answer";
    second = paintTile(0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->constBits(), firstPixels) << "the handed-back image is painted over";
    EXPECT_EQ(second->pixel(200, 10), qRgba(0, 0, 0, 0)) << "cleared where no raster lies";
    EXPECT_EQ(second->pixel(10, 10), qRgba(255, 0, 0, 255));

    // A picture still shared by a copy is left alone.
    const QImage copy = *second;
    feed.recyclePixels(second);
    second.reset();
    feed.attachRasterProvider(RasterProviderPtr(new FakeRaster("blue", SDoubleRect{0, 0, 256, 256}, Qt::blue)));
    ImagePtr third = paintTile(0);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->pixel(10, 10), qRgba(0, 0, 255, 255));
    EXPECT_EQ(copy.pixel(10, 10), qRgba(255, 0, 0, 255)) << "the copy's picture was not painted over";

    // A handed-back image under one raster that covers the whole tile takes its pixels alone.
    third->fill(Qt::green);
    feed.recyclePixels(std::move(third));
    feed.detachRasterProvider("red");
    const ImagePtr fourth = paintTile(0);
    ASSERT_TRUE(fourth);
    for (const QPoint& at : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(255, 255)})
        EXPECT_EQ(fourth->pixel(at), qRgba(0, 0, 255, 255)) << at.x() << ", " << at.y();

    // Bounded: the feed keeps no more than its share.
    for (size_t i = 0; i < TileFeed::kSpareImages + 5; ++i)
        feed.recyclePixels(ImagePtr(new QImage(256, 256, QImage::Format_ARGB32)));
    EXPECT_EQ(feed.spareImageCount(), TileFeed::kSpareImages);
    feed.recyclePixels(ImagePtr(new QImage(16, 16, QImage::Format_ARGB32))); // not a tile
    EXPECT_EQ(feed.spareImageCount(), TileFeed::kSpareImages);
}

TEST(TileFeedThread, StopsForGoodAndTakesNoMoreBatches)
{
    Rasters::registerMetaTypes();
    RasterProviderPtr raster(new FakeRaster("r", SDoubleRect{0, 0, 256, 256}, Qt::red));
    auto* fake = static_cast<FakeRaster*>(raster.data());
    TileFeed feed;
    QObject receiver; // on this thread: the answer comes back queued
    int painted = 0;
    QObject::connect(&feed, &TileFeed::tilePixelsLoaded, &receiver, [&] { ++painted; });
    feed.start();
    EXPECT_NE(feed.thread(), QThread::currentThread());
    QMetaObject::invokeMethod(&feed, [&feed, raster] {
        feed.attachRasterProvider(raster);
        feed.addTilesToQueue({TileCoords(1, 0, 0, 0, 0)}, CVector2d(), 0);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted == 1; }, 30000));
    feed.waitUntilFinished();
    EXPECT_EQ(feed.thread(), QThread::currentThread());
    const int before = fake->requests;
    feed.addTilesToQueue({TileCoords(1, 0, 0, 0, 0)}, CVector2d(), 0);
    QCoreApplication::processEvents(); // a tick it scheduled would run now, on this thread
    EXPECT_EQ(fake->requests, before);
    EXPECT_TRUE(feed.pendingQueue().empty());
    feed.waitUntilFinished(); // a second call does nothing
}

} // namespace
