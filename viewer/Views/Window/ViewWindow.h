#pragma once
// The widget in the middle of the main window in which the views are drawn. It owns the
// renderer, the two-level function stack of tools, the view controls (title bars and the
// overlays in each view), the user's cameras, the snapper and the drawing widget, and it is
// the function context through which every tool reaches them. It turns a tool's results
// into the signals named after the tool ("<Class>Output"), starts tools, passes view-level
// requests on to the renderer, answers the title bars' menu requests with context menus,
// and keeps the overlays of markers, missions and rasters on the views.
//
// The main window builds it, calls initializeConnections once its dialogs exist, installs
// the neighbours it has, and connects the output signals to its dialogs and docks. The class
// is spread over files by concern: ViewWindow.cpp (construction, context, tools, renderer
// slots), ViewWindowMenus.cpp (context menus, display modes, saving a view as an image) and
// ViewWindowLayers.cpp (rasters, markers, missions, lowest Z, file colours).
//
// GUI thread only.
#include "Cameras/UserCameras/CameraManagerImplementation.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/IAreaEditor.h"
#include "FunctionStack/Snapper.h"
#include "FunctionStack/TwoLevelFunctionStack.h"
#include "Models/ModelLayer.h"
#include "Models/RendererModelLayerHost.h"
#include "Renderer/Renderer.h"
#include "Views/Window/IViewControlsHost.h"
#include "Views/Window/RenderingEngineWidget.h"
#include "Views/Window/ViewControls.h"
#include "Views/Window/ViewWindowAdapters.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class IMarkerLayerSource;
class IMissionLayerSource;
class IViewWindowSections;
class IViewWindowShell;
class QMenu;
namespace Ui {
class ViewWindow;
}

enum RenderingEngineType {
    RENDERING_ENGINE_OPEN_GL = 0,                   // red/cyan anaglyph stereo
    RENDERING_ENGINE_OPEN_GL_QUAD_BUFFER_STEREO = 1,
    RENDERING_ENGINE_DIRECT_3D = 2                  // never made
};

// What the view window needs before it is built.
struct ViewWindowSetup {
    IViewWindowShell& shell;
    INotifier& notifier;
    // The scene's buffers; a view's portions hold `rendering` points.
    SceneCapacities capacities;
    RenderingEngineFactory engineFactory = makeOpenGLEngineWidget;
};

class ViewWindow : public QWidget, public FunctionContext, private IViewControlsHost {
    Q_OBJECT
public:
    // Shows a context menu at a screen position and returns when it has closed.
    using MenuRunner = std::function<void(QMenu& menu, const QPoint& globalPos)>;
    // Asks for the file a view's picture goes to: the name typed and the format chosen
    // from `formats`; false when cancelled.
    using ImageFileChooser = std::function<bool(QWidget* parent, const QStringList& formats, QString& fileName,
                                                QString& selectedFormat)>;

    explicit ViewWindow(const ViewWindowSetup& setup, QWidget* parent = nullptr);
    ~ViewWindow() override;

    // Puts the anaglyph drawing widget in place and wires the window's own parts. Once.
    void initializeConnections();
    Renderer* getRendererPtr() { return &renderer; }
    ViewControls& getViewControls() { return viewControls; }
    CameraManagerImplementation& getCameraManagerImplementation() { return cameraManager; }
    QWidget* getRenderingEngineWidget() const { return openGLWidget; }
    RenderingEngineType getRenderingEngineType() const { return renderingEngineType; }

