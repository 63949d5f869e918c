#include "Settings/ViewerState.h"

#include "Settings/AppLocations.h"
#include "Settings/DirectoryTools.h"
#include "Settings/KeychainSecretStore.h"
#include "Settings/SessionSecretStore.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

ViewerState::ViewerState(const QString& config)
    : m_secrets(std::make_unique<KeychainSecretStore>())
{
    setDefaultValues();
    config_file = config;
}

ViewerState::~ViewerState() = default;

void ViewerState::setSecretStore(std::unique_ptr<ISecretStore> store)
{
    m_secrets = store ? std::move(store) : std::make_unique<SessionSecretStore>();
}

void ViewerState::setDefaultValues()
{
    app_cache_dir = AppLocations::cacheRoot();
    if (!QDir().mkpath(app_cache_dir)) {
        // No message box may open before the application object exists: keep the
        // message until the window can show it.
        m_pending.append({tr("Critical error"),
                          tr("Unable to create point cloud cache directory!\n") + app_cache_dir});
    }
    // The cache location of older versions lies in the shared temporary directory: remove
    // only what is ours there, and follow no link.
    DirectoryTools::removeOwnedTree(AppLocations::oldTempCache());

    userHomeDirPath = AppLocations::userDataLocation();

    cacheBehaviour = 0;
    lowDiskSpaceGB = 5;
    standaloneConfiguration = false;
    includeCacheInProject = false;
    config.setDefaultValues();
    coordInfo.Reset();
    useDefaultCS = false;
    defaultEPSGCode = 0;
    firstRun = true;
    usedLocale.clear();
    removeNoise = false;
    useLog = false;
    logFileName = userHomeDirPath + "/VexalViewer.log";

    representativeStep = 10;
    maxConvertThreads = 3;
    // The pool is sized here only; maxConvertThreads limits the conversion jobs on its own.
    QThreadPool::globalInstance()->setMaxThreadCount(3);
    QThreadPool::globalInstance()->setExpiryTimeout(3000);

    MAX_TEXTURE_SIZE = 2048;
    QUICK_TEST_POINT_CAPACITY = 100000;
    INSTANT_DRAW_BUFFER_CAPACITY = 1000000;
    INITIAL_VECTOR_BUFFER_CAPACITY = 200000;
    autoscaleElevation = true;
    minPtsPercentNoise = 2.0;
    minPtsCountInIntensityRange = 1000;
    rangeDivider = 100;
    pointNoiseCounter = 100;
    defaultCloudsRamCache = false;

    wms_cache_dir = app_cache_dir + "/wms_cache/";
    wmsCoordPrec = 10;
    maxWMSPixelSize = 0.01;
    minWMSPixelSize = 500;
    maxDaysInCache = 14;
    maxCacheMB = 120;
    precisionDzMarkers = 1;
    missionTreeTimeStep = 10;
    missionTreeXYStep = 5.0;
    openImagesWithVideo = true;
    cameraAngle = 56;
    isPerpectiveView = false;
    hidePhotoFootprints = false;

    MarkerSymbol = config.markerSymbol;
    OriginSymbol = config.originSymbol;
    for (QString* dir : {&markerLoadLastDir, &markerSaveLastDir, &cloudLastDir, &imageLastDir,
                         &missionLastDir, &configurationLastDir, &viewFileLastDir,
                         &viewMoviewLastDir})
        *dir = app_cache_dir;
    mouseWheelInverted = false;
    mouseMoveInverted = false;
}

void ViewerState::setUserHomeDirPath(const QString& pth)
{
    userHomeDirPath = pth;
    const QString confDir = pth + "/config/";
    QDir().mkpath(pth);
    QDir().mkpath(confDir);
    logFileName = pth + "/VexalViewer.log";

    if (applicationDirPath.isEmpty())
        return;
    const QDir appDir(applicationDirPath);
    auto copyMissing = [&](const QStringList& patterns, const QString& target) {
        for (const QFileInfo& f : appDir.entryInfoList(patterns, QDir::Files)) {
            const QString dest = QDir(target).filePath(f.fileName());
            if (!QFileInfo::exists(dest))
                QFile::copy(f.filePath(), dest); // a default that cannot be copied stays absent
        }
    };
    copyMissing({"*.cfg", "*.ini"}, pth);
    copyMissing({"*.cls"}, confDir);
}

void ViewerState::loadUserConfiguration()
{
    if (config_file == "viewer.cfg") {
        config_file = userHomeDirPath + "/viewer.cfg";
        if (QFileInfo::exists(config_file))
            Load();
    }
    if (config.colorSchemeFile.isEmpty())
        config.colorSchemeFile = getUserHomeConfDirPath() + "/classcolors.cls";
}

void ViewerState::clearDirectory(const QString& dir)
{
    DirectoryTools::clearDirectory(dir);
}

bool ViewerState::removeDirectory(const QString& dirName)
{
    return DirectoryTools::removeDirectory(dirName);
}

QStringList ViewerState::scanDirForFiles(const QDir& dir, const QString& filenm)
{
    return DirectoryTools::scanDirForFiles(dir, filenm);
}

QString ViewerState::getProjectName() const
{
    if (QFileInfo(config_file).fileName() == "viewer.cfg")
        return tr("NewProject");
    return config_file;
}

void ViewerState::showPendingMessages()
{
    if (!shell)
        return;
    const QList<PendingMessage> pending = std::exchange(m_pending, {});
    for (const PendingMessage& m : pending)
        shell->showMessage(ShellMessageKind::Critical, m.title, m.text);
}

void ViewerState::status(const QString& text, MessageLevel level)
{
    if (shell)
        shell->showStatus(text, level);
}
