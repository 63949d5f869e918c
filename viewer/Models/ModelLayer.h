#pragma once
// Draws the triangulated models of all views. For each view that shows a model it keeps a
// ModelData (the view's provider, its vertex buffers and their fill thread); in every frame
// it decides whether the view needs new triangles (its range or the model's parameters
// changed), asks for twice the view's area around the camera, draws the buffers lit from
// the light's angle and azimuth, and answers where the visible model is. Owned by the view
// window and installed among the renderer's neighbours. GUI thread only.
#include "Models/ModelData.h"
#include "Renderer/RendererNeighbours.h"

#include <QMap>

class GPUMemoryManager;
class IModelLayerHost;

class ModelLayer : public QObject, public IModelLayer {
    Q_OBJECT
public:
    // memory: the budget of graphics memory (the process's in the program).
    explicit ModelLayer(IModelLayerHost& host, GPUMemoryManager* memory = nullptr,
                        const QString& memInfoPath = QStringLiteral("/proc/meminfo"));
    ~ModelLayer() override;

    // --- IModelLayer ---
    void render(View& view, RenderingEngine& engine) override;
    // --- ILoadingLayer --- (the view's model: twice its area around the camera)
    void prepare(View& view) override;
    bool isSettled(const View& view) const override;
    void setArrivalCallback(std::function<void()> arrived) override { arrival = std::move(arrived); }
    QString loadingName() const override { return QStringLiteral("the surface model"); }
    QString failure(const View& view) const override;
    void blockNewBufferRequests(bool blocked) override;
    bool boundingBox(SDoubleBBox& box) const override;
    void setProvider(int viewId, const ModelProviderPtr& provider) override;
    void removeProvider(int viewId, const QString& name) override;
    void updateModels(const QList<CPlane>& boundingPlanes) override;
    void setWireframe(bool enabled) override;
    void setLightAngle(double angleDeg) override { lightAngleDeg = angleDeg; }
    void setLightAzimuth(double azimuthDeg) override { lightAzimuthDeg = azimuthDeg; }
    ModelProviderPtr createModelProvider(const QString& name) override;

    // --- IViewModelLayer ---
    bool getRangeOfVisiblePoints(int viewId, const Camera& camera, double widthHeightRatio,
                                 SDoubleBBox& box) const override;
    bool getCenterOfMassOfVisiblePoints(int viewId, const Camera& camera, int width, int height,
                                        CVector3d& centre) const override;

    // The direction the light travels (unit vector, downwards) for an elevation and an
    // azimuth (degrees clockwise from +Y, where the light comes from).
    static CVector3d lightDirection(double angleDeg, double azimuthDeg);
    // The shift of the requested area in pixels, from the view's range now and before.
    static void translation(const SDoubleRect& current, const SDoubleRect& previous, int width, int height,
                            int& translationX, int& translationY);
    ModelData* modelData(int viewId) const { return modelDataToView.value(viewId).data(); }

private:
    bool viewHasChanged(const View& view) const;
    bool paramsHasChanged(int viewId);
    void prepareTrianglesBuffer(View& view, ModelData& data);
    Planes getClippingPlanes(double multiplier, View& view, int translationX, int translationY) const;
    void renderBuffers(RenderingEngine& engine, const QList<ModelVertexBufferPtr>& buffers);
    Planes localSectionPlanes(int viewId) const;

    IModelLayerHost& host;
    GPUMemoryManager* gpuMemory;
    QString memInfoPath;
    QMap<int, ModelDataPtr> modelDataToView;
    QMap<int, SDoubleRect> previousRangeToView;
    QMap<int, SDoubleRect> rangeToViewBeforeBlock;
    bool newBuffersRequestsBlocked = false;
    bool wireframe = false;
    bool paramChanged = false;
    double lightAngleDeg = 30.0;
    double lightAzimuthDeg = 315.0;
    std::function<void()> arrival;
};
