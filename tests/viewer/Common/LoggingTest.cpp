#include "Common/Logging.h"
#include "Common/ScopedInfo.h"
#include "Common/ScopedTimer.h"

#include "MessageCapture.h"
#include "support/HostileFiles.h"
#include "support/StandardErrorCapture.h"

#include <QDir>
#include <QLoggingCategory>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

const QDateTime kFixedTime(QDate(2014, 3, 5), QTime(7, 8, 9, 12));

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every test leaves Qt's default output, the real clock, no observer and every debug line
// shown behind, also when it stopped at a failed assertion. The observer goes first: it may
// hold the test's own locals, which are gone by now, and logOff() would report to it.
class LogWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setLogClock([] { return kFixedTime; });
    }
    void TearDown() override
    {
        setLogStateObserver({});
        logOff();
        quietDebugLines(false);
        setLogClock({});
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(LogWriterTest, WritesOneLinePerMessageWithTimeStampLevelAndCrLf)
{
    const QString log = path("a.log");
    logOn(log);
    qDebug("abc");
    qWarning("w");
    qCritical("c %d", 5);
    qInfo("i");
    logOff();
    qDebug("after logOff: not in the file");

    EXPECT_EQ(readAll(log), QByteArray("2014.03.05 07:08:09.012 : Debug:    abc\r\n"
                                       "2014.03.05 07:08:09.012 : Warning:  w\r\n"
                                       "2014.03.05 07:08:09.012 : Critical: c 5\r\n"
                                       "2014.03.05 07:08:09.012 : Info:     i\r\n"));
}

TEST_F(LogWriterTest, FormatsFatalAndLateHoursWithTwentyFourHourClock)
{
    const QDateTime evening(QDate(2023, 12, 31), QTime(23, 59, 58, 7));
    EXPECT_EQ(formatLogLine(QtFatalMsg, evening, "boom"),
              QByteArray("2023.12.31 23:59:58.007 : Fatal: !! boom\r\n"));
}

TEST_F(LogWriterTest, FatalMessageIsWrittenThenAborts)
{
    const QString log = path("fatal.log");
    EXPECT_DEATH(
        {
            setLogClock([] { return kFixedTime; });
            logOn(log);
            qFatal("disk gone");
        },
        "");
    EXPECT_EQ(readAll(log), QByteArray("2014.03.05 07:08:09.012 : Fatal: !! disk gone\r\n"));
}

TEST_F(LogWriterTest, AppendsToExistingFileAndFlushesEveryLine)
{
    const QString log = path("b.log");
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier run\r\n");
    }
    logOn(log);
    qDebug("first");
    // Read while the writer still holds the file open: the line must already be on disk.
    EXPECT_EQ(readAll(log), QByteArray("earlier run\r\n2014.03.05 07:08:09.012 : Debug:    first\r\n"));
}

TEST_F(LogWriterTest, MessageLongerThanLineBufferIsWrittenWhole)
{
    const QString log = path("long.log");
    const QByteArray text(50000, 'x');
    logOn(log);
    qDebug("%s", text.constData());
    qDebug("next");
    EXPECT_EQ(readAll(log), "2014.03.05 07:08:09.012 : Debug:    " + text + "\r\n"
                                + "2014.03.05 07:08:09.012 : Debug:    next\r\n");
}

TEST_F(LogWriterTest, LinesOfConcurrentThreadsNeverInterleave)
{
    const QString log = path("threads.log");
    logOn(log);
    constexpr int kThreads = 6;
    constexpr int kMessages = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Long enough that an unguarded writer would split lines.
            const QByteArray text(3000, char('a' + t));
            for (int i = 0; i < kMessages; ++i)
                qDebug("%s", text.constData());
        });
    }
    for (auto& thread : threads)
        thread.join();
    logOff();

    const QList<QByteArray> lines = readAll(log).split('\n');
    ASSERT_EQ(lines.size(), kThreads * kMessages + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    std::vector<int> perThread(kThreads, 0);
    const QByteArray prefix = "2014.03.05 07:08:09.012 : Debug:    ";
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        ASSERT_TRUE(line.startsWith(prefix)) << i;
        ASSERT_TRUE(line.endsWith('\r')) << i;
        const QByteArray body = line.mid(prefix.size(), line.size() - prefix.size() - 1);
        ASSERT_EQ(body, QByteArray(3000, body.at(0))) << "mixed line " << i;
        ++perThread[body.at(0) - 'a'];
    }
    EXPECT_EQ(perThread, std::vector<int>(kThreads, kMessages));
}

