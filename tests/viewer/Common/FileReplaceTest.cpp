// The viewer's way to the one writer: what stands at the path after a save (a link stays a
// link, the permissions stay, a pipe or a device is never written over), a settings file cut
// short by a full disk at every byte count of its text never replaces the earlier one, a
// settings save killed inside Qt's writer leaves nothing the next save does not remove, and
// what Qt writes through a device lands byte for byte as Qt would have written it.
#include "Common/FileReplace.h"

#include "support/ChildEnd.h"
#include "support/FileSizeLimit.h"
#include "support/HostileFiles.h"
#include "support/SystemErrorText.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <cerrno>
#include <cstring>

namespace {

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

TEST(FileReplace, ALinkStaysALinkAndThePermissionsStay)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("projekty/łąka.txt");
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_TRUE(FileReplace::writeBytes(target, "first"));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link(target, dir.filePath("link.txt")));

    ASSERT_TRUE(FileReplace::writeBytes(dir.filePath("link.txt"), "second"));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.txt")).isSymLink());
    EXPECT_EQ(read(target), "second");
    const QFileDevice::Permissions asUser = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFile::permissions(target) & ~asUser, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(entries(QFileInfo(target).path()), QStringList{"łąka.txt"}) << "no temporary is left";
}

class FileReplaceInPlaceOf : public ::testing::TestWithParam<vxtest::Hostile> {};

TEST_P(FileReplaceInPlaceOf, APipeOrADeviceIsNeverWritten)
{
    const vxtest::Hostile kind = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("hostile");
    VXTEST_MAKE_HOSTILE_OR_SKIP(kind, path);
    QString error;
    EXPECT_FALSE(FileReplace::writeBytes(path, "over", &error));
    EXPECT_EQ(error, "not a regular file (a pipe, a device or a folder): it is left as it is and not written");
    EXPECT_EQ(FileReplace::refusal(path), error);
    error.clear();
    EXPECT_FALSE(FileReplace::writeSettings(path, [](QSettings& qs) { qs.setValue("k", 1); }, &error));
    EXPECT_EQ(error, FileReplace::notRegularFileReason());
    FileReplace::Output out(path);
    EXPECT_FALSE(out.open(QIODevice::WriteOnly));
    EXPECT_EQ(out.errorString(), FileReplace::notRegularFileReason());
    const QString source = dir.filePath("source.txt");
    ASSERT_TRUE(FileReplace::writeBytes(source, "source"));
    EXPECT_FALSE(FileReplace::copyFile(source, path, &error));
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(kind, path, &what)) << what.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileReplaceInPlaceOf, ::testing::Values(vxtest::Hostile::Pipe, vxtest::Hostile::DeviceLink),
                         vxtest::hostileCaseName);

// Qt's own writer cuts the text short without an error when the disk fills up during its last
// write: whatever the byte count, the earlier file stays and the failure is said.
TEST(FileReplace, ASettingsFileCutShortByAFullDiskNeverReplacesTheEarlierOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("viewer.cfg");
    const QByteArray earlier = "[General]\nkept=1\n";
    auto write = [](QSettings& qs) {
        for (int i = 0; i < 60; ++i)
            qs.setValue(QString("Wysokości/punkt %1").arg(i), 300.25 + i * 28.5);
        qs.setValue("MW/geometry", QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6));
    };
    QTemporaryDir roomy;
    ASSERT_TRUE(FileReplace::writeSettings(roomy.filePath("viewer.cfg"), write));
    const qint64 complete = QFileInfo(roomy.filePath("viewer.cfg")).size();
    ASSERT_GT(complete, 1000);

    for (qint64 limit = 0; limit < complete; limit += (limit < complete - 64 ? 97 : 1)) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size());
        f.close();
        QString error;
        bool saved = true;
        {
            const vxtest::FileSizeLimit disk(limit);
            ASSERT_TRUE(disk.active());
            saved = FileReplace::writeSettings(path, write, &error);
        }
        EXPECT_FALSE(saved) << limit;
        EXPECT_TRUE(error.contains(vxtest::systemErrorText(EFBIG))) // in the user's language
            << limit << ": " << error.toStdString();
        EXPECT_EQ(read(path), earlier) << limit;
        EXPECT_EQ(entries(dir.path()), QStringList{"viewer.cfg"}) << limit;
    }
    ASSERT_TRUE(FileReplace::writeSettings(path, write));
    const QByteArray text = read(path);
    EXPECT_TRUE(text.startsWith("[General]\nkept=1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("geometry=@ByteArray(")) << text.toStdString();
}

// Qt answers a QSettings from its cache while the file's size and time (in milliseconds) look
// unchanged, and file times advance in coarse ticks: a replacement is always newer than the
// file it replaces, even one whose time lies ahead, so the next reader sees the new text.
TEST(FileReplace, AReplacementIsNewerThanTheFileItReplacesSoReadersSeeIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("VexalViewer.ini");
    for (const char* value : {"1", "2", "3"}) {
        SCOPED_TRACE(value);
        const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(60);
        if (QFileInfo::exists(path)) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(ahead, QFileDevice::FileModificationTime));
        }
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("Set/value").toString().size(), QFileInfo::exists(path) ? 1 : 0);
        ASSERT_TRUE(FileReplace::writeSettings(path, [&](QSettings& qs) { qs.setValue("Set/value", value); }));
        if (QString(value) != "1") {
            EXPECT_GT(QFileInfo(path).lastModified(), ahead);
        }
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("Set/value").toString(), value);
    }
}

