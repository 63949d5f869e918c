#pragma once
// Draws the attached rasters under everything else of a view, as textured 256 x 256 pixel
// tiles at the level of detail of the view's zoom, in orthographic views that look
// straight down and show rasters; other views request and draw nothing. The tile provider
// chooses the tiles, its feed paints them on a thread of its own, and the pool recycles
// their textures. One per renderer, installed as its raster neighbour. GUI thread only;
// render runs with the engine's context current.
#include "Rasters/TileProvider.h"
#include "Rasters/TileTexturePool.h"
#include "Renderer/RendererNeighbours.h"

#include <QHash>
#include <QObject>

#include <memory>

class RasterLayer : public QObject, public IRasterLayer {
    Q_OBJECT
public:
    // Starts the tile feed thread.
    RasterLayer();
    ~RasterLayer() override;

    void render(View& view, RenderingEngine& renderingEngine) override;
    // --- ILoadingLayer --- (the tiles of a top view's range at its pixel size)
    void prepare(View& view) override;
    bool isSettled(const View& view) const override;
    void setArrivalCallback(std::function<void()> arrived) override { arrival = std::move(arrived); }
    QString loadingName() const override { return QStringLiteral("raster tiles"); }
    // A raster that cannot be read is said when it is attached; its tiles stay empty.
    QString failure(const View&) const override { return {}; }
    void attachRasterProvider(const RasterProviderPtr& rasterProvider) override;
    void detachRasterProvider(const QString& entry) override;
    void stopBackgroundThreads() override;
    bool newTilesLoadedSinceLastRender() override;
    bool boundingBox(SDoubleBBox& bbox) const override { return getBoundingBox(bbox); }
    bool getBoundingBox(SDoubleBBox& bbox) const;

    // A view that draws rasters: orthographic, looking straight down, rasters shown.
    static bool isTopView(const View& view);

    TileProvider& getTileProvider() { return *tileProvider; }
    // No tile is asked for, painted or waiting to be drawn.
    bool isIdle() const { return tileProvider->isIdle(); }
    const TileTexturePool& getTexturePool() const { return tileTexturePool; }

public slots:
    void invalidateAllTiles() override;
    void invalidateTile(const TileCoords& tile) override;

private:
    void upload(Tile& tile, RenderingEngine& renderingEngine);

    // Declared in reverse order of destruction: the tiles of the provider hand their
    // textures back to the pool, so the provider goes first.
    QHash<QString, SDoubleBBox> bboxes;
    TileTexturePool tileTexturePool;
    std::unique_ptr<TileProvider> tileProvider;
    std::function<void()> arrival;
};
