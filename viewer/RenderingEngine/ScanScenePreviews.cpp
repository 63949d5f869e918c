// The scene's fast previews (a weighted sample of every cloud of a view and the points it
// drew last) and the queries answered from their CPU copies.
#include "RenderingEngine/ScanScene.h"

#include "Common/BaseClass.h"
#include "Common/ScopedInfo.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "VelkorGeometry/GeometricProc.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

// Fills the base preview of the view, on the GPU and in cpuPreview, with a sample taken from each
// provider in proportion to its point count. It returns at once while the view has a buffer that
// is not flagged reset, so removeBaseViewGpuPreview has to flag it before new settings show. The
// GPU buffers are kept per view, but cpuPreview is one array for the scene: a build for one view
// replaces the sample left by another.
void ScanScene::createCpuFastBuffer(const ISceneView& view, RenderingEngine& engine)
{
    const int id = view.getViewId();
    auto existing = baseViewGpuPreview.find(id);
    if (existing != baseViewGpuPreview.end() && existing->viewGpuPreview && !existing->reset)
        return;
    QElapsedTimer timer;
    timer.start();
    ctx.displayParamsChanged();
    QList<PointsProviderPtr> providers = view.getPointsProviders();
    if (!providers.isEmpty()) {
        BaseGpuPreview& base = baseViewGpuPreview[id];
        base.reset = false;
        qint64 total = 0;
        for (const PointsProviderPtr& p : providers)
            total += p->getPointsCount();
        if (!base.viewGpuPreview) {
            qCDebug(lcRender) << "GPU SIZE ON CREATE CPU " << caps.gpuPreview;
            base.viewGpuPreview = engine.createVertexBuffer(caps.gpuPreview);
            base.gpuPreviewWriter = engine.getVertexBufferWriter(base.viewGpuPreview);
        } else {
            // The existing buffer is refilled from its start, which saves a new GPU allocation on
            // each rebuild.
            base.gpuPreviewWriter->reset();
        }
        qint64 gpuSpaceLeft = caps.gpuPreview;
        qint64 cpuSpaceLeft = caps.cpuPreview;
        qint64 remaining = total;
        // One consistent copy of the view's cloud settings for the whole build.
        const ViewDisplayOptions::CloudSnapshot cloud = view.getDisplayOptions().cloudSnapshot();
        const PointsReadContext readContext = ctx.pointsReadContext();
        cpuPreviewSize = 0;
        while (!providers.isEmpty()) {
            PointsProviderPtr provider = providers.takeLast();
            provider->resetForDisplay(DT_COORDS | DT_COLORS, Planes(), cloud.normalMode, cloud.classes, readContext);
            if (provider->getVisiblePointsCount() == 0)
                continue;
            // A cloud's share is taken from the points and space still left, not from the totals.
            // With clouds of 100 and 300 points and 40 places, the last cloud goes first: 300/400
            // of 40 is 30. The other then gets 100/100 of the remaining 10. Rounding up gives even
            // a tiny cloud one place while there is space.
            const double weight = remaining > 0 ? double(provider->getPointsCount()) / double(remaining) : 0.0;
            qint64 gpuWanted = std::max<qint64>(0, qint64(std::ceil(weight * double(gpuSpaceLeft))));
            qint64 cpuWanted = std::max<qint64>(0, qint64(std::ceil(weight * double(cpuSpaceLeft))));
            while (gpuWanted > 0 || cpuWanted > 0) {
                // One read serves both previews, so it is sized by the larger demand. If the CPU
                // still wants 100 points and the GPU 250, a batch of 250 gives its first 100 to
                // the CPU and all 250 to the GPU.
                const int toRead = int(std::min<qint64>(READ_BUFFER_SIZE, std::max(cpuWanted, gpuWanted)));
                PointsBufferPtr buffer = provider->readPoints(toRead);
                const int read = std::min(buffer->pointsCount, toRead);
                if (read <= 0)
                    break;
                int cpuCount = int(std::min<qint64>(read, cpuWanted));
                if (cpuPreviewSize + cpuCount > caps.cpuPreview) {
                    qCDebug(lcRender) << "ScanScene::createCpuFastBuffer - cpu preview beyond range";
                    // cpuPreview is allocated with caps.cpuPreview places, so the count is cut to
                    // what still fits before the copy below.
                    cpuCount = caps.cpuPreview - cpuPreviewSize;
                }
                for (int i = 0; i < cpuCount; ++i) {
                    const float* c = buffer->coords + size_t(i) * 3;
                    cpuPreview[size_t(cpuPreviewSize + i)] = CVector3d(c[0], c[1], c[2]);
                }
                cpuPreviewSize += cpuCount;
                cpuWanted -= cpuCount;
                cpuSpaceLeft -= cpuCount;
                const int gpuCount = int(std::min<qint64>(read, gpuWanted));
                base.gpuPreviewWriter->write(buffer->coords, buffer->colors, nullptr, gpuCount);
                gpuWanted -= gpuCount;
                gpuSpaceLeft -= gpuCount;
            }
            provider->finish();
            remaining -= provider->getPointsCount();
        }
        // Places used, which is the number of points written; renderPreviews draws exactly this
        // many.
        base.size = int(caps.gpuPreview - gpuSpaceLeft);
        qCDebug(lcRender) << "bufferSpaceLeft = " << gpuSpaceLeft << "cpuPreviewSize = " << cpuPreviewSize;
    } else if (existing != baseViewGpuPreview.end() && existing->viewGpuPreview && existing->reset) {
        // A view that has lost its last provider keeps its buffer, but size 0 makes drawPoints
        // skip it.
        existing->gpuPreviewWriter->reset();
        existing->reset = false;
        existing->size = 0;
        cpuPreviewSize = 0;
    }
    qCDebug(lcRender) << "create cpu time = " << timer.elapsed();
}

