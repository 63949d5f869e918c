// The tile provider's choice of level and tiles, its requests, its generations and the
// pixels it attaches, driven headless (its feed thread runs with no raster attached).
#include "Rasters/TileProvider.h"
#include "Rasters/TileTexturePool.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

namespace {

class TileProviderTest : public ::testing::Test {
protected:
    // The tiles of the last batch as (x, y) pairs.
    std::set<std::pair<int, int>> lastBatch(QSignalSpy& spy)
    {
        std::set<std::pair<int, int>> tiles;
        if (spy.isEmpty())
            return tiles;
        for (const TileCoords& tc : spy.last()[0].value<QList<TileCoords>>())
            tiles.insert({tc.x, tc.y});
        return tiles;
    }
    int currentOv(int viewId) { return provider.overviewBuffer(viewId)->currentOverview->ov; }
    ImagePtr image() { return ImagePtr(new QImage(256, 256, QImage::Format_ARGB32)); }

    TileTexturePool pool;
    TileProvider provider{pool};
};

struct LevelCase {
    const char* name;
    double viewPixelSize;
    int ov;
};

class TileProviderLevels : public TileProviderTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(TileProviderLevels, KeepsATilePixelBetween085And17ScreenPixels)
{
    provider.getTilesToDraw(1, SDoubleRect{0, 0, 10, 10}, GetParam().viewPixelSize);
    EXPECT_EQ(currentOv(1), GetParam().ov);
    const OverviewBufferPtr buffer = provider.overviewBuffer(1);
    // The five levels stay consecutive around the current one.
    QList<int> levels;
    for (const OverviewPtr& o : buffer->all())
        levels << o->ov;
    const int ov = GetParam().ov;
    EXPECT_EQ(levels, (QList<int>{ov - 2, ov - 1, ov, ov + 1, ov + 2}));
}

INSTANTIATE_TEST_SUITE_P(All, TileProviderLevels,
                         ::testing::Values(LevelCase{"Stays0At06", 0.6, 0}, LevelCase{"Coarser1At12", 1.2, 1},
                                           LevelCase{"Finer1At03", 0.3, -1}, LevelCase{"Finer4At005", 0.05, -4},
                                           LevelCase{"Coarser5At20", 20.0, 5},
                                           // v * 0.85 == 1 exactly: P equal to 0.85 v moves coarser
                                           LevelCase{"EqualTo085MovesCoarser", 1.1764705882352942, 1},
                                           // v * 0.85 == 0.5 exactly: P equal to 1.7 v stays
                                           LevelCase{"EqualTo17Stays", 0.5882352941176471, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(TileProviderTest, PixelSizeThatIsNoPositiveNumberDrawsAndAsksNothing)
{
    QSignalSpy requests(&provider, &TileProvider::newTilesToLoad);
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_TRUE(provider.getTilesToDraw(1, SDoubleRect{0, 0, 10, 10}, bad).isEmpty());
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(TileProviderTest, AsksOnlyForTilesNewToTheGrid)
{
    QSignalSpy requests(&provider, &TileProvider::newTilesToLoad);
    // X from -10 to 10 at level 0 (T = 256): columns -1 and 0; one row.
    provider.getTilesToDraw(1, SDoubleRect{-10, 10, 10, 20}, 1.0);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(lastBatch(requests), (std::set<std::pair<int, int>>{{-1, 0}, {0, 0}}));
    EXPECT_EQ(requests.last()[1].value<CVector2d>().m_X, 0.0);
    EXPECT_EQ(requests.last()[2].toInt(), 0);
    // The same range again asks nothing.
    provider.getTilesToDraw(1, SDoubleRect{-10, 10, 10, 20}, 1.0);
    EXPECT_EQ(requests.size(), 1);
    // A pan by less than a tile uncovers one column: only that is asked for.
    provider.getTilesToDraw(1, SDoubleRect{100, 10, 300, 20}, 1.0);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(lastBatch(requests), (std::set<std::pair<int, int>>{{1, 0}}));
    // Another view has grids of its own.
    provider.getTilesToDraw(2, SDoubleRect{100, 10, 300, 20}, 1.0);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.last()[0].value<QList<TileCoords>>().first().viewId, 2);
}

TEST_F(TileProviderTest, PixelsAttachByPlaceAndGenerationAndTheCentreDecidesTheResult)
{
    QSignalSpy recycled(&provider, &TileProvider::pixelsCanBeRecycled);
    const SDoubleRect range{10, 10, 500, 200}; // columns 0 and 1, centre column 0
    provider.getTilesToDraw(1, range, 1.0);

    // Pixels for the tile beside the centre: not enough to accept the frame yet.
    provider.attachPixelsToTile(1, 0, 0, 1, 0, image());
    EXPECT_TRUE(provider.newTilesLoadedSinceLastRender());
    EXPECT_TRUE(provider.getTilesToDraw(1, range, 1.0).isEmpty());
    EXPECT_FALSE(provider.newTilesLoadedSinceLastRender());
    // The centre arrives: both are drawn.
    provider.attachPixelsToTile(1, 0, 0, 0, 0, image());
    EXPECT_EQ(provider.getTilesToDraw(1, range, 1.0).size(), 2);

    // Pixels that are not wanted go back: unknown view, older generation, a level not
    // among the view's five, a place without a tile.
    provider.attachPixelsToTile(3, 0, 0, 0, 0, image());
    provider.attachPixelsToTile(1, 7, 0, 0, 0, image());
    provider.attachPixelsToTile(1, 0, 9, 0, 0, image());
    provider.attachPixelsToTile(1, 0, 0, 5, 5, image());
    EXPECT_EQ(recycled.size(), 4);

    // The view jumps away where nothing is painted: it keeps showing its last accepted
    // frame, whose tiles keep their places.
    const QList<TilePtr> kept = provider.getTilesToDraw(1, SDoubleRect{5000, 5000, 5100, 5100}, 1.0);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0]->rect.m_XMin, 0.0);
}

TEST_F(TileProviderTest, PixelsOfANeighbouringLevelShowWhenTheViewReturns)
{
    const SDoubleRect range{10, 10, 100, 100};
    provider.getTilesToDraw(1, range, 1.0); // level 0
    provider.getTilesToDraw(1, range, 2.0); // level 1; level 0 is kept as the finer neighbour
    ASSERT_EQ(currentOv(1), 1);
    provider.attachPixelsToTile(1, 0, 0, 0, 0, image());
    const QList<TilePtr> tiles = provider.getTilesToDraw(1, range, 1.0);
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_EQ(tiles[0]->ov, 0);
}

TEST_F(TileProviderTest, InvalidationAndNewGenerationsAskAgain)
{
    QSignalSpy requests(&provider, &TileProvider::newTilesToLoad);
    const SDoubleRect range{10, 10, 100, 100};
    provider.getTilesToDraw(1, range, 1.0);
    provider.attachPixelsToTile(1, 0, 0, 0, 0, image());
    ASSERT_EQ(provider.getTilesToDraw(1, range, 1.0).size(), 1);
    ASSERT_EQ(requests.size(), 1);

    // All tiles: the first frame has no accepted result and asks for every visible tile.
    provider.invalidateAllTiles();
    EXPECT_TRUE(provider.getTilesToDraw(1, range, 1.0).isEmpty());
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(lastBatch(requests), (std::set<std::pair<int, int>>{{0, 0}}));

    // One tile of the current generation is asked again; one of another generation is not.
    provider.invalidateTile(TileCoords(1, 0, 0, 0, 0));
    provider.getTilesToDraw(1, range, 1.0);
    EXPECT_EQ(requests.size(), 3);
    provider.invalidateTile(TileCoords(1, 5, 0, 0, 0));
    provider.getTilesToDraw(1, range, 1.0);
    EXPECT_EQ(requests.size(), 3);

    // Detaching (even a name never attached) starts a generation: everything is asked
    // again with the new generation, and pixels of the old one are dropped.
    provider.detachRasterProvider(QStringLiteral("never attached"));
    EXPECT_EQ(provider.getProviderSetId(), 1);
    provider.getTilesToDraw(1, range, 1.0);
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests.last()[0].value<QList<TileCoords>>().first().providerSetId, 1);
    QSignalSpy recycled(&provider, &TileProvider::pixelsCanBeRecycled);
    provider.attachPixelsToTile(1, 0, 0, 0, 0, image());
    EXPECT_EQ(recycled.size(), 1);
}

TEST_F(TileProviderTest, TileGridKeepsItsRangeAndCounts)
{
    TileGrid grid;
    grid.setRange(-2, -1, 1, 1);
    EXPECT_EQ(grid.getCapacity(), 6);
    TilePtr tile(new Tile(pool, 0, 0, -2, -1));
    EXPECT_TRUE(grid.setTileAt(-2, -1, tile));
    EXPECT_TRUE(grid.setTileAt(-2, -1, tile));
    EXPECT_FALSE(grid.setTileAt(1, 0, tile)); // "to" is exclusive
    EXPECT_EQ(grid.getCount(), 1);
    EXPECT_EQ(grid.getTileAt(-2, -1), tile);
    EXPECT_FALSE(grid.getTileAt(0, 0));
    EXPECT_FALSE(grid.getTileAt(5, 5));
    grid.clear();
    EXPECT_EQ(grid.getCount(), 0);
    EXPECT_FALSE(grid.getTileAt(-2, -1));
    EXPECT_EQ(grid.getCapacity(), 6);
}

} // namespace
