#include "Common/TempFilePool.h"
#include "Common/LocalPath.h"

#include "MessageCapture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each test starts and ends with an empty pool for the test thread and the automatic bound.
class TempFilePoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pool.closeAll();
    }
    void TearDown() override
    {
        pool.closeAll();
        TempFilePool::setMaxOpenedFiles(0);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    TempFilePool& pool = TempFilePool::getInstance();
};

} // namespace

TEST_F(TempFilePoolTest, SameNameAndModeReturnsTheSameOpenFile)
{
    QFile& first = pool.getTempFile(path("a.bin"));
    EXPECT_TRUE(first.isOpen());
    EXPECT_EQ(first.openMode(), QIODevice::ReadWrite);
    QFile& second = pool.getTempFile(path("a.bin"));
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(pool.openedFilesCount(), 1);
    EXPECT_EQ(&TempFilePool::getInstance(), &pool);
}

// A file renamed over a name this pool reads (a cube of a cache built again) is read as it is
// now, not through the descriptor of the file it replaced; a removed name keeps the file held,
// and a writer keeps writing the file it opened.
TEST_F(TempFilePoolTest, AReaderReadsTheFileRenamedOverTheOneItHeld)
{
    const QString cube = path("cube.cache");
    const QString replacement = path(".cube.cache.new");
    const auto write = [](const QString& name, const QByteArray& bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const auto readFromPool = [&](const QString& name) {
        QFile& f = pool.getReadOnlyTempFile(name);
        return f.isOpen() && f.seek(0) ? f.readAll() : QByteArray("<not open>");
    };
    write(cube, "first build");
    EXPECT_EQ(readFromPool(cube), "first build");
    write(replacement, "second build");
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(cube).constData()), 0);
    EXPECT_EQ(readFromPool(cube), "second build");
    EXPECT_EQ(pool.openedFilesCount(), 1);

    ASSERT_TRUE(QFile::remove(cube));
    EXPECT_EQ(readFromPool(cube), "second build") << "a removed name keeps the file held";

    QFile& writer = pool.getTempFile(path("work.cache"));
    ASSERT_EQ(writer.write("ab"), 2);
    ASSERT_TRUE(QFile::rename(path("work.cache"), path("moved.cache")));
    write(path("work.cache"), "other");
    QFile& again = pool.getTempFile(path("work.cache"));
    EXPECT_EQ(&again, &writer);
    ASSERT_EQ(again.write("cd"), 2);
    again.flush();
    EXPECT_EQ(readAll(path("moved.cache")), "abcd");
}

// Names in the desktop's 8-bit encoding (their bytes kept by LocalPath) are files of those
// bytes: two names that differ only there are two files, none made under a name of Qt's.
TEST_F(TempFilePoolTest, NamesInTheDesktopsEightBitEncodingAreTheirOwnFiles)
{
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QString first = LocalPath::fromBytes(folder + "\xd6l.cache");
    const QString second = LocalPath::fromBytes(folder + "\xe4l.cache");
    QFile& a = pool.getTempFile(first);
    QFile& b = pool.getTempFile(second);
    ASSERT_TRUE(a.isOpen());
    ASSERT_TRUE(b.isOpen());
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.write("first"), 5);
    EXPECT_EQ(b.write("second!"), 7);
    pool.closeAll();
    struct stat st {};
    ASSERT_EQ(::stat((folder + "\xd6l.cache").constData(), &st), 0);
    EXPECT_EQ(st.st_size, 5);
    ASSERT_EQ(::stat((folder + "\xe4l.cache").constData(), &st), 0);
    EXPECT_EQ(st.st_size, 7);
    EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromUtf8("\ufffdl.cache")))) << "no file of Qt's name";
    EXPECT_EQ(::unlink((folder + "\xd6l.cache").constData()), 0);
    EXPECT_EQ(::unlink((folder + "\xe4l.cache").constData()), 0);
}

TEST_F(TempFilePoolTest, SwitchingModeReopensTheFile)
{
    const QString name = path("b.bin");
    QFile& readWrite = pool.getTempFile(name);
    readWrite.write("abc");
    readWrite.flush();
    QFile& readOnly = pool.getReadOnlyTempFile(name);
    EXPECT_EQ(readOnly.openMode(), QIODevice::ReadOnly);
    EXPECT_EQ(readOnly.readAll(), "abc");
    EXPECT_EQ(pool.getReadOnlyTempFile(name).openMode(), QIODevice::ReadOnly);
    EXPECT_EQ(pool.getTempFile(name).openMode(), QIODevice::ReadWrite);
    EXPECT_EQ(pool.openedFilesCount(), 1);
}

TEST_F(TempFilePoolTest, ReadWriteKeepsContentStartsAtEndAndWritesWhereSeeked)
{
    const QString name = path("c.bin");
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    QFile& file = pool.getTempFile(name);
    EXPECT_EQ(file.pos(), 5);
    file.write("!");
    // A header rewritten at offset 0 must land there, not at the end.
    ASSERT_TRUE(file.seek(0));
    file.write("J");
    file.flush();
    EXPECT_EQ(readAll(name), "Jello!");
}

