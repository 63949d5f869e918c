#include "Main/Startup.h"

#include "Common/LocalPath.h"
#include "Main/AboutDialog.h"
#include "Main/MainWindow.h"
#include "Main/StartupFiles.h"
#include "Main/Translations.h"

#include "Common/DirectoryTools.h"
#include "Common/Logging.h"
#include "Common/SettingsCopy.h"
#include "Common/StartupFile.h"
#include "GpuInfo/GraphicCardInfo.h"
#include "PointsInternal/CacheVersionFile.h"
#include "Settings/AppLocations.h"
#include "Settings/UnsavedWorkRecord.h"
#include "Settings/ViewerState.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QImageReader>
#include <QLibraryInfo>
#include <QNetworkProxyFactory>
#include <QScreen>
#include <QSplashScreen>
#include <QThread>
#include <QThreadPool>
#include <QTranslator>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <unistd.h>

namespace Startup {

void sayNeedsOpenGL(const QString& reason)
{
    std::fprintf(stderr, "VexalViewer needs OpenGL and a display: %s\n", qPrintable(reason.trimmed()));
    std::fflush(stderr);
}

PlatformStartWatch::PlatformStartWatch()
    : m_hold(std::make_unique<QtMessageHold>([](const QList<QtMessageHold::Message>& held, const QString& fatalText) {
          sayNeedsOpenGL(platformGaveUpReason(held, fatalText));
          std::_Exit(kExitNoOpenGL);
      }))
{
}

PlatformStartWatch::~PlatformStartWatch() = default;

QString PlatformStartWatch::viewsRefused(bool showsOpenGLWidgets)
{
    const QString platform = QGuiApplication::platformName();
    QString reason;
    if (!QGuiApplication::primaryScreen())
        reason = QStringLiteral("the platform \"%1\" has no screen").arg(platform);
    else if (!showsOpenGLWidgets)
        reason = QStringLiteral("the platform \"%1\" cannot show OpenGL views").arg(platform);
    if (reason.isEmpty())
        return reason;
    const QString said = platformReason(m_hold->held(), QGuiApplication::primaryScreen() ? QString() : platform);
    m_hold->dropAll();
    return said.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, said);
}

namespace {
bool isPlatformLayer(const QString& category)
{
    return category.startsWith(QLatin1String("qt.qpa."));
}
} // namespace

QString platformReason(const QList<QtMessageHold::Message>& held, const QString& platform)
{
    for (const QtMessageHold::Message& m : held)
        if (m.type == QtCriticalMsg || m.type == QtFatalMsg || (m.type == QtWarningMsg && isPlatformLayer(m.category)))
            return m.text.trimmed();
    if (platform.isEmpty())
        return {};
    const auto isPlain = [](const QtMessageHold::Message& m) {
        return m.type == QtWarningMsg && (m.category.isEmpty() || m.category == QLatin1String("default"));
    };
    const QString lastWord = platform + QLatin1Char(':');
    for (qsizetype i = held.size() - 1; i >= 0; --i) {
        if (!isPlain(held.at(i)) || !held.at(i).text.startsWith(lastWord))
            continue;
        const bool reasonBefore = i > 0 && isPlain(held.at(i - 1)) && !held.at(i - 1).text.startsWith(lastWord);
        return held.at(reasonBefore ? i - 1 : i).text.trimmed();
    }
    return {};
}

QString platformGaveUpReason(const QList<QtMessageHold::Message>& held, const QString& fatalText)
{
    const bool noPlugin = std::any_of(held.cbegin(), held.cend(), [](const QtMessageHold::Message& m) {
        return m.category == QLatin1String("qt.qpa.plugin");
    });
    const QString pluginReason = noPlugin ? platformReason(held) : QString();
    return !pluginReason.isEmpty() ? pluginReason : fatalText.section(QLatin1Char('\n'), 0, 0).trimmed();
}

