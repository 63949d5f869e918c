/*
 * Runs one viewport: its camera, its clipping planes, its point clouds and the feed that supplies
 * their points in portions. A request gets an id and goes to the feed by signal; portions come
 * back with that id, and those of an older request are dropped. Drawing a portion records its id
 * as the result, and render() compares the two ids to choose between drawing the scene afresh and
 * showing the back buffer. prepareRender() starts a new request when the camera or the scene has
 * changed. Navigation methods change the camera and drop the pivot, which the move may have made
 * stale.
 */
#include "Views/View.h"

#include "Common/BaseClass.h"
#include "Common/ScopedInfo.h"
#include "RenderingEngine/RenderingEngine.h"
#include "RenderingEngine/RenderingPortionDataFeed.h"
#include "RenderingEngine/ScanScene.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QDebug>

#include <algorithm>
#include <limits>

// In the body, viewport and camera name the parameters, not the members. The camera parameter has
// been moved from by then, so code added there must use this->camera.
View::View(const Viewport& viewport, CameraPtr camera, const ViewContext& context)
    : viewport(viewport),
      camera(std::move(camera)),
      ctx(context),
      dataFeed(std::make_unique<RenderingPortionDataFeed>(context.feedCapacity)),
      depthMap(PreviewQueries::makeDepthArray(MAP_RES * MAP_RES)),
      depthMapOverview(PreviewQueries::makeOverview())
{
    // The signals are connected before the feed starts, so nothing it sends can go unheard.
    connect(this, &View::newRenderingStarted, dataFeed.get(), &RenderingPortionDataFeed::startProvidingPortions);
    connect(this, &View::renderingPortionReleased, dataFeed.get(),
            &RenderingPortionDataFeed::reuseRenderingPortion);
    connect(dataFeed.get(), &RenderingPortionDataFeed::renderingPortionReady, this, &View::processRenderingPortion);
    connect(dataFeed.get(), &RenderingPortionDataFeed::nothingToDraw, this, &View::noPortionFor);
    dataFeed->start();
    options = std::make_unique<ViewDisplayOptions>(viewport.getId(), ctx.optionsHost);
}

View::~View()
{
    // The feed's thread reads the providers and hands portions pointing at this view: it
    // ends before any of that goes.
    dataFeed->stop();
}

SIntRect View::getViewport() const
{
    return SIntRect{viewport.getXMin(), viewport.getYMin(), viewport.getXMax(), viewport.getYMax()};
}

// --- frame ---

void View::prepareRender()
{
    // The scene id is only recorded in render(), so until the view is rendered each further call
    // here finds the same change and makes another request.
    if (!camera->hasChanged() && ctx.scene.getSceneStateId() == lastKnownSceneStateId)
        return;
    SDoubleBBox bbox;
    if (!ctx.scene.getBoundingBox(bbox, getViewId()))
        return;
    // The camera must take its changes first, because the request below derives its clipping
    // planes from it.
    camera->applyChanges(bbox, width(), height());
    requestFullRender(true);
}

