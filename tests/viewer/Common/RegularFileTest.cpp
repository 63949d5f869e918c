// The QFile of an outside file opened for reading the one way: a regular file within its bound
// opens and reads as any QFile (text mode too, and under its own name); a pipe, a device
// behind a link, a folder, a missing or too large file are refused at once with a message
// naming the file, and left as they were.
#include "Common/RegularFile.h"

#include "support/HostileFiles.h"
#include "support/SystemErrorText.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstring>

using vxtest::Hostile;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(RegularFile, ARegularFileReadsAsAnyQFileUnderItsName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("Łódź/misja.mis"));
    QDir().mkpath(QFileInfo(path).path());
    write(path, "[TerraPhoto mission v2]\r\nDescription=Kraków\r\n");

    RegularFile file(path, 1024);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.errorString().toStdString();
    EXPECT_EQ(file.status(), InputFile::Status::Open);
    EXPECT_EQ(file.fileName(), path);
    EXPECT_EQ(file.size(), 46);
    EXPECT_EQ(file.readLine(), QByteArray("[TerraPhoto mission v2]\n"));
    ASSERT_TRUE(file.seek(0));
    QTextStream in(&file);
    EXPECT_EQ(in.readAll(), QString::fromUtf8("[TerraPhoto mission v2]\nDescription=Kraków\n"));
    file.close();
    // Opened again, as a reader that rewinds by reopening does.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().size(), 46);
}

TEST(RegularFile, MissingTooLargeOrOpenedForWritingIsRefusedNamingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    write(path, QByteArray(100, 'x'));

    RegularFile small(path, 99);
    EXPECT_FALSE(small.open(QIODevice::ReadOnly));
    EXPECT_EQ(small.status(), InputFile::Status::TooLarge);
    EXPECT_EQ(small.sizeFound(), 100);
    EXPECT_EQ(small.problemText(), "Unable to open file: " + path + "\n100 bytes, more than such a file holds: at most 99");

    RegularFile missing(dir.filePath("none.txt"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(missing.status(), InputFile::Status::Missing);
    EXPECT_EQ(missing.problemText(),
              "Unable to open file: " + dir.filePath("none.txt") + "\n" + vxtest::systemErrorText(ENOENT));

    RegularFile writing(path);
    EXPECT_FALSE(writing.open(QIODevice::ReadWrite));
    EXPECT_FALSE(writing.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(100, 'x'));
}

class RegularFileInPlaceOf : public ::testing::TestWithParam<Hostile> {};

// The open of a pipe would wait for a writer: it returns at once. After 20 s the watchdog
// opens the pipe itself, so that an open that waits ends and the test fails.
TEST_P(RegularFileInPlaceOf, APipeOrADeviceIsRefusedWithoutWaitingAndKept)
{
    const Hostile kind = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("misje/zdjęcia.iml"));
    VXTEST_MAKE_HOSTILE_OR_SKIP(kind, path);
    const vxtest::PipeWatchdog watchdog({path});
    RegularFile file(path);
    EXPECT_FALSE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(watchdog.fired()) << "the open waited for a writer";
    EXPECT_EQ(file.status(), InputFile::Status::NotAFile);
    EXPECT_EQ(file.problemText(), notARegularFileText(path));
    EXPECT_EQ(notARegularFileText(path),
              "Unable to open file: " + path + "\nIt is not a regular file (a pipe, a device or a folder)");
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(kind, path, &what)) << what.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegularFileInPlaceOf, ::testing::Values(Hostile::Pipe, Hostile::DeviceLink),
                         vxtest::hostileCaseName);

TEST(RegularFile, AFolderIsRefused)
{
    QTemporaryDir dir;
    RegularFile file(dir.path());
    EXPECT_FALSE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.status(), InputFile::Status::NotAFile);
}

} // namespace