TEST_F(TempFilePoolTest, UnopenableFileIsReturnedClosedAndRetriedAtNextRequest)
{
    const QString name = path("later/d.bin");
    EXPECT_FALSE(pool.getTempFile(name).isOpen());
    EXPECT_FALSE(pool.getReadOnlyTempFile(path("missing.bin")).isOpen());
    ASSERT_TRUE(QDir().mkpath(path("later")));
    EXPECT_TRUE(pool.getTempFile(name).isOpen());
}

// The process's descriptors used up elsewhere (other threads' pools; here plain descriptors):
// the pool gives back one of its own files and opens the new one; with none to give back the
// open fails, is said naming the file and the reason, and is not kept, so a later request
// opens the file once descriptors are free again.
TEST_F(TempFilePoolTest, OpenWithoutFreeDescriptorsGivesOneBackOrSaysWhy)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    std::vector<int> taken;
    const auto exhaust = [&] {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);
    };
    const auto release = [&] {
        for (int fd : taken)
            ::close(fd);
        taken.clear();
    };
    rlimit low = before;
    low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);

    EXPECT_TRUE(pool.getTempFile(path("mine1.bin")).isOpen());
    EXPECT_TRUE(pool.getTempFile(path("mine2.bin")).isOpen());
    exhaust();
    EXPECT_TRUE(pool.getTempFile(path("new.bin")).isOpen()); // mine1 given back
    EXPECT_FALSE(pool.isPooled(path("mine1.bin")));

    pool.closeAll();
    exhaust();
    {
        MessageCapture capture;
        QFile& failed = pool.getTempFile(path("late.bin"));
        EXPECT_FALSE(failed.isOpen());
        std::vector<std::string> messages;
        for (const QString& m : capture.seen())
            messages.push_back(m.toStdString());
        EXPECT_THAT(messages, Contains(AllOf(HasSubstr(path("late.bin").toStdString()), HasSubstr("cannot be opened"))));
    }
    EXPECT_FALSE(pool.isPooled(path("late.bin")));
    EXPECT_EQ(pool.openedFilesCount(), 0);
    release();
    EXPECT_TRUE(pool.getTempFile(path("late.bin")).isOpen());
    pool.closeAll();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
}

TEST_F(TempFilePoolTest, AtTheBoundTheLeastRecentlyUsedFileIsClosed)
{
    TempFilePool::setMaxOpenedFiles(3);
    MessageCapture capture;
    pool.getTempFile(path("1"));
    pool.getTempFile(path("2"));
    pool.getTempFile(path("3"));
    pool.getReadOnlyTempFile(path("1"));        // 2 is now the oldest
    EXPECT_THAT(capture.taken(), IsEmpty());

    pool.getTempFile(path("4"));
    EXPECT_THAT(capture.taken(), Contains("MAX_OPENED_FILES reached!"));
    EXPECT_EQ(pool.openedFilesCount(), 3);
    EXPECT_FALSE(pool.isPooled(path("2")));
    EXPECT_TRUE(pool.isPooled(path("1")));
    EXPECT_TRUE(pool.isPooled(path("3")));
    EXPECT_TRUE(pool.isPooled(path("4")));

    pool.getTempFile(path("5"));                // then 3
    EXPECT_FALSE(pool.isPooled(path("3")));
    EXPECT_EQ(pool.openedFilesCount(), 3);
}

TEST_F(TempFilePoolTest, CloseAllEmptiesThePoolAndLogsOnlyWhenItHadFiles)
{
    MessageCapture capture;
    pool.closeAll();
    EXPECT_THAT(capture.taken(), IsEmpty());

    pool.getTempFile(path("x"));
    pool.getTempFile(path("y"));
    pool.closeAll();
    const QStringList messages = capture.taken();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("Closing 2 opened files for thread"));
    EXPECT_EQ(pool.openedFilesCount(), 0);
    EXPECT_FALSE(pool.isPooled(path("x")));
}

TEST_F(TempFilePoolTest, EachThreadHasItsOwnPoolAndHandle)
{
    const QString name = path("shared.bin");
    QFile& mine = pool.getTempFile(name);
    const QFile* theirs = nullptr;
    const TempFilePool* theirPool = nullptr;
    bool theirsOpen = false;
    std::thread([&] {
        TempFilePool& other = TempFilePool::getInstance();
        theirPool = &other;
        QFile& file = other.getReadOnlyTempFile(name);
        theirs = &file;
        theirsOpen = file.isOpen();
        other.closeAll();
    }).join();
    EXPECT_NE(theirPool, &pool);
    EXPECT_NE(theirs, &mine);
    EXPECT_TRUE(theirsOpen);
    EXPECT_TRUE(mine.isOpen());                 // the other thread's closeAll left ours alone
}

TEST(OpenFilesLimit, RaisingMakesSoftLimitTheHardLimitAndBoundsThePool)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const long long soft = TempFilePool::raiseOpenFilesLimit();
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    if (after.rlim_cur != RLIM_INFINITY) {
        EXPECT_EQ(soft, static_cast<long long>(after.rlim_cur));
    }
    EXPECT_GT(TempFilePool::maxOpenedFiles(), 0);
    EXPECT_LE(TempFilePool::maxOpenedFiles(), TempFilePool::MAX_OPENED_FILES);
    EXPECT_LT(TempFilePool::maxOpenedFiles(), soft);
}
