// Start-up without a window: the command line with its EPSG rule and parse errors, the
// files dispatched by kind, the cache folders, the log, the translations and the splash
// line, the system proxy in the debug output, the census of worker threads left; and
// through the real window: the window shown with the default coordinate system and the
// command line's EPSG code, and the start-up files, where a project's server connection
// reaches the server binding and never the log.
#include "MainWindowTestSupport.h"

#include "Main/Startup.h"
#include "Main/StartupFiles.h"
#include "Main/StartupOptions.h"
#include "Main/Translations.h"

#include "Common/Logging.h"
#include "PointsConversion/DataFileFactory.h"
#include "PointsInternal/CacheVersionFile.h"
#include "Settings/ListEntry.h"
#include "support/HostileFiles.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <pthread.h>
#include <thread>

using ::testing::ElementsAre;

namespace {

struct CommandLine {
    const char* name;
    QStringList arguments;
    QStringList files;
    QString log;
    int epsg;
    bool error;
};

const CommandLine kCommandLines[] = {
    {"Nothing", {}, {}, {}, 0, false},
    {"FilesInOrder", {"b.las", "a.laz", "p.qvp"}, {"b.las", "a.laz", "p.qvp"}, {}, 0, false},
    {"EpsgShort", {"-e", "2180"}, {}, {}, 2180, false},
    {"EpsgLongWithEquals", {"--epsg=2180", "x.las"}, {"x.las"}, {}, 2180, false},
    {"EpsgFiveDigits", {"-e", "21800"}, {}, {}, 0, false},
    {"EpsgThreeDigits", {"-e", "218"}, {}, {}, 0, false},
    {"EpsgLetters", {"-e", "abcd"}, {}, {}, 0, false},
    {"EpsgSigned", {"-e", "-218"}, {}, {}, 0, false},
    {"LogShortSeparate", {"-l", "run.log", "x.las"}, {"x.las"}, "run.log", 0, false},
    {"LogLongWithEquals", {"--log=run.log"}, {}, "run.log", 0, false},
    {"ADoubleDashEndsTheOptions", {"x.las", "--", "-e", "2180"}, {"x.las", "-e", "2180"}, {}, 0, false},
    {"ADashedFileAfterADoubleDash", {"-e", "2180", "--", "-site.las"}, {"-site.las"}, {}, 2180, false},
    // A command line that cannot be read gives nothing to start with: the program ends.
    {"UnknownOption", {"a.las", "-x", "b.las", "-e", "2180"}, {}, {}, 0, true},
    {"AnOptionTheViewerDoesNotHave", {"--version"}, {}, {}, 0, true},
    {"OptionWithoutValue", {"a.las", "-l"}, {}, {}, 0, true},
};

class StartupCommandLine : public ::testing::TestWithParam<CommandLine> {};

// Records what the files of the command line become.
class RecordingFileTarget : public IStartupFileTarget {
public:
    void openCloud(const QString& path, bool& warnError, int index, int count) override
    {
        calls << QStringLiteral("cloud %1 %2/%3 %4").arg(path).arg(index).arg(count).arg(warnError);
        warnError = false; // as the panel does after "Yes to all"
    }
    void openImage(const QString& path, bool warnError) override
    {
        calls << QStringLiteral("image %1 %2").arg(path).arg(warnError);
    }
    void openMarkersFile(const QString& path) override { calls << "markers " + path; }
    void openMissionFile(const QString& path) override { calls << "mission " + path; }
    bool openProject(const QString& path) override
    {
        calls << "project " + path;
        return projectLoads;
    }
    void information(const QString& title, const QString& text) override { calls << title + ": " + text; }
    void showStatus(const QString& text, MessageLevel) override { calls << "status " + text; }

