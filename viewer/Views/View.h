#pragma once
// One of the (at most four) views of the view window: a viewport of the splitter, a camera,
// the shared point-cloud scene, and a feed that reads the view's clouds on a thread of its
// own. The view runs the cycle of progressive rendering: a render request with a new id,
// portions arriving for it (those of an older request are handed back undrawn), and its
// part of the back-buffer texture shown once a portion of the current request is drawn;
// until then the scene's previews. It keeps the progress, its clouds, a 256 x 256 depth map
// with the rotation pivot, its range and pixel size, and forwards navigation to its camera.
//
// GUI thread only. The feed's thread is stopped and waited for before the view goes.
#include "Cameras/Camera.h"
#include "Cameras/DepthPicker.h"
#include "PointsInternal/PointsProvider.h"
#include "RenderingEngine/ISceneView.h"
#include "RenderingEngine/PreviewQueries.h"
#include "RenderingEngine/RenderingPortion.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "Views/ViewContext.h"
#include "Views/Viewport.h"

#include <QImage>
#include <QObject>
#include <QSharedPointer>

#include <memory>
#include <optional>

class RenderingEngine;
class RenderingPortionDataFeed;

class View : public QObject, public ISceneView, public DepthPicker {
    Q_OBJECT
public:
    static constexpr int MAP_RES = PreviewQueries::MAP_RES;

    // Starts the view's feed.
    View(const Viewport& viewport, CameraPtr camera, const ViewContext& context);
    // Stops the feed and waits for its thread.
    ~View() override;

    // --- frame (the renderer) ---
    // Applies pending camera or scene changes; starts a new render when there were any.
    void prepareRender();
    // The back-buffer rectangle once a portion of the current request is drawn, else the
    // scene's previews.
    void render(RenderingEngine& engine);
    void setViewport(const Viewport& viewport) { this->viewport = viewport; }
    // Draws an accepted portion through the scene and records the view's result.
    void drawPortion(const RenderingPortion& portion, RenderingEngine& engine, bool isFirstPass, bool isLastPass,
                     bool initializeOnFirstPortion = true);

    // --- render requests and progress ---
    void requestFullRender(const QList<CPlane>& globalPlanes, const QList<CPlane>& externalPlanes,
                           bool newRequestId = true);
    // With the camera's planes around the viewport.
    void requestFullRender(bool newRequestId = true);
    void requestFullRenderDelayed() { requestFullRender(true); }
    void setRenderResultId(int id, float progress);
    int getRenderRequestId() const { return renderRequestId; }
    int getRenderResultId() const { return renderResultId; }
    float getPortionRenderingProgress() const { return portionRenderingProgress; }
    float getModelRenderingProgress() const { return modelRenderingProgress; }
    void setModelRenderingProgress(float progress) const { modelRenderingProgress = progress; }
    bool isWaitingForPortion() const { return waitingForPortion; }
    // The latest request is drawn whole: its last portion drawn, or the feed said that it
    // has none (no cloud shown, or no point in sight).
    bool isDrawn() const
    {
        return !waitingForPortion && renderRequestId != 0
            && (renderResultId == renderRequestId || emptyRequestId == renderRequestId);
    }
    // The view's feed, for the export that takes a tile view's portions.
    RenderingPortionDataFeed& feed() { return *dataFeed; }

    // --- point clouds ---
    // A second provider of the same source name is ignored.
    void attachPointsProvider(PointsProviderPtr provider);
    // Returns when the feed no longer reads the cloud.
    void detachPointsProvider(const QString& providerName);

    // --- depth, pivot, range ---
    double depthAt(double dx, double dy) override;
    CVector3d getPivot();
    void invalidatePivot() { pivotPoint.reset(); }
    SDoubleBBox getRangeOfVisiblePoints() const;
    // Viewport pixels (origin bottom left) to camera and global coordinates, at the depth
    // of the depth map.
    void unproject(int x, int y, CVector3d& cameraCoords, CVector3d& globalCoords);
    // The depth map as a grey picture, near light and far dark, upright.
    QImage depthMapImage();

