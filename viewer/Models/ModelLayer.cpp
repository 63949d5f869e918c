/*
 * Turns view movement and model changes into requests for triangles, and draws what has come back
 * so far. render() compares the view's range and the change flags with what was last asked for; on
 * a difference prepare() builds clipping planes from a shifted copy of the camera plus the view's
 * section and hands them to the provider. The triangles arrive later, and the callback given to
 * the view's ModelData then asks for a repaint. Two range maps carry state between frames: one
 * holds the range last requested, the other where the view stood before requests were blocked.
 */
#include "Models/ModelLayer.h"

#include "Models/IModelLayerHost.h"
#include "RenderingEngine/GPUMemoryManager.h"
#include "RenderingEngine/RenderingEngine.h"
#include "VelkorGeometry/GeometricProc.h"
#include "Views/View.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <cmath>

// A null memory is accepted: setProvider() then takes the process-wide manager, looked up at each
// call and not here.
ModelLayer::ModelLayer(IModelLayerHost& layerHost, GPUMemoryManager* memory, const QString& memInfo)
    : host(layerHost), gpuMemory(memory), memInfoPath(memInfo)
{
}

ModelLayer::~ModelLayer() = default;

// The provider gets a function and not a copy of the settings, so each request reads the host's
// settings of that moment. The function holds a plain pointer to the host, which must outlive the
// provider.
ModelProviderPtr ModelLayer::createModelProvider(const QString& name)
{
    IModelLayerHost* h = &host;
    return ModelProviderPtr(new ModelProvider(name, [h] { return h->modelReadSettings(); }, memInfoPath));
}

void ModelLayer::setProvider(int viewId, const ModelProviderPtr& provider)
{
    // A null provider or one of another type is ignored: the view keeps the model it had and no
    // change is flagged.
    const QSharedPointer<ModelProvider> own = provider.dynamicCast<ModelProvider>();
    if (!own)
        return;
    IModelLayerHost* h = &host;
    GPUMemoryManager& memory = gpuMemory ? *gpuMemory : GPUMemoryManager::getInstance();
    // Inserting under an id already in use replaces that view's ModelData. The callbacks hold
    // plain pointers to the host and to this layer, so both must live as long as the ModelData can
    // call them.
    modelDataToView.insert(
        viewId, ModelDataPtr::create(own, memory, [h](int capacity) { return h->getVertexDataBuilder(capacity); },
                                     [this, h] {
                                         h->forceRenderingEngineRepaint();
                                         if (arrival)
                                             arrival();
                                     }));
    paramChanged = true;
    qDebug() << "ModelLayer - provider " << provider->getName() << " added for view " << viewId;
}

void ModelLayer::removeProvider(int viewId, const QString& name)
{
    // The view id alone decides what goes; the name is used for the log.
    modelDataToView.remove(viewId);
    paramChanged = true;
    qDebug() << "ModelLayer - provider " << name << " removed from view " << viewId;
}

void ModelLayer::updateModels(const QList<CPlane>& boundingPlanes)
{
    // The planes go to the provider of every view. Each provider marks itself as changed, so the
    // next frame of its view asks for the triangles again unless requests are blocked.
    const Planes planes(boundingPlanes.begin(), boundingPlanes.end());
    for (const ModelDataPtr& data : std::as_const(modelDataToView))
        data->getTrProvider()->updateModel(planes);
}

void ModelLayer::setWireframe(bool enabled)
{
    wireframe = enabled;
    paramChanged = true;
}

bool ModelLayer::boundingBox(SDoubleBBox& box) const
{
    bool any = false;
    SDoubleBBox merged{};
    for (const ModelDataPtr& data : modelDataToView) {
        const ModelProvider& p = *data->getTrProvider();
        // An empty provider must be skipped, because its box has no meaning. If no provider has
        // clouds, the result is false and box keeps the caller's value.
        if (p.isEmpty())
            continue;
        // The first box is taken as it is: merging it with the zero-initialised one would pull the
        // origin into the result.
        merged = any ? GeometricProc::getMergedBBox(merged, p.getBoundBox()) : p.getBoundBox();
        any = true;
    }
    if (any)
        box = merged;
    return any;
}