TEST_F(LogWriterTest, UnopenableFileIsSaidOnceAndStandardErrorTakesTheLog)
{
    const QString missingDir = path("later");
    const QString log = missingDir + "/c.log";
    StandardErrorCapture err;
    logOn(log);
    qDebug("first");
    qWarning("second");
    ASSERT_TRUE(QDir().mkpath(missingDir));
    qDebug("third"); // not tried again until logging is switched on anew
    const QList<QByteArray> lines = err.text().split('\n');
    ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("The log file \"" + log.toLocal8Bit() + "\" cannot be written")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "2014.03.05 07:08:09.012 : Debug:    first");
    EXPECT_EQ(lines[2], "2014.03.05 07:08:09.012 : Warning:  second");
    EXPECT_EQ(lines[3], "2014.03.05 07:08:09.012 : Debug:    third");
    EXPECT_FALSE(QFile::exists(log));
    logOn(log);
    qDebug("kept");
    EXPECT_EQ(readAll(log), QByteArray("2014.03.05 07:08:09.012 : Debug:    kept\r\n"));
}

// A pipe or a link to a device named as the log is never opened (the open of a pipe waits
// for a reader): it is said on standard error, which takes the log, and is left as it is.
class LogWriterInPlaceOf : public LogWriterTest, public ::testing::WithParamInterface<vxtest::Hostile> {};

TEST_P(LogWriterInPlaceOf, PipeOrDeviceAsTheLogIsRefusedWithoutWaitingAndKept)
{
    const vxtest::Hostile kind = GetParam();
    const QString log = path(kind == vxtest::Hostile::Pipe ? "pipe.log" : "device.log");
    VXTEST_MAKE_HOSTILE_OR_SKIP(kind, log);
    const vxtest::PipeWatchdog watchdog({log});
    StandardErrorCapture err;
    logOn(log);
    qWarning("to the terminal");
    logOff();
    const QByteArray said = err.text();
    EXPECT_TRUE(said.startsWith("The log file \"" + log.toLocal8Bit()
                                + "\" cannot be written (it is a pipe, a device or a folder, not a regular file)"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("Warning:  to the terminal")) << said.toStdString();
    EXPECT_FALSE(watchdog.fired()) << "the writer waited in the open of the pipe";
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(kind, log, &what)) << what.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LogWriterInPlaceOf, ::testing::Values(vxtest::Hostile::Pipe, vxtest::Hostile::DeviceLink),
                         vxtest::hostileCaseName);

// What start-up says before it knows its log file (a settings file refused) reaches the
// log first, with its own time; without a log it is dropped.
TEST_F(LogWriterTest, MessagesKeptBeforeTheLogIsOpenedAreWrittenFirst)
{
    int clockCalls = 0;
    setLogClock([&clockCalls] {
        ++clockCalls;
        return clockCalls == 1 ? QDateTime(QDate(2014, 3, 5), QTime(7, 8, 1)) : kFixedTime;
    });
    const QString log = path("early.log");
    keepEarlyMessages();
    qWarning("settings refused");
    logOn(log);
    qDebug("later");
    EXPECT_EQ(readAll(log), QByteArray("2014.03.05 07:08:01.000 : Warning:  settings refused\r\n"
                                       "2014.03.05 07:08:09.012 : Debug:    later\r\n"));
    logOff();

    keepEarlyMessages();
    qWarning("dropped");
    logOff();
    logOn(log);
    qDebug("last");
    EXPECT_FALSE(readAll(log).contains("dropped"));
}

