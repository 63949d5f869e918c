#include "Settings/ViewerState.h"

#include "Common/SettingsTable.h"
#include "Settings/AppLocations.h"
#include "Common/DirectoryTools.h"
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

    config.setDefaultValues();
    coordInfo.Reset();
    exportTable().setDefaults(*this);
    settingsTable().setDefaults(*this);
    historyTable().setDefaults(*this);

    // The pool is sized here only; maxConvertThreads limits the conversion jobs on its own.
    QThreadPool::globalInstance()->setMaxThreadCount(3);
    QThreadPool::globalInstance()->setExpiryTimeout(3000);

    // Not kept in the file.
    precisionDzMarkers = 1;
    isPerpectiveView = false;
    hidePhotoFootprints = false;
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