void ModelLayer::blockNewBufferRequests(bool blocked)
{
    if (blocked) {
        newBuffersRequestsBlocked = true;
        for (const ModelDataPtr& data : std::as_const(modelDataToView))
            data->block();
        // Freezes the ranges at the moment of blocking. render() leaves both maps alone while
        // blocked, so after the release a view that moved still counts as changed, and its
        // look-ahead is measured from here.
        rangeToViewBeforeBlock = previousRangeToView;
    } else {
        newBuffersRequestsBlocked = false;
        for (const ModelDataPtr& data : std::as_const(modelDataToView))
            data->unblock();
    }
}

CVector3d ModelLayer::lightDirection(double angleDeg, double azimuthDeg)
{
    // Degrees become radians first. With elevation 30 and azimuth 315 the light stands in the
    // north-west and the result is about (0.61, -0.61, -0.5), pointing south-east and down.
    const double el = angleDeg * 0.01745329252;
    const double az = azimuthDeg * 0.01745329252;
    return CVector3d(-std::sin(az) * std::cos(el), -std::cos(az) * std::cos(el), -std::sin(el));
}

bool ModelLayer::viewHasChanged(const View& view) const
{
    // A view without a stored range counts as changed. Otherwise the four edges are compared
    // exactly, so even the smallest pan or zoom is noticed.
    const auto it = previousRangeToView.find(view.getViewId());
    if (it == previousRangeToView.end())
        return true;
    const SDoubleRect r = view.getRange();
    const SDoubleRect& p = *it;
    return r.m_XMax != p.m_XMax || r.m_YMax != p.m_YMax || r.m_XMin != p.m_XMin || r.m_YMin != p.m_YMin;
}

bool ModelLayer::paramsHasChanged(int viewId)
{
    // Asking takes the flags: one call clears both the layer's and the provider's, even when the
    // layer's alone would settle the answer. That is why isSettled() uses hasParamsChanged(),
    // which leaves the provider's flag for the next frame.
    const bool taken = paramChanged;
    paramChanged = false;
    const ModelDataPtr data = modelDataToView.value(viewId);
    if (data && data->getTrProvider()->paramsChanged())
        return true;
    return taken;
}

void ModelLayer::render(View& view, RenderingEngine& engine)
{
    const int viewId = view.getViewId();
    // While requests are blocked, prepare() returns without asking, and the frame draws whatever
    // buffers the view still has.
    if (viewHasChanged(view) || paramsHasChanged(viewId))
        prepare(view);
    const ModelDataPtr data = modelDataToView.value(viewId);
    // A model of no cloud shows nothing, whatever buffers of earlier clouds are still about.
    if (data && !data->getTrProvider()->isEmpty()) {
        view.setModelRenderingProgress(data->getOVFactor());
        renderBuffers(engine, data->getVertexBuffers());
    } else {
        view.setModelRenderingProgress(0.0f);
    }
    // A range stored while blocked would pass for one that had been asked for, and the view would
    // not request its triangles after the release.
    if (!newBuffersRequestsBlocked) {
        previousRangeToView.insert(viewId, view.getRange());
        rangeToViewBeforeBlock.insert(viewId, view.getRange());
    }
}

void ModelLayer::prepare(View& view)
{
    if (const ModelDataPtr data = modelDataToView.value(view.getViewId()))
        prepareTrianglesBuffer(view, *data);
}

bool ModelLayer::isSettled(const View& view) const
{
    const ModelDataPtr data = modelDataToView.value(view.getViewId());
    if (!data || data->getTrProvider()->isEmpty())
        return true;
    // Clouds, classes or colours changed, or the view moved, and its next frame has not asked
    // for them yet: what it has is not what it will show.
    if (data->getTrProvider()->hasParamsChanged() || viewHasChanged(view))
        return false;
    return data->isSettled();
}

QString ModelLayer::failure(const View& view) const
{
    const ModelDataPtr data = modelDataToView.value(view.getViewId());
    return data ? data->getTrProvider()->lastFailure() : QString();
}

