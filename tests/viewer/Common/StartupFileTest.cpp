// The start-up files' one reader: a pipe, a device behind a link and a 2 GB file are refused
// without waiting or reading them; a bad regular file is moved aside under a free name, a
// pipe or a device never; writers never replace either; Qt's settings file in a pipe's or a
// device's place leaves the settings in memory. Settings files reach Qt's reader only as a
// private copy of the bytes read.
#include "Common/StartupFile.h"

#include "Common/ApplicationInfo.h"
#include "Common/SettingsCopy.h"
#include "MessageCapture.h"
#include "support/HostileFiles.h"
#include "support/PipeAfterRead.h"
#include "support/RecordingNotifier.h"
#include "support/WmsHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using vxtest::Hostile;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList asideOf(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + ".bad-*"}, QDir::Files | QDir::System);
}

} // namespace

TEST(StartupFile, ReadsARegularFileWholeWithinItsBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("groups.dat");
    write(path, "Default|255;0;0;255|1|1\r\n");
    const StartupFile::Content content = StartupFile::read(path, 1024);
    EXPECT_EQ(content.outcome, StartupFile::Outcome::Read);
    EXPECT_EQ(content.bytes, QByteArray("Default|255;0;0;255|1|1\r\n"));
    EXPECT_TRUE(content.problem.isEmpty());

    EXPECT_EQ(StartupFile::read(path, 10).outcome, StartupFile::Outcome::TooLarge);
    EXPECT_EQ(StartupFile::read(dir.filePath("none.dat"), 10).outcome, StartupFile::Outcome::Missing);
    ASSERT_TRUE(QFile::link(dir.filePath("gone.dat"), dir.filePath("dangling.dat")));
    EXPECT_EQ(StartupFile::read(dir.filePath("dangling.dat"), 10).outcome, StartupFile::Outcome::Missing);
    // A link to a regular file is read through.
    ASSERT_TRUE(QFile::link(path, dir.filePath("linked.dat")));
    EXPECT_EQ(StartupFile::read(dir.filePath("linked.dat"), 1024).bytes, QByteArray("Default|255;0;0;255|1|1\r\n"));
}

// Each hostile kind, in the place of a file: read returns at once and reads nothing,
// readOrSetAside says so naming the file, and the pipe and the device stay as they were
// while the big file is moved aside whole. No writer may replace a pipe or a device.
class StartupFileInPlaceOf : public ::testing::TestWithParam<Hostile> {};

TEST_P(StartupFileInPlaceOf, PipesDevicesAndHugeFilesAreRefusedWithoutWaitingAndKept)
{
    const Hostile kind = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("Układy/last.info"));
    VXTEST_MAKE_HOSTILE_OR_SKIP(kind, path);
    const vxtest::PipeWatchdog watchdog({path});
    MessageCapture capture;
    const StartupFile::Content content = StartupFile::read(path, 64 * 1024);
    EXPECT_NE(content.outcome, StartupFile::Outcome::Read);
    EXPECT_TRUE(content.bytes.isEmpty());
    EXPECT_EQ(content.outcome, kind == Hostile::HugeSparse ? StartupFile::Outcome::TooLarge
                                                           : StartupFile::Outcome::NotAFile);

    QString said;
    EXPECT_FALSE(StartupFile::readOrSetAside(path, 64 * 1024, &said));
    EXPECT_TRUE(said.startsWith(QDir::toNativeSeparators(path) + " cannot be used (")) << said.toStdString();
    EXPECT_TRUE(capture.seen().contains(said));
    EXPECT_FALSE(watchdog.fired()) << "a reader waited in the open of the pipe";
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(kind, path, &what)) << what.toStdString();
    if (kind == Hostile::HugeSparse) {
        const QStringList aside = asideOf(path);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(said.contains("more than such a file holds")) << said.toStdString();
        EXPECT_TRUE(said.endsWith("it was moved to " + QDir::toNativeSeparators(QFileInfo(path).dir().filePath(aside.first())) + "."))
            << said.toStdString();
        EXPECT_TRUE(StartupFile::mayReplace(path)) << "the place is free again";
    } else {
        EXPECT_TRUE(said.endsWith("it was skipped and left as it is.")) << said.toStdString();
        EXPECT_TRUE(asideOf(path).isEmpty());
        EXPECT_FALSE(StartupFile::mayReplace(path));
        EXPECT_EQ(StartupFile::notReplacedText(path),
                  QDir::toNativeSeparators(path)
                      + " is not a regular file (a pipe, a device or a folder): it is left as it is and not written");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StartupFileInPlaceOf,
                         ::testing::Values(Hostile::Pipe, Hostile::HugeSparse, Hostile::DeviceLink),
                         vxtest::hostileCaseName);