    // Parts of subsystems built later; null (the default) leaves their stand-ins: no cross
    // sections, no profile, no page, no markers or missions.
    void setSections(IViewWindowSections* sections) { this->sections = sections; }
    // The data the overlays show, one part per subsystem; null takes the part away.
    void setMarkerLayerSource(IMarkerLayerSource* source) { markerSource = source; }
    void setMissionLayerSource(IMissionLayerSource* source) { missionSource = source; }
    void setToolParts(ICrossSectionManager* crossSections, IProfilerManager* profiler, IDocumentSheet* document);
    // The document the tools reach (null: none).
    void setDocumentSheet(IDocumentSheet* sheet) { document = sheet ? sheet : &noDocument; }
    // The point editor the selection tools hand their areas to; null: none.
    void setAreaEditor(IAreaEditor* editor) { areaEditor = editor ? editor : &noAreaEditor; }
    void setMenuRunner(MenuRunner runner) { menuRunner = std::move(runner); }
    void setImageFileChooser(ImageFileChooser chooser) { imageFileChooser = std::move(chooser); }

    // --- FunctionContext ---
    // The drawing widget's engine; valid from initializeConnections on.
    RenderingEngine& getRenderingEngine() override;
    ViewportSplitter& getViewportSplitter() override { return renderer.getViewportSplitter(); }
    FunctionStack& getFunctionStack() override { return functionStack; }
    IToolViewManager& getViewManager() override { return toolViews; }
    ICrossSectionManager& getCrossSectionManager() override { return *crossSectionPlanes; }
    ICameraManager& getCameraManager() override { return cameraManager; }
    IDocumentSheet& getDocument() override { return *document; }
    IProfilerManager& getProfilerManager() override { return *profiler; }
    CVector3d getGlobalOrigin() const override;
    // Emits the signal functionClassName + "Output" with the values; nothing for a class
    // without one.
    void setOutput(const QString& functionClassName, const FunctionOutputValues& values) override;
    IFunctionShell& getShell() override;
    INotifier& getNotifier() override { return notifier; }
    IAreaEditor& getAreaEditor() override { return *areaEditor; }

    // Operations the main window calls that have nothing to do here.
    void ApplyRedrawCrossProfile() {}
    void setComboToDisplayMode(const QString&) {}
    void closeFilesPool() {}
    SDoubleRect getViewRange() const { return SDoubleRect{0, 0, 0, 0}; }

signals:
    // Tool results, by the tool's class name.
    void MeasureDistanceFunctionOutput(FunctionOutputValues values);
    void NewPointMarkerFunctionOutput(FunctionOutputValues values);
    void NewAreaFunctionOutput(FunctionOutputValues values);
    void NewCrossSectionFunctionOutput(FunctionOutputValues values);
    void EditClippingBoxFunctionOutput(FunctionOutputValues values);
    void DzMarkerFunctionOutput(FunctionOutputValues values);
    void ZoomToScaleFunctionOutput(FunctionOutputValues values);
    void publishPointSizeChangeRequest(int viewId, int changeFactor);
    // The lowest Z of the loaded clouds, for the elevation colour scale.
    void publishMinZInformation(double minZ);
    void publishViewDisplayMode(QList<int> views, DisplayMode mode);

public slots:
    // Tools.
    void defineCamera() { functionStack.startDefineCameraFunction(); }
    void startSplitViewVerticalFunction() { functionStack.startSplitViewVerticalFunction(); }
    void startSplitViewHorizontalFunction() { functionStack.startSplitViewHorizontalFunction(); }
    void zoomToScale() { renderer.zoomToScale(); }
    // Escape and Backspace.
    void popFunction();
    void backspaceFunction();

    // Passed on to the renderer.
    void FitAll();
    // FitAll to the clouds alone: how the views are first framed.
    void FitClouds();
    void ApplyRedraw(bool rebuildColorBuffers);
    void forceRenderingEngineRepaint() { renderer.forceRenderingEngineRepaint(); }
    void lockCameraRotation(int idView) { renderer.lockCameraRotation(idView); }
    void unlockCameraRotation(int idView) { renderer.unlockCameraRotation(idView); }
    void showSceneBoundingBox(bool visible) { renderer.showSceneBoundingBox(visible); }
    void showVexalServerBoundingBox(bool visible) { renderer.showVexalServerBoundingBox(visible); }
    void showSceneBoundingSphere(bool visible) { renderer.showSceneBoundingSphere(visible); }
    void showCube(bool visible) { renderer.showCube(visible); }
    void showAxes(bool visible) { renderer.showAxes(visible); }
    void stopBackgroundThreads() { renderer.stopBackgroundThreads(); }
    // Snapping of tool points to cloud points.
    void setSnapper(bool snapActive);
    void getActiveViewsUpdate(QList<int> a_ActiveViewsList);
    // Copies the first view's depth map to the clipboard as a grey picture.
    void ZoomIn();