    QStringList calls;
    bool projectLoads = true;
};

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

TEST_P(StartupCommandLine, FilesLogAndEpsg)
{
    const CommandLine& c = GetParam();
    const StartupOptions o = parseStartupOptions(QStringList{"VexalViewer"} + c.arguments);
    EXPECT_EQ(o.files, c.files);
    EXPECT_EQ(o.logFile, c.log);
    EXPECT_EQ(o.epsg, c.epsg);
    EXPECT_EQ(!o.error.isEmpty(), c.error) << o.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(All, StartupCommandLine, ::testing::ValuesIn(kCommandLines),
                         [](const auto& i) { return std::string(i.param.name); });

// A code the option does not take is named with the reason: the user would otherwise see
// only that no system is active.
TEST(StartupOptions, AnEpsgCodeNotTakenIsNamedWithTheReason)
{
    const struct {
        const char* value;
        const char* refusal; // empty: taken
    } cases[] = {
        {"2180", ""},
        {"32633", "-e 32633 not taken: the option takes four-digit EPSG codes only"},
        {"218", "-e 218 not taken: the option takes four-digit EPSG codes only"},
        {"abcd", "-e abcd not taken: the option takes four-digit EPSG codes only"},
        {"0000", "-e 0000 not taken: no coordinate system has the code 0"},
    };
    for (const auto& c : cases) {
        const StartupOptions o = parseStartupOptions({"VexalViewer", QStringLiteral("--epsg=%1").arg(c.value)});
        if (*c.refusal == 0)
            EXPECT_TRUE(o.epsgRefused.isEmpty()) << c.value;
        else
            EXPECT_EQ(o.epsgRefused, QString::fromUtf8(c.refusal));
    }
    EXPECT_TRUE(parseStartupOptions({"VexalViewer", "a.las"}).epsgRefused.isEmpty()) << "no option, nothing said";
    // The help says which codes are taken.
    EXPECT_TRUE(startupHelpText().contains("EPSG code of four digits")) << startupHelpText().toStdString();
}

TEST(StartupOptions, OursAreMarkedInTheHelp)
{
    const StartupOptions o = parseStartupOptions({"VexalViewer", "--screenshot", "shot.png", "a.las"});
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_EQ(o.files, QStringList{"a.las"});
    const QString help = startupHelpText();
    EXPECT_TRUE(help.contains("Log to file"));
    EXPECT_TRUE(help.contains("EPSG code"));
    EXPECT_TRUE(help.contains("--screenshot <file>  (ours)")) << help.toStdString();
}

// The line of a start that cannot show the views gives the platform's reason, from what Qt
// said while the platform started (the messages below are Qt 6.4's own, from each case): the
// last word of a plug-in that gave up, or the plug-in's reason where Qt's last word is only
// its loader's "no plug-in could be started"; never a plug-in's remark or a warning on
// something else said before it. Without a last word (the start went on, and our own check
// refused the platform) the reason is the first error or platform warning, if any.
TEST(StartupPlatformReason, ThePlatformsOwnReasonNeverARemarkBeforeIt)
{
    using M = QtMessageHold::Message;
    const QString loaderGaveUp = "This application failed to start because no Qt platform plugin could be "
                                 "initialized. Reinstalling the application may fix this problem.\n\n"
                                 "Available platform plugins are: minimal, offscreen, xcb.\n";
    const M runtimeRemark{QtWarningMsg, "default",
                          "QStandardPaths: wrong permissions on runtime directory /run/u, 0755 instead of 0700"};
    const struct {
        const char* name;
        QList<M> held;
        QString fatal; // empty: Qt went on
        const char* reason;
        const char* platform = ""; // one that came up without a screen
    } cases[] = {
        {"no display",
         {runtimeRemark, {QtWarningMsg, "qt.qpa.xcb", "could not connect to display :31999"},
          {QtInfoMsg, "qt.qpa.plugin",
           "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."}},
         loaderGaveUp, "could not connect to display :31999"},
        {"no such plug-in",
         {{QtWarningMsg, "qt.qpa.plugin", "Could not find the Qt platform plugin \"wayland\" in \"\""}}, loaderGaveUp,
         "Could not find the Qt platform plugin \"wayland\" in \"\""},
        {"a plug-in's remarks before its last word",
         {{QtWarningMsg, "default", "Opened display 0x55e37a771460\n"},
          {QtWarningMsg, "default", "Initialized display 1 5\n"},
          {QtWarningMsg, "default", "Could not create the egl surface: error = 0x300b\n"}},
         "EGL error", "EGL error"},
        {"a remark on something else before the last word", {runtimeRemark}, "Could not find DRM device!",
         "Could not find DRM device!"},
        {"a loaded plug-in's platform warning before its last word",
         {{QtWarningMsg, "qt.qpa.egldeviceintegration", "Failed to load EGL device integration \"kms\""}},
         "Could not find DRM device!", "Could not find DRM device!"},
        {"no last word: the error said",
         {runtimeRemark, {QtCriticalMsg, "", "Failed to open framebuffer /dev/fb9 (No such file or directory)"},
          {QtWarningMsg, "default", "linuxfb: Failed to initialize screen"}},
         {}, "Failed to open framebuffer /dev/fb9 (No such file or directory)"},
        {"no last word and no reason", {runtimeRemark, {QtDebugMsg, "qt.qpa.xcb", "Has XInput"}}, {}, ""},
        {"no screen: the plug-in's plain warning before its last word",
         {runtimeRemark, {QtWarningMsg, "default", "Unable to figure out framebuffer device. Specify it manually."},
          {QtWarningMsg, "default", "linuxfb: Failed to initialize screen"}},
         {}, "Unable to figure out framebuffer device. Specify it manually.", "linuxfb"},
        {"no screen: only the plug-in's last word",
         {runtimeRemark, {QtDebugMsg, "default", "fb device"}, {QtWarningMsg, "default", "linuxfb: Failed to initialize screen"}},
         {}, "linuxfb: Failed to initialize screen", "linuxfb"},
        {"no screen: an error said still comes first",
         {{QtWarningMsg, "default", "a remark"}, {QtCriticalMsg, "", "Failed to open framebuffer /dev/fb9"},
          {QtWarningMsg, "default", "linuxfb: Failed to initialize screen"}},
         {}, "Failed to open framebuffer /dev/fb9", "linuxfb"},
        {"no screen: no word of the plug-in, a remark is no reason", {runtimeRemark}, {}, "", "linuxfb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason =
            c.fatal.isEmpty() ? Startup::platformReason(c.held, QString::fromUtf8(c.platform))
                              : Startup::platformGaveUpReason(c.held, c.fatal);
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
    }
}

TEST(StartupFiles, DispatchedByKind)
{
    DataFileFactory formats;
    ListEntry::setFileFactory(&formats);
    RecordingFileTarget target;
    // Names given relative are handed on absolute, as the directory current now makes them.
    QTemporaryDir dir;
    const QString saved = QDir::currentPath();
    const QString here = QFileInfo(dir.path()).canonicalFilePath();
    QDir().mkpath(here + "/sub");
    ASSERT_TRUE(QDir::setCurrent(here + "/sub"));
    StartupFiles::open({"scan.las.sgc", "./b.LAZ", "../c.xyz", "photo.jpg", "m.kml", "n.shp", "v.dxf", "trip.mis",
                        "report.doc", "Project.QVP", "ortho.VRT", "ortho.tif.aux.xml", "/data/abs.las"},
                       target);
    const QString sub = here + "/sub/";
    // What is not opened is said, naming the file and why.
    EXPECT_THAT(target.calls,
                ElementsAre("cloud " + sub + "scan.las 0/13 1", "cloud " + sub + "b.LAZ 1/13 0",
                            "cloud " + here + "/c.xyz 2/13 0", "image " + sub + "photo.jpg 0", "markers " + sub + "m.kml",
                            "markers " + sub + "n.shp",
                            "status " + sub + "v.dxf is not opened: no kind of file the viewer opens has the suffix \"dxf\"",
                            "mission " + sub + "trip.mis",
                            "status " + sub + "report.doc is not opened: no kind of file the viewer opens has the suffix \"doc\"",
                            "project " + sub + "Project.QVP",
                            "status " + sub + "ortho.VRT is not opened: a GDAL virtual dataset reads the files and addresses it names",
                            "status " + sub + "ortho.tif.aux.xml is not opened: an .xml file is no raster image (a raster's .aux.xml is read with the raster)",
                            "cloud /data/abs.las 12/13 0"));

    // A project that cannot be loaded says so; the files after it still open.
    target.calls.clear();
    target.projectLoads = false;
    StartupFiles::open({"missing.qvp", "d.las"}, target);
    EXPECT_THAT(target.calls, ElementsAre("project " + sub + "missing.qvp",
                                          "Information: Loading of project configuration was unsuccessful!",
                                          "cloud " + sub + "d.las 1/2 1"));
    QDir::setCurrent(saved);
    ListEntry::setFileFactory(nullptr);
}

TEST(StartupCache, TemporaryFoldersGoAndTheCachesStayWhileTheVersionFileIsThere)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* f : {"VexalServerCache/Temp/a.tmp", "VexalServerCache/keep.prehdr", "ModelsCache/m.bin",
                          "DelaunayCache/d.bin", "DisplayCache/c.bin", "0a1f/cube.cache", "notes.txt"})
        touch(root + "/" + f);
    ASSERT_TRUE(CacheVersionFile::createCacheVerFile(root));

    Startup::clearCacheFolders(root);
    for (const char* gone : {"VexalServerCache/Temp", "ModelsCache", "DelaunayCache", "DisplayCache"})
        EXPECT_FALSE(QFileInfo::exists(root + "/" + gone)) << gone;
    for (const char* kept : {"VexalServerCache/keep.prehdr", "0a1f/cube.cache", "notes.txt"})
        EXPECT_TRUE(QFileInfo::exists(root + "/" + kept)) << kept;

    // Without the version file every cache goes, what is not the cache's stays, and the
    // version file is written again.
    ASSERT_TRUE(QFile::remove(root + "/" + CacheVersionFile::kFileName));
    Startup::clearCacheFolders(root);
    EXPECT_FALSE(QFileInfo::exists(root + "/0a1f"));
    EXPECT_FALSE(QFileInfo::exists(root + "/VexalServerCache"));
    EXPECT_TRUE(QFileInfo::exists(root + "/notes.txt"));
    EXPECT_TRUE(CacheVersionFile::cacheVerIsActual(root));
}

TEST(StartupLog, TheOptionWinsOverTheConfiguration)
{
    QTemporaryDir dir;
    const bool savedUse = appstate.useLog;
    const QString savedName = appstate.logFileName;

    appstate.useLog = false;
    Startup::startLogging(dir.filePath("option.log"));
    EXPECT_TRUE(isLogOn());
    EXPECT_EQ(logFileName(), dir.filePath("option.log"));
    EXPECT_TRUE(appstate.useLog) << "saved with the configuration at exit";
    EXPECT_EQ(appstate.logFileName, dir.filePath("option.log"));
    qInfo() << "a line for the log";
    logOff();
    EXPECT_TRUE(QFile(dir.filePath("option.log")).size() > 0);

    appstate.useLog = true;
    appstate.logFileName = dir.filePath("configured.log");
    Startup::startLogging(QString());
    EXPECT_TRUE(isLogOn());
    EXPECT_EQ(logFileName(), dir.filePath("configured.log"));

    appstate.useLog = false;
    Startup::startLogging(QString());
    EXPECT_FALSE(isLogOn());

    appstate.useLog = savedUse;
    appstate.logFileName = savedName;
}

// A pipe as the log would hold the start in its open; the settings keep naming it, and the
// run keeps no log (said on standard error).
TEST(StartupLog, APipeAsTheLogIsLeftAsItIsAndTheRunKeepsNoLog)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QString::fromUtf8("Łódź.log"));
    ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, pipe));
    const bool savedUse = appstate.useLog;
    const QString savedName = appstate.logFileName;
    appstate.useLog = true;
    appstate.logFileName = dir.filePath("configured.log");
    {
        const vxtest::PipeWatchdog watchdog({pipe});
        Startup::startLogging(pipe);
        EXPECT_FALSE(watchdog.fired()) << "start-up waited in the open of the pipe";
    }
    EXPECT_FALSE(isLogOn());
    EXPECT_TRUE(appstate.useLog);
    EXPECT_EQ(appstate.logFileName, dir.filePath("configured.log"));
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe));

    appstate.logFileName = pipe;
    Startup::startLogging(QString());
    EXPECT_FALSE(isLogOn());
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe));

    appstate.useLog = savedUse;
    appstate.logFileName = savedName;
}