// A second bad file of the same name, the same second, gets a name of its own: nothing set
// aside earlier is ever written over.
TEST(StartupFile, SettingAsideNeverWritesOverAnEarlierBadFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("docLayouts.xml");
    write(path, "first");
    StartupFile::setAside(path, "not XML");
    write(path, "second");
    StartupFile::setAside(path, "not XML");
    const QStringList aside = asideOf(path);
    ASSERT_EQ(aside.size(), 2);
    QStringList contents;
    for (const QString& name : aside) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        contents << QString::fromUtf8(f.readAll());
    }
    contents.sort();
    EXPECT_EQ(contents, QStringList({"first", "second"}));
    EXPECT_FALSE(QFile::exists(path));
}

// QSettings reads its files as soon as it is made: with a pipe or a device in the place of
// one of them the settings live in memory, the pipe stays, and it is said once. (The test's
// home is a folder of its own.)
TEST(StartupFile, UserSettingsInAPipesPlaceLiveInMemory)
{
    const QStringList files = StartupFile::userSettingsFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith("/Velkor Software/Vexal Viewer.conf")) << files[0].toStdString();
    EXPECT_TRUE(files[1].endsWith("/Velkor Software.conf")) << files[1].toStdString();

    ASSERT_TRUE(vxtest::makeHostile(Hostile::Pipe, files[0]));
    {
        const vxtest::PipeWatchdog watchdog({files[0]});
        QString said;
        {
            QSettings settings = StartupFile::userSettings(&said);
            EXPECT_TRUE(settings.fileName().isEmpty());
        }
        QString error;
        EXPECT_FALSE(StartupFile::writeUserSettings(
            [](QSettings& settings) { settings.setValue("MainWindow/state", QByteArray("abc")); }, &error));
        EXPECT_EQ(error, StartupFile::notReplacedText(files[0]));
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(files[0]) + " cannot be used")) << said.toStdString();
        QString again;
        StartupFile::userSettings(&again);
        EXPECT_TRUE(again.isEmpty()) << "said once";
        EXPECT_FALSE(watchdog.fired());
    }
    EXPECT_TRUE(vxtest::keptAsMade(Hostile::Pipe, files[0]));
    QFile::remove(files[0]);

    // A settings file of gigabytes is moved aside; the settings then start afresh.
    ASSERT_TRUE(vxtest::makeHostile(Hostile::HugeSparse, files[1]));
    {
        QSettings settings = StartupFile::userSettings();
        EXPECT_FALSE(settings.fileName().isEmpty());
    }
    EXPECT_TRUE(vxtest::keptAsMade(Hostile::HugeSparse, files[1]));
    EXPECT_FALSE(QFile::exists(files[1]));
    for (const QString& name : asideOf(files[1]))
        QFile::remove(QFileInfo(files[1]).dir().filePath(name));
}

// Qt reads the same names in the shared configuration folders (XDG_CONFIG_DIRS, /etc/xdg by
// default) as soon as the settings are made. A pipe or a 2 GB file there is not ours to move:
// it is left as it is, said once by name, and the user's own file is still read and written.
TEST(StartupFile, SharedSettingsFilesThatCannotBeUsedAreSkippedAndTheUsersFileKept)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QByteArray before = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(shared.filePath(QString::fromUtf8("wspólne"))));
    const QStringList files = StartupFile::sharedSettingsFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0], shared.filePath(QString::fromUtf8("wspólne/Velkor Software/Vexal Viewer.conf")));
    EXPECT_EQ(files[1], shared.filePath(QString::fromUtf8("wspólne/Velkor Software.conf")));
    ASSERT_TRUE(vxtest::makeHostile(Hostile::Pipe, files[0]));
    ASSERT_TRUE(vxtest::makeHostile(Hostile::HugeSparse, files[1]));
    const QString own = StartupFile::userSettingsFiles().constFirst();
    QDir().mkpath(QFileInfo(own).absolutePath());
    write(own, "[General]\nkept=yes\n");
    {
        const vxtest::PipeWatchdog watchdog({files[0]});
        MessageCapture capture;
        QString said;
        {
            QSettings settings = StartupFile::userSettings(&said);
            EXPECT_NE(settings.fileName(), own) << "Qt is given a copy, never the file";
            EXPECT_EQ(settings.value("kept").toString(), "yes");
        }
        EXPECT_TRUE(StartupFile::writeUserSettings([](QSettings& settings) { settings.setValue("written", 1); }));
        for (const QString& file : files) {
            const QString line = QDir::toNativeSeparators(file) + " cannot be used (";
            EXPECT_TRUE(said.contains(line)) << said.toStdString();
            EXPECT_TRUE(capture.seen().join("\n").contains(line)) << "in the log";
        }
        EXPECT_TRUE(said.contains("the settings shared by all users are not read in this run")) << said.toStdString();
        QString again;
        StartupFile::userSettings(&again);
        EXPECT_TRUE(again.isEmpty()) << "said once";
        EXPECT_FALSE(watchdog.fired()) << "Qt's reader waited in the open of the pipe";
    }
    EXPECT_TRUE(QSettings(own, QSettings::IniFormat).contains("written"));
    EXPECT_TRUE(vxtest::keptAsMade(Hostile::Pipe, files[0]));
    EXPECT_TRUE(vxtest::keptAsMade(Hostile::HugeSparse, files[1]));
    EXPECT_TRUE(asideOf(files[1]).isEmpty()) << "not ours to move";
    QFile::remove(own);
    qputenv("XDG_CONFIG_DIRS", before);
    if (before.isEmpty())
        qunsetenv("XDG_CONFIG_DIRS");
}