    // Slots other parts connect to that have nothing to do here.
    void Update() {}
    void FastUpdate() {}
    void ZoomOut() {}
    void ZoomRectangle() {}
    void Rotate() {}
    void PanMove() {}
    void NumberOfFilesChanged() {}
    void functionNone() {}
    void rotationModeChangedToDynamic() {}
    void changeDisplayMode() {}
    void perspectiveToggled(bool) {}
    void showCloudDisplayModeMenu() {}
    void showModelDisplayModeMenu() {}

    // Diagnostics.
    void keysChanged(const QSet<int>& keys);
    void testMe(QVector<int> values);

    // --- display actions (ViewWindowMenus.cpp), on the current view ---
    void changeDisplayNone() { setCloudMode(EDM_NONE); }
    void changeDisplayRgb() { setCloudMode(EDM_RGB); }
    void changeDisplayElevation() { setCloudMode(EDM_ELEVATION); }
    void changeDisplayIntensity() { setCloudMode(EDM_INTENSITY); }
    void changeDisplayClassification() { setCloudMode(EDM_CLASS); }
    void changeDisplayMix() { setCloudMode(EDM_MIX); }
    void changeDisplayDedicated() { setCloudMode(EDM_DEDICATED); }
    void changeModelDisplayNone() { setModelMode(EDM_NONE); }
    void changeModelDisplaySolid();
    void changeModelDisplayRgb() { setModelMode(EDM_RGB); }
    void changeModelDisplayElevation() { setModelMode(EDM_ELEVATION); }
    void changeModelDisplayIntensity() { setModelMode(EDM_INTENSITY); }
    void changeModelDisplayClassification() { setModelMode(EDM_CLASS); }
    void changeModelDisplayMix() { setModelMode(EDM_MIX); }
    void changeModelDisplayDedicated() { setModelMode(EDM_DEDICATED); }
    void removeCrossSectionAction();
    void resetCrossSectionAction();
    void removeProfileSectionAction();
    // Saves the current view's picture; a failed save shows an error naming the file.
    void saveAsImage();
    void set2DMode();
    void set3DMode();

    // --- data layers (ViewWindowLayers.cpp) ---
    void ChangeIMGVisibility(QString e, bool visible);
    void ChangeWMSVisibility(QString e, bool visible);
    void ChangeQSDVisibility(QString e, bool visible, bool refresh = false);
    void ChangeQSDVisibility(QStringList entries, bool visible, bool refresh = false);
    void SetMinZ(double minZ);
    void setDedicatedColorToProvider(QString fileName, QColor color);
    void ChangeMarkerVisibility();
    void ChangeMissionVisibility();
    // The mission was read or cleared: its overlays are made again.
    void MissionLoaded() { ChangeMissionVisibility(); }
    // Without trajectory controls (no mission) the car sign leaves the views.
    void trajectoryControlsSetEnabled(bool enabled);
    void DrawVVectorInMission();
    // The car sign under the one name every remover asks for.
    void DrawMissionCarSign();
    void DetachVectorProvider(QString name) { renderer.detachVectorProvider(name); }

private slots:
    // The rendering engines.
    void setOpenGLRenderEngine() { setRenderEngine(false); }
    void setOpenGLQuadBufferStereoRenderEngine() { setRenderEngine(true); }
    void setRedCyanAnaglyphStereoProjection();
    void setQuadBufferStereoProjection();