// "-l run.log" names the file in the directory the viewer starts in. The name is saved with
// the configuration: a later start in another directory logs to that same file and writes
// nothing where it starts.
TEST(StartupLog, ARelativeNameIsTheFileWhereTheOptionWasGiven)
{
    QTemporaryDir dir;
    const QString here = QFileInfo(dir.path()).canonicalFilePath();
    const bool savedUse = appstate.useLog;
    const QString savedName = appstate.logFileName;
    const QString savedCurrent = QDir::currentPath();
    QDir().mkpath(here + "/first");
    QDir().mkpath(here + "/later");

    ASSERT_TRUE(QDir::setCurrent(here + "/first"));
    Startup::startLogging(QString::fromUtf8("./záznam.log"));
    const QString expected = here + QString::fromUtf8("/first/záznam.log");
    EXPECT_EQ(appstate.logFileName.toStdString(), expected.toStdString());
    logOff();

    ASSERT_TRUE(QDir::setCurrent(here + "/later"));
    Startup::startLogging(QString());
    EXPECT_EQ(logFileName().toStdString(), expected.toStdString());
    qInfo() << "a line from the later start";
    logOff();
    QDir::setCurrent(savedCurrent);
    QFile log(expected);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("a line from the later start"));
    EXPECT_TRUE(QDir(here + "/later").isEmpty()) << "nothing is written where the later start happens";

    appstate.useLog = savedUse;
    appstate.logFileName = savedName;
}

