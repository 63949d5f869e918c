// The VexalViewer program: prepares the process, builds and shows the main window, opens
// the files named on the command line and runs the event loop until the window closes.
#include "Main/MainWindow.h"
#include "Main/MainWindowDialogs.h"
#include "Main/MemoryAtStart.h"
#include "Main/Startup.h"
#include "Main/StartupOptions.h"
#include "Main/UnattendedDialogs.h"
#include "Main/VexalApplication.h"
#include "Main/ViewerServices.h"
#include "Main/HangUpQuestion.h"
#include "Main/WindowScreenshot.h"

#include "Common/ClassificationLog.h"
#include "Common/GdalInput.h"
#include "Common/LocalPath.h"
#include "Common/Logging.h"
#include "classification/Calssification_Controll.h"
#include "GpuInfo/GraphicCardInfo.h"
#include "PointsInternal/PointsBufferPool.h"
#include "RenderingEngine/GL/OpenGLWidget.h"
#include "Settings/ViewerState.h"
#include "Widgets/PlainMessageBox.h"
#include "Common/LogCategories.h"
#include "fileio/InterruptCleanup.h"
#include "fileio/SafeFileWriter.h"

#include <QMessageBox>
#include <QPointer>
#include <QSplashScreen>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kExitBadArguments = 1;
constexpr int kExitOutOfMemory = 1;

QPointer<MainWindow> g_statusWindow; // GUI thread only

// What the file writer has to say on its own goes to the log with the other warnings; what
// the user should know (a folder where interrupted saves are not recovered) also to the
// status line, from whichever thread saved.
void writerNotice(SafeFileWriter::Notice kind, const std::string& text)
{
    const QString line = QString::fromUtf8(text.c_str());
    qCWarning(lcCore).noquote() << line;
    if (kind == SafeFileWriter::Notice::User && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [line] {
                if (g_statusWindow)
                    g_statusWindow->statusWarning(line);
            },
            Qt::QueuedConnection);
}

} // namespace

