/*
 * Composes the frames of the view window and passes requests for new pictures on to the views and
 * layers. renderFrame() goes through the splitter's viewports, twice in stereo, and
 * renderViewport() builds one of them: title strip, background, layers under the points, the view
 * itself, layers over it, then signs and controls without depth test. Points arrive apart from
 * this: processRenderingPortion() draws a portion into the back-buffer texture and asks for a
 * repaint. While an export runs, portions are dropped and getPointBudget() returns -1. Neighbour
 * layers are optional, so their pointers are tested before use.
 */
#include "Renderer/Renderer.h"

#include "RenderingEngine/RenderingEngine.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QColor>
#include <QImage>

#include <cmath>
#include <limits>

namespace {
const QColor kWindowBackground(186, 186, 186);
const QColor kTitleBarStrip(153, 153, 153);
} // namespace

// The profile the views see: the profiler's when one is installed, else none.
class Renderer::ProfileView : public IViewProfile {
public:
    explicit ProfileView(const Renderer& renderer) : r(renderer) {}
    bool isEnabled() const override { return r.neighbours.profiler && r.neighbours.profiler->isEnabled(); }
    int getViewId() const override { return r.neighbours.profiler ? r.neighbours.profiler->getViewId() : -1; }
    SDoubleBBox getBoundingBoxInGlobalCoords() const override
    {
        return r.neighbours.profiler ? r.neighbours.profiler->getBoundingBoxInGlobalCoords() : SDoubleBBox();
    }

private:
    // The neighbours are looked up through this reference on each call, so a profiler installed or
    // replaced after construction is seen without making a new ProfileView.
    const Renderer& r;
};

Renderer::Renderer(int feedCapacity, const SceneCapacities& capacities, QObject* parent)
    : QObject(parent), feedCapacity(feedCapacity), profileView(std::make_unique<ProfileView>(*this))
{
    scanScene = std::make_unique<ScanScene>(*this, capacities);
    // Once a second refreshTiles() looks for raster tiles that have arrived, so a batch of them
    // costs one repaint and not one each.
    tilesRefreshingTimer.setInterval(1000);
    connect(&tilesRefreshingTimer, &QTimer::timeout, this, &Renderer::refreshTiles);
    tilesRefreshingTimer.start();
    wheelEventTimer.setSingleShot(true);
    connect(&wheelEventTimer, &QTimer::timeout, this, &Renderer::refreshModelBuffers);
    // Width and height are still 0 here; resize() gives the splitter its real size.
    viewportSplitter = std::make_unique<ViewportSplitter>(width, height);
    connectSplitter();
    connect(this, &Renderer::publishNewViewCreationInfo, this, &Renderer::copyCrossSection);
}

Renderer::~Renderer()
{
    // The export's tile view and then the views go first: each stops its feed and waits for
    // it while the scene and everything else the feeds and views refer to still exist.
    export_.reset();
    m_views.clear();
}

const IViewProfile& Renderer::viewProfile() const
{
    return *profileView;
}

void Renderer::connectSplitter()
{
    connect(viewportSplitter.get(), &ViewportSplitter::viewportsChanged, this, &Renderer::emitCurrentViewportList);
    connect(viewportSplitter.get(), &ViewportSplitter::viewportsChanged, this,
            &Renderer::detectNewViewportsAndApplyParentSettingsToThem);
}

CVector3d Renderer::getGlobalOrigin() const
{
    return appstate.coordInfo.GetOrigin();
}

// --- frame ---

void Renderer::resize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    // The splitter must know the new size before the render requests below, which walk through its
    // viewports.
    viewportSplitter->resplit(width, height);
    if (controls)
        controls->setViewWindowHeight(height);
    requestFullRenderAllViews(false);
}

