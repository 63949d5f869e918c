// A settings file is read once, the one way, and Qt's INI reader parses those same bytes
// from a private copy: a path that becomes a pipe right after it was read neither holds the
// reader nor changes what it gives, and Qt is never pointed at the outside path.
#include "Common/SettingsCopy.h"

#include "support/HostileFiles.h"
#include "support/PipeAfterRead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using vxtest::Hostile;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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
        const vxtest::PipeWatchdog watchdog({path}, std::chrono::seconds(20));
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
        const vxtest::PipeWatchdog watchdog({target}, std::chrono::seconds(20));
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
