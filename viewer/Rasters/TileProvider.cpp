/*
 * Turns a view's range and zoom into a list of tiles to draw. Each frame picks a level, carries
 * tiles over from that level's last grid and sends the feed one batch for the gaps;
 * attachPixelsToTile later finds the tile by view, level and place, for a following frame to draw.
 * Attaching or detaching a raster raises providerSetId and empties the grids, so pixels painted
 * under an older number find no level and go back for reuse.
 */
#include "Rasters/TileProvider.h"

#include <cmath>

namespace {
constexpr double kFinerBound = 0.85; // a tile pixel at least this many screen pixels wide
}

TileProvider::TileProvider(TileTexturePool& tileTexturePool) : tileTexturePool(tileTexturePool)
{
    Rasters::registerMetaTypes();
    connect(this, &TileProvider::newTilesToLoad, &tileFeed, &TileFeed::addTilesToQueue);
    connect(&tileFeed, &TileFeed::tilePixelsLoaded, this, &TileProvider::attachPixelsToTile);
    connect(this, &TileProvider::pixelsCanBeRecycled, &tileFeed, &TileFeed::recyclePixels);
    connect(this, &TileProvider::rasterProviderAttached, &tileFeed, &TileFeed::attachRasterProvider);
    connect(this, &TileProvider::rasterProviderDetached, &tileFeed, &TileFeed::detachRasterProvider);
    connect(&tileFeed, &TileFeed::queueSizeUpdate, this, &TileProvider::queueSizeUpdate);
    connect(&tileFeed, &TileFeed::batchQueued, this, [this] {
        ++batchesQueued;
        emit feedProgressed();
    });
    // Started once the connections are made; they are automatic ones, so each emit is queued from
    // the time the feed lives on its own thread.
    tileFeed.start();
}

TileProvider::~TileProvider()
{
    tileFeed.waitUntilFinished();
    // The tiles go with the buffers; their withdrawals reach a feed that takes no more.
    overviewBuffers.clear();
}

// Settles on the one power of two in (0.85 v, 1.7 v]. For v = 3 that is 2.55 to 5.1, so 4, whether
// it climbs from 1 or descends from 8.
void TileProvider::chooseLevel(OverviewBuffer& buffer, double v)
{
    if (buffer.currentOverview->pixelSize > (v * kFinerBound) * 2.0) {
        while (buffer.currentOverview->pixelSize > (v * kFinerBound) * 2.0)
            buffer.switchToFinerOverview();
    } else {
        while (buffer.currentOverview->pixelSize <= v * kFinerBound)
            buffer.switchToCoarserOverview();
    }
}