void ModelLayer::translation(const SDoubleRect& current, const SDoubleRect& previous, int width, int height,
                             int& translationX, int& translationY)
{
    translationX = translationY = 0;
    // The squared widths are compared with a margin of 1.0. From 100 to 99 the difference is 199
    // and counts as zooming in; from 100 to 99.999 it is 0.2 and still counts as a pan. The other
    // two tests keep an empty range out of the divisions below.
    const double previousWidth = previous.m_XMax - previous.m_XMin;
    const double currentWidth = current.m_XMax - current.m_XMin;
    const double currentHeight = current.m_YMax - current.m_YMin;
    // Zooming in asks for the view's own area; a pan (or zooming out) looks ahead.
    if (previousWidth * previousWidth - currentWidth * currentWidth > 1.0 || !(currentWidth > 0.0)
        || !(currentHeight > 0.0))
        return;
    // The shift follows the movement of the range's centre. A centre moved by 10 in a range 100
    // wide and a window 800 wide gives 10 / 100 * 800 * -0.5 = -40 pixels; a move by 300 gives
    // -1200 and is cut to -400, half the window.
    const double dx = (current.m_XMin + current.m_XMax) / 2 - (previous.m_XMin + previous.m_XMax) / 2;
    const double dy = (current.m_YMin + current.m_YMax) / 2 - (previous.m_YMin + previous.m_YMax) / 2;
    const double tx = dx / currentWidth * width * -0.5;
    const double ty = dy / currentHeight * height * -0.5;
    // Limited both ways: a long pan must not ask for an area far off the screen.
    translationX = int(std::clamp(tx, -double(width / 2), double(width / 2)));
    translationY = int(std::clamp(ty, -double(height / 2), double(height / 2)));
}

void ModelLayer::prepareTrianglesBuffer(View& view, ModelData& data)
{
    ModelProvider& provider = *data.getTrProvider();
    // Leaving here while blocked also skips storing the range at the end, so the view stays marked
    // as changed and a later frame tries again.
    if (provider.isEmpty() || newBuffersRequestsBlocked)
        return;
    const int viewId = view.getViewId();
    qDebug() << "ModelLayer - preparing triangles buffer for view " << viewId;
    // A first request has no earlier range and is measured from an empty rectangle. Its zero width
    // cannot look like zooming in, and the clamp in translation() bounds the shift.
    if (!rangeToViewBeforeBlock.contains(viewId))
        rangeToViewBeforeBlock.insert(viewId, SDoubleRect{});
    const SDoubleRect previous = rangeToViewBeforeBlock.value(viewId);
    int translationX = 0;
    int translationY = 0;
    const Camera& camera = *view.camera;
    // The look-ahead applies only to an orthographic camera looking from the top. The direction
    // name is compared in its translated form, so both sides depend on the same translation.
    if ((camera.getProjection() == CAMERA_PROJECTION_ORTHO) && camera.getCalculatedDirectionName() == QCoreApplication::translate("Camera", "Top"))
        translation(view.getRange(), previous, view.width(), view.height(), translationX, translationY);
    qDebug() << "translationX = " << translationX << "translationY = " << translationY;
    provider.startPreparingModel(getClippingPlanes(2.0, view, translationX, translationY));
    // Asked for this range with the parameters as they are: the next frame of the view does
    // not ask again.
    previousRangeToView.insert(viewId, view.getRange());
    provider.paramsChanged();
}

Planes ModelLayer::localSectionPlanes(int viewId) const
{
    Planes global;
    // When the host supplies no section planes the list stays empty, and the camera's planes alone
    // limit the request.
    if (!host.sectionPlanesForRange(viewId, global))
        return {};
    // The section's planes are global; the models work in local coordinates.
    const QList<CPlane> moved =
        GeometricProc::getMovedPlanes(QList<CPlane>(global.begin(), global.end()), host.getGlobalOrigin() * -1.0);
    return Planes(moved.begin(), moved.end());
}

Planes ModelLayer::getClippingPlanes(double multiplier, View& view, int translationX, int translationY) const
{
    // The camera is copied because the view's own one must not move when only the requested area
    // is shifted.
    Camera camera(*view.camera);
    if (translationX != 0 || translationY != 0)
        camera.translateByVector(0, 0, translationX, translationY, view.width(), view.height(), view);
    const QList<CPlane> cameraPlanes = camera.getClippingPlanes(view.width(), view.height(), multiplier);
    Planes planes(cameraPlanes.begin(), cameraPlanes.end());
    const Planes section = localSectionPlanes(view.getViewId());
    // Section planes join the camera's in one list, so a request is limited by both at once.
    planes.insert(planes.end(), section.begin(), section.end());
    for (const CPlane& p : planes)
        qDebug() << "plane normal = " << p.GetNormal().m_X << p.GetNormal().m_Y << p.GetNormal().m_Z
                 << " shift = " << p.GetShift();
    return planes;
}

