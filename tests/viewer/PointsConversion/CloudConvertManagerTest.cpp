#include "PointsConversion/CloudConvertManager.h"
#include "PointsConversion/CloudFileConverter.h"

#include "TestFiles.h"

#include "support/RecordingConversionHost.h"
#include "support/RecordingNotifier.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace convtest;

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool.setMaxThreadCount(3);
        queue.setMaxJobsSource([this] { return maxJobs; });
    }
    // A job for a LAS file of n points (written now) with its own cache folder.
    CloudFileConverter* job(const QString& name, int n = 200)
    {
        const QString source = dir.filePath(name);
        if (n > 0)
            writeLas(source, gridPoints(n));
        QDir().mkpath(dir.filePath("cache"));
        auto* j = new CloudFileConverter;
        j->setSource(etLAS, source, dir.filePath("cache/" + name));
        SConversionSettings s;
        s.lowDiskSpaceGB = 0;
        j->setSettings(s);
        return j;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Lets the queued signals of the jobs arrive until `done` holds.
    template <typename Done> bool waitFor(QSignalSpy&, Done done) { return QTest::qWaitFor(done, 20000); }

    // The jobs' errors: "Error message" boxes with the error as their text.
    QStringList errors() const
    {
        QStringList texts;
        for (const RecordingNotifier::Message& m : notifier.messages) {
            EXPECT_EQ(m.kind, MessageKind::Error);
            EXPECT_EQ(m.title, "Error message");
            texts << m.text;
        }
        return texts;
    }

    QTemporaryDir dir;
    QThreadPool pool;
    RecordingNotifier notifier;
    RecordingConversionHost host;
    CloudConvertManager queue{notifier, host, &pool};
    int maxJobs = 3;
};

TEST_F(QueueTest, StartsAtMostTheLimitAndTheRestInArrivalOrder)
{
    QSignalSpy status(&queue, &CloudConvertManager::loadProgress);
    QList<QPointer<CloudFileConverter>> jobs;
    for (int i = 0; i < 5; ++i) {
        CloudFileConverter* j = job(QString("f%1.las").arg(i));
        jobs << j;
        queue.addToQueue(path(QString("f%1.las").arg(i)), j);
        queue.checkQueue();
    }
    EXPECT_EQ(queue.startedCount(), 3);
    EXPECT_EQ(queue.waitingCount(), 2);
    EXPECT_TRUE(queue.isStarted(path("f0.las")));
    EXPECT_FALSE(queue.isStarted(path("f3.las")));

    ASSERT_TRUE(waitFor(status, [&] { return host.converted.size() == 5; }));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(";").toStdString();
    // The last two started only after earlier ones reported: they end after at least one.
    EXPECT_NE(host.converted.indexOf(path("f3.las")), 0);
    QSignalSpy settle(&queue, &CloudConvertManager::loadProgress);
    ASSERT_TRUE(waitFor(settle, [&] {
        return std::all_of(jobs.begin(), jobs.end(), [](const auto& j) { return j.isNull(); });
    }));
    EXPECT_EQ(queue.startedCount(), 0);
    EXPECT_FALSE(queue.knows(path("f0.las")));
    EXPECT_EQ(status.last().first().toString(), " ");
}

// The latest offer of a file is the one that runs: a second offer while the first waits takes
// its place in line (the first is freed unstarted), and a cache either offer found damaged is
// not reused. Once the file's run has ended, an offer is converted again.
TEST_F(QueueTest, ASecondOfferForAWaitingFileTakesItsPlaceAndRuns)
{
    maxJobs = 0; // every offer waits
    QPointer<CloudFileConverter> other = job("b.las");
    QPointer<CloudFileConverter> first = job("a.las");
    queue.addToQueue(path("a.las"), first);
    queue.addToQueue(path("b.las"), other);
    first->setCacheFoundDamaged();
    QPointer<CloudFileConverter> second = job("a.las", 0);
    queue.addToQueue(path("a.las"), second);
    EXPECT_TRUE(first.isNull()) << "never started, freed at once";
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->cacheFoundDamaged()) << "the cache the first found damaged is not reused";
    EXPECT_EQ(queue.waitingCount(), 2);
    QPointer<CloudFileConverter> third = job("a.las", 0);
    queue.addToQueue(path("a.las"), third);
    EXPECT_TRUE(second.isNull());
    ASSERT_FALSE(third.isNull());
    EXPECT_TRUE(third->cacheFoundDamaged());

    // Its place in line is the first offer's: it starts before b.
    maxJobs = 1;
    queue.checkQueue();
    EXPECT_TRUE(queue.isStarted(path("a.las")));
    EXPECT_FALSE(queue.isStarted(path("b.las")));
    QSignalSpy status(&queue, &CloudConvertManager::loadProgress);
    ASSERT_TRUE(waitFor(status, [&] { return host.converted.size() == 2; }));
    EXPECT_EQ(host.converted, (QStringList{path("a.las"), path("b.las")}));

    // Known no more: offered again, it is converted again (here: its cache reused).
    ASSERT_TRUE(waitFor(status, [&] { return !queue.knows(path("a.las")); }));
    queue.addToQueue(path("a.las"), job("a.las", 0));
    queue.checkQueue();
    EXPECT_TRUE(queue.isStarted(path("a.las")));
    ASSERT_TRUE(waitFor(status, [&] { return host.converted.size() == 3; }));
}