void Renderer::renderFrame()
{
    RenderingEngine& engine = *renderingEngine;
    // Stereo needs both an engine that supports it and a view that uses it; otherwise the loop
    // below runs once with the target BOTH.
    const bool stereo = engine.supportsStereo() && anyOfViewsIsInStereoMode;
    const int lastEventViewportId =
        neighbours.functionStack ? neighbours.functionStack->getLastEventViewportId() : -1;
    for (int eye = 0; eye < (stereo ? 2 : 1); ++eye) {
        const bool rightEye = eye == 1;
        engine.setStereoTarget(stereo ? (rightEye ? RIGHT : LEFT) : BOTH);
        // The whole window is cleared before the scissor test is switched on; from then on
        // renderViewport() confines its clears to one viewport at a time.
        engine.clearColorBuffer(kWindowBackground);
        engine.clearDepthBuffer();
        engine.enableDepthTest();
        engine.enableScissorTest();
        ViewportIteratorPtr it = viewportSplitter->getViewportIterator();
        while (it->hasNext())
            renderViewport(it->getNext(), lastEventViewportId, rightEye);
        engine.disableScissorTest();
    }
    engine.setStereoTarget(BOTH);
}

void Renderer::renderViewport(const Viewport& viewport, int lastEventViewportId, bool rightEye)
{
    RenderingEngine& engine = *renderingEngine;
    const int id = viewport.getId();
    // Only the first pass may create a view. The right eye looks up what that pass left in the map
    // and skips a viewport without a view.
    ViewPtr view = rightEye ? m_views.value(id) : createViewForViewportIfNotExistsYet(viewport);
    if (!view)
        return;
    // Window y counts upwards here, so the title strip begins at the viewport's YMax and lies
    // above its drawing area. The scissor rectangle is set along with the viewport so that each
    // clear stays within its own part.
    engine.setViewport(viewport.getXMin(), viewport.getYMax(), viewport.getWidth(), Viewport::titleBarHeight);
    engine.setScissor(viewport.getXMin(), viewport.getYMax(), viewport.getWidth(), Viewport::titleBarHeight);
    engine.clearColorBuffer(kTitleBarStrip);
    engine.setViewport(viewport.getXMin(), viewport.getYMin(), viewport.getWidth(), viewport.getHeight());
    engine.setScissor(viewport.getXMin(), viewport.getYMin(), viewport.getWidth(), viewport.getHeight());
    // The view takes over the current viewport before it prepares, projects and draws, since a
    // resize or a moved border may have changed it since the last frame.
    view->setViewport(viewport);
    engine.clearColorBuffer(isPageEnabledForView(id) ? QColor(255, 255, 255) : QColor(0, 0, 0));
    // Prepared once per frame, in the first pass; the right eye draws from the same preparation.
    if (!rightEye)
        view->prepareRender();
    view->setupProjection(engine);
    drawLayersUnderPoints(*view, true);
    view->render(engine);
    // Set up again so that the overlays do not depend on the projection view.render() leaves
    // behind.
    view->setupProjection(engine);
    drawLayersOverPoints(*view, rightEye, true);
    // From here the order of the calls alone decides what covers what, up to the hair cross on
    // top. The depth test is restored at the end for the next viewport.
    engine.disableDepthTest();
    // The car sign over everything of the view (its cone first, the ball over it).
    drawMissionCar(engine, *view);
    if (neighbours.cameraManager)
        neighbours.cameraManager->render(engine, *view);
    // The active function draws only in the viewport of its last event; -1, used when there is no
    // function stack, stands for none.
    if (id == lastEventViewportId && neighbours.functionStack) {
        if (!rightEye)
            view->setupProjection(engine);
        neighbours.functionStack->render(engine);
    }
    if (controls)
        controls->render(engine, *view);
    haircross.render(engine, view->getViewport());
    engine.enableDepthTest();
}

void Renderer::drawLayersUnderPoints(View& view, bool onScreen)
{
    RenderingEngine& engine = *renderingEngine;
    // A web map is the lowest of all: a backdrop under the rasters (an orthophoto, a density
    // map), the models and the clouds, whatever the camera's depth range.
    if (onScreen && neighbours.wms)
        neighbours.wms->render(view, engine);
    if (neighbours.rasters)
        neighbours.rasters->render(view, engine);
    if (neighbours.document)
        neighbours.document->preRender(engine, view);
    if (neighbours.models)
        neighbours.models->render(view, engine);
}

