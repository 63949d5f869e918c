#include "Settings/ViewerState.h"

#include "Common/LocalPath.h"
#include "Common/SettingsTable.h"
#include "Settings/AppLocations.h"
#include "Common/DirectoryTools.h"
#include "Common/FileReplace.h"
#include "Settings/KeychainSecretStore.h"
#include "Settings/ListEntry.h"
#include "Settings/SessionSecretStore.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <stdexcept>

ViewerState::ViewerState(const QString& config)
    : m_secrets(std::make_unique<KeychainSecretStore>())
{
    // The program's state is built before main: it creates and removes nothing yet, so that
    // "--help" and a wrong command line leave the user's folders alone.
    setDefaultFields();
    config_file = config;
    // While no system is active, lengths are labelled in what the loaded clouds declare.
    coordInfo.setDeclaredUnits([this] {
        std::vector<std::optional<LinearUnit>> units;
        for (int i = 0; i < LASfiles.count(); ++i)
            if (const ListEntry* entry = LASfiles.getListEntry(i); entry && isCloudType(entry->getType()))
                units.push_back(entry->declaredUnit());
        return units;
    });
}

ViewerState::~ViewerState() = default;

void ViewerState::setSecretStore(std::unique_ptr<ISecretStore> store)
{
    m_secrets = store ? std::move(store) : std::make_unique<SessionSecretStore>();
}

void ViewerState::setDefaultValues()
{
    setDefaultFields();
    prepareCacheRoot();
}

void ViewerState::prepareCacheRoot()
{
    if (!QDir().mkpath(app_cache_dir)) {
        // Said before the window exists: kept until the window's notifier is installed.
        notifier().showMessage(MessageKind::Critical, tr("Critical error"),
                               tr("Unable to create point cloud cache directory!\n") + app_cache_dir);
    }
    // The cache location of older versions lies in the shared temporary directory: remove
    // only what is ours there, and follow no link.
    DirectoryTools::removeOwnedTree(AppLocations::oldTempCache());
}

void ViewerState::setDefaultFields()
{
    app_cache_dir = AppLocations::cacheRoot();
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
    m_wmsHosts.useFile(pth + QStringLiteral("/viewer.cfg"));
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
            if (!LocalPath::exists(dest) && !QFileInfo(dest).isSymLink())
                FileReplace::copyFile(f.filePath(), dest); // a default that cannot be copied stays absent
        }
    };
    copyMissing({"*.cfg", "*.ini"}, pth);
    copyMissing({"*.cls"}, confDir);
}

void ViewerState::loadUserConfiguration()
{
    if (config_file == "viewer.cfg") {
        config_file = userHomeDirPath + "/viewer.cfg";
        if (LocalPath::exists(config_file))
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

void ViewerState::setNotifier(INotifier* notifier)
{
    m_notifier = notifier;
    if (m_notifier)
        m_pending.sayTo(*m_notifier);
}

INotifier& ViewerState::notifier()
{
    return m_notifier ? *m_notifier : m_pending;
}

QList<ViewerState::PendingMessage> ViewerState::pendingMessages() const
{
    return m_pending.messages();
}

void ViewerState::status(const QString& text, MessageLevel level)
{
    notifier().showStatus(text, level);
}

IProjectLoadTarget& ViewerState::projectLoadTarget() const
{
    if (!m_projectLoad)
        throw std::logic_error("ViewerState - no project-load target installed (ViewerState::setProjectLoadTarget)");
    return *m_projectLoad;
}

IViewManager& ViewerState::viewManager() const
{
    if (!m_views)
        throw std::logic_error("ViewerState - no view manager installed (ViewerState::setViewManager)");
    return *m_views;
}

void ViewerState::PendingNotifier::showStatus(const QString& text, MessageLevel level)
{
    qInfo().noquote() << "status (kept until the window shows it):" << text;
    m_said.append({false, level, {MessageKind::Information, QString(), text}});
}

void ViewerState::PendingNotifier::showMessage(MessageKind kind, const QString& title, const QString& text)
{
    qWarning().noquote() << "message (kept until the window shows it):" << title + ":" << text;
    m_said.append({true, mlInfo, {kind, title, text}});
}

void ViewerState::PendingNotifier::sayTo(INotifier& notifier)
{
    const QList<Said> said = std::exchange(m_said, {});
    for (const Said& s : said) {
        if (s.box)
            notifier.showMessage(s.message.kind, s.message.title, s.message.text);
        else
            notifier.showStatus(s.message.text, s.level);
    }
}

QList<ViewerState::PendingMessage> ViewerState::PendingNotifier::messages() const
{
    QList<PendingMessage> boxes;
    for (const Said& s : m_said)
        if (s.box)
            boxes << s.message;
    return boxes;
}