// A file offered again while its run is ending (the host may already know of the end, the
// queue not yet) is converted again once that run has ended: it is never dropped unanswered.
TEST_F(QueueTest, AnOfferOfAFileWhoseRunHasStartedRunsAfterIt)
{
    QPointer<CloudFileConverter> first = job("a.las", 20000);
    queue.addToQueue(path("a.las"), first);
    queue.checkQueue();
    ASSERT_TRUE(queue.isStarted(path("a.las")));
    QPointer<CloudFileConverter> second = job("a.las", 0);
    queue.addToQueue(path("a.las"), second);
    queue.checkQueue();
    EXPECT_FALSE(second.isNull()) << "the offer waits for the run";
    EXPECT_EQ(queue.waitingCount(), 1);
    QSignalSpy status(&queue, &CloudConvertManager::loadProgress);
    ASSERT_TRUE(waitFor(status, [&] { return host.converted.size() == 2; }));
    EXPECT_EQ(host.converted, (QStringList{path("a.las"), path("a.las")}));
    ASSERT_TRUE(waitFor(status, [&] { return queue.startedCount() == 0; }));
    EXPECT_FALSE(queue.knows(path("a.las")));
}

// A run that fails gives its place back at once: the file waiting behind three failures
// starts without any of their clouds being removed.
TEST_F(QueueTest, FailedJobsGiveTheirPlacesBack)
{
    for (int i = 0; i < 3; ++i) {
        queue.addToQueue(path(QString("missing%1.las").arg(i)), job(QString("missing%1.las").arg(i), 0));
        queue.checkQueue();
    }
    queue.addToQueue(path("good.las"), job("good.las"));
    queue.checkQueue();
    EXPECT_EQ(queue.waitingCount(), 1);
    QSignalSpy status(&queue, &CloudConvertManager::loadProgress);
    ASSERT_TRUE(waitFor(status, [&] { return errors().size() == 3 && host.converted.size() == 1; }));
    EXPECT_EQ(host.converted, QStringList{path("good.las")});
    ASSERT_TRUE(waitFor(status, [&] { return queue.startedCount() == 0; }));
    EXPECT_EQ(queue.waitingCount(), 0);
}

TEST_F(QueueTest, StoppingAWaitingFileKeepsItQueued)
{
    maxJobs = 1;
    queue.addToQueue(path("one.las"), job("one.las", 20000));
    queue.addToQueue(path("two.las"), job("two.las"));
    queue.checkQueue();
    queue.stopConversion(path("two.las"));
    EXPECT_EQ(queue.waitingCount(), 1);
    queue.stopConversion(path("unknown.las"));
    EXPECT_EQ(queue.waitingCount(), 1);
    QSignalSpy status(&queue, &CloudConvertManager::loadProgress);
    ASSERT_TRUE(waitFor(status, [&] { return host.converted.size() == 2; }));
}

TEST_F(QueueTest, StoppingAllDropsWaitingJobsAndWaitsForRunningOnes)
{
    maxJobs = 2;
    QList<QPointer<CloudFileConverter>> jobs;
    for (int i = 0; i < 4; ++i) {
        CloudFileConverter* j = job(QString("s%1.las").arg(i), 30000);
        jobs << j;
        queue.addToQueue(path(QString("s%1.las").arg(i)), j);
    }
    queue.checkQueue();
    QSignalSpy status(&queue, &CloudConvertManager::loadProgress);
    queue.stopConversion("all");
    EXPECT_EQ(pool.activeThreadCount(), 0);
    EXPECT_EQ(queue.startedCount(), 0);
    EXPECT_EQ(queue.waitingCount(), 0);
    EXPECT_FALSE(queue.knows(path("s0.las")));
    for (const auto& j : jobs)
        EXPECT_TRUE(j.isNull());
    EXPECT_EQ(status.last().first().toString(), " ");
    // Signals the stopped jobs sent before they ended arrive after their jobs are gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(QueueTest, StoppedFileOfAFinishedRunIsFreedOnlyOnce)
{
    QPointer<CloudFileConverter> j = job("x.las", 0); // fails: the source is missing
    queue.addToQueue(path("x.las"), j);
    queue.checkQueue();
    QSignalSpy status(&queue, &CloudConvertManager::loadProgress);
    ASSERT_TRUE(waitFor(status, [&] { return errors().size() == 1; }));
    pool.waitForDone();
    queue.stopConversion(path("x.las"));
    EXPECT_TRUE(j.isNull());
    QCoreApplication::processEvents(); // its finished() arrives after it was freed
    EXPECT_EQ(queue.startedCount(), 0);
}

} // namespace

// Named pipes as sources: each would block its open until a writer comes. They are refused at
// once, naming the file, so they hold no place of the queue and stopping all returns at once.
TEST_F(QueueTest, NamedPipesAsSourcesBlockNeitherOtherConversionsNorTheStop)
{
    for (int i = 0; i < 3; ++i) {
        const QString fifo = path(QString("pipe%1.las").arg(i));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        queue.addToQueue(fifo, job(QString("pipe%1.las").arg(i), 0));
    }
    queue.addToQueue(path("good.las"), job("good.las"));
    queue.checkQueue();
    QSignalSpy status(&queue, &CloudConvertManager::loadProgress);
    ASSERT_TRUE(waitFor(status, [&] { return errors().size() == 3 && host.converted.size() == 1; }))
        << errors().join("\n").toStdString();
    EXPECT_EQ(host.converted, QStringList{path("good.las")});
    for (const QString& e : errors())
        EXPECT_TRUE(e.contains("It is not a regular file")) << e.toStdString();
    EXPECT_EQ(host.failed.size(), 3) << "each stays in the project, failed";

    // Another pipe, stopped with the rest, as closing the window does.
    queue.addToQueue(path("late.las"), job("late.las", 0));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("late.las")).constData(), 0600), 0);
    queue.checkQueue();
    queue.stopConversion("all");
    EXPECT_EQ(pool.activeThreadCount(), 0);
}
