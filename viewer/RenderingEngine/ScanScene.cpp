/*
 * Draws the scene for one view, either in a single pass or portion by portion, and keeps the
 * buffers both ways rely on. The direct pass comes first for a view: it creates that view's
 * previews, the shared portion buffer and the layer buffers, while the portion pass only uses what
 * it finds of these. Layers and frames are drawn in a thin front slice of the depth range, which
 * is given back to the points afterwards. Arriving portions are drawn and also copied into the
 * view's previews. Replacing an overlay or reporting a changed cache raises the state id, and
 * one-shot sets keyed by view id carry a partial clear, and the preview reset it causes, over to
 * later calls.
 */
#include "RenderingEngine/ScanScene.h"

#include "Common/BaseClass.h"
#include "Common/ScopedInfo.h"
#include "GpuInfo/GraphicCardInfo.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "VelkorGeometry/GeometricProc.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QFontMetrics>

#include <algorithm>

namespace {
constexpr double kLayerDepthFar = 0.01; // overlays and frames lie in front of every point
constexpr int kPrimitiveLines = 1;
constexpr int kPrimitiveTriangles = 2;
} // namespace

SceneCapacities SceneCapacities::fromGpuInfo()
{
    g_gpuInfo.SetBuffersSize();
    // The values fill the struct by position, so their order has to follow the order of its
    // fields.
    return SceneCapacities{g_gpuInfo.GetCPUPreviewCapacity(), g_gpuInfo.GetGPUPreviewCapacity(),
                           g_gpuInfo.GetVectorCapacity(), g_gpuInfo.GetRenderingCapacity()};
}

// The context is kept by reference and must outlive the scene. The initializers read caps, which
// works because it is declared ahead of the arrays sized from it. A negative capacity gives an
// empty array here, but caps itself keeps the value as given.
ScanScene::ScanScene(ISceneContext& context, SceneCapacities capacities)
    : ctx(context), caps(capacities), cpuPreview(new CVector3d[size_t(std::max(caps.cpuPreview, 0))]),
      triangles(size_t(std::max(caps.vector, 0))), lines(size_t(std::max(caps.vector, 0))),
      texts(size_t(std::max(caps.vector, 0)))
{
}

QList<CPlane> ScanScene::viewPlanes(int viewId) const
{
    const CrossSectionShaderData data = ctx.crossSectionPlanes(viewId);
    // The box first: where the engine cannot apply every plane it keeps those given first,
    // and sections pile up with each use of their tool while a box has six planes.
    return data.clippingBoxPlanes + data.destinationPlanes;
}

void ScanScene::applyPagePointSize(const ISceneView& view)
{
    // An override that is already set wins over the page's size, and a pixel size of zero or less
    // is skipped because it is the divisor. A width of 0.2 at scale 10 with 0.5 units a pixel
    // gives a point size of 4.
    const int id = view.getViewId();
    if (ctx.isPageEnabledForView(id) && !overriddenPointSize && view.getPixelSize() > 0)
        overridePointSize(ctx.pagePointWidth(id) * ctx.pageScale(id) / view.getPixelSize());
}