QList<TilePtr> TileProvider::getTilesToDraw(int viewId, const SDoubleRect& viewRange, double viewPixelSize)
{
    newTilesLoaded = false;
    // A size that is zero, negative, infinite or NaN would never settle on a level.
    if (!(viewPixelSize > 0.0) || !std::isfinite(viewPixelSize))
        return {};
    OverviewBufferPtr& buffer = overviewBuffers[viewId];
    if (!buffer)
        buffer.reset(new OverviewBuffer);
    chooseLevel(*buffer, viewPixelSize);
    Overview& level = *buffer->currentOverview;

    const double t = Tile::width * level.pixelSize;
    // floor, unlike a bare cast, rounds negative values down: with t = 256, a range from -10 to
    // 300 gives fromX -1 and toX 2, so columns -1, 0 and 1.
    const int fromX = int(std::floor(viewRange.m_XMin / t));
    const int toX = int(std::floor(viewRange.m_XMax / t)) + 1;
    const int fromY = int(std::floor(viewRange.m_YMin / t));
    const int toY = int(std::floor(viewRange.m_YMax / t)) + 1;
    const int centerX = int(std::floor((viewRange.m_XMin + viewRange.m_XMax) / 2 / t));
    const int centerY = int(std::floor((viewRange.m_YMin + viewRange.m_YMax) / 2 / t));

    std::swap(level.previousTiles, level.currentTiles);
    level.currentTiles->setRange(fromX, fromY, toX, toY);
    QList<TileCoords> tilesToLoad;
    QList<TilePtr> result;
    bool enoughData = false;
    for (int y = fromY; y < toY; ++y) {
        for (int x = fromX; x < toX; ++x) {
            TilePtr tile = level.previousTiles->getTileAt(x, y);
            // A tile still waiting for its pixels is carried over too, so it is not requested
            // again each frame.
            if (!tile || tile->providerSetId != providerSetId) {
                tile.reset(new Tile(tileTexturePool, providerSetId, level.ov, x, y));
                connect(tile.data(), &Tile::pixelsNotNeededAnymore, &tileFeed, &TileFeed::removeTileFromQueue);
                tilesToLoad.append(TileCoords(viewId, providerSetId, level.ov, x, y));
            }
            level.currentTiles->setTileAt(x, y, tile);
            if (tile->texture || tile->image) {
                result.append(tile);
                if (x == centerX && y == centerY)
                    enoughData = true;
            }
        }
    }
    // Tiles not carried over go here; those still waiting withdraw their requests before
    // the new batch is sent.
    level.previousTiles->clear();
    if (!tilesToLoad.isEmpty()) {
        const CVector2d viewCenter((viewRange.m_XMin + viewRange.m_XMax) / 2,
                                   (viewRange.m_YMin + viewRange.m_YMax) / 2);
        // Counted before the emit and matched by batchesQueued, so isWaitingForFeed holds while
        // the batch is still on its way.
        ++batchesSent;
        emit newTilesToLoad(tilesToLoad, viewCenter, level.ov);
    }
    // Without pixels for the centre tile the last accepted list stays, and its pointers keep those
    // tiles and their textures alive though the grid may have dropped them.
    if (enoughData)
        buffer->previousNonEmptyResult = result;
    return buffer->previousNonEmptyResult;
}

OverviewPtr TileProvider::levelOf(int viewId, int setId, int ov) const
{
    const OverviewBufferPtr buffer = overviewBuffers.value(viewId);
    if (!buffer || setId != providerSetId)
        return {};
    return buffer->find(ov);
}

void TileProvider::attachPixelsToTile(int viewId, int setId, int ov, int x, int y, ImagePtr pixels)
{
    if (OverviewPtr level = levelOf(viewId, setId, ov)) {
        // Found by its place: a newer tile at the same place takes the pixels.
        if (TilePtr tile = level->currentTiles->getTileAt(x, y)) {
            tile->image = pixels;
            newTilesLoaded = true;
            return;
        }
    }
    emit pixelsCanBeRecycled(pixels);
}

void TileProvider::attachRasterProvider(RasterProviderPtr rasterProvider)
{
    // Waiting tiles released here withdraw under their old number, and those withdrawals reach the
    // feed's event queue ahead of the raster change.
    ++providerSetId;
    invalidateAllTiles();
    emit rasterProviderAttached(rasterProvider);
}

void TileProvider::detachRasterProvider(QString entry)
{
    ++providerSetId;
    invalidateAllTiles();
    emit rasterProviderDetached(entry);
}

void TileProvider::stopBackgroundThreads()
{
    tileFeed.waitUntilFinished();
}

void TileProvider::invalidateAllTiles()
{
    // previousTiles needs no clearing, as getTilesToDraw leaves it empty. The accepted list must
    // go as well, or it would show the old rasters until a new centre tile is painted.
    for (const OverviewBufferPtr& buffer : std::as_const(overviewBuffers)) {
        for (const OverviewPtr& level : buffer->all())
            level->currentTiles->clear();
        buffer->previousNonEmptyResult.clear();
    }
}

// The next frame at this level that covers the emptied slot makes a new tile and requests it;
// coordinates from an older set are ignored.
void TileProvider::invalidateTile(const TileCoords& tc)
{
    if (OverviewPtr level = levelOf(tc.viewId, tc.providerSetId, tc.ov))
        level->currentTiles->setTileAt(tc.x, tc.y, TilePtr());
}

void TileProvider::queueSizeUpdate(int size)
{
    tileQueueSize = size;
    tileQueueMaxSize = std::max(tileQueueMaxSize, size);
    emit feedProgressed();
}