// Qt's settings writer runs in a private folder beside the file, named and locked as the
// file's temporaries are: a save killed inside it (SIGKILL, no cleanup) leaves that folder,
// its lock file and the earlier file whole, and the next save of the file removes them and
// nothing else.
TEST(FileReplace, ASettingsSaveKilledInsideQtsWriterLeavesTheEarlierFileAndTheNextSaveNoLeftover)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Pomiar łąki.qvp");
    const QByteArray earlier = "[General]\nkept=1\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size());
    }
    {
        // An earlier build's naming, too new to be a dead save's: kept.
        QFile user(dir.filePath(".Pomiar łąki.qvp.save-0a1b2c"));
        ASSERT_TRUE(user.open(QIODevice::WriteOnly) && user.write("x") == 1);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        FileReplace::writeSettings(path, [](QSettings& qs) {
            qs.setValue("k", 1);
            qs.sync(); // Qt's files are in the scratch folder now
            ::kill(::getpid(), SIGKILL);
        });
        ::_exit(0);
    }
    const int status = vxtest::childEnd(child, "the save killed in its write");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(read(path), earlier);
    const QStringList killed = entries(dir.path());
    EXPECT_EQ(killed.filter(QRegularExpression("^\\.Pomiar łąki\\.qvp\\.tmp-\\w{6}$")).size(), 2)
        << "the killed save's temporary and folder: " << killed.join(" | ").toStdString();
    EXPECT_TRUE(killed.contains(".Pomiar łąki.qvp.lock")) << "its lock, taken and removed by the next save";
    EXPECT_EQ(killed.size(), 5);

    ASSERT_TRUE(FileReplace::writeSettings(path, [](QSettings& qs) { qs.setValue("k", 2); }));
    EXPECT_EQ(entries(dir.path()).join(" | ").toStdString(), ".Pomiar łąki.qvp.save-0a1b2c | Pomiar łąki.qvp");
    const QSettings saved(path, QSettings::IniFormat);
    EXPECT_EQ(saved.value("k").toInt(), 2);
    EXPECT_EQ(saved.value("kept").toInt(), 1);
}

// Two viewers save the same settings file at the same time, each its own keys, many times:
// every key of both is in the file at the end (each save reads, changes and writes the file
// under one lock).
TEST(FileReplace, TwoProgramsSavingOneSettingsFileKeepEachOthersKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("viewer.cfg");
    ASSERT_TRUE(FileReplace::writeBytes(path, "[General]\nfirstRun=false\n"));
    constexpr int kSaves = 25;
    std::vector<pid_t> children;
    for (const char* viewer : {"first", "second"}) {
        const pid_t child = ::fork();
        if (child == 0) {
            bool all = true;
            for (int i = 0; i < kSaves; ++i)
                all = FileReplace::writeSettings(path, [&](QSettings& qs) {
                          qs.setValue(QStringLiteral("%1/key%2").arg(QLatin1String(viewer)).arg(i), i);
                      }) && all;
            ::_exit(all ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        const int status = vxtest::childEnd(child, "a save beside the others");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    const QSettings saved(path, QSettings::IniFormat);
    for (const char* viewer : {"first", "second"})
        for (int i = 0; i < kSaves; ++i)
            EXPECT_EQ(saved.value(QStringLiteral("%1/key%2").arg(QLatin1String(viewer)).arg(i), -1).toInt(), i)
                << viewer << " " << i;
    EXPECT_FALSE(saved.value("firstRun", true).toBool());
}

// Two viewers saving once each into a folder with no settings file yet (a new user's first
// start): both keys are kept, in every round, and nothing but the file stays beside it.
TEST(FileReplace, TheFirstSavesOfTwoProgramsIntoAFreshFolderKeepBothKeys)
{
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QTemporaryDir dir;
        const QString path = dir.filePath("viewer.cfg");
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (const char* viewer : {"first", "second"}) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(go[1]);
                char c = 0;
                const bool started = ::read(go[0], &c, 1) == 0; // both start when the pipe closes
                const bool saved = FileReplace::writeSettings(
                    path, [&](QSettings& qs) { qs.setValue(QStringLiteral("%1/saved").arg(QLatin1String(viewer)), true); });
                ::_exit(started && saved ? 0 : 1);
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t child : children) {
            const int status = vxtest::childEnd(child, "a save beside the others");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
        }
        const QSettings saved(path, QSettings::IniFormat);
        EXPECT_TRUE(saved.value("first/saved").toBool());
        EXPECT_TRUE(saved.value("second/saved").toBool());
        EXPECT_EQ(entries(dir.path()), QStringList{"viewer.cfg"});
    }
}

// Whatever the program writes, its own reader takes: a settings text past the bound its
// readers keep to is not written, and an earlier file past it is not read (nor replaced).
TEST(FileReplace, ASettingsFileNeverGrowsPastWhatItsReaderTakes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vexal Viewer.conf");
    const QByteArray layer(1024, 'L');
    QString error;
    EXPECT_FALSE(FileReplace::writeSettings(path, [&](QSettings& qs) {
        qs.beginWriteArray("WMSHistory");
        for (int i = 0; i < int(FileReplace::kMaxSettingsBytes / layer.size()) + 16; ++i) {
            qs.setArrayIndex(i);
            qs.setValue("Layer", layer);
        }
        qs.endArray();
    }, &error));
    EXPECT_TRUE(error.contains("more than the 67108864 bytes a settings file may hold")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));

    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(FileReplace::kMaxSettingsBytes + 1));
    }
    EXPECT_FALSE(FileReplace::writeSettings(path, [](QSettings& qs) { qs.setValue("k", 1); }, &error));
    EXPECT_TRUE(error.contains("more than the 67108864 bytes a settings file holds")) << error.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), FileReplace::kMaxSettingsBytes + 1);
    // A project saved under a new name over it does not read it.
    EXPECT_TRUE(FileReplace::writeSettings(path, [](QSettings& qs) { qs.setValue("k", 1); }, &error,
                                           FileReplace::EarlierKeys::Drop));
    EXPECT_EQ(read(path), "[General]\nk=1\n");
}