void View::render(RenderingEngine& engine)
{
    const int sceneState = ctx.scene.getSceneStateId();
    const bool sceneChanged = sceneState != lastKnownSceneStateId;
    lastKnownSceneStateId = sceneState;

    // The ids differ from the moment a request is made until a portion of it is drawn; meanwhile
    // the scene is drawn directly and progress stays at 0.
    if (renderResultId != renderRequestId) {
        ctx.scene.render(*this, engine);
        if (sceneChanged)
            invalidatePivot();
        portionRenderingProgress = 0.0f;
        return;
    }
    // A portion of the current request is in the back buffer: show the view's part of it.
    engine.pushProjectionAndTransformation();
    engine.setOrthoProjection(0, 1, 0, 1, -1, 1);
    engine.setIdentityTransformation();
    const TexturePtr& texture = engine.getBackBufferTexture();
    engine.bindTexture(texture);
    engine.disableDepthTest();
    engine.enableAlphaTest();
    // The back buffer is shared by the whole window, so the viewport's pixels become texture
    // fractions: a view from x = 800 to 1600 in a texture 1600 wide takes u from 0.5 to 1.
    const float tw = texture ? float(texture->getWidth()) : 1.0f;
    const float th = texture ? float(texture->getHeight()) : 1.0f;
    const float u0 = float(viewport.getXMin()) / tw, u1 = float(viewport.getXMax()) / tw;
    const float v0 = float(viewport.getYMin()) / th, v1 = float(viewport.getYMax()) / th;
    VertexDataBuilderPtr quad = engine.getVertexDataBuilder(6);
    quad->xyz(0, 0, 0).tex(u0, v0);
    quad->xyz(1, 0, 0).tex(u1, v0);
    quad->xyz(1, 1, 0).tex(u1, v1);
    quad->xyz(0, 0, 0).tex(u0, v0);
    quad->xyz(1, 1, 0).tex(u1, v1);
    quad->xyz(0, 1, 0).tex(u0, v1);
    engine.drawTriangles(engine.createVertexBuffer(quad), 2);
    engine.disableAlphaTest();
    engine.enableDepthTest();
    engine.unbindTexture();
    engine.popProjectionAndTransformation();
    // The texts need the camera's projection, not the unit square used for the picture.
    setupProjection(engine);
    ctx.scene.renderTexts(*this, engine);
}

void View::drawPortion(const RenderingPortion& portion, RenderingEngine& engine, bool isFirstPass, bool isLastPass,
                       bool initializeOnFirstPortion)
{
    const float progress =
        ctx.scene.renderPortion(portion.toScenePortion(), engine, isFirstPass, isLastPass, initializeOnFirstPortion);
    // Records the portion's own id, not the current one, so drawing a late portion does not pass
    // for a result of the newer request.
    setRenderResultId(portion.renderRequestId, progress);
}

// --- render requests ---

void View::requestFullRender(const QList<CPlane>& globalPlanes, const QList<CPlane>& externalPlanes,
                             bool newRequestId)
{
    ScopedInfo trace("View::requestFullRender", 0);
    // Without a new id, portions already on their way are still accepted, and a result already
    // drawn stays on show while the feed starts again.
    if (newRequestId)
        ++renderRequestId;
    FeedRequest request;
    request.view = this;
    request.renderRequestId = renderRequestId;
    // Cross-section and clipping-box planes apply in each case below; what varies is whether the
    // profile's box, the caller's planes or nothing is added to them.
    request.globalPlanes = clippingPlanesInGlobalCoords + clippingBoxPlanesInGlobalCoords;
    request.externalPlanes = clippingPlanesInExternalCoords + clippingBoxPlanesInExternalCoords;
    if (getViewId() == ctx.profile.getViewId()) {
        // The profile view reads the profile's box only; the given planes are of no use there.
        Planes box;
        GeometricProc::GetBBoxPlanes(ctx.profile.getBoundingBoxInGlobalCoords(), box);
        for (const CPlane& p : box)
            request.globalPlanes.append(p);
    } else if (!camera->isHiResCamera()) {
        request.globalPlanes += globalPlanes;
        request.externalPlanes += externalPlanes;
    }
    // One snapshot supplies the mode, the normal mode and the classes, so the three belong to the
    // same moment.
    const ViewDisplayOptions::CloudSnapshot cloud = options->cloudSnapshot();
    request.cloudDisplayMode = int(cloud.mode);
    request.normalDisplayMode = cloud.normalMode;
    request.classes = cloud.classes;
    request.pointBudget = ctx.portionManager.getPointBudget(*this);
    request.readContext = ctx.scene.pointsReadContext();
    // Set before the signal, so that an answer clearing the flag could not be overwritten here.
    waitingForPortion = true;
    emit newRenderingStarted(request);
}

void View::requestFullRender(bool newRequestId)
{
    // The same camera planes twice: once in global coordinates and once taken with the portion
    // manager's global origin.
    requestFullRender(camera->getClippingPlanes(width(), height(), 2),
                      camera->getClippingPlanes(width(), height(), 2, ctx.portionManager.getGlobalOrigin()),
                      newRequestId);
}