StartupOptions prepare(QApplication& app, QTranslator& program, QTranslator& qt, QSplashScreen* splash,
                       const StartupOptions& parsed)
{
    StartupOptions options;
    options.files = parsed.files;
    options.screenshot = parsed.screenshot;
    // The user's files read below are refused by name when they cannot be used: that belongs
    // in the log, which the settings read here name.
    keepEarlyMessages();
    try {
        QCoreApplication::setOrganizationName(QLatin1String(kOrganisation));
        QCoreApplication::setApplicationName(QLatin1String(kApplication));
        appstate.setApplicationDirPath(QCoreApplication::applicationDirPath());
        appstate.coordInfo.setApplicationDirectory(QCoreApplication::applicationDirPath());
        appstate.prepareCacheRoot();
        appstate.setUserHomeDirPath(AppLocations::userDataLocation());
        // This viewer's record begins: a save of a project or settings file that a killed
        // viewer left half done has its copy beside the file cleared now, as a killed class
        // save's is when its cloud opens; what it lost is said once the window runs.
        for (const QString& file : UnsavedWorkRecord::ofThisViewer().begin(appstate.getUserHomeDirPath()))
            qInfo().noquote() << "cleared what an interrupted save left beside" << file;
        appstate.loadUserConfiguration();
        clearCacheFolders(appstate.getCacheDir());

        const QString locale = Translations::chooseLocale(appstate.usedLocale);
        installTranslations(app, program, qt, locale, Translations::directory(appstate.getApplicationDirPath()));
        if (splash) {
            splash->show();
            splash->showMessage(splashMessage(program), Qt::AlignRight, Qt::white);
            QCoreApplication::processEvents();
        }

        startLogging(parsed.logFile);
        options = parsed;
    } catch (const std::exception& e) {
        // The program starts all the same, without what the rest of the preparation gives.
        std::fprintf(stderr, "VexalViewer: start-up preparation stopped: %s\n", e.what());
        if (!isLogOn())
            logOff();
    }
    return options;
}

void clearCacheFolders(const QString& cacheRoot)
{
    const QDir root(cacheRoot);
    for (const char* folder : {"VexalServerCache/Temp", "ModelsCache", "DelaunayCache", "DisplayCache"}) {
        const QString path = root.filePath(QLatin1String(folder));
        if (LocalPath::exists(path))
            DirectoryTools::removeDirectory(path);
    }
    // Only what the cache itself keeps in the root goes: the root is a setting of the user
    // and may hold other files.
    CacheVersionFile::clearOutdatedCache(cacheRoot);
}

void installTranslations(QApplication& app, QTranslator& program, QTranslator& qt, const QString& locale,
                         const QString& dir)
{
    if (Translations::loadProgram(program, locale, dir)) {
        app.installTranslator(&program);
        appstate.usedLocale = locale;
    } else {
        qDebug().noquote() << "Translation file missed" << QStringLiteral("%1_%2").arg(
                                  QLatin1String(Translations::kProgramName), locale);
    }
    if (Translations::loadQt(qt, locale, dir))
        app.installTranslator(&qt);
    else
        qDebug().noquote() << "QT Translation file missed" << QStringLiteral("qt_%1").arg(locale);
}

void startLogging(const QString& logFile)
{
    // The option's name is kept with the configuration: a later start elsewhere logs to it too.
    QString name = StartupFiles::absoluteName(logFile);
    if (name.isEmpty() && appstate.useLog)
        name = appstate.logFileName;
    if (name.isEmpty()) {
        logOff();
        appstate.useLog = false;
        return;
    }
    // A pipe's open would hold the start until a reader comes, and a device (or a link to
    // one) is written into: such a log file is left alone, and the settings keep naming it.
    if (!StartupFile::mayReplace(name)) {
        std::fprintf(stderr, "VexalViewer: the log file is not used: %s; this run keeps no log.\n",
                     qPrintable(StartupFile::notReplacedText(name)));
        logOff();
        return;
    }
    setLogSettingsPlace(QStringLiteral("Tools > Settings"));
    // A file that cannot be written still takes this run's log on standard error (said once
    // when the log opens it), but it is not kept for later starts.
    const bool writable = logFileProblem(name).isEmpty();
    logOn(name);
    if (!writable)
        return;
    appstate.logFileName = name;
    appstate.useLog = true;
}

QString splashMessage(const QTranslator& program)
{
    QString text = program.translate("AboutDialog", "Program version: ");
    if (text.isEmpty())
        text = QStringLiteral("Version: ");
    return text + QStringLiteral("%1 %2").arg(QLatin1String(AboutDialog::kVersion),
                                              QLatin1String(AboutDialog::kBuildKind));
}