int main(int argc, char* argv[])
{
    MemoryAtStart::fitToLimit();
    // "--help" among the viewer's own options alone is answered before anything else: it
    // needs no display and changes nothing of the user's. An option the viewer does not have
    // may be Qt's ("-platform", "-style", "-session" from a session manager...): only the
    // application object knows, and takes its own out of the arguments.
    // The names as the system gives them, bytes of the desktop's own encoding kept (Qt's copy
    // of the arguments is UTF-8 only, and loses them).
    const auto decoded = [&argc, argv] {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list << LocalPath::fromBytes(argv[i]);
        return list;
    };
    if (const StartupOptions early = parseStartupOptions(decoded()); early.help) {
        std::printf("%s", qPrintable(startupHelpText()));
        return 0;
    }

    // Interrupted (Ctrl+C, a logout's SIGTERM), the viewer removes the temporaries of the
    // files it was replacing.
    InterruptCleanup::installHandlers();
    SafeFileWriter::setNoticeSink(writerNotice);
    // The terminal is for what the user must read: the debug lines go to the log file when
    // there is one (-l, or the settings), and nowhere otherwise unless QT_LOGGING_RULES asks.
    quietDebugLines();
    // The classification library's lines too: its warnings to the terminal, the rest to the log.
    quillant_set_message_sink(logClassificationLine);
    // The translators outlive the application object that uses them.
    QTranslator programTranslator;
    QTranslator qtTranslator;
    // Without a display Qt would abort here: the program says what it needs instead.
    auto platformWatch = std::make_unique<Startup::PlatformStartWatch>();
    VexalApplication app(argc, argv); // holds the C library's rules to C (NumberText::holdCLocale)
    // What Qt left of the command line is the viewer's.
    const StartupOptions parsed = parseStartupOptions(decoded());
    if (parsed.help) {
        std::printf("%s", qPrintable(startupHelpText()));
        return 0;
    }
    // A command line the program cannot read ends the run, as the converter's does: a script
    // asking for an option neither the viewer nor Qt has gets its answer instead of a window.
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "VexalViewer: %s\nVexalViewer --help lists the options.\n", qPrintable(parsed.error));
        return kExitBadArguments;
    }
    // Too little memory allowed for the window: said before anything is built.
    if (const QString shortage = MemoryAtStart::shortage(); !shortage.isEmpty()) {
        std::fprintf(stderr, "VexalViewer: %s\n", qPrintable(shortage));
        if (parsed.screenshot.isEmpty())
            PlainMessageBox::run(nullptr, QMessageBox::Critical, QStringLiteral("Vexal Viewer"), shortage);
        return kExitOutOfMemory;
    }
    // The views are OpenGL widgets: a platform without a screen, or one that cannot show them,
    // ends the run here, before any widget (no window to show a box in either).
    if (const QString refused = platformWatch->viewsRefused(OpenGLWidget::platformShowsOpenGLWidgets());
        !refused.isEmpty()) {
        Startup::sayNeedsOpenGL(refused);
        return Startup::kExitNoOpenGL;
    }
    platformWatch.reset();
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    QSplashScreen splash(QPixmap(QStringLiteral(":/doc/splash08-V.jpg")));

    const StartupOptions options = Startup::prepare(app, programTranslator, qtTranslator, &splash, parsed);
    ViewerServices::registerMetaTypes();

    // A run nobody watches answers its own questions and logs its boxes.
    const bool unattended = !options.screenshot.isEmpty();
    MainWindowDialogs boxes;
    UnattendedDialogs logged;
    IMainWindowDialogs& dialogs = unattended ? static_cast<IMainWindowDialogs&>(logged) : boxes;
    // A driver without OpenGL 2.1 ends the run too; the user at a screen gets the driver's box.
    if (!g_gpuInfo.IsMinimumRequired(false)) {
        Startup::sayNeedsOpenGL(QStringLiteral("no OpenGL 2.1 context can be made on the platform \"%1\"")
                                    .arg(QGuiApplication::platformName()));
        if (!unattended) {
            Startup::DialogsNotifier early(dialogs);
            g_gpuInfo.setNotifier(&early);
            g_gpuInfo.IsMinimumRequired(true);
            g_gpuInfo.setNotifier(nullptr);
        }
        return Startup::kExitOldOpenGL;
    }
    Startup::writeDiagnostics();
    Startup::useSystemProxy();

    // The views' back buffers fit the memory this session allows.
    OpenGLWidget::setBackBufferMemory(MemoryAtStart::viewBufferBytes());
    MainWindowSetup setup;
    setup.dialogs = &dialogs;
    setup.pictureOnly = unattended;
    if (unattended)
        setup.panelDialogs = &logged;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowScreenshot> screenshot;
    std::unique_ptr<HangUpQuestion> hangUp;
    int code = 1;
    try {
        window = std::make_unique<MainWindow>(setup);
        window->initializeConnections();
        g_statusWindow = window.get();
        // The loop ends with the main window, not with the last window: a floating dock is a
        // window of its own and would keep the process running with nothing but itself shown.
        QObject::connect(window.get(), &MainWindow::closeAccepted, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        const QStringList notOpened = Startup::showWindow(*window, options, &splash, unattended);
        // A closed terminal or a logout asks before unsaved work goes, as a close does.
        hangUp = std::make_unique<HangUpQuestion>(*window);

        if (unattended)
            screenshot =
                std::make_unique<WindowScreenshot>(*window, options.screenshot, notOpened);
        code = app.exec();
    } catch (const std::bad_alloc&) {
        // Short of memory as the window is built (its views reserve their buffers): said as
        // what it is, not as an abort.
        const QString text = MemoryAtStart::outOfMemoryText();
        std::fprintf(stderr, "VexalViewer: %s\n", qPrintable(text));
        if (!unattended)
            PlainMessageBox::run(nullptr, QMessageBox::Critical, QStringLiteral("Vexal Viewer"), text);
        std::_Exit(kExitOutOfMemory);
    }

    const bool pictured = screenshot && screenshot->succeeded();
    hangUp.reset();
    screenshot.reset();
    PointsBufferPool::getInstance()->releaseMemory();
    window.reset();
    int result = code;
    if (unattended) {
        const QStringList running = Startup::workerThreadsLeft();
        std::printf("VexalViewer: %d worker threads running after the window closed\n", int(running.size()));
        for (const QString& thread : running)
            std::printf("VexalViewer: still running: %s\n", qPrintable(thread));
        result = pictured && running.isEmpty() && code == 0 ? 0 : 1;
    }
    // Last: the window's rasters, markers and conversions have closed their datasets.
    GdalInput::shutDown();
    return result;
}