TEST(StartupTranslations, ProgramAndQtTranslationsWithTheirFallBacks)
{
    const QString dir = Translations::directory(QCoreApplication::applicationDirPath());
    QTranslator program;
    ASSERT_TRUE(Translations::loadProgram(program, "de_DE", dir)) << "VexalViewer_de.qm is built into " << dir.toStdString();
    EXPECT_EQ(program.translate("MainWindow", "&File"), "&Datei");
    EXPECT_EQ(Startup::splashMessage(program), "Programmversion: 3.0 64bit");
    QTranslator none;
    EXPECT_FALSE(Translations::loadProgram(none, "xx_YY", dir));
    EXPECT_EQ(Startup::splashMessage(none), "Version: 3.0 64bit");

    QTranslator qt;
    if (!QFileInfo::exists(dir + "/qt_pl.qm"))
        GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n)";
    EXPECT_TRUE(Translations::loadQt(qt, "pl_PL", dir));
    QTranslator twoLetters;
    EXPECT_TRUE(Translations::loadQt(twoLetters, "pl", dir)) << "a two-letter locale finds qt_pl";
}

TEST(StartupTranslations, LanguagesNameThemselves)
{
    const QString built = Translations::directory(QCoreApplication::applicationDirPath());
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(built + "/VexalViewer_pl.qm", dir.filePath("VexalViewer_pl.qm")));
    ASSERT_TRUE(QFile::copy(built + "/VexalViewer_de.qm", dir.filePath("vexalviewer_de_AT.qm.old")));
    // A file that translates no "English": Qt's own catalogue under the program's name.
    if (QFileInfo::exists(built + "/qtbase_de.qm"))
        ASSERT_TRUE(QFile::copy(built + "/qtbase_de.qm", dir.filePath("VexalViewer_AB_cd.qm")));
    else
        touch(dir.filePath("VexalViewer_AB_cd.qm"));
    QStringList listed;
    for (const Translations::Language& l : Translations::available(dir.path()))
        listed << l.locale + "=" + l.name;
    EXPECT_THAT(listed, ElementsAre("AB_cd=English", "pl=Polski"));
}