void writeDiagnostics()
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    qDebug() << (formats.contains("jpg") ? "jpg ok" : " jpg fail");
    qDebug() << "LIBRARIES LOADED: " << QCoreApplication::libraryPaths();
    qDebug() << "PREFIX PATH" << QLibraryInfo::path(QLibraryInfo::PrefixPath);
    qDebug() << "PLUGINS PATH" << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    qDebug() << formats.size() << " image formats supported";
    for (const QByteArray& format : formats)
        qDebug() << format;
}

void useSystemProxy()
{
    qDebug() << "Setting proxy";
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(QStringLiteral("http://www.example.com"))));
    for (const QNetworkProxy& proxy : proxies)
        qDebug() << "  hostname" << proxy.hostName();
    qDebug() << "Proxy set";
}

QStringList showWindow(MainWindow& window, const StartupOptions& options, QSplashScreen* splash, bool fillScreen)
{
    if (appstate.useDefaultCS)
        appstate.coordInfo.SetActive(appstate.defaultEPSGCode);
    // The place and size of the last run, maximised or not, else the whole screen: never the
    // restored size first and then maximised over it.
    if (fillScreen)
        window.setGeometry(window.screen()->availableGeometry());
    if (fillScreen || window.opensMaximised())
        window.showMaximized();
    else
        window.show();
    if (appstate.firstRun)
        g_gpuInfo.SetBuffersSize();
    if (splash)
        splash->finish(&window);
    QString refused = options.epsgRefused;
    if (options.epsg != 0 && appstate.coordInfo.GetDescription(options.epsg).isEmpty())
        refused = QStringLiteral("-e %1 not taken: the coordinate-system table has no EPSG %1").arg(options.epsg);
    else if (options.epsg != 0)
        appstate.coordInfo.SetActive(options.epsg);
    // Otherwise the user sees only that no system is active, without knowing why.
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "VexalViewer: %s\n", qPrintable(refused));
        window.showStatus(refused, mlWarning);
    }
    // Said in the log when it happened, before there was a status line to say it on.
    if (const QString scratch = SettingsCopy::scratchNotice(); !scratch.isEmpty())
        window.showStatus(scratch, mlWarning);
    return StartupFiles::open(options.files, window);
}

namespace {

// Threads of the platform below us, by the names the system lists them under: the display
// connection, D-Bus, the proxy lookup, GLib's loop, and the OpenGL driver's (Mesa names
// its rasterisers and its shader cache's thread, and leaves its other workers with the
// program's name).
bool isPlatformThread(const QString& name, const QString& program)
{
    static const QStringList exact = {QStringLiteral("QXcbEventQueue"), QStringLiteral("QDBusConnection"),
                                      QStringLiteral("QLibProxyWrappe"), QStringLiteral("gmain"),
                                      QStringLiteral("gdbus"), QStringLiteral("dconf worker")};
    return exact.contains(name) || name == program || name.startsWith(QLatin1String("llvmpipe-"))
        || name.contains(QLatin1String(":disk$"));
}

} // namespace

QStringList workerThreadsLeft()
{
    QStringList left;
    QThreadPool& pool = *QThreadPool::globalInstance();
    for (int i = pool.activeThreadCount(); i > 0; --i)
        left << QStringLiteral("a job of the global thread pool");
    if (left.isEmpty())
        pool.waitForDone(5000);

    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
    const QString self = QString::number(::gettid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList jobs = left;
    // A thread that was waited for may take a moment to leave the system's list.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (attempt > 0)
            QThread::msleep(100);
        left = jobs;
        for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (tid == self)
                continue;
            QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly))
                continue; // it ended meanwhile
            const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
            if (!isPlatformThread(name, program))
                left << QStringLiteral("%1 (%2)").arg(name, tid);
        }
        if (left.size() == jobs.size())
            break;
    }
    return left;
}

void DialogsNotifier::showStatus(const QString& text, MessageLevel level)
{
    qInfo().noquote() << "status" << int(level) << text;
}

void DialogsNotifier::showMessage(MessageKind kind, const QString& title, const QString& text)
{
    m_dialogs.message(nullptr, kind, title, text);
}

} // namespace Startup
