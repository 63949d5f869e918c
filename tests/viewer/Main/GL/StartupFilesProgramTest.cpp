// The user's files that start-up reads choose nothing, end to end in the VexalViewer program
// on a home folder of the test's own: with a named pipe, a 2 GB sparse file or a link to a
// device node in the place of every one of them (the settings, the display sets, the colour
// schemes, the layouts, the marker groups, the hot keys, Qt's own settings files and the
// cache's version file, and the settings shared by all users), the window comes up, is
// pictured and closes within a bound, without reading the big files, every file read is
// named in the log, and every pipe and device is as it was after the window closed. So is a
// project of each kind named on the command line, which is refused by name, and the log file.
// A full temporary folder makes no readable settings file or project unreadable. Skips
// without a display.
#include "NeedsDisplay.h"
#include "ViewerRun.h"

#include "support/HostileFiles.h"
#include "support/WmsHistory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using vxtest::Hostile;

namespace {

// The files start-up reads, under the home folder the program is given (its XDG folders).
QStringList startupFiles(const QString& home)
{
    const QString data = home + "/.local/share/Velkor Software/Vexal Viewer/";
    const QString config = home + "/.config/";
    return {data + "viewer.cfg",
            data + "VexalViewer.ini",
            data + "config/rainbow.cls",
            data + "config/classcolors.cls",
            data + "config/grayscale.cls",
            data + "docLayouts.xml",
            data + "Layouts/MarkerGroups/groups.dat",
            data + "Layouts/HotKeys/last.info",
            data + "Layouts/ClassificationSettings/Default.dat",
            config + "Velkor Software/Vexal Viewer.conf",
            config + "Velkor Software.conf",
            home + "/.cache/Velkor Software/Vexal Viewer Cache/cache_ver.txt"};
}

// A home whose start-up files are all of `kind`, and Qt's shared settings folder
// (XDG_CONFIG_DIRS) of the same kind for the run; false with `why` when they cannot be made.
bool makeHostileHome(Hostile kind, const QString& home, const QString& shared, QStringList* files, QString* why)
{
    *files = startupFiles(home);
    const QString org = shared + "/Velkor Software";
    *files << org + "/Vexal Viewer.conf" << org + ".conf";
    for (const QString& file : *files)
        if (!vxtest::makeHostile(kind, file, why))
            return false;
    return true;
}

QString readLog(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The shared settings folder of the runs started while it lives.
class SharedSettingsFolder {
public:
    explicit SharedSettingsFolder(const QString& dir) : m_before(qgetenv("XDG_CONFIG_DIRS"))
    {
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir));
    }
    ~SharedSettingsFolder()
    {
        if (m_before.isEmpty())
            qunsetenv("XDG_CONFIG_DIRS");
        else
            qputenv("XDG_CONFIG_DIRS", m_before);
    }
    SharedSettingsFolder(const SharedSettingsFolder&) = delete;
    SharedSettingsFolder& operator=(const SharedSettingsFolder&) = delete;

private:
    QByteArray m_before;
};

} // namespace

class StartupFilesInPlaceOf : public ::testing::TestWithParam<Hostile> {};

TEST_P(StartupFilesInPlaceOf, PipesDevicesAndHugeFilesInTheirPlaceNeitherHoldTheWindowNorAreReplaced)
{
    VX_SKIP_WITHOUT_DISPLAY();
    const Hostile kind = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString shared = dir.filePath(QString::fromUtf8("wspólne"));
    const SharedSettingsFolder sharedFolder(shared);
    QStringList files;
    QString why;
    if (!makeHostileHome(kind, home, shared, &files, &why))
        GTEST_SKIP() << vxtest::hostileName(kind) << ": " << why.toStdString();
    const QString log = dir.filePath("viewer.log");
    const QString picture = dir.filePath("window.png");
    // Started, pictured and closed in well under this when nothing holds it.
    const ViewerRun run = runViewer(home, {"-l", log, "--screenshot", picture}, 120000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the window did not come up and close" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_TRUE(QFile::exists(picture));
    // The window itself takes some hundred megabytes; a 2 GB file read whole takes more.
    EXPECT_LT(run.peakKiB, 1400 * 1024) << "kB at most";
    for (const QString& file : files) {
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(kind, file, &what)) << what.toStdString();
    }
    // Each file read is named with what was done about it (the version file is only
    // looked for, never read), also those read before the log was opened.
    const QString said = readLog(log);
    for (const QString& file : files) {
        if (!file.endsWith("/cache_ver.txt")) {
            EXPECT_TRUE(said.contains(file)) << file.toStdString() << " is not named in the log:\n"
                                             << said.right(8000).toStdString();
        }
    }

    // A project of the same kind named on the command line is refused by name, and the
    // run that could not open what it was given ends with 1.
    const QString project = dir.filePath(QString::fromUtf8("Łódź.qvp"));
    ASSERT_TRUE(vxtest::makeHostile(kind, project, &why)) << why.toStdString();
    const QString projectLog = dir.filePath("project.log");
    const ViewerRun refused =
        runViewer(home, {"-l", projectLog, "--screenshot", dir.filePath("project.png"), project}, 120000);
    ASSERT_TRUE(refused.finished) << "the window did not come up and close" << refused.report();
    EXPECT_EQ(refused.exitCode, 1) << refused.report();
    EXPECT_TRUE(refused.err.contains("VexalViewer: could not open " + project)) << refused.report();
    const QString reason = kind == Hostile::HugeSparse ? "not a settings file" : "not a regular file";
    EXPECT_TRUE(readLog(projectLog).contains("Unable to read " + project + ": " + reason))
        << readLog(projectLog).right(8000).toStdString();
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(kind, project, &what)) << what.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, StartupFilesInPlaceOf,
                         ::testing::Values(Hostile::Pipe, Hostile::HugeSparse, Hostile::DeviceLink),
                         vxtest::hostileCaseName);

