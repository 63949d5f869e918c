#pragma once
// What start-up does before the main window exists and around it: the process's names and
// directories, the user's configuration, the cache folders, the translations, the splash
// message, the command line and the log; the diagnostics and the system proxy. main()
// calls these in order; each is small enough to test alone. GUI thread only.
#include "Common/INotifier.h"
#include "Common/QtMessageHold.h"
#include "Main/IMainWindowDialogs.h"
#include "Main/StartupOptions.h"

#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class QApplication;
class QSplashScreen;
class QTranslator;

namespace Startup {

inline constexpr const char* kOrganisation = "Velkor Software";
inline constexpr const char* kApplication = "Vexal Viewer";

// How the program ends when it cannot show its views: exit code 1 where the platform has
// no screen or cannot show OpenGL widgets (no display, "-platform offscreen", "minimal",
// "vnc", "vkkhrdisplay", "linuxfb" without a framebuffer), -1 (255 to the shell) where the
// driver lacks OpenGL 2.1, so that a script tells the two apart and from an unknown option
// (1 too, but said otherwise); and this one line on standard error, "VexalViewer needs
// OpenGL and a display: " and `reason`.
inline constexpr int kExitNoOpenGL = 1;
inline constexpr int kExitOldOpenGL = -1;
void sayNeedsOpenGL(const QString& reason);

// Lives while the application object connects to the display. Qt's messages of that time
// are held, and given out as usual once the connection is made; when Qt gives up instead
// (no display, no platform plug-in it can load) the program ends there with kExitNoOpenGL
// and the line of sayNeedsOpenGL, with the reason of platformGaveUpReason, instead of Qt's
// abort. One at a time, in the main thread, before any other thread runs.
class PlatformStartWatch {
public:
    PlatformStartWatch();
    ~PlatformStartWatch();

    // Once the application object is made, before any widget (the splash screen asks its
    // screen where it goes, and there may be none): why the platform cannot show the views,
    // or empty when it can. `showsOpenGLWidgets`: the platform's own answer. With a reason,
    // the messages Qt said meanwhile are dropped; the reason holds the platform's own
    // (platformReason), where it gave one.
    QString viewsRefused(bool showsOpenGLWidgets);

private:
    std::unique_ptr<QtMessageHold> m_hold;
};

// Why the platform fails, in Qt's words, from the messages held while it started: the first
// error said, or the first warning of Qt's platform layer (the "qt.qpa" categories, under
// which the platform plug-ins and their loader say why they fail); empty when there is none.
// Other warnings are no reason: a plug-in's remarks ("Opened display 0x..."), QStandardPaths
// on the runtime folder. With `platform` (the plug-in's name, for a platform that came up
// without a screen), a plug-in that says its screen failed in plain warnings (linuxfb:
// "Unable to figure out framebuffer device. Specify it manually.", then "linuxfb: Failed to
// initialize screen") is heard too, where nothing above was said: the plain warning just
// before its last word naming it (that word, "<platform>: ...", when none precedes it).
QString platformReason(const QList<QtMessageHold::Message>& held, const QString& platform = QString());

// Why Qt gave up starting the platform, `fatalText` being its last word: that word's first
// line, which the platform plug-in says; but where no plug-in could be loaded (the loader said
// so under "qt.qpa.plugin"), Qt's last word is only that no plug-in could be started, and the
// plug-in's reason (platformReason: no display, no such plug-in) stands in its place.
QString platformGaveUpReason(const QList<QtMessageHold::Message>& held, const QString& fatalText);

// The preparation before the window, in its order: names, application and user data
// directories, the user's configuration, the cache folders, the translations (installed
// when found), the splash message, the command line and the log. What the preparation says
// before the log is opened (a settings file refused) is written to the log first. An
// exception on the way ends the preparation there (said on standard error): no log and no
// EPSG code for this run; the program starts all the same. `options`: the command line,
// parsed (without error) before the application object existed. Returns them as they apply
// to this run.
StartupOptions prepare(QApplication& app, QTranslator& program, QTranslator& qt, QSplashScreen* splash,
                       const StartupOptions& options);

// Removes the temporary folders of the cache root ("VexalServerCache/Temp", "ModelsCache",
// "DelaunayCache", "DisplayCache"), and every cache when the version file is missing (then
// written again).
void clearCacheFolders(const QString& cacheRoot);

// Installs the program's and Qt's translations of the locale from `dir`; the program's
// sets appstate.usedLocale. A missing file leaves the interface in English.
void installTranslations(QApplication& app, QTranslator& program, QTranslator& qt, const QString& locale,
                         const QString& dir);

// "-l" given: logging into that file; otherwise as the configuration says. The
// application state follows (its log file name and use-log flag). A log file that is a
// pipe, a device or a folder (or a link to one) is refused on standard error, left as it
// is, and the run keeps no log; the application state keeps its settings. The messages
// kept since keepEarlyMessages() go to the log first, or are dropped.
void startLogging(const QString& logFile);

// The splash screen's line: the program translator's "Program version: " (context
// "AboutDialog"), else "Version: ", then the version.
QString splashMessage(const QTranslator& program);

// Writes the library paths, Qt's paths and the image formats to the debug output.
void writeDiagnostics();

// Network access uses the system's proxies. Only their host names are written to the
// debug output, never the user or password a proxy may carry.
void useSystemProxy();

// Shows the wired window and opens what the command line names, in this order: the
// configured default coordinate system made active, the window shown maximised (over the
// whole screen when `fillScreen`: a virtual display has no window manager to maximise it),
// the graphics card's buffer sizes on the first run, the splash screen closed, the
// command line's EPSG code made active in place of the default, then the files in order.
// An EPSG code that is not taken (not four digits, or unknown to the table) leaves the
// active system as it was, and is said on standard error and in the status line.
// Gives back what could not be opened (StartupFiles::open).
QStringList showWindow(MainWindow& window, const StartupOptions& options, QSplashScreen* splash,
                       bool fillScreen = false);

// The worker threads still alive, by name and thread id: jobs running on the global pool,
// then every other thread the system still lists but those of the platform (the display
// connection, D-Bus, the proxy lookup, the OpenGL driver's workers, which carry the
// program's own name). Qt names a QThread by its object name or "QThread", the pool's
// threads "Thread (pooled)"; a std::thread started by one of those carries its name. The
// pool's idle threads are let go first when no job runs. Empty when all were stopped and
// waited for. Linux (/proc). GUI thread only, once the window is gone.
QStringList workerThreadsLeft();

// The notifier of start-up before the window exists (the graphics-card check): boxes
// without a parent, status lines to the debug output.
class DialogsNotifier : public INotifier {
public:
    explicit DialogsNotifier(IMainWindowDialogs& dialogs) : m_dialogs(dialogs) {}
    void showStatus(const QString& text, MessageLevel level) override;
    void showMessage(MessageKind kind, const QString& title, const QString& text) override;

private:
    IMainWindowDialogs& m_dialogs;
};

} // namespace Startup
