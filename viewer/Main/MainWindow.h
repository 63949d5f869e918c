#pragma once
// The viewer's one top-level window. It builds and wires: the form with its menus and
// status bar, the view window with the renderer and the function stack, the seven docks,
// the tool bars and the tool dialogs, and the services object that installs every
// process-wide hook of the libraries below it. It is those libraries' window: the notifier
// (status bar and boxes), the project-load target, the conversion host, the
// coordinate-system shell, the property inspectors' host, the project panel's shell, the
// view window's shell and the target of the files named at start-up.
//
// The class is spread over files by concern: MainWindow.cpp (construction, close, saved
// state), MainWindowMenus.cpp (menus, language, tool bars, icons), MainWindowStatus.cpp
// (status bar and history), MainWindowDocks.cpp (docks, tool dialogs, accessors and the
// view-window wrappers) and MainWindowSeams.cpp (the interfaces the libraries call).
//
// GUI thread only.
#include "Common/INotifier.h"
#include "Main/IWindowEditor.h"
#include "Main/IWindowParts.h"

#include "Commands/IZoomRectTopViewSender.h"
#include "Main/StartupFiles.h"
#include "PointsConversion/IConversionHost.h"
#include "ProjectManager/IMarkerPanelWindow.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/PropertyInspectors/IPropertyInspectorHost.h"
#include "RenderingEngine/ScanScene.h"
#include "Settings/IProjectLoadTarget.h"
#include "Settings/IWindowLayout.h"
#include "Settings/ProjectModel.h"
#include "Tools/ICoordsysShell.h"
#include "Views/Window/IViewWindowShell.h"
#include "Views/Window/RenderingEngineWidget.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>
#include <optional>

class CameraDock;
class DisplayConfig;
class DisplayModeDock;
class DisplayOptions;
class IDisplayDialogs;
class IDisplayViews;
class IWholeModelLoader;
class CloudConvertManager;
class ICrossSectionManager;
class ElidedLabel;
class FailureReport;
class IMainWindowDialogs;
class IProfilerManager;
class WindowDensityMaps;
class ToolHelperWindow;
class WindowSections;
class ProjectPartWork;
class IProjectPanelDialogs;
class ModalProgressDialog;
class ProjectManagerWidget;
class PropertyInspectorWidget;
class QActionGroup;
class QComboBox;
class QLabel;
class QLabelClickable;
class QShortcut;
class QToolBar;
class Renderer;
class RendererViewFeeds;
class ShortcutMainMenu;
class ShortcutPrompts;
class VexalServerConnectionInfo;
class VexalServerConnectionInfos;
class VexalServerManager;
class ViewWindow;
class ViewerServices;
class MarkerParts;
class WindowDocument;
class WindowMarkers;
class WindowUnsavedRecord;
class WindowMissions;
class WindowMeasures;
class WindowCommandTargets;
class WindowRasters;
class ZoomToScaleDialog;
namespace Ui {
class MainWindow;
}

// What the window is built with. Every member may stay unset: the program's own parts.
struct MainWindowSetup {
    IMainWindowDialogs* dialogs = nullptr;          // the window's boxes and dialogs
    IProjectPanelDialogs* panelDialogs = nullptr;   // the project panel's
    std::optional<RenderingEngineFactory> engineFactory; // the OpenGL widget
    std::optional<SceneCapacities> capacities;      // the graphics-card probe's
    // The server plug-in without its suffix; by default "VexalPP_VexalServer" in the
    // application directory.
    QString serverPlugin;
    IDisplayDialogs* displayDialogs = nullptr; // the display docks' colour and file dialogs
    QString displaySetsFile;                    // by default the user's VexalViewer.ini
    // A run that only takes a picture (--screenshot): at exit it leaves the project it was
    // given as it was.
    bool pictureOnly = false;
    quint16 commandLinkPort = 0;                // "Send coords"; 0: the command link's port
};