// A picture written through the device is byte for byte what Qt writes into memory, also for
// formats that seek back to patch what they wrote (TIFF); at a full disk at any byte count it
// is not committed: the earlier file stays, the reason is said and nothing is left beside it.
TEST(FileReplace, WhatQtWritesThroughTheDeviceLandsWholeOrNotAtAll)
{
    QImage image(97, 61, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 4, (x * y) % 256));
    for (const char* format : {"png", "tiff", "bmp"}) {
        SCOPED_TRACE(format);
        QByteArray expected;
        {
            QBuffer buffer(&expected);
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
            QImageWriter writer(&buffer, format);
            ASSERT_TRUE(writer.write(image));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QString("obraz.%1").arg(format));
        {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
        }
        for (qint64 limit = 0; limit < expected.size(); limit += (limit < expected.size() - 40 ? 331 : 1)) {
            FileReplace::Output file(path);
            bool saved = false;
            {
                const vxtest::FileSizeLimit full(limit);
                ASSERT_TRUE(full.active());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                QImageWriter writer(&file, format);
                saved = writer.write(image) && file.commit();
            }
            ASSERT_FALSE(saved) << limit;
            EXPECT_FALSE(file.errorString().isEmpty()) << limit;
            file.cancelWriting();
            ASSERT_EQ(read(path), "earlier") << limit;
            ASSERT_EQ(entries(dir.path()).size(), 1) << limit;
        }
        FileReplace::Output file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QImageWriter writer(&file, format);
        ASSERT_TRUE(writer.write(image));
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_TRUE(read(path) == expected);
        EXPECT_EQ(entries(dir.path()).size(), 1);
    }
}

// A copy takes only a regular file, and with Existing::Keep never replaces one.
TEST(FileReplace, ACopyTakesARegularFileAndKeepsWhatItMayNotReplace)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("układ.dat");
    const QString target = dir.filePath("kopia.dat");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray(3 << 20, 'u')) == (3 << 20));
    }
    QString error;
    ASSERT_TRUE(FileReplace::copyFile(source, target, &error)) << error.toStdString();
    EXPECT_EQ(read(target), QByteArray(3 << 20, 'u'));
    EXPECT_FALSE(FileReplace::copyFile(source, target, &error, FileReplace::Existing::Keep));
    EXPECT_EQ(error, target + " already exists");
    QString why;
    ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, dir.filePath("rura.dat"), &why)) << why.toStdString();
    const vxtest::PipeWatchdog watchdog({dir.filePath("rura.dat")});
    EXPECT_FALSE(FileReplace::copyFile(dir.filePath("rura.dat"), target, &error));
    EXPECT_TRUE(error.startsWith(dir.filePath("rura.dat") + " cannot be read: ")) << error.toStdString();
    EXPECT_FALSE(watchdog.fired());
    EXPECT_EQ(QFileInfo(target).size(), 3 << 20);
}
