#pragma once
// What a view draws of the data: the point clouds through previews and portions, the vector
// layers with their texts, and the frames (scene box, bounding sphere, server extents). One
// scene is shared by all views; every per-view store is keyed by the viewport id. Besides
// drawing it answers the views: point size, a state id that changes with the content, the
// pivot, range and depth map from its CPU previews, and the bounding boxes.
//
// Three drawing entry points, all on the GUI thread with the engine's context current: the
// direct pass (render), the portion pass (renderPortion, into the back buffer) and the texts
// after the picture (renderTexts). The feed threads never call the scene.
#include "RenderingEngine/CircularVector3dArrayWriter.h"
#include "RenderingEngine/ISceneContext.h"
#include "RenderingEngine/ISceneView.h"
#include "RenderingEngine/PreviewQueries.h"
#include "RenderingEngine/RenderingEngine.h"
#include "RenderingEngine/VectorProvider.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

// The buffer sizes the scene works with (the graphics-card probe's capacities).
struct SceneCapacities {
    int cpuPreview = 200000;
    int gpuPreview = 500000;
    int vector = 500000;
    int rendering = 200000;
    // After the probe has sized its buffers.
    static SceneCapacities fromGpuInfo();
};

// One portion of points delivered by a view's feed.
struct ScenePortion {
    const ISceneView* view = nullptr;
    int portionId = 0;             // 0: the first portion of a render request
    const float* coords = nullptr; // 3 a point, relative to the global origin
    const unsigned char* colors = nullptr;
    int count = 0;
    float progress = 0.0f;         // what the view keeps with its request
};

struct BaseGpuPreview {
    VertexBufferPtr viewGpuPreview;
    VertexBufferWriterPtr gpuPreviewWriter;
    bool reset = false;
    int size = 0;
};

struct ClippedGpuPreview {
    VertexBufferPtr viewGpuPreview;
    CircularVertexBufferWriterPtr gpuPreviewWriter;
    bool reset = false;
};

struct VertexBufferDesc {
    VertexBufferPtr buffer;
    int size = 0;
};

class ScanScene {
public:
    static constexpr int READ_BUFFER_SIZE = 16 * 1024;

    ScanScene(ISceneContext& context, SceneCapacities capacities = SceneCapacities::fromGpuInfo());

    // Drawing.
    void render(const ISceneView& view, RenderingEngine& engine);
    float renderPortion(const ScenePortion& portion, RenderingEngine& engine, bool isFirstPass, bool isLastPass,
                        bool initializeOnFirstPortion = true);
    void renderTexts(const ISceneView& view, RenderingEngine& engine);

    // Boxes and queries.
    bool getBoundingBoxPointClouds(SDoubleBBox& bbox, int viewId) const;
    bool getBoundingBox(SDoubleBBox& bbox, int viewId) const;
    bool getCameraSpaceBoundingBox(SDoubleBBox& bbox, const ISceneView& view) const;
    // The same of the view's clouds alone (their caches' boxes and the server extents): how
    // the views are first framed. False when the view shows no cloud.
    bool getCameraSpaceBoundingBoxOfClouds(SDoubleBBox& bbox, const ISceneView& view) const;
    CVector3d getCenterOfMassOfVisiblePoints(int viewId, const SceneCamera& camera, double widthHeightRatio) const;
    SDoubleBBox getRangeOfVisiblePoints(int viewId) const;
    void renderDepthMap(const ISceneView& view, double widthHeightRatio, float* depthMap,
                        DepthMapOverview& overview) const;
    SDoubleBBox getBoundingBoxInLocalSpace(const CMatrix3d& globalToLocal) const;
    // What a read pass of the clouds asked for now takes (the context's answer); the views
    // hand it to their feeds with each request.
    PointsReadContext pointsReadContext() const { return ctx.pointsReadContext(); }

    // Switches and state.
    void showBoundingBox(bool visible) { isBoundingBoxVisible = visible; }
    void showBoundingSphere(bool visible) { isBoundingSphereVisible = visible; }
    void showVexalServerBoundingBox(bool visible) { isBoundingServerVisible = visible; }
    int getSceneStateId() const { return stateId; }
    void incrementSceneStateId() { ++stateId; }
    void rebuildBuffersAndPortions();
    void removeBaseViewGpuPreview(int idViewport);
    void overridePointSize(double pointSize) { overriddenPointSize = pointSize; }
    void clearOverridePointSizeFlag() { overriddenPointSize.reset(); }
    float getSizePoint(const SDoubleRect& viewRange, int idViewport) const;
    void setPartialClear(int viewId, const QList<CPlane>& clippingPlanes);
    void cacheChanged(int viewId);
    void setVectorProvider(const QString& name, const MarkerProviderPtr& provider);
    void detachVectorProvider(const QString& name);

