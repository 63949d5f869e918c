/*
 * Checks the download list file: a big-endian 32-bit count, then for each entry its length in
 * bytes and its UTF-16 text. A list written must read back the same, and a damaged or unusual file
 * must end in an exception that names the file and the problem. The expected and the broken bytes
 * are put together by hand from small helpers, so they do not depend on the writer under test.
 */
#include "PointsInternal/ServerDownloadList.h"

#include "support/HostileFiles.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// QDataStream writes big-endian by default: 3 becomes 00 00 00 03.
QByteArray be32(quint32 v)
{
    QByteArray b;
    QDataStream(&b, QIODevice::WriteOnly) << v;
    return b;
}

// Goes unit by unit because streaming a whole QString would put its length in front: "ab" gives
// just 00 61 00 62.
QByteArray utf16(const QString& s)
{
    QByteArray b;
    QDataStream out(&b, QIODevice::WriteOnly);
    for (const QChar c : s)
        out << quint16(c.unicode());
    return b;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ServerDownloadList, WritesTheQt48LayoutAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = ServerDownloadList::listPath(dir.path(), "area7_2026-12-14-10-00-00");
    EXPECT_EQ(path, dir.path() + "/area7_2026-12-14-10-00-00.prehdr");
    const QStringList files{"abcd_0_0_0.cache", "abcd.box", "sub/abcd.classList"};
    ServerDownloadList::write(path, files);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // 4 bytes of count, then 4 + 2 * 16, 4 + 2 * 8 and 4 + 2 * 18 for the three names: 100 bytes.
    qint64 expected = 4;
    for (const QString& s : files)
        expected += 4 + 2 * s.size();
    EXPECT_EQ(bytes.size(), expected);
    EXPECT_EQ(bytes.left(8), be32(3) + be32(2 * files[0].size()));
    EXPECT_EQ(ServerDownloadList::read(path), files);
}

struct BrokenList {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QByteArray bytes;
    const char* error;
};

class ServerDownloadListRejects : public ::testing::TestWithParam<BrokenList> {};

TEST_P(ServerDownloadListRejects, NamingTheFileAndTheProblem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.prehdr");
    writeBytes(path, GetParam().bytes);
    EXPECT_THAT([&] { ServerDownloadList::read(path); },
                ThrowsMessage<std::runtime_error>(HasSubstr(GetParam().error)));
    EXPECT_THAT([&] { ServerDownloadList::read(path); },
                ThrowsMessage<std::runtime_error>(HasSubstr("bad.prehdr")));
}

// The lengths are wrong in different ways: 4000 exceeds the 4 bytes that follow, while 3 would fit
// but is no whole number of UTF-16 units. In the last case two of the four length bytes of entry 2
// are there.
INSTANTIATE_TEST_SUITE_P(
    All, ServerDownloadListRejects,
    ::testing::Values(BrokenList{"Empty", QByteArray(), "too short"},
                      BrokenList{"CountLies", be32(0x7fffffff), "claims 2147483647 entries"},
                      BrokenList{"LengthLies", be32(1) + be32(4000) + utf16("ab"), "claims 4000 bytes"},
                      BrokenList{"OddLength", be32(1) + be32(3) + utf16("ab"), "claims 3 bytes"},
                      BrokenList{"SecondEntryMissing", be32(2) + be32(4) + utf16("ab") + QByteArray(2, 0),
                                 "entry 2 of 2 is cut short"}),
    [](const auto& i) { return std::string(i.param.name); });

// A download list is opened by the user as a cloud: a pipe in its place is refused at once,
// naming it (after 20 s the watchdog opens it, so that a reader that waits ends and fails).
TEST(ServerDownloadList, APipeIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("pobrane łąki.prehdr"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Has to exist before the read, since opening a pipe for reading blocks until someone opens it
    // for writing.
    const vxtest::PipeWatchdog watchdog({path});
    EXPECT_THAT([&] { ServerDownloadList::read(path); },
                ThrowsMessage<std::runtime_error>(AllOf(HasSubstr(path.toStdString()), HasSubstr("not a regular file"))));
    EXPECT_FALSE(watchdog.fired()) << "the reader waited in the open of the pipe";
}

TEST(ServerDownloadList, OnlyPlainNamesBecomePaths)
{
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/abs", "c:x", "a\nb"})
        EXPECT_FALSE(ServerDownloadList::isSafeName(QString::fromUtf8(bad))) << bad;
    // "..a" passes: two dots are refused as a whole name, not as the start of one.
    for (const char* good : {"area 7_2026-12-14-10-00-00", "..a", "Survey_OV3"})
        EXPECT_TRUE(ServerDownloadList::isSafeName(QString::fromUtf8(good))) << good;
    EXPECT_THROW(ServerDownloadList::listPath("/tmp", "../escape"), std::runtime_error);
}

TEST(ServerDownloadList, AFileThatCannotBeWrittenThrowsNamingIt)
{
    QTemporaryDir dir;
    EXPECT_THAT([&] { ServerDownloadList::write(dir.filePath("missing/d.prehdr"), {"x"}); },
                ThrowsMessage<std::runtime_error>(HasSubstr("missing/d.prehdr")));
    // The path is an existing folder, which cannot be opened as a file.
    EXPECT_THROW(ServerDownloadList::write(dir.path(), {"x"}), std::runtime_error);
    EXPECT_THROW(ServerDownloadList::read(dir.filePath("none.prehdr")), std::runtime_error);
}
