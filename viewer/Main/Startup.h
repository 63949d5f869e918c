#pragma once
// What start-up does before the main window exists and around it: the process's names and
// directories, the user's configuration, the cache folders, the translations, the splash
// message, the command line and the log; the diagnostics and the system proxy. main()
// calls these in order; each is small enough to test alone. GUI thread only.
#include "Common/INotifier.h"
#include "Main/IMainWindowDialogs.h"
#include "Main/StartupOptions.h"

#include <QString>

class QApplication;
class QSplashScreen;
class QTranslator;

namespace Startup {

inline constexpr const char* kOrganisation = "Velkor Software";
inline constexpr const char* kApplication = "Vexal Viewer";

// The preparation before the window, in its order: names, application and user data
// directories, the user's configuration, the cache folders, the translations (installed
// when found), the splash message, the command line and the log. A command line that
// cannot be read ends the preparation there: no log and no EPSG code for this run, the
// files read before the faulty argument are still opened.
StartupOptions prepare(QApplication& app, QTranslator& program, QTranslator& qt, QSplashScreen* splash);

// Removes the temporary folders of the cache root ("VexalServerCache/Temp", "ModelsCache",
// "DelaunayCache", "DisplayCache"), and every cache when the version file is missing (then
// written again).
void clearCacheFolders(const QString& cacheRoot);

// Installs the program's and Qt's translations of the locale from `dir`; the program's
// sets appstate.usedLocale. A missing file leaves the interface in English.
void installTranslations(QApplication& app, QTranslator& program, QTranslator& qt, const QString& locale,
                         const QString& dir);

// "-l" given: logging into that file; otherwise as the configuration says. The
// application state follows (its log file name and use-log flag).
void startLogging(const QString& logFile);

// The splash screen's line: the program translator's "Program version: " (context
// "AboutDialog"), else "Version: ", then the version.
QString splashMessage(const QTranslator& program);

// Writes the library paths, Qt's paths and the image formats to the debug output.
void writeDiagnostics();

// Network access uses the system's proxies. Only their host names are written to the
// debug output, never the user or password a proxy may carry.
void useSystemProxy();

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