    // For tests and the views.
    int getCpuPreviewSize() const { return cpuPreviewSize; }
    const CVector3d* getCpuPreview() const { return cpuPreview.get(); }
    const BaseGpuPreview* baseGpuPreview(int viewId) const;
    const ClippedGpuPreview* clippedGpuPreview(int viewId) const;
    int viewCpuPreviewCount(int viewId) const;
    const SceneCapacities& capacities() const { return caps; }
    // The overlay set under that name; null when none.
    MarkerProviderPtr vectorProvider(const QString& name) const { return vectorProviders.value(name).vectorProvider; }

private:
    struct VectorProviderData {
        MarkerProviderPtr vectorProvider;
        int vectorProviderTriangleCount = 0;
        QList<VertexBufferPtr> trianglesBuffer;
        QList<int> trianglesBufferSize;
        VertexBufferPtr linesBuffer;
        int vectorProviderLineCount = 0;
        SDoubleBBox boundingBox;
    };

    // Previews.
    void createCpuFastBuffer(const ISceneView& view, RenderingEngine& engine);
    void renderPreviews(const ISceneView& view, RenderingEngine& engine, const QList<CPlane>& planes);
    void renderBuffers(const ISceneView& view, RenderingEngine& engine, const QList<CPlane>& planes,
                       const QList<VertexBufferDesc>& buffers) const;
    // The planes moved out by the rounding that the points' single-precision coordinates
    // carry, which grows with the clouds' coordinates (see the definition).
    QList<CPlane> withRoundingSlack(const ISceneView& view, const QList<CPlane>& planes) const;
    void drawPoints(const ISceneView& view, RenderingEngine& engine, const VertexBufferPtr& buffer, int size,
                    const QList<CPlane>& planes) const;
    QList<PreviewPoints> previewSets(int viewId) const;

    // Layers.
    QList<CPlane> viewPlanes(int viewId) const;
    void buildLayerBuffers(VectorProviderData& layer, RenderingEngine& engine, int viewId);
    void drawLayer(const VectorProviderData& layer, const ISceneView& view, RenderingEngine& engine) const;
    void printLayerTexts(NewVectorProvider& provider, const ISceneView& view, RenderingEngine& engine,
                         vectorprovider::Text* texts, int capacity, bool onlyInside) const;
    void applyPagePointSize(const ISceneView& view);
    void drawFrames(const ISceneView& view, RenderingEngine& engine) const;
    void clearColorBufferInsidePlanes(const QColor& color, const QList<CPlane>& planes, RenderingEngine& engine) const;

    // Frames.
    void drawBoundingBox(RenderingEngine& engine, int viewId) const;
    void drawBoundingSphere(const ISceneView& view, RenderingEngine& engine) const;
    void drawVexalServerBoundBox(RenderingEngine& engine) const;
    void widenByLayers(SDoubleBBox& bbox) const;
    void widenByClouds(SDoubleBBox& bbox, const ISceneView* view) const;

    ISceneContext& ctx;
    SceneCapacities caps;
    std::optional<double> overriddenPointSize;
    mutable float m_currentSize = 1.0f;
    QMap<int, BaseGpuPreview> baseViewGpuPreview;
    std::unique_ptr<CVector3d[]> cpuPreview;
    int cpuPreviewSize = 0;
    QMap<int, Vector3dPtr> viewCpuPreview;
    QMap<int, CircularVector3dArrayWriterPtr> viewCpuPreviewWriter;
    QMap<int, ClippedGpuPreview> clippedViewGpuPreview;
    VertexBufferPtr portionVertexBuffer;
    VertexBufferWriterPtr portionVertexBufferWriter;
    QMap<QString, VectorProviderData> vectorProviders;
    bool isBoundingBoxVisible = false;
    bool isBoundingSphereVisible = false;
    bool isBoundingServerVisible = false;
    int stateId = 0;
    std::vector<vectorprovider::Triangle> triangles;
    std::vector<vectorprovider::Line> lines;
    std::vector<vectorprovider::Text> texts;
    QSet<int> viewsWithPartialRendering;
    QSet<int> pendingViewPreviewReset;
    // Per view, how far its clipping planes move out for the points' rounding (see
    // withRoundingSlack): found once per rendering pass, not for every portion drawn.
    mutable QHash<int, double> pointPlaneSlack;
    QList<CPlane> partialRenderingPlanes;
};
