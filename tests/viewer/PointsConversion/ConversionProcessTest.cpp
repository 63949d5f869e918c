// The conversion job as a process of its own, as viewers run it. Viewers converting one
// source into one cache at nearly the same time: one builds while the other waits for the
// cache's build lock and then uses what was built, so the cache is the one a build alone
// leaves, never a mixture. A lock its dead owner left is taken over; a job waiting for a lock
// stops when asked. A full disk and a read-only cache folder are said in those words.
#include "PointsConversion/CloudFileConverter.h"

#include "PointsInternal/CacheBuildLock.h"

#include "TestFiles.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <map>

using namespace convtest;

namespace {

const QString kCacheName = QStringLiteral("0123456789abcdef0123456789abcdef");

QString helper()
{
    return QCoreApplication::applicationDirPath() + "/vx_convert_once";
}

// Every file of a cache folder by name, with its bytes.
std::map<QString, QByteArray> folderContent(const QString& folder)
{
    std::map<QString, QByteArray> content;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        content[f.fileName()] = readText(f.filePath());
    return content;
}

void startConversion(QProcess& p, const QString& source, const QString& base)
{
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(helper(), {source, base});
    ASSERT_TRUE(p.waitForStarted(30000)) << p.errorString().toStdString();
}

void expectConverted(QProcess& p)
{
    // (A wait for the other process's files may have seen this one end already.)
    ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(120000));
    const QByteArray out = p.readAll();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("converted")) << out.toStdString();
}

class ConcurrentConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(helper()).isExecutable()) << helper().toStdString();
        source = dir.filePath("survey.las");
        // Large enough that a build lasts while the second process starts.
        writeLas(source, gridPoints(300000));
    }
    QString base(const QString& folder) const { return dir.filePath(folder) + "/" + kCacheName; }

    QTemporaryDir dir;
    QString source;
};

} // namespace

TEST_F(ConcurrentConversion, TwoProcessesLeaveTheCacheOneBuildsAlone)
{
    {
        QProcess alone;
        startConversion(alone, source, base("alone"));
        expectConverted(alone);
    }
    const std::map<QString, QByteArray> expected = folderContent(dir.filePath("alone"));
    ASSERT_TRUE(expected.count(kCacheName + ".hdr"));
    ASSERT_GT(expected.size(), 5u);

    // The second process starts as the first has written none, one, half or all of the files
    // a build alone leaves (or has ended).
    const size_t files = expected.size();
    for (const size_t written : {size_t(0), size_t(1), files / 2, files}) {
        SCOPED_TRACE("second process once the first has written " + std::to_string(written) + " of "
                     + std::to_string(files) + " files");
        const QString name = "shared-" + QString::number(written);
        const QString folder = dir.filePath(name);
        QProcess first, second;
        startConversion(first, source, base(name));
        const auto writtenSoFar = [&] {
            size_t n = 0;
            for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                n += expected.count(file);
            return n;
        };
        VX_ASSERT_WITHIN(120000, writtenSoFar() >= written || first.state() == QProcess::NotRunning);
        startConversion(second, source, base(name));
        expectConverted(first);
        expectConverted(second);
        const std::map<QString, QByteArray> content = folderContent(folder);
        ASSERT_EQ(content.size(), expected.size());
        for (const auto& [name, bytes] : expected) {
            ASSERT_TRUE(content.count(name)) << name.toStdString();
            EXPECT_TRUE(content.at(name) == bytes) << name.toStdString() << " differs";
        }
    }
}

TEST_F(ConcurrentConversion, LockOfADeadProcessIsTakenOverAndAWaitingJobStopsWhenAsked)
{
    // A lock file as a viewer killed in its build leaves it: the pid of a process that ended.
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QDir().mkpath(dir.filePath("stale"));
    writeText(base("stale") + ".lock", QByteArray::number(deadPid) + "\nvx_convert_once\n"
                                           + QSysInfo::machineHostName().toUtf8() + "\n");
    {
        QProcess after;
        startConversion(after, source, base("stale"));
        expectConverted(after);
    }
    EXPECT_TRUE(QFileInfo(base("stale") + ".hdr").isFile());
    EXPECT_FALSE(QFile::exists(base("stale") + ".lock"));

    // A live owner (this process) keeps a job waiting, without a cache file touched, until the
    // job is stopped; it then reports nothing.
    QLockFile held(base("stale") + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    const QByteArray hdr = readText(base("stale") + ".hdr");
    CloudFileConverter job;
    writeLas(dir.filePath("other.las"), gridPoints(100)); // a source the cache does not match
    job.setSource(etLAS, dir.filePath("other.las"), base("stale"));
    QSignalSpy converted(&job, &CloudFileConverter::converted);
    QSignalSpy error(&job, &CloudFileConverter::error);
    QSignalSpy finished(&job, &CloudFileConverter::finished);
    QSignalSpy progress(&job, &CloudFileConverter::progressChanged);
    QThreadPool pool;
    job.startOn(&pool);
    ASSERT_TRUE(progress.wait(30000));
    EXPECT_EQ(progress.first().first().toString(), "[waiting for another viewer building this cache]");
    job.setEndFlag(true);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(converted.size(), 0);
    EXPECT_EQ(error.size(), 0);
    EXPECT_EQ(readText(base("stale") + ".hdr"), hdr);
}

// A small file system of its own for one conversion, in a private mount namespace (no root
// needed where user namespaces are allowed): full after a few hundred kilobytes, or read-only.
TEST_F(ConcurrentConversion, FullDiskAndReadOnlyCacheFolderAreSaidAsSuch)
{
    if (QStandardPaths::findExecutable("unshare").isEmpty())
        GTEST_SKIP() << "no unshare: a file system of the test's own cannot be mounted";
    const QString mount = dir.filePath("mnt");
    QDir().mkpath(mount);
    const struct {
        const char* name;
        const char* options;
        const char* said;
    } cases[] = {
        {"full", "size=256k", "is full."},
        {"read-only", "ro", "cannot be written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = QStringLiteral("mount -t tmpfs -o %1 tmpfs '%2' || exit 77; exec '%3' '%4' '%2/abcd/%5'")
                                   .arg(c.options, mount, helper(), source, kCacheName);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("unshare", {"-rm", "sh", "-c", script});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(p.readAll());
        if (p.exitCode() == 77 || out.contains("unshare:"))
            GTEST_SKIP() << "no private mount here: " << out.toStdString();
        EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
        EXPECT_TRUE(out.contains("Unable to write the cache of " + source)) << out.toStdString();
        // The first line says what happened; the file and the system's words follow.
        const QStringList errorLines = out.split('\n').filter("Unable to write the cache of");
        ASSERT_EQ(errorLines.size(), 1) << out.toStdString();
        const QString said = errorLines.first();
        EXPECT_TRUE(said.contains(c.said)) << out.toStdString();
        EXPECT_TRUE(out.contains(mount + "/abcd")) << out.toStdString();
    }
}
