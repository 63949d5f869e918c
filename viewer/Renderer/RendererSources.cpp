// What the views show comes from sources attached through the renderer: the clouds per view
// (kept here too, so that views made later get them), vector overlays, models and rasters,
// and the switches of what the scene and the view controls draw.
#include "Renderer/Renderer.h"

#include "Common/TempFilePool.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Views/View.h"

#include <algorithm>
#include <cmath>

// Records the point providers of each view and hands the other sources on to the scene, the
// controls or a neighbour, doing nothing with them where that neighbour is null. The record,
// attachedProviders, holds several providers under one view id; views read copies, and
// createViewForViewportIfNotExistsYet goes through the record for a view made later. The mission
// car is the exception among the vector sources: its provider and place are kept here, and
// drawMissionCar turns them into a vertex buffer at the first drawing, which lasts until the
// provider is replaced or detached.
void Renderer::attachPointsProvider(int viewId, PointsProviderPtr provider)
{
    if (!provider)
        return;
    const QString name = provider->getSourceName();
    bool recorded = false;
    // The source name identifies a cloud within one view. A second provider of the same name does
    // not replace the first in the record, while the same name under another view id is an entry
    // of its own.
    for (const PointsProviderPtr& p : attachedProviders.values(viewId))
        recorded = recorded || p->getSourceName() == name;
    if (!recorded)
        attachedProviders.insert(viewId, provider);
    // Each view reads its own copy on its feed thread; a second one of a name is ignored.
    if (ViewPtr view = getView(viewId))
        view->attachPointsProvider(provider->getCopy());
    scanScene->cacheChanged(viewId);
}

void Renderer::detachPointsProvider(int viewId, QString entry)
{
    // Entries with equal keys stand next to each other, so the walk starts at the first one of
    // this view and stops at the first foreign key. `erase` returns the following entry; advancing
    // after it as well would skip one.
    for (auto it = attachedProviders.find(viewId); it != attachedProviders.end() && it.key() == viewId;) {
        if (it.value()->getSourceName() == entry)
            it = attachedProviders.erase(it);
        else
            ++it;
    }
    scanScene->cacheChanged(viewId);
    // Returns when the view's feed no longer reads the cloud: its cache may go now.
    if (ViewPtr view = getView(viewId))
        view->detachPointsProvider(entry);
    // Has to stay after the view's detach: until that returns, the feed may still be reading the
    // cloud.
    TempFilePool::getInstance().closeAll();
    if (!attachedProviders.contains(viewId))
        forceRenderingEngineRepaint();
}

void Renderer::invalidateAllTiles()
{
    if (neighbours.rasters)
        neighbours.rasters->invalidateAllTiles();
}

void Renderer::attachRasterProvider(const RasterProviderPtr& provider)
{
    if (neighbours.rasters && provider)
        neighbours.rasters->attachRasterProvider(provider);
    forceRenderingEngineRepaint();
}

void Renderer::detachRasterProvider(const QString& entry)
{
    if (neighbours.rasters)
        neighbours.rasters->detachRasterProvider(entry);
    forceRenderingEngineRepaint();
}

void Renderer::invalidateTile(const TileCoords& tile)
{
    if (neighbours.rasters)
        neighbours.rasters->invalidateTile(tile);
    forceRenderingEngineRepaint();
}

void Renderer::setVectorProvider(QString name, MarkerProviderPtr vectorProvider)
{
    // The mission car is kept apart and not drawn by the scene.
    if (name == kMissionCar) {
        missionCar = vectorProvider;
        // drawMissionCar builds a buffer only when there is none, so without this reset the
        // triangles of the previous provider would go on being drawn.
        missionCarBuffer.reset();
    } else
        scanScene->setVectorProvider(name, vectorProvider);
}

void Renderer::detachVectorProvider(QString name)
{
    if (name == kMissionCar) {
        missionCar.reset();
        missionCarBuffer.reset();
    } else
        scanScene->detachVectorProvider(name);
}

void Renderer::attachModelProvider(int viewId, const ModelProviderPtr& provider)
{
    if (neighbours.models)
        neighbours.models->setProvider(viewId, provider);
}

void Renderer::detachModelProvider(int viewId, const QString& name)
{
    if (neighbours.models)
        neighbours.models->removeProvider(viewId, name);
}

ModelProviderPtr Renderer::createModelProvider(const QString& name)
{
    // The result is null without a model neighbour, so the caller has to test it.
    return neighbours.models ? neighbours.models->createModelProvider(name) : ModelProviderPtr();
}

void Renderer::updateModels(const QList<CPlane>& boundingPlanes)
{
    if (neighbours.models)
        neighbours.models->updateModels(boundingPlanes);
}

void Renderer::setModelWireframe(bool enabled)
{
    if (neighbours.models)
        neighbours.models->setWireframe(enabled);
}

void Renderer::setLightAngle(double angle)
{
    if (neighbours.models)
        neighbours.models->setLightAngle(angle);
}

void Renderer::setLightAzimuth(double azimuth)
{
    if (neighbours.models)
        neighbours.models->setLightAzimuth(azimuth);
}

