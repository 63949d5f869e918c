#pragma once
// The frame compositor of the view window. It keeps one View per viewport of the splitter,
// composes every frame over all viewports (title-bar strips, previews or the back-buffer
// picture, the layers and overlays of its neighbours), draws the portions the views accept
// into the back-buffer texture, turns render requests into view requests within a point
// budget, settles the layers after zooms and drags, routes mouse and wheel input, carries
// the views' cameras and display options into the project, attaches the clouds to the
// views and exports a view as a high-resolution image.
//
// GUI thread only. The views' feeds run on their own threads; they are stopped and waited
// for when their views go (a closed viewport keeps its view; the renderer's destruction
// releases them all). The class is spread over files by concern: Renderer.cpp (frame,
// portions, requests, budget, settling, the export's steps), RendererViews.cpp (views,
// layout, cameras, zooms, cursors), RendererInput.cpp, RendererSources.cpp (clouds, layers,
// switches), RendererSettings.cpp (project) and RendererScene.cpp (what the scene asks);
// HiResExport.cpp holds the export's tiles, texts and files.
#include "Common/ProjectEntity.h"
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "RenderingEngine/IFrameRenderer.h"
#include "RenderingEngine/ISceneContext.h"
#include "RenderingEngine/Haircross.h"
#include "RenderingEngine/ScanScene.h"
#include "Renderer/HiResExport.h"
#include "Renderer/RendererNeighbours.h"
#include "Views/IViewControls.h"
#include "Views/ViewManager.h"
#include "Views/ViewportSplitter.h"
#include "VelkorGeometry/CMatrix3d.h"

#include <QCursor>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

class QEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;

// The border between viewports the pointer is over (Vertical: between views side by side).
enum BorderType { Vertical = 0, Horizontal = 1 };

// What a press, move or release in a view resolves to (the function stack's event record).
struct FunctionCoords {
    int x = 0, y = 0;   // window pixels
    int vx = 0, vy = 0; // pixels of the viewport
    int viewportId = 0;
    View* view = nullptr;
    CVector3d globalCoords, stableGlobalCoords, cameraCoords;
    double pixelSize = 0.0;
};