void Renderer::drawLayersOverPoints(View& view, bool rightEye, bool onScreen)
{
    RenderingEngine& engine = *renderingEngine;
    // The right eye keeps the order in which the earlier program drew them.
    QList<IViewLayer*> overlays;
    if (!rightEye)
        overlays = {neighbours.crossSections, neighbours.profiler, neighbours.document};
    else
        overlays = {neighbours.crossSections, neighbours.profiler, neighbours.markers, neighbours.document};
    // Neighbours that are not installed stand in the list as null and are skipped here.
    for (IViewLayer* layer : overlays)
        if (layer)
            layer->render(engine, view);
    // For the left eye or a mono picture the markers come last, over the document. The right eye
    // has already drawn them from the list, before the document, so they must not be drawn again.
    if (!rightEye && onScreen && neighbours.markers)
        neighbours.markers->render(engine, view);
}

QList<ILoadingLayer*> Renderer::loadingLayers() const
{
    // Layers that are not installed are left out, so callers need no null checks.
    QList<ILoadingLayer*> layers;
    if (neighbours.rasters)
        layers.append(neighbours.rasters);
    if (neighbours.models)
        layers.append(neighbours.models);
    return layers;
}

void Renderer::renderGuiLayer(QPainter& painter)
{
    if (!controls)
        return;
    ViewportIteratorPtr it = viewportSplitter->getViewportIterator();
    while (it->hasNext()) {
        const Viewport viewport = it->getNext();
        // QPainter counts y from the top and the viewports from the bottom, hence the subtraction:
        // in a window 800 high, a YMax of 780 and a strip of 20 put the bar at y = 0. A viewport
        // whose view has not been created yet gets no title bar.
        if (ViewPtr view = m_views.value(viewport.getId()))
            controls->renderTitleBar(painter, *view,
                                     QPoint(viewport.getXMin(), height - viewport.getYMax() - Viewport::titleBarHeight));
    }
}

void Renderer::forceRenderingEngineRepaint()
{
    if (renderingEngine)
        renderingEngine->repaint();
}

QImage Renderer::grabFrameBuffer()
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::black);
    if (renderingEngine)
        renderingEngine->readPixels(image);
    // The rows are read bottom first, so the image is flipped to put the top row first. Without an
    // engine the result is a black image of the window's size.
    return image.mirrored(false, true);
}

QImage Renderer::grabCurrentViewFrameBuffer()
{
    ViewPtr view = getView(getCurrentViewId());
    if (!view)
        return QImage();
    const Viewport& v = view->viewport;
    // Cuts the drawing area out of the flipped image without its title strip: with a window 800
    // high and a YMax of 780, the cut starts at row 20.
    return grabFrameBuffer().copy(v.getXMin(), height - v.getYMax(), v.getWidth(), v.getHeight());
}

// --- portions ---

void Renderer::processRenderingPortion(View& view, const RenderingPortionPtr& portion)
{
    // A closed viewport keeps its view, whose feed may still deliver; such portions are dropped
    // here, as are those that come during an export or before an engine is set.
    if (isHiResRenderingInProgress() || !lastViewports.contains(view.getViewId()) || !renderingEngine)
        return;
    RenderingEngine& engine = *renderingEngine;
    const Viewport& v = view.viewport;
    engine.setRenderTarget(BACK_BUFFER_TEXTURE);
    engine.enableScissorTest();
    engine.setViewport(v.getXMin(), v.getYMin(), v.getWidth(), v.getHeight());
    engine.setScissor(v.getXMin(), v.getYMin(), v.getWidth(), v.getHeight());
    // The same condition as in renderFrame(), so that the texture is filled for the same eyes the
    // frame is composed for.
    const bool stereo = engine.supportsStereo() && anyOfViewsIsInStereoMode;
    engine.setStereoTarget(stereo ? LEFT : BOTH);
    engine.beginPortionRendering();
    // The two flags are true for the first and the last drawing of this portion: both in mono, one
    // in each of the two calls in stereo.
    view.drawPortion(*portion, engine, true, !stereo);
    engine.endPortionRendering();
    if (stereo) {
        engine.setStereoTarget(RIGHT);
        engine.beginPortionRendering();
        view.drawPortion(*portion, engine, false, true);
        engine.endPortionRendering();
    }
    engine.disableScissorTest();
    // The target goes back to the screen before the repaint, which composes the frame with the new
    // points.
    engine.setRenderTarget(SCREEN);
    engine.repaint();
}

