#pragma once
// The one application state (`appstate`): every setting with its default, the display
// configuration, the lists of loaded data, the coordinate-system service and the working
// directories. Other parts read and change its settings directly through public fields.
// It is written to and read from viewer.cfg and project files (Save, Load).
//
// GUI thread: the state is built during static initialisation and changed only in the
// GUI thread; workers read settings and paths while they run, without a lock.
#include "Common/BaseClass.h"
#include "Common/CrossSectionSettings.h"
#include "Common/INotifier.h"
#include "Common/ProjectEntity.h"
#include "Settings/DisplayConfig.h"
#include "Settings/HostApprovals.h"
#include "Settings/ISecretStore.h"
#include "Settings/ListEntries.h"
#include "Settings/ProjectModel.h"
#include "Settings/ProjectSections.h"
#include "Settings/SrcEntries.h"
#include "Tools/CoordsysInfo.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class IProjectLoadTarget;
class IViewManager;
class IWindowLayout;
class MainWindow; // declared, never included here
class QSettings;
template <class Owner>
class SettingsTable;

class ViewerState : public QObject {
    Q_OBJECT
public:
    explicit ViewerState(const QString& config);
    ~ViewerState() override;

    // Every default, the cache root prepared, the old temporary cache removed, the global
    // thread pool sized.
    void setDefaultValues();
    // Creates the cache root (app_cache_dir) and removes what older versions left in the
    // shared temporary folder; the start-up does this once the command line is read.
    void prepareCacheRoot();

    // The settings part of the configuration and project file, each key described once with
    // its member, default, absent value and limits (the display keys are the display
    // configuration's own table). The export table is read before all other keys; the
    // history table is written only outside standalone exports. "app_cache_dir" and the
    // window's keys are handled by Save and Load themselves.
    static const SettingsTable<ViewerState>& settingsTable();
    static const SettingsTable<ViewerState>& exportTable();
    static const SettingsTable<ViewerState>& historyTable();

    void setApplicationDirPath(const QString& path) { applicationDirPath = path; }
    QString getApplicationDirPath() const { return applicationDirPath; }
    // Sets and prepares the per-user data directory: creates it and its "config" folder,
    // moves the log there and copies the missing default *.cfg, *.ini and *.cls files. The
    // WMS hosts the user accepted are read from its viewer.cfg.
    void setUserHomeDirPath(const QString& pth);
    QString getUserHomeDirPath() const { return userHomeDirPath; }
    QString getUserHomeConfDirPath() const { return userHomeDirPath + "/config/"; }
    QString getCacheDir() const { return app_cache_dir; }
    // Start-up, after setUserHomeDirPath: while the state still belongs to the bare
    // "viewer.cfg", that name becomes the user's file, which is loaded when it exists (no
    // data part); an empty colour-scheme file becomes the user's "classcolors.cls".
    void loadUserConfiguration();

    static void clearDirectory(const QString& dir);
    static bool removeDirectory(const QString& dirName);
    static QStringList scanDirForFiles(const QDir& dir, const QString& filenm);

    // Writes the settings (and with saveDataFiles the data lists) into `fn`. Returns false
    // when the file could not be written completely; the error was shown in the status
    // line and is in lastSaveError(). `standalone` exports a self-contained project
    // directory with the clouds and rasters some view shows; the status line names those
    // switched off in every view, left out. saveCache is only recorded.
    bool Save(const QString& fn, bool saveDataFiles, bool standalone, bool saveCache);
    bool Save() { return Save(config_file, false, false, false); }
    // The project under a new name `fn`: Save with the data part, written afresh (no key of a
    // file it replaces stays); the state then belongs to `fn`, unless it could not be written.
    // The same refusals and messages.
    bool SaveAs(const QString& fn);
    void Load(const QString& fn, bool loadDataFiles = false);
    void Load() { Load(config_file); }
    QString lastSaveError() const { return m_lastSaveError; }