class Renderer : public QObject,
                 public ViewManager,
                 public RenderingPortionManager,
                 public IDisplayOptionsHost,
                 public ISceneContext,
                 public IFrameRenderer,
                 public ProjectEntity {
    Q_OBJECT
public:
    static constexpr int kMaxViews = ViewportSplitter::MAX_VIEWPORTS;

    // feedCapacity: points of one portion (the card's rendering capacity in the program);
    // capacities: the scene's buffers (the graphics-card probe's in the program).
    Renderer(int feedCapacity, const SceneCapacities& capacities, QObject* parent = nullptr);
    ~Renderer() override;

    // --- wiring ---
    void setRenderingEngine(RenderingEngine* engine) { renderingEngine = engine; }
    RenderingEngine* getRenderingEngine() const { return renderingEngine; }
    void setViewControls(IViewControls* viewControls) { controls = viewControls; }
    void setNeighbours(const RendererNeighbours& parts) { neighbours = parts; }
    const RendererNeighbours& getNeighbours() const { return neighbours; }
    // The layers that load for a view on threads of their own (rasters, the model): asked for
    // the view's area, and whether all of it has arrived.
    QList<ILoadingLayer*> loadingLayers() const;
    ViewportSplitter& getViewportSplitter() { return *viewportSplitter; }
    ScanScene& getScanScene() { return *scanScene; }
    const QMap<int, ViewPtr>* getViewList() const { return &m_views; }
    int getWidth() const { return width; }
    int getHeight() const override { return height; }
    CVector3d getGlobalOrigin() const override;
    // The profile as the views see it.
    const IViewProfile& viewProfile() const;

    // --- frame (IFrameRenderer) ---
    void resize(int width, int height) override;
    void renderFrame() override;
    void renderGuiLayer(QPainter& painter) override;
    void forceRenderingEngineRepaint() override;
    // The whole window (top row first) and the current view's part of it.
    QImage grabFrameBuffer();
    QImage grabCurrentViewFrameBuffer();

    // --- portions (RenderingPortionManager) ---
    void processRenderingPortion(View& view, const RenderingPortionPtr& portion) override;
    qint64 getPointBudget(const View& view) const override;
    // The point budget of a view for one request, by its viewport, point size and the
    // detail setting.
    int getPointsRenderLimit(const View& view) const;
    // The budget's formula: 5,000,000 points for 500,000 pixels of points of size 1 at
    // detail 50, five times more or less for every 50 steps of detail.
    static int pointsRenderLimit(int cloudDetail, int viewportWidth, int viewportHeight, double pointSize);

    // --- render requests (IViewManager, ViewManager) ---
    bool getViewDisplayModes(int viewportId, int& cloudMode, int& modelMode) const override;
    void requestFullRender(const Viewport& viewport, bool redrawPreviews = false);
    void requestFullRender(int viewportId, bool redrawPreviews) override;
    void requestFullRenderAllViews(bool redrawPreviews = false) override;
    void requestPartialRender(const Viewport& viewport, const QList<CPlane>& globalPlanes);
    void requestPartialRenderAllViews(const QList<CPlane>& globalPlanes);
    void updateModels() override { updateModels(QList<CPlane>()); }
    int getPointsRenderLimit(int viewportId) const override;
    void resetViewGpuPreview() { scanScene->removeBaseViewGpuPreview(0); }
    void rebuildBuffersAndPortions() { scanScene->rebuildBuffersAndPortions(); }
    ViewPtr getView(int viewId) const override { return m_views.value(viewId); }
    ViewPtr getLastDataPointView() const override { return getView(getCurrentViewId()); }
    void setCursor(ViewCursor cursor) override;
    void beginHiResRendering(const QString& outputFileName, int viewId, const SDoubleRect& rect, double pixelSize,
                             double mmPixelSize, QObject* progressObject, const char* progressSlot) override;
    bool isHiResRenderingInProgress() const override;
    HiResExport* hiResExport() const { return export_.get(); }
    // Where the export learns the free memory (tests hand their own).
    void setHiResMemoryProbe(HiResExport::MemoryProbe probe) { hiResMemoryProbe = std::move(probe); }
    // Stops the layers' background threads (raster tiles), waiting for them.
    void stopBackgroundThreads();
    // The raster layer's rasters (nothing without a layer); a repaint follows. Connected
    // by pointer, not as slots: their argument types live above the renderer.
    void attachRasterProvider(const RasterProviderPtr& provider);
    void detachRasterProvider(const QString& entry);
    // One tile is painted again.
    void invalidateTile(const TileCoords& tile);

    // --- views (RendererViews.cpp) ---
    int getCurrentViewId() const;
    int getLastClickViewId() const { return lastClickViewId; }
    bool ifViewExists(int viewId) const { return m_views.contains(viewId); }
    bool isViewLinked(int viewId) const { return m_views.value(viewId)->isLinked(); }
    int getLinkedViewId(int viewId) const { return m_views.value(viewId)->getLinkViewId(); }
    QMap<int, QString> getCurrentViewportList() const;
    void cleanViewsActiveFlag();
    QImage depthMapImageOfFirstView();
    bool isStereoModeEnabled() const { return anyOfViewsIsInStereoMode; }
    void setHaircrossEnabled(bool enabled);
    QCursor cursorFor(ViewCursor cursor) const;

    // --- input (RendererInput.cpp; IFrameRenderer) ---
    bool mousePressEvent(QMouseEvent* event) override;
    bool mouseMoveEvent(QMouseEvent* event) override;
    bool mouseReleaseEvent(QMouseEvent* event) override;
    bool wheelEvent(QWheelEvent* event) override;
    bool leaveEvent(QEvent* event) override;
    // Said on the status line: the user must know the view shows more than its sections hold.
    void clipPlanesNotApplied(int applied, int notApplied) override;
    // Fills the view, viewport pixels, scene coordinates and pixel size of an event at
    // (coords.x, coords.y) in the viewport; emits the cursor text.
    void updateCoords(FunctionCoords& coords, const Viewport& viewport);
    void setCenterViewOnPoint(bool enabled) { centerViewOnPoint = enabled; }
    static QString formatCursorCoords(const CVector3d& absolute);

    // --- data sources (RendererSources.cpp) ---
    bool hasPointProviders() const { return !attachedProviders.isEmpty(); }
    // The overlay set under that name (the mission car's under "missionCar"); null when none.
    MarkerProviderPtr getVectorProvider(const QString& name) const
    {
        return name == kMissionCar ? missionCar : scanScene->vectorProvider(name);
    }

    // --- display options host ---
    void attachModelProvider(int viewId, const ModelProviderPtr& provider) override;
    void detachModelProvider(int viewId, const QString& name) override;
    ModelProviderPtr createModelProvider(const QString& name) override;

    // --- the scene's questions (RendererScene.cpp) ---
    CrossSectionShaderData crossSectionPlanes(int viewId) const override;
    bool crossSectionsBoundingBox(int viewId, SDoubleBBox& box) const override;
    bool sectionPlanesForRange(int viewId, Planes& planes) const override;
    int sectionSourceViewId() const override;
    int profileViewId() const override;
    SDoubleBBox profileBoxInProfileCoords() const override;
    SDoubleBBox profileBoxInGlobalCoords() const override;
    bool profileContainsPoint(const CVector3d& global) const override;
    CVector3d profileFromGlobal(const CVector3d& global) const override;
    void drawWithProfile(RenderingEngine& engine, int primitive, const VertexBufferPtr& buffer,
                         int count) const override;
    bool isPageEnabledForView(int viewId) const override;
    double pagePointWidth(int viewId) const override;
    double pageScale(int viewId) const override;
    bool rasterBoundingBox(SDoubleBBox& box) const override;
    bool modelBoundingBox(SDoubleBBox& box) const override;
    QVector<SDoubleBBox> serverExtents() const override;
    bool loadedCloudsBox(SDoubleBBox& box) const override;
    void displayParamsChanged() override;
    PointsReadContext pointsReadContext() const override;
    QList<const ISceneView*> views() const override;
    const ISceneView* view(int viewId) const override { return m_views.value(viewId).data(); }
    int pointSizeSlider(int viewId) const override;
    bool pointSizeAutomatic(int viewId) const override;
    int brightness(int viewId) const override;

    // --- project (RendererSettings.cpp) ---
    void writeToSettings(QSettings& settings) override;
    void readFromSettings(QSettings& settings) override;

public slots:
    void refreshTiles();
    void refreshModelBuffers();

    // Views and layout.
    void detectNewViewportsAndApplyParentSettingsToThem();
    void emitCurrentViewportList();
    void closeView(int viewId);
    void setView1() { setView(1); }
    void setView2() { setView(2); }
    void setView3() { setView(3); }
    void setView4() { setView(4); }
    void linkView1() { linkViews(getCurrentViewId(), 1); }
    void linkView2() { linkViews(getCurrentViewId(), 2); }
    void linkView3() { linkViews(getCurrentViewId(), 3); }
    void linkView4() { linkViews(getCurrentViewId(), 4); }
    void unlinkView() { unlinkView(getCurrentViewId()); }
    void unlinkView(int viewId);
    void splitViewVertical();
    void splitViewHorizontal();
    void copyCrossSection(int toViewport, int fromViewport);

    // Cameras.
    void setCameraTop() { setCameraTop(getCurrentViewId()); }
    void setCameraTop(int viewId);
    void setCameraLeft();
    void setCameraFront();
    void setCameraBottom();
    void setCameraRight(int viewId = -1);
    void setCameraBack();
    void setCameraIsometric();
    void setCameraIsometricBack();
    void setCameraFree();
    void setOrthoProjection();
    void setPerspectiveProjection();
    void setStereoProjection();
    void lockCameraRotation();
    void lockCameraRotation(int viewId);
    void unlockCameraRotation();
    void unlockCameraRotation(int viewId);
    void lockZoom();
    void unlockZoom();
    void setCameraDefinitionName(int index, const QString& newName);

    // Zooms.
    void zoomAll(int viewId);
    void zoomAll();
    // Every view to its clouds whole (a view showing none: to the whole scene).
    void zoomAllClouds();
    void zoomRectangle();
    void zoomToScale();
    void zoomToScale(double scale);
    void zoomBoundingBox(const SDoubleBBox& bbox);
    void zoomBoundingBox(const SDoubleBBox& bbox, int viewId);
    void centerOnPoint(const SVector3d& point);
    void centerOnPoint(const SVector3d& point, int viewId);

    // Data sources and switches.
    void attachPointsProvider(int viewId, PointsProviderPtr provider);
    void detachPointsProvider(int viewId, QString entry);
    void invalidateAllTiles();
    void setVectorProvider(QString name, MarkerProviderPtr vectorProvider);
    void detachVectorProvider(QString name);
    void detachMissionCarVectorProvider() { detachVectorProvider(kMissionCar); }
    // Where the mission car stands and the point behind it (local coordinates): the car
    // sign ("missionCar") is drawn there with its +z towards the point behind.
    void setMissionCarPlace(const CVector3d& car, const CVector3d& behind);
    // The frame the car sign is drawn in for a view of that pixel size: its axes (scaled so
    // that the sign keeps a readable size on the screen) and the car's place. Exact when
    // the two points coincide: the sign then points along -y.
    static CMatrix3d missionCarFrame(const CVector3d& car, const CVector3d& behind, double pixelSize);
    void updateModels(const QList<CPlane>& boundingPlanes);
    void setModelWireframe(bool enabled);
    void setLightAngle(double angle);
    void setLightAzimuth(double azimuth);
    void showSceneBoundingBox(bool visible);
    void showVexalServerBoundingBox(bool visible);
    void showSceneBoundingSphere(bool visible);
    void showCube(bool visible);
    void showAxes(bool visible);
    void refreshWMSTiles() {}

signals:
    // Relayed from the view controls by the view window.
    void crossSectionMenuRequested(QPoint pos);
    void viewMenuRequested(QPoint pos);
    void cameraMenuRequested(QPoint pos, bool rotationLocked);
    void projectionMenuRequested(QPoint pos);
    void zoomMenuRequested(QPoint pos, bool zoomLocked);
    void displayTypeMenuRequested(QPoint pos);
    void linkMenuRequested(QPoint pos);
    void displayModeMenuRequested(QPoint pos);
    void modelDisplayModeMenuRequested(QPoint pos);
    void showHiddenButtonsMenuRequested(QPoint pos, bool isViewBtnVisible, bool isCameraBtnVisible,
                                        bool isProjectionBtnVisible, bool isZoomBtnVisible,
                                        bool isLinkButtonVisible, bool isDisplayOptionsVisible,
                                        bool isModelDisplayOptionsVisible, bool isRotationLocked,
                                        bool isZoomLocked, bool isCrossSectionBtnVisible);
    // The cursor the widget shows.
    void cursorInView();
    void cursorOnBorder(BorderType border);
    void cursorOnBorder();
    void cursorOnTitleBar();
    void cursorCoordsChanged(QString text);
    void viewVisibilityChanged(QMap<int, QString> views);
    void publishPointSizeChangeRequest(int viewId, int changeFactor);
    void publishNewViewCreationInfo(int newViewId, int parentViewId);
    void hiResRenderingProgressUpdate(int progressValue);
    void emitInfoMessage(QString message);
    // A cloud whose points could not all be read for drawing, memory short: said once per
    // cloud, naming it and memory.
    void drawingShortOfMemory(QString text);
    // The cross-section settings were read from a project: the main window refreshes its
    // cross-section dock (before the sections themselves are read).
    void crossSectionSettingsRead();
    // The main window keeps its camera-lock actions in step (view swaps).
    void cameraRotationLockRequested(int viewId, bool locked);

private:
    friend class HiResExport;
    static inline const QString kMissionCar = QStringLiteral("missionCar");

    // Frame.
    void renderViewport(const Viewport& viewport, int lastEventViewportId, bool rightEye);
    // What a view draws of the layers, on the screen and in an export's tiles alike: under
    // its points, on the screen only, the web maps lowest (each tile would ask the servers
    // anew), then the rasters, the sheet's page and grid and the model; over them the
    // sections, the profile, the sheet's frame and items, and on the screen only the
    // relative-height markers (the sheet's picture holds no marker, as the scene draws none
    // of the marker layer into it: its measures are the sheet's own items).
    void drawLayersUnderPoints(View& view, bool onScreen);
    void drawLayersOverPoints(View& view, bool rightEye, bool onScreen);
    void settleView(View& view);
    void viewStoppedChanging(int viewId);
    void blockLayerRequests(bool blocked);
    void connectSplitter();

    // Views.
    ViewPtr createViewForViewportIfNotExistsYet(const Viewport& viewport);
    void setView(int id);
    void linkViews(int fromViewId, int toViewId);
    void setCamera(CameraDirection cameraDirection, const CVector3d& direction, const CVector3d& up, int viewId);
    void setProjection(CameraProjectionType projectionType);
    void removeSectionAndProfile(int viewId);

    // Input.
    bool snapToBorder(int& x, int& y) const;
    bool titleBarEvent(QMouseEvent* event, const Viewport& titleBar);
    // A press of a button whose last press had no release here (another window, a popup or
    // the window system took it): that press is ended first, so that what it began (the
    // rotation pushed by Ctrl, a border's drag) does not take this press and the ones after.
    void endPressesWithoutRelease(QMouseEvent* event);

    int feedCapacity;
    int width = 0;
    int height = 0;
    RenderingEngine* renderingEngine = nullptr;
    IViewControls* controls = nullptr;
    RendererNeighbours neighbours;
    Haircross haircross;
    std::unique_ptr<ViewportSplitter> viewportSplitter;
    std::unique_ptr<ScanScene> scanScene;
    QMap<int, ViewPtr> m_views;
    // The views' profile: the profiler's when one is installed, else none.
    class ProfileView;
    std::unique_ptr<ProfileView> profileView;
    Viewport targetViewport = Viewport::invalidViewport;
    Qt::MouseButtons openPresses; // pressed in the drawing area, their release not yet come
    bool anyOfViewsIsInStereoMode = false;
    bool isInChangeSizeMode = false;
    int idViewport1 = -1;
    int idViewport2 = -1;
    bool isVerticalMove = false;
    QSet<int> lastViewports{1};
    QSet<QString> cloudsSaidShortOfMemory; // drawingShortOfMemory() was emitted for these
    QMultiMap<int, PointsProviderPtr> attachedProviders;
    QTimer tilesRefreshingTimer;
    QTimer wheelEventTimer;
    int lastWheelEventViewId = 0;
    MarkerProviderPtr missionCar;
    std::optional<std::pair<CVector3d, CVector3d>> missionCarPlace;
    VertexBufferPtr missionCarBuffer; // the sign's triangles, made when first drawn
    int missionCarTriangles = 0;
    void drawMissionCar(RenderingEngine& engine, View& view);
    QMap<ViewCursor, QCursor> cursors;
    std::unique_ptr<HiResExport> export_;
    HiResExport::MemoryProbe hiResMemoryProbe;
    bool centerViewOnPoint = false;
    int lastClickViewId = 1;
};
