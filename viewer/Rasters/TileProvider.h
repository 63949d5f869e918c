#pragma once
// Decides which raster tiles each view draws: per view a stack of five levels whose pixel
// sizes are powers of two, the one matching the view's zoom current (a tile pixel between
// 0.85 and 1.7 screen pixels). The view's range is laid over that level's grid of 256 x 256
// pixel tiles; tiles of the last frame are reused, missing ones asked of the feed in one
// batch, and painted pixels attached when they come back. A generation number of the set
// of attached rasters keeps tiles painted for an older set from being shown.
//
// GUI thread only; it owns the feed, whose thread it starts in its constructor, and talks
// to it only by queued signals.
#include "Rasters/TileFeed.h"
#include "Rasters/TileGrid.h"

#include <QMap>
#include <QObject>

class TileTexturePool;

class TileProvider : public QObject {
    Q_OBJECT
public:
    explicit TileProvider(TileTexturePool& tileTexturePool);
    // Stops the feed thread when the owner has not done so.
    ~TileProvider() override;

    // The tiles to draw in the view, in row order; the last accepted frame's tiles while
    // the tile at the view's centre has no pixels yet. Nothing for a pixel size that is not
    // a positive finite number.
    QList<TilePtr> getTilesToDraw(int viewId, const SDoubleRect& viewRange, double viewPixelSize);
    // Pixels drawn into a texture go back to the feed to be painted over for a later tile;
    // the caller lets go of them.
    void recyclePixels(ImagePtr pixels) { emit pixelsCanBeRecycled(std::move(pixels)); }

    // For tests and the benchmark.
    TileFeed& feed() { return tileFeed; }
    OverviewBufferPtr overviewBuffer(int viewId) const { return overviewBuffers.value(viewId); }
    int getProviderSetId() const { return providerSetId; }
    int getTileQueueSize() const { return tileQueueSize; }
    int getTileQueueMaxSize() const { return tileQueueMaxSize; }
    // Every batch asked for was queued by the feed and painted, and what arrived was drawn:
    // nothing is on its way to the views.
    bool isIdle() const { return !isWaitingForFeed() && !newTilesLoaded; }
    // A batch asked for is not queued yet, or the feed still has tiles to paint.
    bool isWaitingForFeed() const { return batchesSent != batchesQueued || tileQueueSize > 0; }

signals:
    void newTilesToLoad(QList<TileCoords> tilesToLoad, CVector2d viewCenter, int currentOv);
    void pixelsCanBeRecycled(ImagePtr pixels);
    void rasterProviderAttached(RasterProviderPtr rasterProvider);
    void rasterProviderDetached(QString entry);
    // The feed took a batch or handed back a tile (after its pixels).
    void feedProgressed();

public slots:
    void attachPixelsToTile(int viewId, int providerSetId, int ov, int x, int y, ImagePtr pixels);
    void attachRasterProvider(RasterProviderPtr rasterProvider);
    void detachRasterProvider(QString entry);
    void stopBackgroundThreads();
    bool newTilesLoadedSinceLastRender() const { return newTilesLoaded; }
    void invalidateAllTiles();
    void invalidateTile(const TileCoords& tileCoords);
    void queueSizeUpdate(int size);

private:
    void chooseLevel(OverviewBuffer& buffer, double viewPixelSize);
    OverviewPtr levelOf(int viewId, int providerSetId, int ov) const;

    TileTexturePool& tileTexturePool;
    QMap<int, OverviewBufferPtr> overviewBuffers;
    TileFeed tileFeed;
    bool newTilesLoaded = false;
    int tileQueueSize = 0;
    int tileQueueMaxSize = 0;
    int providerSetId = 0;
    int batchesSent = 0;
    int batchesQueued = 0;
};