void ModelLayer::renderBuffers(RenderingEngine& engine, const QList<ModelVertexBufferPtr>& buffers)
{
    // Returns before any engine state is touched, so there is nothing to set back.
    if (buffers.isEmpty())
        return;
    if (wireframe)
        engine.setPolygonMode(PM_LINE);
    engine.enableLighting();
    engine.setDirectionalLight(100.0f, lightDirection(lightAngleDeg, lightAzimuthDeg));
    for (const ModelVertexBufferPtr& vb : buffers) {
        // A buffer is uploaded at its first draw. A builder count of 300 becomes 100, the number
        // passed to drawTriangles(), and the builder is then let go, so later frames draw straight
        // away. An entry with neither buffer nor builder is passed over.
        if (!vb->vbo && vb->vdb) {
            vb->vbo = engine.createVertexBuffer(vb->vdb);
            vb->count = unsigned(vb->vdb->getCount() / 3);
            vb->vdb.reset();
        }
        if (vb->vbo)
            engine.drawTriangles(vb->vbo, int(vb->count));
    }
    // Light, lighting and polygon mode are engine state that outlasts this call, so they are set
    // back for whatever is drawn next.
    engine.setDirectionalLight(100.0f, CVector3d(0, 0, 1));
    engine.disableLighting();
    if (wireframe)
        engine.setPolygonMode(PM_FILL);
}

bool ModelLayer::getCenterOfMassOfVisiblePoints(int viewId, const Camera& camera, int width, int height,
                                                CVector3d& centre) const
{
    const ModelDataPtr data = modelDataToView.value(viewId);
    if (!data || height <= 0)
        return false;
    // v is the half height at distance 1 and h the half width by the window's proportions: v = 0.5
    // in a 1600 by 800 window gives h = 1. The rectangle takes full sizes, hence the factor 2,
    // while the frustum takes bounds on either side.
    const double v = camera.getFrustumAt(1.0);
    const double h = v * width / height;
    Planes planes;
    if ((camera.getProjection() == CAMERA_PROJECTION_ORTHO))
        GeometricProc::GetRectPlanes(camera.getXAxis(), camera.getZAxis(), camera.getOrigin(), 2 * h, 2 * v, planes);
    else
        GeometricProc::GetFrustumPlanes(camera.getXAxis(), camera.getZAxis(), camera.getOrigin(), -h, h, -v, v, 1.0,
                                        planes);
    CVector3d sum(0, 0, 0);
    int count = 0;
    for (const CVector3d& p : data->getTrProvider()->getCpuPreview())
        if (GeometricProc::PointInsidePlanes(p, planes)) {
            sum += p;
            ++count;
        }
    qDebug() << "model count = " << count;
    // Without a sample point in sight, centre keeps the caller's value and the division is
    // avoided.
    if (count == 0)
        return false;
    centre = sum * (1.0 / count);
    return true;
}

bool ModelLayer::getRangeOfVisiblePoints(int viewId, const Camera&, double, SDoubleBBox& box) const
{
    const ModelDataPtr data = modelDataToView.value(viewId);
    if (!data)
        return false;
    // The camera and the ratio play no part here: the section alone decides which sample points
    // count.
    const Planes planes = localSectionPlanes(viewId);
    int found = 0;
    SDoubleBBox range{};
    for (const CVector3d& p : data->getTrProvider()->getCpuPreview()) {
        if (!GeometricProc::PointInsidePlanes(p, planes))
            continue;
        if (found == 0)
            range = SDoubleBBox{p.m_X, p.m_Y, p.m_Z, p.m_X, p.m_Y, p.m_Z};
        else
            GeometricProc::mergeBBoxWithPoint(range, p);
        if (++found == 100)
            break;
    }
    if (found == 0)
        return false;
    box = range;
    return true;
}
