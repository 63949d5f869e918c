#pragma once
// The "Project Manager" dock: the project tree in a tree view, and the place from which the
// user adds, removes, shows, hides, inspects and exports the project's items. It dispatches
// the nodes' context-menu entries, hands the selection to the property inspectors, loads
// clouds through the conversion queue, exports them through the converter program Cindrel
// and requests histograms from the histogram program Olvenmark, both started by full path
// from the application directory. Groups are recognised by node identity, never by text.
// The window, views, dialogs and messages are reached through the services handed over at
// construction. GUI thread only.
#include "Common/BaseClass.h"
#include "Common/INotifier.h"
#include "Markers/IMarkerSink.h"
#include "Markers/MarkerToolParts.h"
#include "ProjectManager/IMarkerPanelWindow.h"
#include "ProjectManager/Tree/IMissionTreeHost.h"
#include "ProjectManager/MemoryLoadWatch.h"
#include "ProjectManager/Tree/IProjectTreeHost.h"
#include "Common/UnsavedWork.h"
#include "Settings/ProjectModel.h"
#include "Tools/OriginDecider.h"

#include <QDockWidget>
#include <QHash>
#include <QItemSelection>
#include <QModelIndexList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class CacheManagerDialog;
class CVector3d;
class IMissionPanelWindow;
class LoadMissionJob;
class Mission;
class QThread;
class photowindows;
class videowindows;
template <class T>
class sbjTrajectoryIterator;
class sbetTrajectory;
class trjTrajectory;
class CameraInfo;
class CloudConvertManager;
class CloudExportJob;
class CloudInspector;
class INotifier;
class MarkerGroupsInspector;
class MarkerGroupsProperties;
class MarkersList;
class IProjectPanelDialogs;
class IProjectPanelShell;
class IPropertyInspectorHost;
class IViewManager;
class ListEntries;
class QProcess;
class PropertyInspector;
class QTreeView;
class RasterInspector;
class SrcEntry;
class VexalServerConnectionInfo;
class WMSInspector;
class wmssourcedef;
class VexalServerConnectionInfos;
class node;
class treeModel;
class velkorEntry;
class velkorMarkersFile;

// What the panel works with. Every pointer but `conversions` and `connections` must be set.
struct ProjectPanelServices {
    IProjectPanelShell* shell = nullptr;
    INotifier* notifier = nullptr;
    IViewManager* views = nullptr;
    IPropertyInspectorHost* inspectorHost = nullptr;
    IProjectPanelDialogs* dialogs = nullptr;
    CloudConvertManager* conversions = nullptr;         // none: nothing to stop or refresh
    VexalServerConnectionInfos* connections = nullptr;  // none: the group stays empty
};