TEST(StartupProxy, OnlyTheHostNamesReachTheLog)
{
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy", "http://alice:s3cret@proxy.example:3128");
    QStringList lines;
    static QStringList* sink = nullptr;
    sink = &lines;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { *sink << m; });
    Startup::useSystemProxy();
    qInstallMessageHandler(previous);
    saved.isNull() ? qunsetenv("http_proxy") : qputenv("http_proxy", saved);
    const QString all = lines.join('\n');
    EXPECT_FALSE(all.contains("s3cret"));
    EXPECT_FALSE(all.contains("alice"));
    EXPECT_TRUE(all.contains("Proxy set"));
}

TEST(StartupWindow, AProjectsServerConnectionReachesTheBindingAndNeverTheLog)
{
    WindowStage stage;
    const QString project = stage.dir.filePath("survey.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.beginWriteArray("Server connections");
        qs.setArrayIndex(0);
        qs.setValue("Name", "office");
        qs.setValue("Host", "data.host.example");
        qs.setValue("Port", "7000");
        qs.setValue("User", "surveyor-alice");
        qs.setValue("Pass", "s3cret-pass");
        qs.endArray();
    }
    QSignalSpy connection(stage.window.get(), &MainWindow::InitiateConnectionFromMW);
    QStringList lines;
    static QStringList* sink = nullptr;
    sink = &lines;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { *sink << m; });
    // A host this user has never logged in to: the password goes only once the user agrees.
    stage.dialogs.answers = {true};
    StartupFiles::open({project}, *stage.window);
    qInstallMessageHandler(previous);

    ASSERT_EQ(stage.dialogs.questions.size(), 1);
    EXPECT_TRUE(stage.dialogs.questions.first().contains("data.host.example, port 7000, as surveyor-alice"));
    ASSERT_EQ(connection.size(), 1);
    EXPECT_EQ(connection.at(0).at(0).toString(), "data.host.example");
    EXPECT_EQ(connection.at(0).at(2).toString(), "surveyor-alice");
    EXPECT_EQ(connection.at(0).at(3).toString(), "s3cret-pass");
    const QString all = lines.join('\n') + stage.window->statusHistory().join('\n');
    for (const char* secret : {"s3cret-pass", "surveyor-alice", "data.host.example"})
        EXPECT_FALSE(all.contains(secret)) << secret;
    EXPECT_TRUE(stage.window->windowTitle().contains(project)) << "the project is loaded";
}