// The WMS history keeps every server's definition with all its layers, about 290 bytes a
// layer: a server of 20,000 layers makes the user's settings file some 6 MB. What the program
// writes there its reader takes: the file is read and kept, never set aside; only a file
// past what any writer of ours makes is, and then the window is told, not only the log.
TEST(StartupFile, TheUsersSettingsFileIsReadAndKeptAtTheSizeTheProgramWritesIt)
{
    const QString own = StartupFile::userSettingsFiles().constFirst();
    QFile::remove(own);
    const int layers = 20000;
    ASSERT_TRUE(StartupFile::writeUserSettings([&](QSettings& settings) {
        settings.setValue("MainWindow/geometry", QByteArray("\x01\xd9\xd0\xcb", 4));
        vxtest::writeWmsHistory(settings, layers);
    }));
    const qint64 size = QFileInfo(own).size();
    EXPECT_GT(size, 5'500'000);

    RecordingNotifier window;
    StartupFile::setNotifier(&window);
    {
        QSettings settings = StartupFile::userSettings();
        QString last;
        EXPECT_EQ(vxtest::wmsHistoryLayers(settings, &last), layers);
        EXPECT_EQ(last, vxtest::wmsHistoryLayerName(layers - 1));
    }
    EXPECT_TRUE(asideOf(own).isEmpty());
    EXPECT_EQ(QFileInfo(own).size(), size);
    EXPECT_TRUE(StartupFile::writeUserSettings([](QSettings& settings) { settings.setValue("MainWindow/state", 1); }));
    EXPECT_GE(QFileInfo(own).size(), size);
    EXPECT_TRUE(window.statuses.isEmpty()) << window.statusTexts().join("\n").toStdString();

    // Past any file of ours: set aside, and the window says so.
    ASSERT_TRUE(vxtest::makeHostile(Hostile::HugeSparse, own));
    StartupFile::userSettings();
    StartupFile::setNotifier(nullptr);
    ASSERT_EQ(window.statuses.size(), 1);
    EXPECT_TRUE(window.statuses[0].text.startsWith(QDir::toNativeSeparators(own) + " cannot be used ("))
        << window.statuses[0].text.toStdString();
    EXPECT_EQ(window.statuses[0].level, mlWarning);
    EXPECT_EQ(asideOf(own).size(), 1);
    for (const QString& name : asideOf(own))
        QFile::remove(QFileInfo(own).dir().filePath(name));
}

namespace {

class SharedConfigDirs {
public:
    explicit SharedConfigDirs(const QStringList& dirs)
        : m_before(qgetenv("XDG_CONFIG_DIRS"))
    {
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dirs.join(QLatin1Char(':'))));
    }
    ~SharedConfigDirs()
    {
        if (m_before.isEmpty())
            qunsetenv("XDG_CONFIG_DIRS");
        else
            qputenv("XDG_CONFIG_DIRS", m_before);
    }

private:
    QByteArray m_before;
};

} // namespace