int Renderer::pointsRenderLimit(int cloudDetail, int viewportWidth, int viewportHeight, double pointSize)
{
    // Multiplied in 64 bits, so that large viewports cannot overflow int.
    const qint64 area = qint64(viewportHeight) * qint64(viewportWidth);
    const int base = int(5000000.0 * std::pow(5.0, double(cloudDetail - 50) / 50.0));
    // More pixels raise the limit and bigger points lower it; a size of 0 or less counts as 1. For
    // 1000 x 500 pixels at detail 100 and size 2, the base is 25,000,000, the factor 0.5 and the
    // limit 12,500,000.
    const double factor = (double(area) / 500000.0) * (1.0 / (pointSize > 0.0 ? pointSize : 1.0));
    const double limit = double(base) * factor;
    // Capped before the cast, because converting a double beyond the range of int is undefined.
    return limit >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(limit);
}

int Renderer::getPointsRenderLimit(const View& view) const
{
    return pointsRenderLimit(appstate.config.cloudDetail, view.width(), view.height(),
                             scanScene->getSizePoint(view.getRange(), view.getViewId()));
}

int Renderer::getPointsRenderLimit(int viewportId) const
{
    const ViewPtr view = getView(viewportId);
    // 0 for an id without a view, so a caller cannot tell that from a viewport without area.
    return view ? getPointsRenderLimit(*view) : 0;
}

qint64 Renderer::getPointBudget(const View& view) const
{
    // Callers must tell -1, given for every view while an export runs, from a number of points.
    return isHiResRenderingInProgress() ? -1 : getPointsRenderLimit(view);
}

// --- render requests ---

bool Renderer::getViewDisplayModes(int viewportId, int& cloudMode, int& modelMode) const
{
    const ViewPtr view = getView(viewportId);
    // On false both output arguments keep the values the caller gave them.
    if (!view)
        return false;
    cloudMode = view->getDisplayOptions().getCloudDisplayMode();
    modelMode = view->getDisplayOptions().getModelDisplayMode();
    return true;
}

void Renderer::requestFullRender(const Viewport& viewport, bool redrawPreviews)
{
    ViewPtr view = createViewForViewportIfNotExistsYet(viewport);
    // The stored preview is removed before the new request, so that it is not shown again with
    // outdated content.
    if (redrawPreviews)
        scanScene->removeBaseViewGpuPreview(viewport.getId());
    view->requestFullRender(true);
    if (neighbours.models)
        neighbours.models->prepare(*view);
    if (neighbours.wms)
        neighbours.wms->requestNewMap(*view);
    forceRenderingEngineRepaint();
}

void Renderer::requestFullRender(int viewportId, bool redrawPreviews)
{
    // Does nothing for an id without a view, unlike the overload for a viewport, which creates the
    // missing view.
    if (ViewPtr view = getView(viewportId))
        requestFullRender(view->viewport, redrawPreviews);
}

void Renderer::requestFullRenderAllViews(bool redrawPreviews)
{
    // Goes by the viewports of the present layout, so views kept from closed viewports are not
    // asked to render.
    ViewportIteratorPtr it = viewportSplitter->getViewportIterator();
    while (it->hasNext())
        requestFullRender(it->getNext(), redrawPreviews);
    forceRenderingEngineRepaint();
}

void Renderer::requestPartialRender(const Viewport& viewport, const QList<CPlane>& globalPlanes)
{
    ViewPtr view = createViewForViewportIfNotExistsYet(viewport);
    // Chooses the request further down: a view still waiting for a portion asks again without
    // planes, any other view asks for the region alone.
    const bool waiting = view->isWaitingForPortion();
    // The clearing uses the planes as given, while the points are read with the grown ones.
    scanScene->setPartialClear(viewport.getId(), globalPlanes);
    // The region grows by one unit, so that points on its edges are read again too.
    QList<CPlane> grown;
    // Adding 1 to the shift moves a plane outwards along its normal, for example from 10 to 11.
    for (const CPlane& p : globalPlanes)
        grown.append(CPlane(p.GetNormal(), p.GetShift() + 1.0));
    // The grown planes once more, moved by the global origin; the view gets both sets, and they
    // must describe the same region.
    const QList<CPlane> external = GeometricProc::getMovedPlanes(grown, getGlobalOrigin());
    // The same request id either way: the picture is not cleared, the region is drawn over it.
    if (waiting)
        view->requestFullRender(false);
    else
        view->requestFullRender(grown, external, false);
    forceRenderingEngineRepaint();
}