    // --- navigation ---
    void translateByVector(int startX, int startY, int endX, int endY, bool doUpdatePivot = true);
    void zoomToPoint(double factor, const CVector3d& point);
    void zoomAllScene();
    // Its clouds whole (the first framing of a view), or, showing none, the whole scene.
    void zoomAllClouds();
    // Whether the scene holds data with an extent for this view (a cloud, a raster).
    bool sceneHasExtent() const;
    void zoomBoundingBox(const SDoubleBBox& box);
    void centerOnPoint(const SVector3d& point);
    void linkTo(const QSharedPointer<View>& other);
    void unlink();
    bool isLinked() const { return camera->isLinked(); }
    int getLinkViewId() const { return linkViewId; }

    // --- clipping (the caller asks for a render) ---
    void setCrossSectionClippingPlanes(const QList<CPlane>& inGlobal, const QList<CPlane>& inExternal);
    void setClippingBoxClippingPlanes(const QList<CPlane>& inGlobal, const QList<CPlane>& inExternal);

    ViewDisplayOptions& getDisplayOptions() { return *options; }
    void setActiveFlag(bool active) { isActiveFlag = active; }
    bool getIsActiveFlag() const { return isActiveFlag; }
    const Viewport& getViewportRect() const { return viewport; }
    int width() const { return viewport.getWidth(); }
    int height() const { return viewport.getHeight(); }

    // --- ISceneView ---
    int getViewId() const override { return viewport.getId(); }
    SIntRect getViewport() const override;
    double getPixelSize() const override;
    SDoubleRect getRange() const override;
    // New copies of the providers, in attachment order.
    QList<PointsProviderPtr> getPointsProviders() const override;
    const ViewDisplayOptions& getDisplayOptions() const override { return *options; }
    SceneCamera getSceneCamera() const override;
    void setupProjection(RenderingEngine& engine) const override;
    void project(const CVector3d& global, double& x, double& y) const override;
    CVector3d unproject(double x, double y) const override;

    // Public as other parts read and swap them: the cross sections park the earlier camera
    // in savedCamera, the project file replaces the camera.
    Viewport viewport;
    CameraPtr camera;
    CameraPtr savedCamera;
    QList<CPlane> clippingPlanesInGlobalCoords;
    QList<CPlane> clippingPlanesInExternalCoords;
    QList<CPlane> clippingBoxPlanesInGlobalCoords;
    QList<CPlane> clippingBoxPlanesInExternalCoords;

public slots:
    // Draws a portion of the current request; every portion, stale or not, goes back.
    void processRenderingPortion(RenderingPortionPtr portion);
    // The feed has no portion for request `id`.
    void noPortionFor(int id);

signals:
    // A request went to the feed (with what it carries).
    void newRenderingStarted(FeedRequest request);
    void renderingPortionReleased(RenderingPortionPtr portion);

private:
    double aspect() const { return double(width()) / double(height()); }
    bool showsOnlyModel() const;
    void zoomCameraSpaceBox(const SDoubleBBox& box);
    void updatePivot();
    void ensurePivot()
    {
        if (!pivotPoint)
            updatePivot();
    }
    void providersChanged();

    ViewContext ctx;
    int renderRequestId = 0;
    int renderResultId = 0;
    int emptyRequestId = 0; // the latest request that the feed had nothing to draw for
    float portionRenderingProgress = 0.0f;
    int lastKnownSceneStateId = 0;
    bool isActiveFlag = false;
    std::unique_ptr<RenderingPortionDataFeed> dataFeed;

    std::optional<CVector3d> pivotPoint;
    DepthMapSharedPtr depthMap;
    DepthMapOverview depthMapOverview;
    int linkViewId = -1;
    bool waitingForPortion = false;
    mutable float modelRenderingProgress = 0.0f;
    QList<PointsProviderPtr> pointsProviders;
    std::unique_ptr<ViewDisplayOptions> options;
};

using ViewPtr = QSharedPointer<View>;