void View::setRenderResultId(int id, float progress)
{
    renderResultId = id;
    portionRenderingProgress = progress;
}

void View::processRenderingPortion(RenderingPortionPtr portion)
{
    ScopedInfo trace("View::processRenderingPortion", 0);
    if (portion->view == this && portion->renderRequestId == renderRequestId) {
        if (portion->isLast)
            waitingForPortion = false;
        ctx.portionManager.processRenderingPortion(*this, portion);
    }
    // Stale portions are released too, or the feed could not reuse them. This method must not
    // touch the portion afterwards.
    emit renderingPortionReleased(portion);
}

void View::noPortionFor(int id)
{
    if (id != renderRequestId)
        return; // a later request is under way
    // Remembers which request had nothing to draw and ends the wait, since no last portion will
    // come to do so.
    emptyRequestId = id;
    waitingForPortion = false;
}

// --- point clouds ---

void View::attachPointsProvider(PointsProviderPtr provider)
{
    // A second provider with a known source name is ignored altogether and does not reach the
    // feed. A null provider is not listed, but the call is still passed on.
    if (provider) {
        const QString name = provider->getSourceName();
        for (const PointsProviderPtr& p : std::as_const(pointsProviders))
            if (p->getSourceName() == name)
                return;
        pointsProviders.append(provider);
    }
    providersChanged();
    // The method is looked up by its name at run time, so renaming it in the feed would still
    // compile and then fail here.
    QMetaObject::invokeMethod(dataFeed.get(), "attachPointsProvider", Qt::QueuedConnection,
                              Q_ARG(PointsProviderPtr, provider));
}

void View::detachPointsProvider(const QString& providerName)
{
    // The feed lets go of the provider before the view drops its own reference. Names are unique
    // in the list, so the search ends at the first match.
    dataFeed->detachPointsProviderAndWait(providerName);
    for (int i = 0; i < pointsProviders.size(); ++i) {
        if (pointsProviders[i]->getSourceName() == providerName) {
            pointsProviders.removeAt(i);
            providersChanged();
            return;
        }
    }
}

void View::providersChanged()
{
    options->setModelPointProviders(getPointsProviders());
    qDebug() << "view id = " << getViewId() << " pointsCache.size = " << pointsProviders.size();
}

QList<PointsProviderPtr> View::getPointsProviders() const
{
    QList<PointsProviderPtr> copies;
    for (const PointsProviderPtr& p : pointsProviders)
        copies.append(p->getCopy());
    return copies;
}

// --- camera values for the scene ---

double View::getPixelSize() const
{
    return camera->calculatePixelSize(width(), height());
}

SceneCamera View::getSceneCamera() const
{
    return camera->getSceneCamera();
}

void View::setupProjection(RenderingEngine& engine) const
{
    camera->setupProjection(engine, width(), height());
}

void View::project(const CVector3d& global, double& x, double& y) const
{
    // The camera answers in whole pixels, so the doubles handed out carry no fraction.
    int ix = 0, iy = 0;
    camera->project(global, width(), height(), ix, iy);
    x = ix;
    y = iy;
}

// Coordinates are cut to whole pixels: 10.9 reads pixel 10.
CVector3d View::unproject(double x, double y) const
{
    CVector3d cameraCoords, globalCoords;
    // The depth picker refreshes the depth map on demand; the view's drawing state stays.
    camera->unproject(int(x), int(y), width(), height(), const_cast<View*>(this), cameraCoords, globalCoords);
    return globalCoords;
}

void View::unproject(int x, int y, CVector3d& cameraCoords, CVector3d& globalCoords)
{
    camera->unproject(x, y, width(), height(), this, cameraCoords, globalCoords);
}