// The log file named by -l or by the settings is a place the program writes into: a pipe
// there would hold the start until a reader comes, a device would be written into. It is
// refused on standard error and left as it is, and the window starts and closes without a log.
struct LogFileCase {
    Hostile kind;
    bool fromSettings;
};

class LogFileInPlaceOf : public ::testing::TestWithParam<LogFileCase> {};

TEST_P(LogFileInPlaceOf, APipeOrADeviceAsTheLogFileIsRefusedAndLeftAsItIs)
{
    VX_SKIP_WITHOUT_DISPLAY();
    const LogFileCase c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString log = dir.filePath(QString::fromUtf8("dziennik/Łódź.log"));
    VXTEST_MAKE_HOSTILE_OR_SKIP(c.kind, log);
    QStringList arguments{"--screenshot", dir.filePath("window.png")};
    if (c.fromSettings) {
        const QString data = home + "/.local/share/Velkor Software/Vexal Viewer";
        QDir().mkpath(data);
        QSettings settings(data + "/viewer.cfg", QSettings::IniFormat);
        settings.setValue("lowDiskSpaceGB", 0);
        settings.setValue("useLog", true);
        settings.setValue("logFile", log);
    } else {
        arguments << "-l" << log;
    }
    const vxtest::PipeWatchdog watchdog({log});
    const ViewerRun run = runViewer(home, arguments, 120000);
    ASSERT_TRUE(run.finished) << "the window did not come up and close" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_FALSE(watchdog.fired()) << "the program waited in the open of the pipe";
    EXPECT_TRUE(run.err.contains("VexalViewer: the log file is not used: " + log + " is not a regular file"))
        << run.report();
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(c.kind, log, &what)) << what.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LogFileInPlaceOf,
                         ::testing::Values(LogFileCase{Hostile::Pipe, false}, LogFileCase{Hostile::Pipe, true},
                                           LogFileCase{Hostile::DeviceLink, false}),
                         [](const auto& info) {
                             return std::string(info.param.kind == Hostile::Pipe ? "Pipe" : "DeviceLink")
                                    + (info.param.fromSettings ? "NamedByTheSettings" : "AsOption");
                         });

// Qt reads the settings shared by all users as soon as the window's own are made: pipes there
// would hold the window in their open. They are named and left as they are, and the user's own
// settings file still takes what the window remembers.
TEST(StartupFilesProgram, PipesAmongTheSettingsSharedByAllUsersHoldNothing)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString shared = dir.filePath("xdg");
    const SharedSettingsFolder sharedFolder(shared);
    const QStringList pipes{shared + "/Velkor Software/Vexal Viewer.conf", shared + "/Velkor Software.conf"};
    for (const QString& pipe : pipes)
        ASSERT_TRUE(vxtest::makeHostile(Hostile::Pipe, pipe));
    const vxtest::PipeWatchdog watchdog(pipes);
    const QString log = dir.filePath("viewer.log");
    const ViewerRun run = runViewer(home, {"-l", log, "--screenshot", dir.filePath("window.png")}, 120000);
    ASSERT_TRUE(run.finished) << "the window did not come up and close" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_FALSE(watchdog.fired()) << "the program waited in the open of a pipe";
    const QString said = readLog(log);
    for (const QString& pipe : pipes) {
        EXPECT_TRUE(said.contains(pipe + " cannot be used (")) << said.right(8000).toStdString();
        EXPECT_TRUE(vxtest::keptAsMade(Hostile::Pipe, pipe));
    }
    EXPECT_TRUE(QSettings(home + "/.config/Velkor Software/Vexal Viewer.conf", QSettings::IniFormat)
                    .contains("MainWindow/state"));
}