// The user's own files first, then those every user shares, as Qt reads its own: a key
// missing from the user's file takes the shared value. Qt parses copies of the bytes read,
// never the files: the user's file turned into a pipe right after it was read holds
// nothing, and the settings are those read. The copy is made again only when a file changed.
TEST(StartupFile, UserSettingsFallBackToTheSharedFilesAsQtDoes)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const SharedConfigDirs dirs({shared.filePath(QString::fromUtf8("pierwszy")), shared.filePath("second")});
    const QStringList own = StartupFile::userSettingsFiles();
    const QStringList common = StartupFile::sharedSettingsFiles();
    ASSERT_EQ(common.size(), 4);
    // Each file names itself in "from", and holds what the files after it override.
    const QList<QPair<QString, QByteArray>> files = {
        {own[0], "[General]\nfrom=own app\nwindow=@ByteArray(\\x1\\xd9)\n[WMSHistory]\n1\\name=\xc5\xbc\xc3\xb3\xc5\x82w\nsize=1\n"},
        {own[1], "[General]\nfrom=own org\norg=own\n"},
        {common[0], "[General]\nfrom=shared app 1\norg=shared app 1\nappOnly=1\n"},
        {common[1], "[General]\nfrom=shared app 2\nappOnly=2\nsecond=Key=value\n"},
        {common[2], "[General]\nfrom=shared org 1\norg=shared org 1\nlast=C:\\\\Dane\\\\\xd0\xbb\xd0\xb8\xd0\xb4\xd0\xb0\xd1\x80\n"},
        {common[3], "[General]\nfrom=shared org 2\nlast=2\nonlyHere=yes\n"},
    };
    for (const auto& [path, bytes] : files) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        write(path, bytes);
    }
    // What Qt's own settings of the names give, from the files themselves.
    QVariantMap expected;
    {
        QSettings qt(QLatin1String(ApplicationInfo::kOrganizationName), QLatin1String(ApplicationInfo::kApplicationName));
        for (const QString& key : qt.allKeys())
            expected.insert(key, qt.value(key));
    }
    ASSERT_EQ(expected.value("from").toString(), "own app");
    ASSERT_EQ(expected.value("org").toString(), "own");
    ASSERT_EQ(expected.value("onlyHere").toString(), "yes");

    QString firstCopy;
    {
        std::optional<vxtest::PipeAfterRead> swap(std::in_place, own[0]);
        const vxtest::PipeWatchdog watchdog({own[0]});
        QString said;
        QSettings settings = StartupFile::userSettings(&said);
        EXPECT_TRUE(swap->swapped());
        swap.reset();
        EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        EXPECT_FALSE(watchdog.fired()) << "Qt's reader waited in the open of the pipe";
        firstCopy = settings.fileName();
        EXPECT_FALSE(firstCopy.isEmpty());
        for (const auto& file : files)
            EXPECT_NE(firstCopy, file.first) << "Qt is given a copy, never the file";
        QVariantMap got;
        for (const QString& key : settings.allKeys())
            got.insert(key, settings.value(key));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(settings.value("appOnly").toString(), "1");
        EXPECT_EQ(settings.value("second").toString(), "Key=value");
        EXPECT_EQ(settings.value("last").toString(), QString::fromUtf8("C:\\Dane\\лидар"));
        EXPECT_EQ(settings.value("WMSHistory/1/name").toString(), QString::fromUtf8("żółw"));
    }
    EXPECT_TRUE(vxtest::keptAsMade(Hostile::Pipe, own[0]));
    ASSERT_TRUE(QFile::remove(own[0]));

    // Without the user's application file: the rest as before, from a new copy, which then
    // stays while nothing changes.
    QString secondCopy;
    {
        QSettings settings = StartupFile::userSettings();
        secondCopy = settings.fileName();
        EXPECT_NE(secondCopy, firstCopy);
        EXPECT_EQ(settings.value("from").toString(), "own org");
        EXPECT_FALSE(settings.contains("window"));
        EXPECT_EQ(settings.value("onlyHere").toString(), "yes");
    }
    EXPECT_EQ(StartupFile::userSettings().fileName(), secondCopy);
    ASSERT_TRUE(StartupFile::writeUserSettings([](QSettings& settings) { settings.setValue("org", "written"); }));
    {
        QSettings settings = StartupFile::userSettings();
        EXPECT_NE(settings.fileName(), secondCopy);
        EXPECT_EQ(settings.value("org").toString(), "written");
        EXPECT_EQ(settings.value("from").toString(), "own org");
    }
    for (const auto& file : files)
        QFile::remove(file.first);
}