void Renderer::showSceneBoundingBox(bool visible)
{
    scanScene->showBoundingBox(visible);
    for (const ViewPtr& view : std::as_const(m_views))
        view->requestFullRender(true);
    forceRenderingEngineRepaint();
}

void Renderer::showVexalServerBoundingBox(bool visible)
{
    scanScene->showVexalServerBoundingBox(visible);
    for (const ViewPtr& view : std::as_const(m_views))
        view->requestFullRender(true);
    forceRenderingEngineRepaint();
}

void Renderer::showSceneBoundingSphere(bool visible)
{
    scanScene->showBoundingSphere(visible);
    for (const ViewPtr& view : std::as_const(m_views))
        view->requestFullRender(true);
}

void Renderer::showCube(bool visible)
{
    if (controls)
        controls->setCubeVisibility(visible);
    forceRenderingEngineRepaint();
}

void Renderer::showAxes(bool visible)
{
    if (controls)
        controls->setAxesVisibility(visible);
    forceRenderingEngineRepaint();
}

void Renderer::setMissionCarPlace(const CVector3d& car, const CVector3d& behind)
{
    // Until the first call there is no place and drawMissionCar draws nothing. A later call
    // replaces the pair without asking for a repaint.
    missionCarPlace = std::make_pair(car, behind);
}

// Builds the car's local frame: Z points from the car to the place behind it, X and Y complete a
// right-handed set, and all three carry the same scale, so the shape is enlarged but not
// distorted.
CMatrix3d Renderer::missionCarFrame(const CVector3d& car, const CVector3d& behind, double pixelSize)
{
    // The ball (radius 0.3) is drawn at least this many pixels across.
    constexpr double kBallPixels = 14.0;
    constexpr double kBallRadius = 0.3;
    // Half of 14 pixels is the wanted radius on screen. With a pixel size of 0.1 the scale is 7 *
    // 0.1 / 0.3 = 2.33; with 0.01 it would be 0.23 and is held at 1, so the car never shrinks
    // below its own size.
    const double scale = std::max(1.0, kBallPixels * 0.5 * pixelSize / kBallRadius);
    CVector3d z = behind - car;
    // When both places coincide there is no direction to normalise, and the Y axis is taken.
    z = z.GetLength() > 1e-12 ? z.GetNormalized() : CVector3d(0, 1, 0);
    // The helper must not be parallel to Z, or the cross product below would vanish. For a Z axis
    // of (0, 0, 1) the helper is therefore (1, 0, 0).
    const CVector3d helper = std::fabs(z.m_Z) < 0.9 ? CVector3d(0, 0, 1) : CVector3d(1, 0, 0);
    const CVector3d x = helper.CrossProduct(z).GetNormalized();
    // Z and X are perpendicular unit vectors, so Y needs no normalising. For Z = (0, 1, 0), X is
    // (-1, 0, 0) and Y is (0, 0, 1), which keeps the car upright.
    const CVector3d y = z.CrossProduct(x);
    CMatrix3d m;
    m.SetXAxis(x * scale);
    m.SetYAxis(y * scale);
    m.SetZAxis(z * scale);
    m.SetTranslation(car);
    return m;
}

void Renderer::drawMissionCar(RenderingEngine& engine, View& view)
{
    if (!missionCar || !missionCarPlace)
        return;
    // The buffer holds the car in its own coordinates, so moving the car or changing the zoom
    // needs only a new frame. It is shared by the views; the one that draws first builds it.
    if (!missionCarBuffer) {
        constexpr int kBatch = 64;
        vectorprovider::Triangle batch[kBatch];
        // Room for three vertices of each of at most 512 triangles; this size and the limit in the
        // loops below belong together.
        auto builder = engine.getVertexDataBuilder(3 * 512);
        missionCarTriangles = 0;
        missionCar->reset(view.getViewId());
        int count = kBatch;
        // `count` goes in as the room in the batch and comes back as the number delivered, hence
        // the refill to kBatch after each round. A provider with 600 triangles is cut off at 512,
        // after eight full batches.
        while (missionCarTriangles < 512 && missionCar->getTriangles(count, batch)) {
            for (int i = 0; i < count && missionCarTriangles < 512; ++i, ++missionCarTriangles)
                for (int v = 0; v < 3; ++v) {
                    const CVector3d& p = batch[i].vertices[v];
                    const SRGBA& c = batch[i].colors[v];
                    builder->xyz(float(p.m_X), float(p.m_Y), float(p.m_Z)).rgb255(c.r, c.g, c.b);
                }
            count = kBatch;
        }
        // Leaves the buffer null, so the next drawing asks the provider again.
        if (missionCarTriangles == 0)
            return;
        missionCarBuffer = engine.createVertexBuffer(builder);
    }
    const CMatrix3d frame = missionCarFrame(missionCarPlace->first, missionCarPlace->second, view.getPixelSize());
    engine.enterLocalCoordinateSystem(frame.m_Matrix);
    engine.drawTriangles(missionCarBuffer, missionCarTriangles);
    engine.exitLocalCoordinateSystem();
}