class ProjectManagerWidget : public QDockWidget,
                             public IProjectTreeHost,
                             public IMarkerSink,
                             public IMarkerPickTarget,
                             public IMissionTreeHost,
                             public IUnsavedWorkSource {
    Q_OBJECT
public:
    // Throws std::logic_error when a required service is missing.
    ProjectManagerWidget(const ProjectPanelServices& services, QWidget* parent = nullptr);
    ~ProjectManagerWidget() override;

    treeModel* model() const { return m_model; }
    QTreeView* projectView() const { return m_view; }
    CloudInspector& cloudInspector() { return *m_cloudInspector; }
    // The memory-load percentage source (the machine's by default; tests replace it).
    MemoryLoadWatch& memoryWatch() { return m_memoryWatch; }
    bool isFirstCloud() const { return isFirstLas; }

    // IProjectTreeHost
    void showEmptyPropertyInspector() override;
    void refreshCloudProperties() override;
    void missionRemoved() override;
    IMissionTreeHost* missionHost() override { return this; }

    QModelIndexList getSelectedRows() const;
    // Runs the action of a context-menu entry's text on `item`, as a chosen entry does.
    void dispatchMenuEntry(node* item, const QString& text);
    static QString getSuffixFromFilter(const QString& filter);

    // Selection, removal, visibility and zoom.
    void removeSelectedItems();
    SDoubleBBox calculateBoundBox(const QModelIndexList& rows) const;
    SDoubleBBox getSelectedBBox() const;
    bool hasAnyData() const;
    void showProperitiesDialog(node* item);
    void showExtendedProperitiesDialog(node* item);
    void addChild(node* item);
    void selectRow(const QModelIndex& index, bool value);

    // Point clouds.
    static bool canCloudLoad(const QString& fileName);
    // The user opened `fileName` again while it is listed, by any way a cloud is opened: a
    // cloud whose cache could not be built (or was found damaged again after it was built
    // again) is built once more, and the status line says so; any other is said to be listed
    // already.
    void openListedCloud(const QString& fileName);
    // QMessageBox::No when the user chose to stop, else QMessageBox::NoButton.
    int addLASFile(const QString& fileName, bool& warnError, int index, int fileNamesSize,
                   bool rememberLastDir = true);
    void setCloudChanged(const QString& fileName, bool changed);
    QPair<int, int> getLoadedClouds() const;
    // The clouds asked for by addLASFile since the project was last cleared (the command
    // line's, a project's), each once, whether they could be opened or not; and those of
    // them not loaded (yet): refused, removed, still converting, or not drawn because their
    // cache could not be built.
    QStringList askedClouds() const;
    QStringList askedCloudsNotLoaded() const;
    // Why a cloud asked for is not loaded, as its conversion, its cache or its missing file
    // said, else what it still waits for; empty only when it is loaded and drawn.
    QString whyNotLoaded(const QString& fileName) const;
    void calculateSelectedPointClouds();
    void cloudsLocationChanged();

    // Rasters and WMS sources (ProjectManagerRasters.cpp).
    // Whether the path's last suffix, in any case, is a raster's.
    static bool canRasterOpen(const QString& path);
    bool areImagesSelected() const;
    // The raster inspector's states become the views' raster display (views 1 to the
    // number of views).
    void changeIMGVisibility();
    // The WMS inspector's states become the selected source's views.
    void changeWMSVisibility();
    // Adds a source under a name not yet listed ("%1_%2" with 1, 2, ...), written back.
    void addWMS(wmssourcedef& wms);
    // One box naming the chosen rasters whose bands lack overviews.
    void warnAboutMissingOverviews(const QStringList& files);
    RasterInspector& rasterInspector() { return *m_rasterInspector; }
    WMSInspector& wmsInspector() { return *m_wmsInspector; }

    // Markers (ProjectManagerMarkers.cpp). The marker list, the user's groups and the
    // window's side of the marker tools; until they are set the Markers group stays empty.
    void setMarkers(MarkersList& list, MarkerGroupsProperties& groups, IMarkerPanelWindow& window);
    // IMarkerSink: a copy filed under its file ("Cache" for none) and group.
    bool addMarker(const Marker& marker, const QString& fileName) override;
    // Copies of all, as one batch: rows and the change announced once; groups not yet defined
    // are defined (red, width 1, names shown).
    bool addMarkersList(const QList<Marker>& markers, const QString& fileName) override;
    bool addMarker(const Marker* mk, QString fileName = QString(), bool isLong = false);
    // Makes sure the file ("Cache" for none) and its group node exist.
    bool addGroup(const QString& groupName, const QString& fileName = QString());
    // Reads one markers file; true when there were errors (the reader's text is shown).
    bool readMarkersFile(const QString& fileName);
    // The name to read a marker file by: a file already listed (by any spelling) is read again
    // in place of its row, under the row's name, once the project's question allows its
    // changes to go (its row and markers are gone then, so that nothing is doubled); none
    // when the user keeps the row.
    std::optional<QString> markerFileToRead(const QString& fileName);
    // Reads marker files as Load markers does (the menu's files and dropped ones alike): the
    // errors said once, the list sorted and the addition announced.
    void loadMarkersFiles(const QStringList& files);
    // IMarkerPickTarget
    void deleteMarker(Marker* marker) override;
    std::optional<QString> askMarkerName(const QString& current) override;
    void markerRenamed(Marker* marker) override;
    QStringList getMarkerFiles() const;
    QList<Marker*> getUnsavedMarkers() const;
    // A marker file whose markers were changed after it was read: true, with its markers as
    // they are now (the project keeps them in place of the file's).
    bool editedMarkerFile(const QString& fileName, QList<Marker*>& markers) const;
    // A marker file's markers as a project kept them after an edit, filed under the file in
    // place of reading it; the file stays edited, its change kept.
    void addEditedMarkerFile(const QString& fileName, const QList<Marker>& markers);
    // The marker files whose edits no project file holds yet, and the project written with
    // every marker as it is now.
    QStringList markerFilesWithEditsNotKept() const;
    void markerEditsKept();
    // A marker file a project lists that could not be read (missing, or not markers): it stays
    // in the project as an empty node saying why, and is read when the project is opened
    // again with the file there.
    void keepUnreadMarkerFile(const QString& fileName, const QString& reason);
    // What `action` would throw away that no file keeps yet, as the project model says.
    UnsavedWork unsavedWork(DiscardingAction action, const QString& name = QString()) const;
    // IUnsavedWorkSource: the class edits not written back, the marker changes the project
    // does not keep yet, the exports running.
    void addUnsavedWork(UnsavedWork& work) const override;
    bool holdsData() const override { return hasAnyData(); }
    // A marker file read into the tree is "a marker file" of the project.
    QString roleOfFile(const QString& path) const override;
    MarkerGroupsInspector& groupInspector() { return *m_groupInspector; }

    // The mission (ProjectManagerMissions.cpp): the application's mission and the window's
    // side; until they are set, missions are not read.
    void setMission(Mission& mission, IMissionPanelWindow& window);
    Mission* mission() const { return m_mission; }
    // Checks the file's header and coordinate system, then reads it on a thread of its own;
    // false when no load was started (a second mission, a bad header, no coordinate system).
    // Only the first seven lines are read here, each bounded: the rest is the load's.
    bool doReadMISFile(const QString& fileName);
    // A mission asked for by name (a project, the command line, a drop): as doReadMISFile,
    // and one that cannot be read keeps its row in the project, said on the Mission group.
    bool readListedMission(const QString& fileName);
    // A mission load is running.
    bool isMissionLoading() const;
    // The photos taken nearest to a point (world coordinates), with their companions, in the
    // photo windows; the car at the nearest photo; the video windows at its time (unless
    // only photos are asked for).
    void processMissionView(const CVector3d& point, const CVector3d& direction, bool processPhotosOnly = false);
    // The car at `point` looking from `previous` (world coordinates).
    void processMissionView_Update(const CVector3d& point, const CVector3d& previous, bool processPhotosOnly = false);
    sbjTrajectoryIterator<sbetTrajectory> getSbjTrajectoryIterator();
    sbjTrajectoryIterator<trjTrajectory> getTrjTrajectoryIterator();
    sbjTrajectoryIterator<CameraInfo> getVideoTrajectoryIterator();
    photowindows* getPhotoWindows() { return m_photos.get(); }
    videowindows* getVideoWindows() { return m_videos.get(); }
    // IMissionTreeHost
    void missionVisibleChanged() override;
    QWidget* mediaParent() override;
    void missionStatusError(const QString& text) override;
    void missionMessage(const QString& text) override;
    void openMissionVideo(const QString& file) override;
    void startTrajectoryPointPick() override;
    void sendViewCoords() override;

    // Export and histograms.
    // The conversion project file's bytes (UTF-8, no declaration). `output` ends in "*." and
    // a suffix for one file per input.
    static QByteArray conversionProjectXml(const QSet<quint16>& inputClasses, const QStringList& inputList,
                                           const QString& output, int inputEpsg, int outputEpsg,
                                           const QString& fileNamesExtension = QString());
    int exportsRunning() const;
    // Stops every running export (the converter removes its temporary output) and waits
    // for it.
    void stopExports();
    void generateHistograms();
    int nextHistogramRequestId() const { return requestId; }

signals:
    void deletedLas(QString fileName);
    void deletedIMG(QString fileName);
    void markerAdded();
    void setElevationRanges(double min, double range);
    void setIntensivityRanges(double min, double range);
    void pmMessage(QString text);
    void startServerDownload();
    void abortServerDownload();
    // For the main window: send a box (absolute) to every visible server connection (ask:
    // confirm first), and download the whole project of the connection of that name.
    void serverBoxRequested(SDoubleBBox box, bool ask);
    void serverDataRequested(QString connectionName);
    // Log in again with a connection's stored details (its menu's "Connect again").
    void serverReconnectRequested(QString host, QString port, QString user, QString password, QString name,
                                  QString project, QString ovNr);
    // The mission's visibility changed: the views make its overlays again (once per turn of
    // the event loop however many rows changed).
    void missionVisibilityChanged();
    void missionDeleted();

public slots:
    void on_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void exitingPM();
    void zoomToBB(const SDoubleBBox& BB);
    void clearTree();
    void checkGo();
    void selectAll(node* parent);
    void unselectAll(node* parent);
    void invertSelection(node* parent);
    void setDisplayOn();
    void setDisplayOff();

    void onCheckMemory();
    void emitElevationRanges();
    void emitIntensivityRanges();
    void convertClouds();
    void removeSelectedClouds(QModelIndexList& list);
    void removeSelectedClouds();
    void moveCloud(bool toRam);
    void openCacheManager();
    void propertiesLAS(bool showAndActivateWidget);
    void extendedPropertiesLAS();
    void setAsProjectFile(const QString& fileName);
    void addLAS();
    void addLAS(const QString& fileName, bool rememberLastDir = true);
    void addLASConverted(const QString& filename);
    void addCloudsFromCache(const QStringList& fileNames);
    void setVisibleLAS();
    void setHiddenLAS();
    void changeLASProgress(const QString& percent, const QString& lasfile);
    // The conversion of a cloud or a server download ended without its cache: its entry
    // drops its progress and says it failed, with the reason as its tool tip.
    void conversionFailed(const QString& fileName, const QString& reason);
    void removeLAS_All();
    void addIMG();
    void addIMGfile(QString fn, bool warnError);
    // For queued callers (the density-map job).
    void addIMGfileSlot(QString fname, bool warnError);
    void setVisibleIMG();
    void setHiddenIMG();
    // The raster properties dialog of each selected raster.
    void propertiesRaster();
    void propertiesRaster(bool showAndActivateWidget);
    void addWMS();
    void editWMS();
    void propertiesWMS(bool showAndActivateWidget);
    void removeIMG_All();
    void removeWMS_All();
    void removeServerDownloads_All();
    void removeVexalServerConnections_All();
    void deleteCloud(const QString& cloudName);
    void colorClassesUpdate(int paletteEntries);

    // Markers.
    void on_actionLoad_markers_triggered();
    void on_actionSave_markers_triggered();
    void on_actionSort_markers_triggered();
    void on_actionDelete_all_markers_triggered() { removeMarkers_All(); }
    // After a Yes to "Delete all Markers?".
    void removeMarkers_All();
    // Deletes the markers of the rows: every marker for the Markers group, a file's, a
    // group's or a marker's own.
    void removeSelectedMarkers(const QModelIndexList& list);
    void deleteMarkerFromList() { removeSelectedMarkers(getSelectedRows()); }
    void removeSelectedMarkers();
    // Deletes the groups among the rows, with their markers; a group no file shows any more
    // leaves the user's groups.
    void removeSelectedGroups(const QModelIndexList& list);
    // Asks for a new group's name and defines it.
    void addGroupAsked();
    // The delete and rename tools.
    void deleteMarker();
    void renameMarker();
    // Renames the marker of the current row ("Select marker to rename first" otherwise).
    void on_renameMarker_clicked();
    void renameMarkerFromList() { on_renameMarker_clicked(); }
    void placePointMarker() { placeMarker(MarkerTool::Point); }
    void placeLineMarker() { placeMarker(MarkerTool::Line); }
    void placeShapeMarker() { placeMarker(MarkerTool::Shape); }
    void placeCircleMarker() { placeMarker(MarkerTool::Circle); }
    void placeDzMarker() { placeMarker(MarkerTool::RelativeHeight); }
    void centerSelectedMarkers();
    // The marker groups inspector from the first selected group row.
    void propertiesGroup(bool showAndActivateWidget);

    // Mission files: the open dialog, and the load's two ends.
    void readMIS();
    void MISFileReady(QSharedPointer<Mission> loaded);
    void MISFileFailed(const QString& errInfo);

    // Server connections and downloads (the server binding's signals arrive here).
    void addVexalServerConnection();
    void QSConnectionParams_Received(QString connectionId, QString host, QString port, QString user, QString pwd,
                                     QString projID, QString connectionName, QString projectBBox, int ovIndex);
    void QSConnectionUI_Closed(int isOk);
    void QSLoadRanges_Received(QString connectionid, QStringList ranges);
    // The plug-in lost the connection of that id: its entry says so, and a box the reason.
    void serverConnectionLost(QString connectionId, QString reason);
    void editVexalServerConnection() {}
    void onStartDownload(QString fileName);
    void onProgressDownload(QString fileName, int percent);
    // A download that wrote no file: its row loses its progress and is listed failed, saying why.
    void onFailedDownload(QString fileName, QString reason);
    void onAddDownload(QString fileName);
    void addDownload(QString fileName);
    void changeDownloadProgress(QString precent, QString dwnfile);
    void addDownloadConverted(QString filename);
    // Opens earlier downloads chosen in the cache's "VexalServerCache" folder.
    void addSelectedFromQSCache();
    void addSrvDownloadsFromCache(QStringList fileNames);
    void setDownloadInProgress(bool val);

public:
    // Adds a connection record and node under a name not yet listed; returns that name.
    QString addVexalServerConnection(QString connectionId, QString name, QString params,
                                     const QVector<SDoubleBBox>& loadBoxes);
    // Asks to log in again with the details of the connection of that tree node.
    void reconnectServerConnection(node* item);
    // The tick of a cloud or raster just read: off when the project keeps it switched off.
    static Qt::CheckState tickOnceRead(ProjectRowKind kind, const QString& key);
    // A connection a project lists that is not open (yet): its row shows it not connected,
    // with the reason its project row gives, until it opens; "Connect again" logs in with
    // these details.
    void listServerConnectionNotOpen(const QString& name, const QString& host, const QString& port,
                                     const QString& user, const QString& password, const QString& project,
                                     const QString& ovNr);
    // The connections of a project being loaded, and its download boxes, sent once all of
    // those connections are back.
    void downloadBBoxesWhenConnected(QList<QString> conNames, QList<SDoubleBBox> boxes);
    // A server download a project lists, with the box it gave (absolute): read from its cache
    // when that is there (true), else its row stays, missing, with the box.
    bool addProjectDownload(const QString& entryName, const std::optional<SDoubleBBox>& box);
    // Asks the server binding for the plug-in's dialog (connected by the main window).
    void setServerDialogRequest(std::function<void()> request) { m_requestServerDialog = std::move(request); }
    void on_DownloadAll_clicked();

private slots:
    void on_addButton_clicked();
    void on_contextMenu(const QPoint& pos);
    void cloudInspectorValueChanged();
    void onFilterSelected(const QString& tFilter);

private:
    // A source put in the WMS dialog is the user's own: its host needs no question later.
    void acceptWmsHost(const QString& url);
    enum class Group { None, Clouds, Downloads, Rasters, Wms, Connections, Mission, Models, Markers };
    // Which group node `n` is (None for every other node).
    Group groupOf(const node* n) const;
    Group parentGroupOf(const node* n) const;
    // A file node of the Point Clouds or Server downloads group whose project row is not read
    // (waiting, converting, missing or failed).
    bool isBusyCloud(node* n) const;
    node* groupNode(Group g) const;
    // The clouds' list entry of that path, else the server downloads'.
    ListEntries& listOf(Group g) const;

    void connectContextMenu(bool on);
    // Selects or deselects every row of the level the selection operations act on.
    void selectChildren(node* parent, bool select);
    // More than ten files: those whose cache exists are added at once, ready and shown.
    void addCachedAtOnce(QStringList& files);
    // With automatic scaling, the list's elevation and intensity ranges become the active
    // ones; then the list announces its classes.
    void publishRangesOf(ListEntries& list);
    // A cloud or server download became ready: the views' first framing shows the clouds
    // whole (never a raster's extent), made at the first one ready and again at each of the
    // clouds that waited then; theOnlyCloud: it is the only one, and is framed again.
    void frameClouds(ProjectRowKind kind, const QString& completed, bool theOnlyCloud);
    // The record (owned from now on) gets its row under "Server connections", the others
    // keeping their ticks; false, the record deleted, when it cannot be listed.
    bool listConnectionRecord(VexalServerConnectionInfo* record);
    // Still waiting for or running its conversion.
    static bool isConverting(const SProjectRow& row);
    // A converted cloud or download whose origin is decided: shown, framed and said.
    void showConvertedCloud(const QString& filename);
    void showConvertedDownload(const QString& filename);
    // A cloud or download whose box lies more than 100 km from the origin in x or y is said to
    // be far from the data shown before it; the only data shown set the origin, so nothing is.
    void sayIfFarAway(const ListEntries& list, const QString& filename);
    // Runs `show` for the list's converted cloud once the origin is decided for it.
    void whenPlaced(ListEntries& list, const QString& filename, void (ProjectManagerWidget::*show)(const QString&));
    // A cloud listed while its file was missing is read, now that it is opened again.
    void readListedCloud(int row);
    void statusInfo(const QString& text, MessageLevel level);
    // The points of the cloud's classes that a view leaves out or no class list names, counted
    // off the GUI thread and said in one status line once counted.
    void sayUnshownClasses(const QString& filename);
    // A failed or stopped operation of the panel (an export, a histogram request): in a box
    // under the program's name and whole in the window's message list.
    void failureNotice(const QString& text, MessageKind kind = MessageKind::Error);
    void saveEdition(const QModelIndexList& rows);
    void infoUnderProperties();
    // Removes every child of the group, as one range (no question).
    void removeAllChildren(Group g);
    // The mission's rows are hidden before they go, so that its trajectory leaves the views.
    void removeMission();
    // Removes one cloud row: its conversion stops before its entry goes.
    void removeCloudRow(QModelIndex index);
    // Removes those rows of the cloud group, each contiguous range at once (their conversions
    // already stopped).
    void removeCloudRows(QList<int> rows);
    void stopConversion(const QString& fileName);
    enum class RasterAdded { Yes, Failed, Listed, Stop };
    // Lists the raster and reads it; a failure asks (warnError) whether to go on. Its corner
    // claims the global origin; it is shown once the origin is decided (at once, or when the
    // items opened before it have decided it: Yes). frame: the views show it whole once it is
    // placed, when it is the only data then.
    // keepUnread: asked for by name (a project, the command line), a raster that cannot be read
    // keeps its row (keepUnreadRaster); one chosen in the dialog leaves the tree.
    RasterAdded addRaster(const QString& path, bool& warnError, bool moreFiles, bool frame, bool keepUnread);
    // Places the read raster and shows it; false, with its row kept saying why, when it cannot
    // be placed.
    bool showPlacedRaster(const QString& path, const QString& withoutSystem);
    // A raster listed and not read (missing, unreadable, not placeable) keeps its row, which
    // says why; the project file keeps it. refused: of a kind the viewer does not open.
    void keepUnreadRaster(const QString& path, const QString& reason, bool refused = false);
    void showInspector(PropertyInspector& inspector, bool showAndActivate);
    // The WMS source of the last selected row; null when it indexes none.
    SrcEntry* selectedWmsSource() const;
    // Rows are leaving the tree, by whichever path: what the panel waited for on them goes
    // with them (a raster's claim to the origin is withdrawn now, as its row is deleted
    // later), and with the last cloud gone the next one frames the views again.
    void cloudRowsLeaving(const QModelIndex& group, int first, int last);
    void placeMarker(MarkerTool tool);
    // The markers of the rows (each once, in row order): the Markers group gives every
    // marker, a file its markers; groups and single markers as asked.
    QVector<Marker*> markersOfRows(const QModelIndexList& rows, bool groups, bool singles) const;
    velkorMarkersFile* markerGroupOf(const node* n) const;
    // What removing these rows takes of the markers: the Markers group every marker, a file's
    // node (and, with `groups`, a group's) its file's changes; single markers nothing.
    QVector<SDiscardPart> markerDiscardParts(const QModelIndexList& rows, bool groups) const;
    // The project's one question before the markers of these rows go; true when nothing
    // would be lost or the user said Yes.
    bool mayRemoveMarkerRows(const QModelIndexList& rows, bool groups);
    void groupInspectorChanged();
    void onExportFinished(CloudExportJob* job, int exitCode, bool crashed, const QString& errors);
    void onExportFailedToStart(CloudExportJob* job, const QString& error);
    void startHistogramProgram(const QString& requestFile);
    static QString histogramFileOf(const QString& sourcePath);

    ProjectPanelServices m_services;
    treeModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
    std::unique_ptr<CloudInspector> m_cloudInspector;
    std::unique_ptr<RasterInspector> m_rasterInspector;
    std::unique_ptr<WMSInspector> m_wmsInspector;
    std::unique_ptr<MarkerGroupsInspector> m_groupInspector;
    MarkersList* m_markerList = nullptr;
    MarkerGroupsProperties* m_markerGroups = nullptr;
    IMarkerPanelWindow* m_markerWindow = nullptr;
    std::unique_ptr<CacheManagerDialog> m_cacheManagerDialog;
    MemoryLoadWatch m_memoryWatch;
    bool isFirstLas = true;
    QString tmpFilter;
    QPointer<QProcess> histCreatorProcess;
    QString pendingHistogramRequest; // written while the program ran: started when it ends
    int requestId = 0;
    // The file a project with cameras lists next: the row it is added as keeps the project's
    // camera when it is ready instead of framing the views. Taken by the next addition.
    QString m_nextProjectFile;
    QList<CloudExportJob*> m_exports;
    // The details the plug-in reported last; dropped when they cannot be used, so that a
    // closing dialog never adds an earlier connection.
    std::unique_ptr<VexalServerConnectionInfo> lastQSConnectionInfo;
    std::function<void()> m_requestServerDialog;
    // The box of the connection reported last claims the origin; its dialog closed with OK
    // before the box was placed adds the connection once it is.
    OriginClaim m_serverBoxOrigin;
    bool m_addServerConnectionWhenPlaced = false;

    // The mission.
    void stopMissionJob();
    // What became of a mission file: its load started, it was refused with a message of its
    // own, or it was refused without one (readMIS names such files together).
    enum class MissionStart { Started, Said, Unsaid };
    MissionStart startMissionLoad(const QString& fileName);
    // The mission listed and not read keeps its row, said on the Mission group (and in a
    // box when `say`: nothing else said it).
    void keepUnreadMission(const QString& fileName, bool say);
    // The loaded mission, once the origin is decided for it.
    void showLoadedMission(QSharedPointer<Mission> loaded);
    OriginClaim m_missionOrigin; // the mission loading or loaded
    Mission* m_mission = nullptr;
    IMissionPanelWindow* m_missionWindow = nullptr;
    std::unique_ptr<photowindows> m_photos;
    std::unique_ptr<videowindows> m_videos;
    QPointer<QThread> m_missionThread;
    QPointer<LoadMissionJob> m_missionJob;
    bool m_missionVisibilityPending = false;
};