// Draws the base sample first and then the points kept in the view's circular buffer. It also
// creates that circular buffer on the first call for a view and carries out a pending reset of it.
void ScanScene::renderPreviews(const ISceneView& view, RenderingEngine& engine, const QList<CPlane>& planes)
{
    const int id = view.getViewId();
    engine.enableAlphaTest();
    const BaseGpuPreview base = baseViewGpuPreview.value(id);
    ClippedGpuPreview& clipped = clippedViewGpuPreview[id];
    if (clipped.reset && clipped.gpuPreviewWriter) {
        clipped.gpuPreviewWriter->reset();
        clipped.reset = false;
    }
    // Copied before the buffer is created below: on a view's first frame the copy has no buffer,
    // so the new, still empty one is not queued for drawing. The copy shares the writer, so
    // getCount() is still current.
    const ClippedGpuPreview drawn = clipped;
    if (!clipped.viewGpuPreview) {
        clipped.viewGpuPreview = engine.createVertexBuffer(caps.gpuPreview);
        clipped.gpuPreviewWriter = engine.getCircularVertexBufferWriter(clipped.viewGpuPreview);
        clipped.reset = false;
    }
    QList<VertexBufferDesc> list;
    if (base.viewGpuPreview)
        list << VertexBufferDesc{base.viewGpuPreview, base.size};
    if (drawn.viewGpuPreview)
        list << VertexBufferDesc{drawn.viewGpuPreview, drawn.gpuPreviewWriter->getCount()};
    renderBuffers(view, engine, planes, list);
    engine.disableAlphaTest();
}

void ScanScene::renderBuffers(const ISceneView& view, RenderingEngine& engine, const QList<CPlane>& planes,
                              const QList<VertexBufferDesc>& buffers) const
{
    for (const VertexBufferDesc& d : buffers)
        drawPoints(view, engine, d.buffer, d.size, planes);
}

// An empty or missing buffer is skipped before any engine state changes. The view that shows the
// profile is drawn through drawWithProfile and ignores the planes; other views are clipped by
// them. Lighting and clipping are switched off again so that they do not affect later drawing.
void ScanScene::drawPoints(const ISceneView& view, RenderingEngine& engine, const VertexBufferPtr& buffer, int size,
                           const QList<CPlane>& planes) const
{
    if (!buffer || size <= 0)
        return;
    const int id = view.getViewId();
    engine.setPointSize(getSizePoint(view.getRange(), id));
    engine.enableLighting();
    engine.setAmbientLight(float(ctx.brightness(id)));
    if (ctx.profileViewId() == id) {
        ctx.drawWithProfile(engine, 0, buffer, size);
    } else {
        engine.setClippingPlanes(withRoundingSlack(view, planes));
        engine.drawPoints(buffer, size);
        engine.resetClippingPlanes();
    }
    engine.disableLighting();
}

// Frees nothing: it only flags both previews, and the buffers are rewound and reused by the next
// createCpuFastBuffer and renderPreviews. A view without previews is left as it is, yet stateId
// still advances.
void ScanScene::removeBaseViewGpuPreview(int idViewport)
{
    qCDebug(lcRender) << "remove base view gpu preview";
    auto base = baseViewGpuPreview.find(idViewport);
    if (base != baseViewGpuPreview.end())
        base->reset = true;
    auto clipped = clippedViewGpuPreview.find(idViewport);
    if (clipped != clippedViewGpuPreview.end())
        clipped->reset = true;
    ++stateId;
}