void Renderer::requestPartialRenderAllViews(const QList<CPlane>& globalPlanes)
{
    ViewportIteratorPtr it = viewportSplitter->getViewportIterator();
    while (it->hasNext())
        requestPartialRender(it->getNext(), globalPlanes);
    forceRenderingEngineRepaint();
}

// --- settling ---

void Renderer::blockLayerRequests(bool blocked)
{
    // Blocks or frees both layers together. The model's block is also lifted by
    // refreshModelBuffers() and the web maps' by viewStoppedChanging().
    if (neighbours.wms)
        neighbours.wms->blockServerRequests(blocked);
    if (neighbours.models)
        neighbours.models->blockNewBufferRequests(blocked);
}

void Renderer::refreshTiles()
{
    if (neighbours.rasters && neighbours.rasters->newTilesLoadedSinceLastRender())
        forceRenderingEngineRepaint();
}

void Renderer::refreshModelBuffers()
{
    // viewStoppedChanging() lifts the web maps' block only, so the model's is lifted here, before
    // the settling calls prepare() on the models.
    if (neighbours.models)
        neighbours.models->blockNewBufferRequests(false);
    viewStoppedChanging(lastWheelEventViewId);
}

void Renderer::settleView(View& view)
{
    if (neighbours.wms)
        neighbours.wms->requestNewMap(view);
    if (neighbours.models)
        neighbours.models->prepare(view);
}

void Renderer::viewStoppedChanging(int viewId)
{
    // Lifted first, so that the map requests made by settleView() below are not held back.
    if (neighbours.wms)
        neighbours.wms->blockServerRequests(false);
    // An id without a view skips this step only; the linked views are settled all the same.
    if (ViewPtr view = getView(viewId))
        settleView(*view);
    // A linked view follows the camera of the one that moved (and may be settled twice).
    for (int id = 1; id <= kMaxViews; ++id)
        if (ViewPtr view = getView(id); view && view->isLinked())
            settleView(*view);
}

void Renderer::stopBackgroundThreads()
{
    if (neighbours.rasters)
        neighbours.rasters->stopBackgroundThreads();
}

// --- high-resolution export ---

void Renderer::beginHiResRendering(const QString& outputFileName, int viewId, const SDoubleRect& rect,
                                   double pixelSize, double mmPixelSize, QObject* progressObject,
                                   const char* progressSlot)
{
    // Made at the first export and kept for later ones, so its signals are connected once and not
    // again with each export.
    if (!export_) {
        export_ = std::make_unique<HiResExport>(*this, hiResMemoryProbe);
        connect(export_.get(), &HiResExport::progressUpdate, this, &Renderer::hiResRenderingProgressUpdate);
        connect(export_.get(), &HiResExport::infoMessage, this, &Renderer::emitInfoMessage);
    }
    if (export_->isRunning())
        return; // one export at a time
    // The unique connection keeps a receiver that starts several exports from getting each
    // progress value several times.
    if (progressObject && progressSlot)
        connect(this, SIGNAL(hiResRenderingProgressUpdate(int)), progressObject, progressSlot, Qt::UniqueConnection);
    export_->begin(outputFileName, viewId, rect, pixelSize, mmPixelSize);
}

bool Renderer::isHiResRenderingInProgress() const
{
    // Null until the first export; afterwards the object stays, so its running state has to be
    // asked too.
    return export_ && export_->isRunning();
}

void Renderer::clipPlanesNotApplied(int applied, int notApplied)
{
    // The scene hands a view's clipping box first and its sections in the order they were
    // made, and the engine leaves out the planes given last.
    emit emitInfoMessage(tr("The card clips points with at most %1 planes: %2 planes of the newest cross sections "
                            "are not applied (clipping boxes are), and their views show points outside those "
                            "sections. Remove cross sections that are no longer needed.")
                             .arg(applied)
                             .arg(notApplied));
}
