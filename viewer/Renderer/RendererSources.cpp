// What the views show comes from sources attached through the renderer: the clouds per view
// (kept here too, so that views made later get them), vector overlays, models and rasters,
// and the switches of what the scene and the view controls draw.
#include "Renderer/Renderer.h"

#include "Common/TempFilePool.h"

void Renderer::attachPointsProvider(int viewId, PointsProviderPtr provider)
{
    if (!provider)
        return;
    const QString name = provider->getSourceName();
    bool recorded = false;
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
    if (name == kMissionCar)
        missionCar = vectorProvider;
    else
        scanScene->setVectorProvider(name, vectorProvider);
}

void Renderer::detachVectorProvider(QString name)
{
    if (name == kMissionCar)
        missionCar.reset();
    else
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