namespace {

struct ShownWindow {
    const char* name;
    bool useDefault;
    int defaultCode;
    QStringList arguments;
    int active;          // 2176: the system active before, left as it was
    const char* refused; // the status line naming the code not taken; null when none is
};

const ShownWindow kShownWindows[] = {
    {"NoArgumentsNoDefault", false, 0, {}, 2176, nullptr},
    {"NoArgumentsTheDefault", true, 2177, {}, 2177, nullptr},
    {"TheOptionReplacesTheDefault", true, 2177, {"-e", "2180"}, 2180, nullptr},
    {"TheOptionWithoutADefault", false, 0, {"--epsg=2180"}, 2180, nullptr},
    {"FiveDigitsKeepTheDefault", true, 2177, {"-e", "32633"}, 2177,
     "-e 32633 not taken: the option takes four-digit EPSG codes only"},
    {"ACodeTheTableDoesNotKnowKeepsTheDefault", true, 2177, {"-e", "1234"}, 2177,
     "-e 1234 not taken: the coordinate-system table has no EPSG 1234"},
    {"AnUnknownDefaultKeepsTheActiveSystem", true, 1234, {}, 2176, nullptr},
    {"AParseErrorTakesNoCode", true, 2177, {"-x", "-e", "2180"}, 2177, nullptr},
};

class StartupShowsTheWindow : public ::testing::TestWithParam<ShownWindow> {};

} // namespace