    // The title bars' menus (ViewWindowMenus.cpp), at window positions.
    void showViewMenu(const QPoint& pos);
    void showCameraMenu(const QPoint& pos, bool isRotationLocked);
    void showProjectionMenu(const QPoint& pos);
    void showZoomMenu(const QPoint& pos, bool isZoomLocked);
    void showLinkMenu(const QPoint& pos);
    void showDisplayModeMenu(const QPoint& pos);
    void showModelDisplayModeMenu(const QPoint& pos);
    void showCrossSectionMenu(const QPoint& pos);
    // Each flag: that title-bar button is hidden.
    void showInvisibleMenus(QPoint pos, bool isViewBtnHidden, bool isCameraBtnHidden, bool isProjectionBtnHidden,
                            bool isZoomBtnHidden, bool isLinkBtnHidden, bool isDisplayModeHidden,
                            bool isModelDisplayModeHidden, bool isRotationLocked, bool isZoomLocked,
                            bool isCrossSectionBtnHidden);

private:
    // --- IViewControlsHost ---
    int getNumberOfViewports() const override;
    bool viewShowsSection(int viewId) const override;
    void removeCrossSectionByViewId(int viewId) override;
    void requestFullRenderAllViews() override { renderer.requestFullRenderAllViews(false); }

    void setRenderEngine(bool quadBufferStereo);
    void connectRendererMenus();
    void connectDataLists();

    // Menus (ViewWindowMenus.cpp).
    int currentViewId() const { return renderer.getCurrentViewId(); }
    void runMenu(QMenu& menu, const QPoint& pos);
    QMenu* createViewMenu(QWidget* parent);
    QMenu* createCameraMenu(QWidget* parent, bool isRotationLocked);
    QMenu* createProjectionMenu(QWidget* parent);
    QMenu* createZoomMenu(QWidget* parent, bool isZoomLocked);
    QMenu* createLinkMenu(QWidget* parent);
    QMenu* createDisplayModeMenu(QWidget* parent);
    QMenu* createModelDisplayModeMenu(QWidget* parent);
    QMenu* createCrossSectionMenu(QWidget* parent);
    void setCloudMode(ExtndDisplayMode mode);
    void setModelMode(ExtndDisplayMode mode);
    bool currentViewShowsSection() const;

    // Overlays (ViewWindowLayers.cpp): one provider under "<prefix><view id>" on every view.
    void setOnEveryView(const QString& prefix, const MarkerProviderPtr& provider);

    Ui::ViewWindow* ui;
    IViewWindowShell& shell;
    INotifier& notifier;
    RenderingEngineFactory engineFactory;
    // The triangulated models: made once the renderer exists, destroyed after it (the
    // renderer's views hold the model providers the layer draws).
    std::unique_ptr<IModelLayerHost> modelLayerHost;
    std::unique_ptr<ModelLayer> modelLayer;
    ViewControls viewControls;
    Renderer renderer;
    TwoLevelFunctionStack functionStack;
    ToolViewManager toolViews;
    RendererFunctionStack rendererStack;
    CameraManagerImplementation cameraManager;
    Snapper snapper;
    QWidget* openGLWidget = nullptr;
    RenderingEngine* engine = nullptr;
    std::function<void(IFrameRenderer*)> setWidgetRenderer;
    RenderingEngineType renderingEngineType = RENDERING_ENGINE_OPEN_GL;

    NoCrossSections noCrossSections;
    NoProfile noProfile;
    NoDocument noDocument;
    ICrossSectionManager* crossSectionPlanes = &noCrossSections;
    IProfilerManager* profiler = &noProfile;
    IDocumentSheet* document = &noDocument;
    NoAreaEditor noAreaEditor;
    IAreaEditor* areaEditor = &noAreaEditor;
    IViewWindowSections* sections = nullptr;
    IMarkerLayerSource* markerSource = nullptr;
    IMissionLayerSource* missionSource = nullptr;
    MenuRunner menuRunner;
    ImageFileChooser imageFileChooser;
};