    // tr("NewProject") while the state belongs to a viewer.cfg, else the whole project path.
    QString getProjectName() const;
    QString getMovie() const { return movie_file; }
    void setMovie(const QString& f) { movie_file = f; }
    QString getPhoto() const { return photo_file; }
    void setPhoto(const QString& f) { photo_file = f; }
    QString getMarkerSymbol() const { return MarkerSymbol; }
    void setMarkerSymbol(const QString& s) { MarkerSymbol = s; }
    QString getOriginSymbol() const { return OriginSymbol; }
    void setOriginSymbol(const QString& s) { OriginSymbol = s; }

    // The window's seams. The services object (Main/ViewerServices) installs them once the
    // window exists and removes them (null) in reverse order when it goes.
    //
    // Where the state's status lines and message boxes go. What is said while no notifier
    // is installed (static initialisation, and start-up loading the configuration before
    // the window exists) is logged and kept, in order, and said to the next notifier
    // installed.
    void setNotifier(INotifier* notifier);
    INotifier& notifier();
    struct PendingMessage {
        MessageKind kind;
        QString title;
        QString text;
    };
    // The message boxes kept for the next notifier, in order.
    QList<PendingMessage> pendingMessages() const;
    // The main window's layout; null while there is no window, and then "MW/geometry" and
    // "MW/windowState" are neither written nor restored.
    void setWindowLayout(IWindowLayout* layout) { m_windowLayout = layout; }
    // Where a project's data part goes while it is loaded and comes from when it is saved,
    // and the views that redraw after a load. Loading or saving a data part while either is
    // missing throws std::logic_error naming it.
    void setProjectLoadTarget(IProjectLoadTarget* target) { m_projectLoad = target; }
    void setViewManager(IViewManager* views) { m_views = views; }

    // Where server passwords are kept: the desktop's secret store, or this session only
    // where there is none. Tests install an in-memory store.
    ISecretStore& secrets() { return *m_secrets; }
    void setSecretStore(std::unique_ptr<ISecretStore> store);
    // The WMS hosts the user let a project's sources ask for maps (the user's own viewer.cfg;
    // a standalone export that becomes the data directory never supplies them).
    HostApprovals& wmsHosts() { return m_wmsHosts; }

    // Identity and owned objects.
    QString config_file;
    MainWindow* mw = nullptr;             // dereferenced only in Main/ and above
    DisplayConfig config;
    ListEntries LASfiles;
    ListEntries IMGfiles;
    ListEntries srvDownloads;
    SrcEntries WMSsources;
    // The project's rows of every kind with their states and waits, and the one door every
    // discard goes through; the data part is written from its rows.
    ProjectModel project;
    IMissionData* mis = nullptr;              // set by the mission subsystem
    IServerConnectionList* QSCons = nullptr;  // set by the server binding
    // Groups of the renderer and the objects it owns, written and read in this order.
    QList<ProjectEntity*> projectEntities;

    // Coordinate system, locale and logging.
    bool useDefaultCS = false;
    int defaultEPSGCode = 0;
    CoordsysInfo coordInfo;
    bool firstRun = true;
    QString usedLocale;
    bool useLog = false;
    QString logFileName;
    CrossSectionSettings crossSectionSettings;

    // Conversion, autoscale and tuning values.
    bool removeNoise = false;
    int representativeStep = 0;
    int maxConvertThreads = 0;
    int MAX_TEXTURE_SIZE = 0;
    int QUICK_TEST_POINT_CAPACITY = 0;
    int INSTANT_DRAW_BUFFER_CAPACITY = 0;
    int INITIAL_VECTOR_BUFFER_CAPACITY = 0;
    bool defaultCloudsRamCache = false;
    bool autoscaleElevation = false;
    double minPtsPercentNoise = 0.0;
    int rangeDivider = 0;
    int minPtsCountInIntensityRange = 0;
    bool drawIntensityBeyondAutoScale = false;
    int pointNoiseCounter = 0;
    int precisionDzMarkers = 0;

    // Directories and cache.
    QString app_cache_dir;
    int cacheBehaviour = 0;
    QString applicationDirPath;
    QString userHomeDirPath;
    int lowDiskSpaceGB = 0;
    bool standaloneConfiguration = false;
    bool includeCacheInProject = false;