void ScanScene::render(const ISceneView& view, RenderingEngine& engine)
{
    ScopedInfo trace("ScanScene::render");
    const int id = view.getViewId();
    // Taking the id out of the set is also the test, so the base preview is dropped once after a
    // partial portion pass and not on each later frame.
    if (pendingViewPreviewReset.remove(id)) {
        qCDebug(lcRender) << "pendingViewPreviewReset";
        removeBaseViewGpuPreview(id);
    }
    applyPagePointSize(view);
    createCpuFastBuffer(view, engine);
    ClippedGpuPreview& clipped = clippedViewGpuPreview[id];
    // True on the view's first render, and also when cacheChanged has created the entry with
    // nothing but its flag. The writer belongs to this very buffer, so the two are created
    // together, and a new buffer has no pending reset.
    if (!clipped.viewGpuPreview) {
        clipped.viewGpuPreview = engine.createVertexBuffer(caps.gpuPreview);
        clipped.gpuPreviewWriter = engine.getCircularVertexBufferWriter(clipped.viewGpuPreview);
        clipped.reset = false;
    }
    if (!viewCpuPreview.contains(id)) {
        viewCpuPreview[id] = makeVector3dArray(caps.cpuPreview);
        viewCpuPreviewWriter[id] = CircularVector3dArrayWriterPtr::create(viewCpuPreview[id], caps.cpuPreview);
    }
    const QList<CPlane> planes = viewPlanes(id);
    // Hiding the clouds skips only the points; layers, texts and frames below are still drawn.
    if (view.getDisplayOptions().getCloudDisplayMode() != EDM_NONE)
        renderPreviews(view, engine, planes);

    engine.setDepthRange(0.0, kLayerDepthFar);
    for (auto it = vectorProviders.begin(); it != vectorProviders.end(); ++it) {
        // Asked again before each layer, so that a high-resolution rendering that has begun stops
        // the remaining ones. The depth range and the frames after the loop are still handled.
        if (ctx.isHiResRenderingInProgress())
            break;
        VectorProviderData& layer = it.value();
        if (!layer.vectorProvider)
            continue;
        // Puts the provider back to its start for this view before anything is read. This is
        // needed on every frame, even with the buffers already built, because the texts are read
        // anew each time.
        layer.vectorProvider->reset(id);
        buildLayerBuffers(layer, engine, id);
        drawLayer(layer, view, engine);
        printLayerTexts(*layer.vectorProvider, view, engine, texts.data(), int(texts.size()), false);
    }
    // Gives the points the rest of the depth range again; left at the front slice, later drawing
    // would compete with the overlays.
    engine.setDepthRange(kLayerDepthFar, 1.0);
    // One buffer serves the portions of all views. Until it exists, renderPortion draws no points
    // of its own.
    if (!portionVertexBuffer) {
        portionVertexBuffer = engine.createVertexBuffer(caps.rendering);
        portionVertexBufferWriter = engine.getVertexBufferWriter(portionVertexBuffer);
    }
    drawFrames(view, engine);
    // The override lasts for one direct pass, so the next one works out its size afresh.
    clearOverridePointSizeFlag();
}

void ScanScene::drawFrames(const ISceneView& view, RenderingEngine& engine) const
{
    if (isBoundingServerVisible)
        drawVexalServerBoundBox(engine);
    if (isBoundingBoxVisible)
        drawBoundingBox(engine, view.getViewId());
    if (isBoundingSphereVisible)
        drawBoundingSphere(view, engine);
}

// Copies the provider's triangles and lines into vertex buffers once and leaves existing buffers
// alone; setVectorProvider empties them to force a rebuild. A layer without triangles or lines
// gets no buffer, so its provider is asked again at the next render.
void ScanScene::buildLayerBuffers(VectorProviderData& layer, RenderingEngine& engine, int viewId)
{
    NewVectorProvider& provider = *layer.vectorProvider;
    if (layer.trianglesBuffer.isEmpty()) {
        int count = int(triangles.size());
        // Three vertices a triangle, with room for one full batch: a capacity of 1000 triangles
        // asks for 3000 vertices.
        auto builder = engine.getVertexDataBuilder(count * 3);
        layer.vectorProviderTriangleCount = 0;
        while (count > 0 && provider.getTriangles(count, triangles.data()))
            for (int i = 0; i < count; ++i, ++layer.vectorProviderTriangleCount)
                for (int v = 0; v < 3; ++v) {
                    const CVector3d& p = triangles[size_t(i)].vertices[v];
                    const SRGBA& c = triangles[size_t(i)].colors[v];
                    builder->xyz(float(p.m_X), float(p.m_Y), float(p.m_Z)).rgb255(c.r, c.g, c.b);
                }
        if (layer.vectorProviderTriangleCount > 0) {
            // The buffer and its triangle count go into two parallel lists that drawLayer reads by
            // the same index, so both must grow together.
            layer.trianglesBuffer << engine.createVertexBuffer(builder);
            // Never more triangles than the buffer holds.
            layer.trianglesBufferSize << std::min(layer.vectorProviderTriangleCount, builder->getCapacity() / 3);
        }
    }
    if (!layer.linesBuffer) {
        int count = int(lines.size());
        auto builder = engine.getVertexDataBuilder(count * 2);
        layer.vectorProviderLineCount = 0;
        while (count > 0 && provider.getLines(count, lines.data()))
            for (int i = 0; i < count; ++i, ++layer.vectorProviderLineCount)
                for (int v = 0; v < 2; ++v) {
                    const CVector3d& p = lines[size_t(i)].vertices[v];
                    const SRGBA& c = lines[size_t(i)].colors[v];
                    builder->xyz(float(p.m_X), float(p.m_Y), float(p.m_Z)).rgb255(c.r, c.g, c.b);
                }
        if (layer.vectorProviderLineCount > 0) {
            qCDebug(lcRender) << "Vector lines buffered for view" << viewId;
            // drawLayer hands this count straight to the engine, so it is cut to the two-vertex
            // lines the builder has room for.
            layer.vectorProviderLineCount = std::min(layer.vectorProviderLineCount, builder->getCapacity() / 2);
            layer.linesBuffer = engine.createVertexBuffer(builder);
        }
    }
}