SDoubleRect View::getRange() const
{
    if (ctx.profile.isEnabled() && ctx.profile.getViewId() == getViewId()) {
        const SDoubleBBox box = ctx.profile.getBoundingBoxInGlobalCoords();
        return SDoubleRect{box.m_XMin, box.m_YMin, box.m_XMax, box.m_YMax};
    }
    SDoubleRect range;
    SDoubleRect_init(range);
    // All four corners are needed because the view may be turned. With corners falling at (0,-1),
    // (1,0), (0,1) and (-1,0), one diagonal alone would give a width of 0 instead of 2.
    const int corners[4][2] = {{0, 0}, {width(), 0}, {0, height()}, {width(), height()}};
    for (const auto& c : corners) {
        CVector3d cameraCoords, global;
        camera->unproject(c[0], c[1], width(), height(), 1.0, cameraCoords, global);
        range.m_XMin = std::min(range.m_XMin, global.m_X);
        range.m_YMin = std::min(range.m_YMin, global.m_Y);
        range.m_XMax = std::max(range.m_XMax, global.m_X);
        range.m_YMax = std::max(range.m_YMax, global.m_Y);
    }
    return range;
}

// --- navigation ---

void View::translateByVector(int startX, int startY, int endX, int endY, bool doUpdatePivot)
{
    camera->translateByVector(startX, startY, endX, endY, width(), height(), *this);
    if (doUpdatePivot)
        invalidatePivot();
}

void View::zoomToPoint(double factor, const CVector3d& point)
{
    camera->zoomToPoint(factor, point);
    invalidatePivot();
}

void View::zoomAllScene()
{
    // Without a box the camera and the pivot stay as they are.
    SDoubleBBox box;
    if (!ctx.scene.getCameraSpaceBoundingBox(box, *this))
        return;
    zoomCameraSpaceBox(box);
}

void View::zoomAllClouds()
{
    SDoubleBBox box;
    if (!ctx.scene.getCameraSpaceBoundingBoxOfClouds(box, *this)) {
        zoomAllScene();
        return;
    }
    zoomCameraSpaceBox(box);
}

void View::zoomCameraSpaceBox(const SDoubleBBox& box)
{
    // An orthographic camera fits the box to the view's size in pixels; otherwise the field of
    // view is kept and the box alone decides.
    if (camera->getProjection() == CAMERA_PROJECTION_ORTHO)
        camera->zoomCameraSpaceBoundingBox(box, width(), height());
    else
        camera->zoomCameraSpaceBoundingBoxKeepFov(box);
    invalidatePivot();
}

bool View::sceneHasExtent() const
{
    SDoubleBBox box;
    return ctx.scene.getBoundingBox(box, viewport.getId());
}

void View::zoomBoundingBox(const SDoubleBBox& box)
{
    if (camera->getProjection() == CAMERA_PROJECTION_ORTHO)
        camera->zoomBoundingBox(box, width(), height());
    else
        camera->zoomBoundingBoxKeepFov(box);
    invalidatePivot();
}

void View::centerOnPoint(const SVector3d& point)
{
    if (camera->getProjection() == CAMERA_PROJECTION_ORTHO)
        camera->moveTo(CVector3d(point));
    else
        camera->moveOver(CVector3d(point), depthAt(0.5, 0.5));
    invalidatePivot();
}

void View::linkTo(const QSharedPointer<View>& other)
{
    // An id of -1 means no link. Only this view's id is set here; the other view keeps its own.
    linkViewId = other->getViewId();
    camera->linkTo(*other->camera);
}

void View::unlink()
{
    linkViewId = -1;
    camera->unlink();
}

// Only stores the planes. They take effect with the next requestFullRender(), which the caller has
// to see to, as prepareRender() does not notice this change.
void View::setCrossSectionClippingPlanes(const QList<CPlane>& inGlobal, const QList<CPlane>& inExternal)
{
    clippingPlanesInGlobalCoords = inGlobal;
    clippingPlanesInExternalCoords = inExternal;
}

// Kept apart from the cross-section planes, so either set can be replaced, or removed with empty
// lists, without disturbing the other.
void View::setClippingBoxClippingPlanes(const QList<CPlane>& inGlobal, const QList<CPlane>& inExternal)
{
    clippingBoxPlanesInGlobalCoords = inGlobal;
    clippingBoxPlanesInExternalCoords = inExternal;
}