namespace {

// Texts as users and the program leave them: non-Latin keys and values, values holding
// "Key=value", Windows paths with "\", Qt's own encodings of bytes and lists.
const QByteArray kSettings = QByteArray("[General]\n"
                                        "MaxConvertThreads=2\n"
                                        "filter=Key=value\n"
                                        "schemeFile=C:\\\\Pomiary\\\\\xc5\xbc\xc3\xb3\xc5\x82w.csv\n"
                                        "list=a, b, c\n"
                                        "geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\n"
                                        "\n"
                                        "[\xd0\x9e\xd0\xb1\xd0\xbb\xd0\xb0\xd0\xba\xd0\xb0]\n"
                                        "\xd0\xb8\xd0\xbc\xd1\x8f=\xe6\xb8\xac\xe9\x87\x8f \xd0\xbb\xd0\xb8\xd0\xb4\xd0\xb0\xd1\x80\n"
                                        "1\\cloud=/data/\xc5\x81\xc3\xb3\xd0\xb4\xd1\x8c/a b.las\n"
                                        "size=1\n");

} // namespace

// A settings file is read once, the one way, and Qt's INI reader parses those same bytes
// from a private copy: a path that becomes a pipe right after it was read neither holds the
// reader nor changes what it gives, and Qt is never pointed at the outside path.
TEST(SettingsCopy, GivesQtTheBytesReadEvenWhenThePathBecomesAPipeRightAfter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("projekt żółw.qvp"));
    const QString reference = dir.filePath("reference.ini");
    write(path, kSettings);
    write(reference, kSettings);
    QSettings expected(reference, QSettings::IniFormat);
    ASSERT_EQ(expected.status(), QSettings::NoError);
    ASSERT_GE(expected.allKeys().size(), 7);

    {
        const vxtest::PipeAfterRead swap(path);
        const vxtest::PipeWatchdog watchdog({path});
        SettingsCopy copy(path);
        ASSERT_TRUE(swap.swapped());
        EXPECT_EQ(copy.status(), QSettings::NoError);
        EXPECT_EQ(copy.content().bytes, kSettings);
        QSettings& settings = copy.settings();
        EXPECT_NE(QFileInfo(settings.fileName()).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
        EXPECT_EQ(settings.allKeys(), expected.allKeys());
        for (const QString& key : expected.allKeys())
            EXPECT_EQ(settings.value(key), expected.value(key)) << key.toStdString();
        EXPECT_EQ(settings.value("schemeFile").toString(), QString::fromUtf8("C:\\Pomiary\\żółw.csv"));
        EXPECT_EQ(settings.value("filter").toString(), "Key=value");
        EXPECT_EQ(settings.value(QString::fromUtf8("Облака/имя")).toString(), QString::fromUtf8("測量 лидар"));
        EXPECT_FALSE(watchdog.fired()) << "Qt's reader waited in the open of the pipe";
    }
    EXPECT_TRUE(vxtest::keptAsMade(Hostile::Pipe, path));
}

// In the place of the file from the start: refused at once, nothing parsed, nothing opened.
TEST(SettingsCopy, APipeOrADeviceOrALinkToOneIsNeverGivenToQt)
{
    for (const Hostile kind : {Hostile::Pipe, Hostile::DeviceLink}) {
        SCOPED_TRACE(vxtest::hostileName(kind));
        QTemporaryDir dir;
        const QString target = dir.filePath("target");
        VXTEST_MAKE_HOSTILE_OR_SKIP(kind, target);
        const QString linked = dir.filePath("VexalViewer.ini");
        ASSERT_TRUE(QFile::link(target, linked));
        const vxtest::PipeWatchdog watchdog({target});
        for (const QString& path : {target, linked}) {
            SettingsCopy copy(path);
            EXPECT_EQ(copy.content().outcome, StartupFile::Outcome::NotAFile);
            EXPECT_EQ(copy.status(), QSettings::AccessError);
            EXPECT_TRUE(copy.settings().allKeys().isEmpty());
            EXPECT_TRUE(copy.settings().fileName().isEmpty());
        }
        EXPECT_FALSE(watchdog.fired());
        EXPECT_TRUE(vxtest::keptAsMade(kind, target));
    }
}

// The private copies go with the object: nothing is left behind in the program's folder.
TEST(SettingsCopy, TheCopyGoesWithTheObject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    write(path, "[General]\nx=1\n");
    QString copyPath;
    {
        SettingsCopy copy(path);
        copyPath = copy.copyPath();
        ASSERT_FALSE(copyPath.isEmpty());
        EXPECT_TRUE(QFile::exists(copyPath));
        EXPECT_EQ(QFileInfo(QFileInfo(copyPath).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                  QFileDevice::Permissions());
    }
    EXPECT_FALSE(QFile::exists(copyPath));
}