// Draws only what buildLayerBuffers has left in the layer; a layer not built yet has empty lists
// and no line buffer, and nothing is drawn. In the profile's view the context does the drawing,
// since it knows the change into profile coordinates.
void ScanScene::drawLayer(const VectorProviderData& layer, const ISceneView& view, RenderingEngine& engine) const
{
    const bool profile = ctx.profileViewId() == view.getViewId();
    for (int i = 0; i < layer.trianglesBuffer.size(); ++i) {
        if (profile)
            ctx.drawWithProfile(engine, kPrimitiveTriangles, layer.trianglesBuffer[i], layer.trianglesBufferSize[i]);
        else
            engine.drawTriangles(layer.trianglesBuffer[i], layer.trianglesBufferSize[i]);
    }
    if (layer.linesBuffer) {
        engine.setLineWidth(1.5f);
        if (profile)
            ctx.drawWithProfile(engine, kPrimitiveLines, layer.linesBuffer, layer.vectorProviderLineCount);
        else
            engine.drawLines(layer.linesBuffer, layer.vectorProviderLineCount);
        // The width is engine state, so it goes back to 1 for the frames and whatever else is
        // drawn after the layer.
        engine.setLineWidth(1.0f);
    }
}

// Reads the provider's texts in batches from wherever its last reset left it, so the caller has to
// reset it first. The batch array belongs to the caller and must hold at least capacity entries.
void ScanScene::printLayerTexts(NewVectorProvider& provider, const ISceneView& view, RenderingEngine& engine,
                                vectorprovider::Text* batch, int capacity, bool onlyInside) const
{
    const int id = view.getViewId();
    const bool profile = ctx.profileViewId() == id;
    const bool page = ctx.isPageEnabledForView(id);
    const QFontMetrics metrics{QFont()};
    int count = capacity;
    while (count > 0 && provider.getTexts(count, batch)) {
        for (int i = 0; i < count; ++i) {
            const vectorprovider::Text& t = batch[i];
            if (!t.show)
                continue;
            CVector3d p = t.insertionPoint;
            if (profile) {
                // The test takes the global position, so it has to come before the point is
                // converted to profile coordinates.
                if (!ctx.profileContainsPoint(p))
                    continue;
                p = ctx.profileFromGlobal(p);
            }
            double sx = 0, sy = 0;
            // The label is set off from its point twice: two units up in scene coordinates before
            // projection, then 20 pixels along both screen axes.
            view.project(p + CVector3d(0, 0, 2), sx, sy);
            const int x = int(sx) + 20;
            const int y = int(sy) + 20;
            if (onlyInside) {
                const int w = metrics.horizontalAdvance(t.text);
                const int h = metrics.height();
                // Allows a full text width and height beyond each edge, so a partly visible label
                // is not lost. With a viewport 800 wide and a text of 50, x = 840 passes because
                // 790 < 800, while x = 850 is dropped.
                if (!(x - w < view.getViewportWidth() && x + w > 0 && y - h < view.getViewportHeight() && y + h > 0))
                    continue;
            }
            if (page) {
                TextToPrint text(x, y, t.text);
                text.setColor(Qt::black);
                engine.print(text);
            } else {
                engine.print(x, y, t.text);
            }
        }
    }
}