// Drops the GPU previews of all views, so that they are created again with the current caps, and
// reallocates the CPU sample.
void ScanScene::rebuildBuffersAndPortions()
{
    qCDebug(lcRender) << "rebuild buffers and portions";
    baseViewGpuPreview.clear();
    clippedViewGpuPreview.clear();
    // A negative cap is raised to 0 first, since its cast to size_t would ask for a huge array.
    // The size below must be cleared with it, because previewSets pairs this pointer with that
    // count.
    cpuPreview.reset(new CVector3d[size_t(std::max(caps.cpuPreview, 0))]);
    cpuPreviewSize = 0;
    portionVertexBuffer.reset();
    portionVertexBufferWriter.reset();
}

// Null when the view has no entry. The pointer leads into the container itself, so it must not be
// kept across rebuildBuffersAndPortions, which clears it.
const BaseGpuPreview* ScanScene::baseGpuPreview(int viewId) const
{
    auto it = baseViewGpuPreview.find(viewId);
    return it == baseViewGpuPreview.end() ? nullptr : &it.value();
}

const ClippedGpuPreview* ScanScene::clippedGpuPreview(int viewId) const
{
    auto it = clippedViewGpuPreview.find(viewId);
    return it == clippedViewGpuPreview.end() ? nullptr : &it.value();
}

int ScanScene::viewCpuPreviewCount(int viewId) const
{
    auto it = viewCpuPreviewWriter.find(viewId);
    return it == viewCpuPreviewWriter.end() ? 0 : it.value()->getCount();
}

// The sets point at the live arrays and copy no points, so use them before the next build or
// reallocation. The scene's sample comes first, then the view's own ring if it has one.
QList<PreviewPoints> ScanScene::previewSets(int viewId) const
{
    QList<PreviewPoints> sets{{cpuPreview.get(), cpuPreviewSize}};
    auto ring = viewCpuPreviewWriter.find(viewId);
    if (ring != viewCpuPreviewWriter.end())
        sets << PreviewPoints{ring.value()->data(), ring.value()->getCount()};
    return sets;
}

// Tries three sources in turn: the middle of the profile box, in profile coordinates, for the
// profile view; the centre of the preview points inside the view volume; and the middle of the
// merged server extents. The second rests on the sample, not on the full clouds. With no extents
// either, a default CVector3d is returned.
CVector3d ScanScene::getCenterOfMassOfVisiblePoints(int viewId, const SceneCamera& camera,
                                                    double widthHeightRatio) const
{
    ScopedInfo trace("ScanScene::getCenterOfMassOfVisiblePoints", 1);
    if (ctx.profileViewId() == viewId) {
        const SDoubleBBox b = ctx.profileBoxInProfileCoords();
        return CVector3d((b.m_XMin + b.m_XMax) / 2, (b.m_YMin + b.m_YMax) / 2, (b.m_ZMin + b.m_ZMax) / 2);
    }
    CVector3d centre;
    if (PreviewQueries::centerOfPointsInside(PreviewQueries::viewVolumePlanes(camera, widthHeightRatio),
                                             previewSets(viewId), centre))
        return centre;
    const QVector<SDoubleBBox> extents = ctx.serverExtents();
    if (extents.isEmpty())
        return CVector3d();
    SDoubleBBox u;
    SDoubleBBox_init(u);
    for (const SDoubleBBox& e : extents)
        u = GeometricProc::getMergedBBox(u, e);
    return CVector3d(u.m_XMin + (u.m_XMax - u.m_XMin) / 2, u.m_YMin + (u.m_YMax - u.m_YMin) / 2,
                     u.m_ZMin + (u.m_ZMax - u.m_ZMin) / 2);
}

SDoubleBBox ScanScene::getRangeOfVisiblePoints(int viewId) const
{
    Planes planes;
    // Planes that a failed call may have left behind are discarded, so they cannot narrow the
    // range.
    if (!ctx.sectionPlanesForRange(viewId, planes))
        planes.clear();
    SDoubleBBox box;
    if (PreviewQueries::rangeOfPointsInside(planes, previewSets(viewId), box))
        return box;
    getBoundingBox(box, viewId);
    return box;
}

void ScanScene::renderDepthMap(const ISceneView& view, double widthHeightRatio, float* depthMap,
                               DepthMapOverview& overview) const
{
    PreviewQueries::renderDepthMap(view.getSceneCamera(), widthHeightRatio, previewSets(view.getViewId()), depthMap,
                                   overview);
}

// Measures only the scene's sample, not the view's ring, so a point that was not sampled can lie
// outside the box.
SDoubleBBox ScanScene::getBoundingBoxInLocalSpace(const CMatrix3d& globalToLocal) const
{
    return PreviewQueries::boxInLocalSpace(globalToLocal, {cpuPreview.get(), cpuPreviewSize});
}
