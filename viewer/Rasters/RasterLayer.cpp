/*
 * Turns the tiles chosen by the tile provider into textured rectangles drawn under a top view.
 * Both prepare and render ask the provider for the tiles of the view's range; render also uploads
 * newly painted pixels to textures and draws what is ready. Attaching a raster hands it to the
 * provider and, unless it is a WMS, records its bounding box under its name. Progress of the feed
 * reaches the owner through the arrival callback.
 */
#include "Rasters/RasterLayer.h"

#include "Common/BaseClass.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Views/UnderlayDrawing.h"
#include "Views/View.h"

RasterLayer::RasterLayer() : tileProvider(std::make_unique<TileProvider>(tileTexturePool))
{
    // The callback is looked up at each signal, so it may be set after construction or left empty.
    connect(tileProvider.get(), &TileProvider::feedProgressed, this, [this] {
        if (arrival)
            arrival();
    });
}

void RasterLayer::prepare(View& view)
{
    if (isTopView(view))
        tileProvider->getTilesToDraw(view.getViewId(), view.getRange(), view.getPixelSize());
}

bool RasterLayer::isSettled(const View& view) const
{
    // A view that draws no rasters is settled at once; for others the provider's answer covers the
    // whole feed, not this view alone.
    return !isTopView(view) || !tileProvider->isWaitingForFeed();
}

RasterLayer::~RasterLayer()
{
    tileProvider.reset();
}

bool RasterLayer::isTopView(const View& view)
{
    if (!view.getDisplayOptions().isRasterVisible() || !view.camera)
        return false;
    const Camera& camera = *view.camera;
    if (camera.getProjection() != CAMERA_PROJECTION_ORTHO)
        return false;
    // The camera's own test for "Top": its axis along +Z, exactly.
    return camera.getZAxis().DotProduct(CVector3d(0.0, 0.0, 1.0)) == 1.0;
}

void RasterLayer::render(View& view, RenderingEngine& renderingEngine)
{
    if (!isTopView(view))
        return;
    const QList<TilePtr> tiles = tileProvider->getTilesToDraw(view.getViewId(), view.getRange(), view.getPixelSize());
    UnderlayDrawing underlay(renderingEngine, *view.camera);
    for (const TilePtr& tile : tiles) {
        // New pixels are uploaded before the draw, so a tile painted for the first time already
        // shows in this frame. One with no texture yet is skipped.
        if (tile->image)
            upload(*tile, renderingEngine);
        if (tile->texture && tile->vertexBuffer)
            underlay.draw(tile->texture, tile->vertexBuffer);
    }
}

void RasterLayer::upload(Tile& tile, RenderingEngine& renderingEngine)
{
    // A tile painted again keeps its texture and takes the new pixels into it.
    if (tile.texture)
        tile.texture->update(*tile.image);
    else
        tile.texture = tileTexturePool.getTexture(renderingEngine, *tile.image);
    // The rectangle is built once per tile and kept when the pixels change. Its two triangles
    // share the diagonal from the minimum corner, texture 0,0, to the maximum corner, texture 1,1.
    if (!tile.vertexBuffer) {
        const SDoubleRect& r = tile.rect;
        const float x0 = float(r.m_XMin), y0 = float(r.m_YMin), x1 = float(r.m_XMax), y1 = float(r.m_YMax);
        constexpr float z = 0.0f; // the underlay's plane is the camera's mid-depth as each frame draws
        VertexDataBuilderPtr builder = renderingEngine.getVertexDataBuilder(6);
        builder->xyz(x0, y0, z).tex(0, 0);
        builder->xyz(x1, y0, z).tex(1, 0);
        builder->xyz(x1, y1, z).tex(1, 1);
        builder->xyz(x0, y0, z).tex(0, 0);
        builder->xyz(x1, y1, z).tex(1, 1);
        builder->xyz(x0, y1, z).tex(0, 1);
        tile.vertexBuffer = renderingEngine.createVertexBuffer(builder);
    }
    // The pixels are given back last, because both texture branches above read them.
    tileProvider->recyclePixels(std::move(tile.image));
}

void RasterLayer::attachRasterProvider(const RasterProviderPtr& p)
{
    if (!p)
        return;
    if (!p->isWMS()) {
        const double w = p->getWidth();
        const double h = p->getHeight();
        const CMatrix3d m = p->GetTransformationMatrix();
        SDoubleBBox box;
        SDoubleBBox_init(box);
        // All eight corners are transformed because the matrix may rotate or flip the image. With
        // w = 100 and h = 50, a quarter turn taking (x, y) to (-y, x) gives X from -50 to 0 and Y
        // from 0 to 100.
        for (double pz : {-1.0, 1.0})
            for (double py : {0.0, h})
                for (double px : {0.0, w}) {
                    const CVector3d c = m * CVector3d(px, py, pz);
                    SDoubleBBox_SumRange(box, SDoubleBBox{c.m_X, c.m_Y, c.m_Z, c.m_X, c.m_Y, c.m_Z});
                }
        bboxes.insert(p->getName(), box);
    }
    tileProvider->attachRasterProvider(p);
}

void RasterLayer::detachRasterProvider(const QString& entry)
{
    bboxes.remove(entry);
    tileProvider->detachRasterProvider(entry);
}

void RasterLayer::stopBackgroundThreads()
{
    tileProvider->stopBackgroundThreads();
}

bool RasterLayer::newTilesLoadedSinceLastRender()
{
    return tileProvider->newTilesLoadedSinceLastRender();
}

bool RasterLayer::getBoundingBox(SDoubleBBox& bbox) const
{
    SDoubleBBox_init(bbox);
    for (const SDoubleBBox& b : bboxes)
        SDoubleBBox_SumRange(bbox, b);
    // False when no raster with a recorded box is attached, as when there are only WMS ones; bbox
    // then holds just its initial state.
    return !bboxes.isEmpty();
}

void RasterLayer::invalidateAllTiles()
{
    tileProvider->invalidateAllTiles();
}

void RasterLayer::invalidateTile(const TileCoords& tile)
{
    tileProvider->invalidateTile(tile);
}