    // WMS and mission tree.
    QString wms_cache_dir;
    int wmsCoordPrec = 0;
    double maxWMSPixelSize = 0.0;
    double minWMSPixelSize = 0.0;
    int maxDaysInCache = 0;
    int maxCacheMB = 0;
    int missionTreeTimeStep = 0;
    double missionTreeXYStep = 0.0;

    // Trajectory, media and views.
    double3 trajectoryPosition;
    double3 trajectoryPrevPosition;
    bool isPerpectiveView = false;
    bool hidePhotoFootprints = false;
    QString movie_file;
    QString photo_file;
    bool openImagesWithVideo = false;
    int cameraAngle = 0;
    QString MarkerSymbol;
    QString OriginSymbol;

    // Start directories of the file dialogs.
    QString markerLoadLastDir;
    QString markerSaveLastDir;
    QString cloudLastDir;
    QString imageLastDir;
    QString missionLastDir;
    QString configurationLastDir;
    QString viewFileLastDir;
    QString viewMoviewLastDir;

    bool mouseWheelInverted = false;
    bool mouseMoveInverted = false;

private:
    // The defaults of every field, with nothing created or removed on disk.
    void setDefaultFields();
    // Keeps what is said while no notifier is installed (see setNotifier).
    class PendingNotifier : public INotifier {
    public:
        void showStatus(const QString& text, MessageLevel level) override;
        void showMessage(MessageKind kind, const QString& title, const QString& text) override;
        // Says everything kept to `notifier`, in order, and forgets it.
        void sayTo(INotifier& notifier);
        QList<PendingMessage> messages() const;

    private:
        struct Said {
            bool box;
            MessageLevel level;
            PendingMessage message;
        };
        QList<Said> m_said;
    };

    void status(const QString& text, MessageLevel level);
    IProjectLoadTarget& projectLoadTarget() const;
    IViewManager& viewManager() const;
    void writeSettingsPart(QSettings& qs, bool standalone, const QString& confDir);
    void readSettingsPart(QSettings& qs, const QString& file, const QString& rootDir);
    // False when the export must stop (the mission copy failed).
    bool writeDataPart(QSettings& qs, bool standalone, const QString& rootDir);
    void readDataPart(QSettings& qs, const QString& file, const QString& rootDir);
    void writeServerConnections(QSettings& qs);
    void readServerConnections(QSettings& qs, QList<SDoubleBBox>& boxes);
    // The project's data files that preparing the export folder rootDir would delete.
    QStringList exportSourcesInside(const QString& rootDir) const;
    void prepareExportDirectory(const QString& fn, const QString& rootDir, const QString& confDir);
    // Copies a data file for an export; failures are collected in m_copyFailures.
    void copyForExport(const QString& from, const QString& to);
    bool save(const QString& fn, bool saveDataFiles, bool standalone, bool saveCache, bool keepEarlierKeys);
    // The user's own settings file (viewer.cfg in the user's data folder, also through a link
    // or another spelling of its path), as against a project or any other file of that name.
    bool isOwnSettingsFile(const QString& fn) const;
    // Moves the user's damaged settings file aside (said on the status line); false when it
    // is still there.
    bool setAsideOwnSettingsFile(const QString& fn);

    PendingNotifier m_pending;
    INotifier* m_notifier = nullptr;
    IWindowLayout* m_windowLayout = nullptr;
    IProjectLoadTarget* m_projectLoad = nullptr;
    IViewManager* m_views = nullptr;
    std::unique_ptr<ISecretStore> m_secrets;
    HostApprovals m_wmsHosts;
    QString m_lastSaveError;
    QStringList m_copyFailures;
    QStringList m_leftOutOfExport; // clouds and rasters no view shows, not in the export
    // Absolute paths of files whose reading was refused: never written while they are there.
    QSet<QString> m_refusedFiles;
    // The loaded project's stored origin, its claim in the opening order (before its items).
    OriginClaim m_projectOrigin;
};

// The process-wide state, built during static initialisation with "viewer.cfg".
extern ViewerState appstate;
