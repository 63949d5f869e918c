#include "Common/TempFilePool.h"

#include "MessageCapture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <thread>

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