class MainWindow : public QMainWindow,
                   public INotifier,
                   public IWindowLayout,
                   public IProjectLoadTarget,
                   public IConversionHost,
                   public ICoordsysShell,
                   public IPropertyInspectorHost,
                   public IProjectPanelShell,
                   public IViewWindowShell,
                   public IStartupFileTarget,
                   public IDiscardAsker {
    Q_OBJECT
public:
    // The docks handled as a group, in the order of their toggle actions.
    enum DockId { ProjectDockId, DisplayOptionsDockId, PropertyDockId, ClippingDockId, CrossDockId, DisplayModeDockId,
                  CameraDockId, DockCount };

    explicit MainWindow(const MainWindowSetup& setup = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Wiring done once after construction, before the event loop.
    void initializeConnections();
    // The window title: a non-empty text as it is; an empty one names the program, the
    // project and the active coordinate system.
    void setTitle(const QString& newTitle = QString()) override;
    // Loads a project file with its data; false when it does not exist, is no settings file
    // (said in a box) or the user kept unsaved class edits (nothing changed).
    bool LoadConfigFile(const QString& configName);
    enum class ProjectLoad { Loaded, Missing, Unreadable, Declined };
    // LoadConfigFile telling a missing or unreadable file from a question answered No.
    // `asking`: the project's question asked (File > Open project's, or a dropped project's)
    // once the file is found to be one to load, so that nothing is asked for a file refused.
    ProjectLoad loadProject(const QString& configName, DiscardingAction asking = DiscardingAction::OpenProject);
    // Opens files dropped on the window by kind: clouds, rasters, missions and (asking
    // first) a project; URLs without a local file are skipped.
    void openDroppedFiles(const QList<QUrl>& urls);
    void closeFilesPool();

    // --- accessors ---
    Renderer* getRendererPtr() const;
    // No raster tile is asked for, painted or waiting to be drawn.
    bool rastersIdle() const;
    ViewWindow* getViewWindow() const { return viewWindow; }
    CloudConvertManager& conversions() const;
    ProjectManagerWidget* getProjectMngr() const { return projectMngr; }
    PropertyInspectorWidget* GetPropertyInspectorWidget() const { return propertyInspectorDock; }
    // The docks of subsystems built later are plain docks until their classes arrive.
    QDockWidget* getDisplayOptions() const { return displayOptions; }
    QDockWidget* getClippingBoxDock() const { return clippingBdock; }
    QDockWidget* getCrossSectionDock() const { return crossDlg; }
    QDockWidget* getDisplayModeDock() const { return displayModeDock; }
    DisplayOptions* getDisplayOptionsDock() const { return displayOptionsDock; }
    DisplayModeDock* getDisplayModeEditor() const { return displayModeEditor; }
    // Hands the stored display values to the display options dock (after a load).
    void populateDisplayOptions(const DisplayConfig& config);
    // The models subsystem's preparation of a view's whole model.
    void setWholeModelLoader(IWholeModelLoader* loader);
    CameraDock* getCameraDock() const { return cameraDlg; }
    // The server binding and the project's server connections (appstate.QSCons).
    VexalServerManager* getVexalServerManager() const { return vexalManager; }
    VexalServerConnectionInfos& serverConnections() const;
    QDockWidget* dock(DockId which) const;
    // The markers' tools and placement dialogs.
    WindowMarkers* windowMarkers() const { return m_windowMarkers.get(); }
    WindowDocument* windowDocument() const { return m_document.get(); }
    // The mission, its panel part and its windows.
    WindowMissions* windowMissions() const { return m_windowMissions.get(); }
    // The distance and area tools with their result windows.
    WindowMeasures* windowMeasures() const { return m_measures.get(); }
    // Starts a marker placing tool and shows its placement dialog alone (no check for
    // clouds: the callers check).
    void startMarkerPlacement(MarkerTool tool);
    // The tool dialogs; null until their subsystems provide them.
    QDialog* getDistanceDialog() const { return distanceDialog; }
    QDialog* getAreaDialog() const { return areaDialog; }
    QDialog* getPointMarkerDialog() const { return pointMarkerDialog; }
    QDialog* getShapeMarkerDialog() const { return shapeMarkerDialog; }
    QDialog* getCircleMarkerDialog() const { return circleMarkerDialog; }
    QDialog* getDzMarkerDialog() const { return dzMarkerDialog; }
    ZoomToScaleDialog* getZoomToScaleDialog() const { return zoomToScaleDialog; }
    QDialog* getTrajectoryPointDialog() const { return trajectoryPointDialog; }
    QWidget* getFunctionStackWidget() const;
    IWindowEditor& getEditorPtr() const { return *editor; }
    // Replaces the editor stand-in (the editing subsystem's adapter).
    void setEditor(std::unique_ptr<IWindowEditor> newEditor);
    // Installs the parts of later subsystems that the actions reach; null members keep the
    // earlier ones.
    void setParts(const WindowParts& newParts);
    QToolBar* getDocumentToolBar() const { return documentToolBar; }
    QList<QToolBar*> toolBars() const;
    // Whether the window is shown maximised: no place of the last run was taken, or the one
    // taken was maximised or larger than the screen (otherwise it is shown where it was).
    bool opensMaximised() const { return !m_geometryRestored || m_placeMaximised; }
    ModalProgressDialog* getModalProgressDialog() const { return modalProgressDialog; }
    // The view window's cross sections and profile.
    ICrossSectionManager& getCrossSectionManager() const;
    IProfilerManager& getProfileManager() const;
    // The hot-keys dialog, which holds the commands and the hot keys in force.
    ShortcutMainMenu* getShortcutMainMenu() const { return shortcutMainMenu; }
    Ui::MainWindow& form() const { return *ui; }
    bool isSnapIconChecked() const;
    // The information line's history, newest first.
    const QStringList& statusHistory() const { return statusInfoMsgs; }
    QLabel* infoLine() const;

    // --- small operations ---
    // The two-state icon of a tool-bar picture: the dark set normally, the highlighted set
    // while the pointer is over it. Only the file name of `path` counts.
    static QIcon getCustomIcon(const QString& path);
    void centerViewClick();
    void snapControlClick();
    void documentActionClick(short index);
    void operationTollBarClick(const QString& text);
    void showDocumentToolBar(bool show);
    void trajectoryControlsSetEnabled(bool enabled);
    // The cross-section dock shows the application's settings again (a project was read).
    void updateCrossSectionDock();
    // One step of the cross section by the dock's direction word ("Forward", "SlowLeft", ...).
    void moveCrossSection(const QString& direction);
    void synchComboDisplayMode();
    void toggleDockWindowsIfHidden();
    QMap<int, QString> getCurrentViewportList();

    // --- view-window wrappers ---
    void ViewWindowFitAll();
    void ViewWindowRedraw(bool rebuildColorBuffers);
    void ViewWindowSetDedicatedColorToProvider(const QString& fileName, const QColor& color);
    SDoubleRect ViewWindowgetViewRange() const;
    void CrossProfileRedraw();

    // --- IFunctionShell / IViewWindowShell ---
    void lockCameraRotation(int viewId) override;
    void unlockCameraRotation(int viewId) override;
    bool areImagesSelected() const override;
    SDoubleBBox getSelectedBBox() const override;
    bool hasPointData() const override;
    bool isProfileView(int viewId) const override;
    void updateDisplayModeDock() override;
    QStringList getAutoSplits() const override;
    void applyAutoSplit(int index) override;
    void zoomToScale() override;
    void crossSectionEdited() override {}

    // --- INotifier ---
    void showStatus(const QString& text, MessageLevel level) override;
    void showMessage(MessageKind kind, const QString& title, const QString& text) override;
    void reportFailure(const QString& text) override;
    // --- IWindowLayout ---
    QByteArray windowGeometry() const override;
    QByteArray windowState() const override;
    void restoreWindowGeometry(const QByteArray& geometry) override;
    void restoreWindowState(const QByteArray& state) override;
    // --- IProjectLoadTarget ---
    void setAsProjectFile(const QString& path) override;
    void addCloudToProject(const QString& path, bool& warnError) override;
    void addImageToProject(const QString& path, bool warnError) override;
    bool readMissionFile(const QString& path) override;
    void openServerConnection(const SServerConnectionRequest& request) override;
    bool addDownloadToProject(const QString& entryName, const std::optional<SDoubleBBox>& box) override;
    void downloadBoxesWhenConnected(const QStringList& connectionNames, const QList<SDoubleBBox>& boxes) override;
    QStringList markerFiles() const override;
    QList<SProjectMarker> unsavedMarkers() const override;
    bool editedMarkerFile(const QString& path, QList<SProjectMarker>& markers) const override;
    bool readMarkersFile(const QString& path) override;
    void addEditedMarkerFile(const QString& path, const QList<SProjectMarker>& markers) override;
    void addUnsavedMarker(const SProjectMarker& marker) override;
    void markerEditsKept() override;
    void addWmsSource(wmssourcedef& definition, bool visible = true) override;
    void syncDisplayModeSelector() override { synchComboDisplayMode(); }
    // --- IConversionHost ---
    void lasConverted(const QString& fileName) override;
    void changeLASProgress(const QString& progress, const QString& fileName) override;
    void changeDownloadProgress(const QString& progress, const QString& fileName) override;
    void conversionFailed(const QString& fileName, const QString& reason) override;
    std::pair<int, int> getLoadedClouds() override;
    void cloudsLocationChanged() override;
    int cacheEditsLost(const QString& fileName) override;
    // --- ICoordsysShell ---
    bool hasMainWindow() const override { return true; }
    bool hasRenderer() const override { return getRendererPtr() != nullptr; }
    void removeAllClippingBox() override;
    void resetDocument(int viewId) override;
    void clearDocument() override;
    // --- IPropertyInspectorHost ---
    PropertyInspectorWidget* propertyInspectorWidget() override { return propertyInspectorDock; }
    // --- IProjectPanelShell ---
    void fitAllViews() override { ViewWindowFitAll(); }
    void fitViewsToClouds() override;
    void redrawViews(bool rebuildColors) override { ViewWindowRedraw(rebuildColors); }
    void startChooseViewport() override;
    void setDedicatedColorToProvider(const QString& cloudName, const QColor& color) override
    {
        ViewWindowSetDedicatedColorToProvider(cloudName, color);
    }
    // Closes the photo and video windows.
    void closeMissionWindows() override;
    void setTrajectoryControlsEnabled(bool enabled) override { trajectoryControlsSetEnabled(enabled); }
    void discardEdits(const QString& fileName) override { editor->discardEdits(fileName); }
    void saveEdits(const QString& fileName) override { editor->saveEdits(fileName); }
    int viewCount() const override;
    bool isRasterVisibleInView(int viewId) const override;
    void setRasterVisibleInView(int viewId, bool visible) override;
    void zoomAllViewsToBox(const SDoubleBBox& box) override;
    // --- IStartupFileTarget ---
    void openCloud(const QString& path, bool& warnError, int index, int count) override;
    void openImage(const QString& path, bool warnError) override;
    void openMarkersFile(const QString& path) override;
    void openMissionFile(const QString& path) override;
    bool openProject(const QString& path) override { return LoadConfigFile(path); }
    void information(const QString& title, const QString& text) override;

signals:
    void updateGLView();
    void showPhotosOnTrajectoryPoint(CVector3d position, CVector3d previousPosition, bool photosOnly);
    void cameraAngleChanged();
    void trajectoryDelete();
    void signalPublishCurrentViewportList(QMap<int, QString> views);
    void documentRemoved();
    void InitiateConnectionFromMW(QString host, QString port, QString user, QString password, QString name,
                                  QString currentProject, QString overviewNumber);
    // The window has accepted its close: start-up ends the event loop on it, whatever other
    // top-level window (a floating dock) still shows.
    void closeAccepted();

public slots:
    // --- status bar (MainWindowStatus.cpp) ---
    void statusFuncName(const QString& info) override;
    void statusMessage(const QString& info) override;
    void statusCoords(const QString& info);
    void pmMessage(const QString& info);
    void statusInfo(const QString& info, MessageLevel level);
    void statusError(const QString& info);
    void statusWarning(const QString& info);
    void statusSuccess(const QString& info);
    void statusPoints(qint64 points) override;
    void showPixelSize(const QString& info);
    void setPrevStatusPromptAndName() override;
    void trig_infoLabel();
    void errorString(const QString& err);
    void updateDebugInfo(const QMap<QString, QVariant>& info);

    // --- docks (MainWindowDocks.cpp) ---
    void toggleDockWindows(bool ignored = false);
    void tabUpProjectMngrDock(bool show) { tabUp(ProjectDockId, show); }
    void tabUpDisplayDock(bool show) { tabUp(DisplayOptionsDockId, show); }
    void tabUpPropertyInspectorDock(bool show) { tabUp(PropertyDockId, show); }
    void tabUpClippingBoxDock(bool show) { tabUp(ClippingDockId, show); }
    void tabUpCrossDock(bool show) { tabUp(CrossDockId, show); }
    void tabUpDisplayModeDock(bool show) { tabUp(DisplayModeDockId, show); }
    void tabUpCameraDock(bool show) { tabUp(CameraDockId, show); }
    void setDockWidgetOnTop(QDockWidget* widget) override;
    void viewVisibilityChanged(const QMap<int, QString>& views);
    void arrangeView() {}
    void visCameraDock(bool) {}
    void clearPCOPointer() { pcoDialog = nullptr; }

    // --- view-window wrappers ---
    void ViewWindowFitRange(int viewId, const SDoubleBBox& box);
    void changeMissionParameters();
    void changeVVectorParameters();
    void changeMarkerVisible();
    void changeCarPosition();
    void detachVectorProvider(const QString& name);
    void forceRenderingEngineRepaint();

    // --- help and language ---
    void About();
    void switchLanguage(QAction* action);

    // --- project files, cache and conversions (MainWindowProjectActions.cpp) ---
    void saveConfig();
    void saveConfigAs();
    void loadConfig();
    void exportConfig();
    void on_actionClear_Project_Data_triggered();
    void clearCache();
    void showInsufficientSpaceWindowWarning();
    void addCloud();
    void addImage();
    void addWMS();

    // --- views, tools, sections and markers (MainWindowViewActions.cpp) ---
    void splitViewHorizontal();
    void splitViewVertical();
    // The automatic layouts 0 to 7, in the order of getAutoSplits().
    void autoSplitFunc(short autoId);
    void distance3D();
    void area2D();
    void placePointMarker();
    void placeShapeMarker();
    void placeCircleMarker();
    void crossProfile();
    void brokenCrossProfile();
    void on_actionBroken_cross_triggered() { brokenCrossProfile(); }
    void defineCamera();
    void editClippingBox();
    void startAltitudePointFunction();
    void startRenameMarkerFunction();
    void on_actionDelete_all_markers_triggered();
    void deleteMarker();
    void on_actionHaircross_triggered(bool checked);
    void on_actionCenterOnPoint_triggered(bool checked);
    void on_actionSnap_control_triggered(bool checked);
    void on_actionView_perspective_triggered();
    void perspectiveToggled(bool checked);
    void showSceneBoundingBox(bool visible);
    void showSceneBoundingSphere(bool visible);
    void showModelWireframe(bool visible);
    void showCube(bool visible);
    void showAxes(bool visible);
    // The cross-section tool bar's move buttons: 's' fast (Shift), 'c' slow (Ctrl), 'n'.
    void trig_actionMoveBack(char key);
    void trig_actionMoveForw(char key);
    void trig_actionMoveLeft(char key);
    void trig_actionMoveRight(char key);
    void activated_comboDestViewCpy(int index);
    void update_comboDestViewCpy();
    void replaceActionToCrossSection();
    void replaceActionToBrokenSection();

    // --- settings, language and information (MainWindowSettingsActions.cpp) ---
    void on_action_Settings_triggered();
    void chooseCoordinateSystem();
    void optionsCloudPoint();
    void on_actionCreate_density_map_triggered();
    void on_actionHot_Keys_triggered();
    void helpIndex();
    void on_actionShow_graphic_card_information_triggered();
    void on_actionElevation_triggered();
    void zmienJezyk(const QString& languageName);
    void zmienPalete(const QString& styleName);

    // --- server (MainWindowServer.cpp) ---
    // Starts the download range tool when a connection is selected for download.
    void getVexalServerAreaDefineTrigger();
    // Requests the range from every connection selected for download; `warning` asks first.
    void getServerBoundBoxFromCommand(const SDoubleBBox& bbox, bool warning = true);
    void getServerData(const QString& connectionName);
    void showVexalServerBoundingBox(bool visible);

    // --- mission and media (MainWindowMediaActions.cpp) ---
    void processMissionView(const CVector3d& p, const CVector3d& d, bool showPhotosOnly = false);
    // A point picked with the trajectory tool (world coordinates): the photos nearest to it,
    // the car at the nearest one, the videos at its time.
    void showDataAtTrajectoryPoint(const CVector3d& point, const CVector3d& direction);
    void updateView();
    void actionShow_data_on_trajectory_point_setActive(bool active);
    void on_actionShow_data_on_trajectory_point_triggered();
    void showDataOnTrajectory();
    void playMovie();
    void showImage();
    void resetWindowsPositions();
    // Sends the last clicked view's extent seen from the top to the program listening on
    // the local command port.
    void sendViewCoords(bool triggered = false);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Once the window manager has framed the window (known by the first move, paint or
    // activation after it), a place taken before is fitted again, frame and all.
    bool event(QEvent* event) override;

private:
    // Construction steps.
    void createViewWindow(const MainWindowSetup& setup);
    void createServices();
    // The markers subsystem: its list, groups, overlay source and drawing (MainWindowMarkers.cpp).
    void createMarkers();
    void createDocument();
    void attachDocumentToPanel();
    // Its tools, dialogs and the panel's marker branch, once the panel exists.
    void createMarkerTools();
    void createMissions();
    void createMenus();
    void createStatusBar();
    void createDocks(IProjectPanelDialogs& panelDialogs, const MainWindowSetup& setup);
    void createDisplayDocks(const MainWindowSetup& setup);
    void connectDisplayDocks();
    void createToolDialogs();
    void createHotKeys();
    void removeHotKeys();
    void createLanguageMenu();
    void createToolBars();
    // The server binding, wired to the panel and the window; its action on the server bar.
    void createServerBinding(const MainWindowSetup& setup);
    // True, with a warning on the status line, when the record's connection is lost.
    bool refusedAsLost(const VexalServerConnectionInfo& record);
    void connectViewWindow();
    void connectDockToggles();
    void applyStyleSheet();
    QToolBar* addToolBarNamed(const QString& title, const char* objectName);

    // Docks.
    void tabUp(DockId which, bool show);
    bool dockWindowsAreHidden() const;
    // The eight docks of the group toggle: the seven docks and the classification dock.
    QList<QDockWidget*> toggledDocks() const;

    // Status bar.
    void setElided(ElidedLabel* label, const QString& text);
    // `notice`: a warning or an error, which a routine message does not push out of the line
    // for kNoticeHoldMs (the history takes every message).
    void showInfoLine(const QString& prefix, const QString& info, int level, bool notice);

    // Actions.
    void createMediaWindows();
    // The statistics subsystem's density maps, once the project panel exists.
    void createDensityMaps();
    // The cross sections and the profile, once the view window exists.
    void createSections();
    void connectSections();
    void connectActions();
    const WindowParts& parts() const { return m_parts; }
    // True when a cloud is attached; otherwise `message` in an information box.
    bool needsCloud(const QString& message);
    void disableSplitsWhenFull();
    void moveSection(char key, const char* fast, const char* slow, const char* normal);
    // A file chosen in a file dialog of the window; `lastDir` becomes its folder.
    QString chooseMediaFile(const QString& filter, QString& lastDir);
    // The project's one question before `action` throws away work no file keeps (the project
    // model names what); true when nothing would be lost, the action asks nothing, or the
    // user said Yes.
    bool mayDiscardWork(DiscardingAction action, const QString& name);
    // IDiscardAsker: the project's question in the window's box.
    bool askDiscard(DiscardingAction action, const QString& name, const DiscardQuestion& question) override;
    // The same for an action that replaces the whole project; on Yes the class edits of
    // every cloud are discarded with their undo history.
    bool mayDiscardProject(DiscardingAction action);
    // A file dialog of the window for one call: project files by default.
    void prepareFileDialog(QFileDialog& dialog, QFileDialog::FileMode mode, const QString& filter,
                           const QString& directory);
    // The project file chosen in a save dialog, ".qvp" added to a name without a suffix;
    // empty when cancelled.
    QString chooseProjectToWrite(QFileDialog& dialog);

    // Shut-down. The docks and tool bars as they show, into the user's settings, once: when
    // the close is accepted (before the close hides the floating docks), or when the window
    // goes without one.
    void saveWindowState();
    bool m_windowStateSaved = false;
    // The settings into the open project (or viewer.cfg), once: when the close is accepted,
    // or when the window goes without one. A failure is said in a box.
    void saveConfigurationAtExit();
    bool m_configurationSavedAtExit = false;
    bool m_pictureOnly = false;
    // The WMS hosts the user declined for the project being opened: asked once per host and
    // load, so its other sources there ask nothing more.
    QSet<QString> m_declinedWmsHosts;
    // A source switched on whose server the user has not accepted (a declined project source
    // ticked in the panel): asked now, once the tick is done; No switches it off again.
    void askForSwitchedOnWmsSource(const QString& name);
    // The question about a server not yet accepted, `what` saying who asks it for maps; true
    // for Yes, the server then kept in the user's settings.
    bool acceptWmsServer(const QString& url, const QString& what);
    void sayWmsSourceNotConnected(const QString& name, const QString& host);
    // The one way a saved place of the window is taken, from the user's settings or from a
    // project: the bytes are read (SavedWindowPlace, whatever screen they were saved on; bytes
    // that are no place change nothing), the place is fitted to the screen the window is on,
    // and applied: maximised stays or becomes maximised, and so does a place larger than the
    // screen; a smaller one is laid on the screen whole, frame and contents, at its own size.
    // False when the bytes are no place.
    bool restorePlace(const QByteArray& bytes);
    // Ends the tool at work before the project it acts on is replaced.
    void endActiveTool();
    void applyCacheBehaviour();
    void doClearCacheOperation();

    IMainWindowDialogs& dialogs() const { return *m_dialogs; }

    // Outlives the view window, whose renderer and tools call its managers.
    std::unique_ptr<WindowSections> m_sections;
    // The parts the project file holds whole (the sections and boxes, the user's cameras),
    // counted in the project's unsaved work while they differ from what it holds.
    std::vector<std::unique_ptr<ProjectPartWork>> m_partsWork;
    std::unique_ptr<IMediaWindowFactory> m_mediaWindows;
    // The density-map dialog and its jobs; stops the jobs before the parts they use go.
    std::unique_ptr<WindowDensityMaps> m_densityMaps;
    WindowParts m_parts;
    // The photo and video windows opened, in order (closed ones leave empty places), and
    // where the next photo window goes: origin, size and windows per row.
    QList<QPointer<QWidget>> photoWindows;
    QList<QPointer<QWidget>> videoWindows;
    struct PhotoArrangement {
        int x = 20, y = 60, w = 420, h = 330, perRow = 4;
    };
    PhotoArrangement photoArrangement;

    Ui::MainWindow* ui;
    std::unique_ptr<IMainWindowDialogs> m_ownDialogs;
    IMainWindowDialogs* m_dialogs = nullptr;
    std::unique_ptr<IProjectPanelDialogs> m_ownPanelDialogs;
    ViewWindow* viewWindow = nullptr;
    std::unique_ptr<ToolHelperWindow> m_toolHelper;
    std::unique_ptr<RendererViewFeeds> m_feeds;
    std::unique_ptr<ViewerServices> m_services;
    std::unique_ptr<WindowRasters> m_rasters;
    std::unique_ptr<MarkerParts> m_markers;
    std::unique_ptr<WindowMarkers> m_windowMarkers;
    std::unique_ptr<WindowUnsavedRecord> m_unsavedRecord; // after the panel and the markers
    std::unique_ptr<WindowDocument> m_document;
    std::unique_ptr<WindowMissions> m_windowMissions;
    std::unique_ptr<WindowMeasures> m_measures;
    std::unique_ptr<IWindowEditor> editor;

    ProjectManagerWidget* projectMngr = nullptr;
    QDockWidget* displayOptions = nullptr;
    PropertyInspectorWidget* propertyInspectorDock = nullptr;
    QDockWidget* clippingBdock = nullptr;
    QDockWidget* crossDlg = nullptr;
    QDockWidget* displayModeDock = nullptr;
    DisplayOptions* displayOptionsDock = nullptr;
    DisplayModeDock* displayModeEditor = nullptr;
    std::unique_ptr<IDisplayDialogs> m_ownDisplayDialogs;
    IDisplayDialogs* m_displayDialogs = nullptr; // the setup's or our own
    std::unique_ptr<IDisplayViews> m_displayViews;
    std::unique_ptr<ISettingsDialogFactory> m_settingsDialogs;
    std::unique_ptr<IWholeModelLoader> m_wholeModel;
    CameraDock* cameraDlg = nullptr;
    VexalServerManager* vexalManager = nullptr;
    ModalProgressDialog* modalProgressDialog = nullptr;
    // Whether each dock of toggledDocks() was visible when the group was hidden.
    std::array<bool, DockCount + 1> rememberedVisible{};
    std::array<bool, DockCount + 1> rememberedFront{};
    bool m_geometryRestored = false;
    bool m_placeMaximised = false; // the place last taken was maximised
    // A normal place taken before the window had its frame (a title bar and borders the window
    // manager adds once it is shown, of a size the window cannot know before): taken once more
    // when the frame is known, so that the frame lies on the screen too. Empty otherwise.
    QByteArray m_placeBeforeFrame;

    QToolBar* generalToolBar = nullptr;
    QToolBar* measureToolBar = nullptr;
    QToolBar* crossSecToolBar = nullptr;
    QToolBar* snapToolBar = nullptr;
    QToolBar* markersToolBar = nullptr;
    QToolBar* documentToolBar = nullptr;
    QToolBar* vexalServerToolbar = nullptr;
    QToolBar* editorToolBar = nullptr;
    QToolBar* pointsInfoToolBar = nullptr;
    QAction* toggleDocksAction = nullptr;
    QAction* sendCoordsAction = nullptr;
    QComboBox* comboDestViewCpy = nullptr;

    ElidedLabel* funcNameLabel = nullptr;
    ElidedLabel* messageLabel = nullptr;
    QLabelClickable* infoLabel = nullptr;
    ElidedLabel* projectManagerLabel = nullptr;
    FailureReport* failureReport = nullptr; // the failures of an opening, in one box
    QLabel* numPtsLabel = nullptr;
    ElidedLabel* coordsLabel = nullptr;
    QStringList statusInfoMsgs;
    // Long enough to read a notice of two lines; the routine messages of one load (a cloud
    // added, its point count) come within it.
    static constexpr qint64 kNoticeHoldMs = 10000;
    QElapsedTimer noticeShown; // since the line took its notice; invalid when it shows none
    QString previousStatusFuncPrompt;
    QString previousFuncName;

    QMenu* languageMenu = nullptr;
    QActionGroup* languageActionGroup = nullptr;

    QDialog* distanceDialog = nullptr;
    QDialog* areaDialog = nullptr;
    QDialog* pointMarkerDialog = nullptr;
    QDialog* shapeMarkerDialog = nullptr;
    QDialog* circleMarkerDialog = nullptr;
    QDialog* dzMarkerDialog = nullptr;
    ZoomToScaleDialog* zoomToScaleDialog = nullptr;
    QDialog* trajectoryPointDialog = nullptr;
    QPointer<QDialog> pcoDialog;
    QShortcut* escapeShortcut = nullptr;
    // The commands' targets (installed while the window stands) and the hot keys.
    std::unique_ptr<WindowCommandTargets> m_commandTargets;
    std::unique_ptr<IZoomRectTopViewSender> m_commandLink; // "Send coords"
    quint16 m_commandLinkPort = 0;
    std::unique_ptr<ShortcutPrompts> m_shortcutPrompts;
    ShortcutMainMenu* shortcutMainMenu = nullptr;
    QShortcut* backspaceShortcut = nullptr;
};