TEST_P(StartupShowsTheWindow, WithTheDefaultCoordinateSystemThenTheCommandLinesCode)
{
    const ShownWindow& c = GetParam();
    const bool savedUse = appstate.useDefaultCS;
    const int savedCode = appstate.defaultEPSGCode;
    WindowStage stage;
    MainWindow& w = *stage.window;
    ASSERT_TRUE(appstate.coordInfo.SetActive(2176)) << "the EPSG tables are built beside the test";
    appstate.useDefaultCS = c.useDefault;
    appstate.defaultEPSGCode = c.defaultCode;

    static QStringList* sink = nullptr;
    QStringList lines;
    sink = &lines;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { *sink << m; });
    Startup::showWindow(w, parseStartupOptions(QStringList{"VexalViewer"} + c.arguments), nullptr);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(appstate.coordInfo.GetActiveEPSGCode(), c.active);
    EXPECT_TRUE(w.windowTitle().endsWith(appstate.coordInfo.GetActiveDescription())) << w.windowTitle().toStdString();
    EXPECT_EQ(w.getLoadedClouds(), std::make_pair(0, 0)) << "nothing named, nothing loaded";
    EXPECT_TRUE(stage.dialogs.messages.isEmpty()) << stage.dialogs.messages.join('\n').toStdString();
    // The status line gets the whole text (it shows its two ends when the line is short), and
    // the status list keeps it whole below the messages that come after it.
    const QStringList refusals = lines.filter("not taken");
    if (c.refused) {
        EXPECT_THAT(refusals, ElementsAre(QStringLiteral("StatusInfo: %1 %2").arg(int(mlWarning)).arg(c.refused)));
        ASSERT_FALSE(w.statusHistory().isEmpty());
        EXPECT_EQ(w.statusHistory().first(), QString::fromUtf8(c.refused));
        w.showStatus(QStringLiteral("Added point cloud file /data/a survey with a long name/tile_0001.las"), mlSuccess);
        EXPECT_EQ(w.statusHistory().value(1), QString::fromUtf8(c.refused));
    } else {
        EXPECT_TRUE(refusals.isEmpty()) << refusals.join('\n').toStdString();
    }

    appstate.useDefaultCS = savedUse;
    appstate.defaultEPSGCode = savedCode;
}

INSTANTIATE_TEST_SUITE_P(All, StartupShowsTheWindow, ::testing::ValuesIn(kShownWindows),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(StartupThreads, AWorkerLeftRunningIsNamedAndOneStoppedIsNot)
{
    const QStringList before = Startup::workerThreadsLeft();
    QThread thread;
    thread.start();
    std::promise<void> release;
    std::thread plain([done = release.get_future()]() mutable {
        pthread_setname_np(pthread_self(), "plain worker");
        done.wait();
    });
    const QRegularExpression qthread("^QThread \\(\\d+\\)$");
    const auto newThreads = [&] {
        QStringList now = Startup::workerThreadsLeft();
        for (const QString& t : before)
            now.removeOne(t);
        return now;
    };
    // A QThread takes its name once it runs.
    QStringList during;
    VX_EXPECT_WITHIN(60000, !(during = newThreads()).filter(qthread).isEmpty());
    EXPECT_EQ(during.size(), 2) << during.join(", ").toStdString();
    EXPECT_EQ(during.filter(qthread).size(), 1) << during.join(", ").toStdString();
    EXPECT_EQ(during.filter(QRegularExpression("^plain worker \\(\\d+\\)$")).size(), 1) << during.join(", ").toStdString();

    release.set_value();
    plain.join();
    thread.quit();
    thread.wait();
    // Whatever else the process runs (a pool thread of an earlier test), these two are gone.
    const QStringList after = Startup::workerThreadsLeft();
    for (const QString& t : during)
        EXPECT_FALSE(after.contains(t)) << t.toStdString();
}