void ScanScene::renderTexts(const ISceneView& view, RenderingEngine& engine)
{
    ScopedInfo trace("ScanScene::renderTexts");
    std::vector<vectorprovider::Text> batch(1000);
    for (auto it = vectorProviders.begin(); it != vectorProviders.end(); ++it) {
        if (!it->vectorProvider)
            continue;
        // An empty plane set replaces the view id used by the direct pass, so the provider gets no
        // planes to cut by; labels outside the viewport are dropped while printing instead.
        it->vectorProvider->reset(vectorprovider::Planes());
        printLayerTexts(*it->vectorProvider, view, engine, batch.data(), int(batch.size()), true);
    }
}

// Draws one portion, which may come in several passes. The first pass loads the shared buffer and
// the later ones draw it again, so the passes of one portion must not be mixed with another
// portion's. The previews are fed on the last pass only, so that each point enters them once.
float ScanScene::renderPortion(const ScenePortion& portion, RenderingEngine& engine, bool isFirstPass,
                               bool isLastPass, bool initializeOnFirstPortion)
{
    ScopedInfo trace("ScanScene::renderPortion");
    if (!portion.view)
        return portion.progress;
    const ISceneView& view = *portion.view;
    const int id = view.getViewId();
    if (initializeOnFirstPortion)
        view.setupProjection(engine);
    applyPagePointSize(view);
    const QList<CPlane> planes = viewPlanes(id);
    engine.enableDepthTest();
    if (portion.portionId == 0) {
        pointPlaneSlack.remove(id); // the clouds may have changed since the last pass
        // After setPartialClear the old picture stays and only the part inside the planes is
        // blacked out for the new points. The base preview is not touched here; its reset waits
        // for the next render.
        if (viewsWithPartialRendering.remove(id)) {
            qCDebug(lcRender) << "viewsWithPartialRendering.remove";
            pendingViewPreviewReset.insert(id);
            clearColorBufferInsidePlanes(Qt::black, partialRenderingPlanes, engine);
        } else {
            // With the flag off, the previews and layers are drawn over whatever the target
            // already holds.
            if (initializeOnFirstPortion) {
                engine.clearColorBuffer(Qt::black);
                engine.clearDepthBuffer();
            }
            renderPreviews(view, engine, planes);
            engine.setDepthRange(0.0, kLayerDepthFar);
            const QString idText = QString::number(id);
            for (auto it = vectorProviders.cbegin(); it != vectorProviders.cend(); ++it) {
                if (it.key().contains("viewid") && !it.key().contains(idText))
                    continue;
                if (ctx.isHiResRenderingInProgress())
                    break;
                // Layers are not built here, so one that no direct pass has prepared is left out
                // of the picture.
                drawLayer(it.value(), view, engine);
            }
            engine.setDepthRange(kLayerDepthFar, 1.0);
            drawFrames(view, engine);
        }
    }
    engine.enableAlphaTest();
    auto clipped = clippedViewGpuPreview.find(id);
    // The entry alone is not enough: cacheChanged can create one that has no writer yet.
    if (clipped != clippedViewGpuPreview.end() && clipped->gpuPreviewWriter) {
        if (isLastPass)
            clipped->gpuPreviewWriter->write(portion.coords, portion.colors, nullptr, portion.count);
        if (isFirstPass && portionVertexBufferWriter) {
            portionVertexBufferWriter->reset();
            portionVertexBufferWriter->write(portion.coords, portion.colors, nullptr, portion.count);
        }
        if (portionVertexBuffer)
            renderBuffers(view, engine, planes, {VertexBufferDesc{portionVertexBuffer, portion.count}});
    }
    if (isLastPass && viewCpuPreviewWriter.contains(id))
        viewCpuPreviewWriter[id]->write(portion.coords, portion.count);
    engine.disableAlphaTest();
    engine.disableDepthTest();
    return portion.progress;
}

// Takes effect once, at the view's next portion 0, which removes the id again.
void ScanScene::setPartialClear(int viewId, const QList<CPlane>& planes)
{
    qCDebug(lcRender) << "viewsWithPartialRendering.insert";
    viewsWithPartialRendering.insert(viewId);
    partialRenderingPlanes = planes;
}