// The WMS history keeps every server with all its layers (about 290 bytes a layer): one server
// of 20,000 layers makes the user's settings file some 6 MB, more than the program once took
// before it set the file aside, losing the history and the window's place. Such a file is read
// at start and kept at exit, with the window's state written into it.
TEST(StartupFilesProgram, AUsersSettingsFileAsLargeAsAWmsHistoryOf20000LayersIsReadAndKept)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString conf = home + "/.config/Velkor Software/Vexal Viewer.conf";
    QDir().mkpath(QFileInfo(conf).absolutePath());
    const int layers = 20000;
    {
        QSettings settings(conf, QSettings::IniFormat);
        settings.setValue("PointMarkerDialogPos/X", 40);
        vxtest::writeWmsHistory(settings, layers);
    }
    ASSERT_GT(QFileInfo(conf).size(), 5'500'000);
    const QString log = dir.filePath("viewer.log");
    const ViewerRun run = runViewer(home, {"-l", log, "--screenshot", dir.filePath("window.png")}, 120000);
    ASSERT_TRUE(run.finished) << "the window did not come up and close" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    const QString said = readLog(log);
    EXPECT_FALSE(said.contains(" cannot be used (")) << said.right(8000).toStdString();
    EXPECT_TRUE(QDir(QFileInfo(conf).absolutePath()).entryList({"*.bad-*"}, QDir::Files).isEmpty());
    QSettings kept(conf, QSettings::IniFormat);
    EXPECT_TRUE(kept.contains("MainWindow/state")) << "written at exit";
    EXPECT_EQ(kept.value("PointMarkerDialogPos/X").toInt(), 40);
    QString last;
    EXPECT_EQ(vxtest::wmsHistoryLayers(kept, &last), layers);
    EXPECT_EQ(last, vxtest::wmsHistoryLayerName(layers - 1));
}

namespace {

// A file system of 64 KiB, filled to the last byte, for the runs started while it lives:
// their TMPDIR. Mounting needs root: `why` says so when it cannot be made.
class FullTemporaryFolder {
public:
    explicit FullTemporaryFolder(const QString& path) : m_path(path), m_before(qgetenv("TMPDIR"))
    {
        QDir().mkpath(path);
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", path});
        if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            why = "cannot mount a small file system here: "
                + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed() + mount.errorString();
            return;
        }
        m_mounted = true;
        QFile fill(path + "/fill");
        if (fill.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'x');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
        }
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~FullTemporaryFolder()
    {
        if (m_before.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_before);
        if (m_mounted)
            QProcess::execute("umount", {"-l", m_path});
    }
    FullTemporaryFolder(const FullTemporaryFolder&) = delete;
    FullTemporaryFolder& operator=(const FullTemporaryFolder&) = delete;

    QString why;

private:
    QString m_path;
    QByteArray m_before;
    bool m_mounted = false;
};

} // namespace

// With TMPDIR on a full file system, the settings and a project given on the command line are
// read all the same (they are readable: only the program's scratch folder is not), the
// project opens (a screenshot run fails on a file it could not open), the log named by -l is
// kept for the next start, and the folder that could not be written is said as such.
TEST(StartupFilesProgram, AFullTemporaryFolderReadsTheSettingsAndTheProjectAndSaysSo)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath("site.qvp");
    {
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nlowDiskSpaceGB=0\nMaxConvertThreads=2\n");
    }
    const QString home = dir.filePath("home");
    const QString log = dir.filePath("viewer.log");
    const QString full = dir.filePath("full");
    ViewerRun run;
    {
        FullTemporaryFolder tmp(full);
        if (!tmp.why.isEmpty())
            GTEST_SKIP() << tmp.why.toStdString();
        run = runViewer(home, {"-l", log, "--screenshot", dir.filePath("window.png"), project}, 120000);
    }
    ASSERT_TRUE(run.finished) << run.report();
    EXPECT_EQ(run.exitCode, 0) << "the project was not opened" << run.report();
    const QString said = readLog(log);
    EXPECT_FALSE(said.contains("Unable to read")) << said.right(8000).toStdString();
    EXPECT_TRUE(said.contains("The scratch folder " + full + " cannot be written ("))
        << said.right(8000).toStdString();
    const QSettings settings(home + "/.local/share/Velkor Software/Vexal Viewer/viewer.cfg", QSettings::IniFormat);
    EXPECT_EQ(settings.value("logFile").toString(), log) << "-l is kept for the next start";
}