// Debug lines of our categories and uncategorised ones: off on a quiet program's terminal,
// on while a log file takes them.
TEST_F(LogWriterTest, QuietProgramKeepsDebugLinesForTheLogFile)
{
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES is set: its rules decide over the program's own";
    QLoggingCategory category("vexal.test");
    quietDebugLines();
    EXPECT_FALSE(category.isDebugEnabled());
    EXPECT_FALSE(QLoggingCategory::defaultCategory()->isDebugEnabled());
    EXPECT_TRUE(category.isWarningEnabled());
    logOn(path("q.log"));
    EXPECT_TRUE(category.isDebugEnabled());
    EXPECT_TRUE(QLoggingCategory::defaultCategory()->isDebugEnabled());
    qCDebug(category, "to the log");
    logOff();
    EXPECT_FALSE(category.isDebugEnabled());
    EXPECT_EQ(readAll(path("q.log")), QByteArray("2014.03.05 07:08:09.012 : Debug:    to the log\r\n"));
    quietDebugLines(false);
    EXPECT_TRUE(category.isDebugEnabled());
}

TEST_F(LogWriterTest, MessageRaisedWhileWritingGoesToStderrInsteadOfDeadlocking)
{
    const QString log = path("nested.log");
    setLogClock([] {
        qWarning("clock trouble");
        return kFixedTime;
    });
    logOn(log);
    qDebug("outer");
    EXPECT_EQ(readAll(log), QByteArray("2014.03.05 07:08:09.012 : Debug:    outer\r\n"));
}

TEST_F(LogWriterTest, SwitchingToAnotherFileWritesThere)
{
    logOn(path("one.log"));
    qDebug("1");
    logOn(path("two.log"));
    qDebug("2");
    EXPECT_EQ(readAll(path("one.log")), QByteArray("2014.03.05 07:08:09.012 : Debug:    1\r\n"));
    EXPECT_EQ(readAll(path("two.log")), QByteArray("2014.03.05 07:08:09.012 : Debug:    2\r\n"));
}

TEST_F(LogWriterTest, ReportsStateChangesToTheObserver)
{
    std::vector<std::pair<QString, bool>> seen;
    setLogStateObserver([&](const QString& name, bool on) { seen.emplace_back(name, on); });
    const QString log = path("d.log");
    logOn(log);
    EXPECT_TRUE(isLogOn());
    EXPECT_EQ(logFileName(), log);
    logOff();
    EXPECT_FALSE(isLogOn());
    logOn(QFile::encodeName(log).constData());
    EXPECT_THAT(seen, ElementsAre(Pair(log, true), Pair(log, false), Pair(log, true)));
}

TEST(ThreadIdText, IsLowerCaseHexPaddedToFourDigits)
{
    EXPECT_EQ(threadIdText(2620), "0a3c");
    EXPECT_EQ(threadIdText(1), "0001");
    EXPECT_EQ(threadIdText(0xABCDEF12u), "abcdef12");
}

TEST(ScopedInfo, TracesBeginAndEndOnlyFromTheThreshold)
{
    MessageCapture capture;
    {
        ScopedInfo quiet("quiet", 2);
    }
    EXPECT_TRUE(capture.seen().isEmpty());
    {
        ScopedInfo traced("loading tree", 3);
        EXPECT_EQ(capture.seen().size(), 1);
    }
    const QString id = getThreadId();
    EXPECT_EQ(capture.seen(), QStringList({"[0x" + id + "] [beg] - loading tree",
                                           "[0x" + id + "] [fin] - loading tree"}));
}

TEST(ScopedInfo, ThreadIdDiffersBetweenThreads)
{
    QString other;
    std::thread([&] { other = getThreadId(); }).join();
    EXPECT_NE(other, getThreadId());
    EXPECT_GE(other.size(), 4);
}

TEST(ScopedTimer, WritesNameAndElapsedMillisecondsOnce)
{
    MessageCapture capture;
    {
        ScopedTimer timer("load");
    }
    const QStringList messages = capture.seen();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(QRegularExpression("^load elapsed after \\d+$").match(messages[0]).hasMatch())
        << messages[0].toStdString();
}