// Blackens by drawing instead of clearing: two triangles cover each view's viewport and the
// clipping planes cut them down to the wanted region. The depth test is off so that nearer content
// cannot hide them, and both settings are put back at the end.
void ScanScene::clearColorBufferInsidePlanes(const QColor& color, const QList<CPlane>& planes,
                                             RenderingEngine& engine) const
{
    engine.setClippingPlanes(planes);
    engine.disableDepthTest();
    for (const ISceneView* v : ctx.views()) {
        const SIntRect vp = v->getViewport();
        const double w = vp.m_XMax - vp.m_XMin;
        const double h = vp.m_YMax - vp.m_YMin;
        // The viewport's corners in its own pixels, carried into the scene at the view's depth.
        const CVector3d p1 = v->unproject(0, 0);
        const CVector3d p2 = v->unproject(w, 0);
        const CVector3d p3 = v->unproject(w, h);
        const CVector3d p4 = v->unproject(0, h);
        auto builder = engine.getVertexDataBuilder(6);
        // Two triangles sharing the diagonal p1 to p3 make up the rectangle.
        for (const CVector3d* p : {&p1, &p2, &p3, &p3, &p4, &p1})
            builder->xyz(float(p->m_X), float(p->m_Y), float(p->m_Z))
                .rgba1(float(color.redF()), float(color.greenF()), float(color.blueF()), 0.0f);
        engine.drawTriangles(engine.createVertexBuffer(builder), 2);
    }
    engine.enableDepthTest();
    engine.resetClippingPlanes();
}

// An override comes first, then the automatic or the manual rule. Manually, a slider at 10 gives 1
// + 10 / 10 = 2.
float ScanScene::getSizePoint(const SDoubleRect& range, int id) const
{
    if (overriddenPointSize) {
        m_currentSize = float(*overriddenPointSize);
        return m_currentSize;
    }
    const double s = ctx.pointSizeSlider(id);
    if (ctx.pointSizeAutomatic(id)) {
        SDoubleBBox box;
        double size = 1.0;
        const double rangeWidth = range.m_XMax - range.m_XMin;
        if (ctx.loadedCloudsBox(box) && rangeWidth > 0) {
            // The ratio of the clouds' width to the visible width is the zoom. Clouds 1000 wide
            // seen through a range of 100 give 10, and a slider at 15 then gives 1 + (10 / 10) *
            // 15 / 15 = 2. The clamp stops points shrinking further once the whole cloud is in
            // sight and growing without end close up.
            const double scale = std::clamp((box.m_XMax - box.m_XMin) / rangeWidth, 1.0, 100.0);
            size = 1.0 + (scale / 10.0) * s / 15.0;
        }
        m_currentSize = float(size);
    } else {
        m_currentSize = float(1.0 + s / 10.0);
    }
    return m_currentSize;
}

// Replaces the overlay under this name and drops its buffers, which the next render builds again.
// The box is gathered here because widenByLayers needs it before anything is drawn. A null
// provider keeps the name with an empty box, and render skips it.
void ScanScene::setVectorProvider(const QString& name, const MarkerProviderPtr& provider)
{
    VectorProviderData& layer = vectorProviders[name];
    layer.vectorProvider = provider;
    layer.trianglesBuffer.clear();
    layer.trianglesBufferSize.clear();
    layer.linesBuffer.reset();
    SDoubleBBox_init(layer.boundingBox);
    if (provider) {
        // The box must cover the whole overlay, so it is read with no planes and in batches
        // separate from the drawing arrays.
        provider->reset(vectorprovider::Planes());
        std::vector<vectorprovider::Triangle> tri(10000);
        int count = int(tri.size());
        while (provider->getTriangles(count, tri.data()))
            for (int i = 0; i < count; ++i)
                for (const CVector3d& v : tri[size_t(i)].vertices)
                    GeometricProc::mergeBBoxWithPoint(layer.boundingBox, v);
        std::vector<vectorprovider::Line> lin(100000);
        count = int(lin.size());
        while (provider->getLines(count, lin.data()))
            for (int i = 0; i < count; ++i)
                for (const CVector3d& v : lin[size_t(i)].vertices)
                    GeometricProc::mergeBBoxWithPoint(layer.boundingBox, v);
    }
    ++stateId;
}

void ScanScene::detachVectorProvider(const QString& name)
{
    vectorProviders.remove(name);
}

// Only raises flags and the state id, so nothing is freed or redrawn here. A view not seen before
// gets its entries through the map's index operator.
void ScanScene::cacheChanged(int viewId)
{
    baseViewGpuPreview[viewId].reset = true;
    clippedViewGpuPreview[viewId].reset = true;
    ++stateId;
}
