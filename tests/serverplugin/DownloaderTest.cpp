#include "serverplugin/Downloader.h"

#include "support/StandInDataServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The stand-in's point files of its first project, as URLs.
class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid() && target.isValid());
        server = std::make_unique<StandInDataServer>(data.path());
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        const QFileInfoList dirs = QDir(data.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        ASSERT_FALSE(dirs.isEmpty());
        for (const QFileInfo& dir : dirs)
            for (const QString& f : QDir(dir.filePath()).entryList({"*.cache"}, QDir::Files, QDir::Name))
                urls << server->fileUrl("files/" + dir.fileName() + "/" + f);
        ASSERT_GE(urls.size(), 3);
        downloader.getTargetDirectoryLocation(target.path());
    }
    QString local(const QString& url) const
    {
        return vexalPP_VexalServer_DownloaderWorker::localPath(QUrl(url), target.path());
    }

    QTemporaryDir data, target;
    std::unique_ptr<StandInDataServer> server;
    QStringList urls;
    vexalPP_VexalServer_Downloader downloader;
};

} // namespace

TEST_F(DownloaderTest, ABatchStoresEachFileReportsProgressAndSkipsCachedOnes)
{
    QSignalSpy started(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadStarted);
    QSignalSpy progress(&downloader, &vexalPP_VexalServer_Downloader::publishCurrentOVDownloadProgres);
    QSignalSpy finished(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New);
    QSignalSpy failed(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFailed);
    const QStringList batch = urls.mid(0, 3);
    downloader.getListOfFilesToDownload(batch, true, "area");
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(failed.size(), 0);
    QList<int> percents;
    for (const auto& p : progress)
        percents << p.first().toInt();
    EXPECT_EQ(percents, (QList<int>{33, 66, 100}));
    EXPECT_EQ(finished.first().at(0).toString(), "area");
    EXPECT_EQ(finished.first().at(1).toUInt(), 3u);
    EXPECT_EQ(finished.first().at(2).toUInt(), 3u);
    for (const QString& url : batch) {
        const QString path = local(url);
        EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
        // T/P/N with P the first four characters of the name's stem.
        EXPECT_EQ(QFileInfo(path).dir().dirName(), QFileInfo(path).fileName().left(4));
    }

    // All cached now: the same signals, nothing fetched.
    finished.clear();
    progress.clear();
    downloader.getListOfFilesToDownload(batch, false, "again");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().at(2).toUInt(), 3u);
    EXPECT_EQ(progress.size(), 3);
}

TEST_F(DownloaderTest, BadUrlsAndHttpErrorsAreNotStoredAndAreReported)
{
    QSignalSpy finished(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New);
    QSignalSpy failed(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFailed);
    const QString base = server->fileUrl("");
    const QStringList bad{base + "files/missing_0_0_0.cache",                      // 404
                          base + "redirect/" + urls.first().section("/files/", 1),  // 302
                          base + "files/x/..%2Fescape.cache",                       // encoded separator
                          base + "files/x/",                                        // no name
                          "ftp://127.0.0.1/files/abcd_0_0_0.cache"};
    downloader.getListOfFilesToDownload(bad, false, "bad");
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(failed.size(), bad.size());
    for (int i = 0; i < bad.size(); ++i)
        EXPECT_EQ(failed.at(i).at(1).toString(), bad[i]);
    EXPECT_TRUE(QDir(target.path()).entryList({"*.cache"}, QDir::Files).isEmpty());
    QStringList stored;
    QDirIterator it(target.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        stored << it.next();
    EXPECT_TRUE(stored.isEmpty()) << stored.join(", ").toStdString();

    // A query does not become part of the file's name.
    EXPECT_EQ(QFileInfo(local(base + "files/x/abcd_1_2_3.cache?token=1")).fileName(), "abcd_1_2_3.cache");
    EXPECT_TRUE(local(base + "files/x/..").isEmpty());
}

TEST_F(DownloaderTest, AnAbortLetsTheCurrentFileFinishThenEndsAsAborting)
{
    QSignalSpy finished(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New);
    QSignalSpy started(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadStarted);
    downloader.getListOfFilesToDownload(urls.mid(0, 3), true, "area");
    downloader.getAbortRequest();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.first().at(0).toString(), "aborting");
    EXPECT_EQ(finished.first().at(1).toUInt(), 0u);
    EXPECT_TRUE(QFileInfo::exists(local(urls[0])));
    EXPECT_FALSE(QFileInfo::exists(local(urls[1])));

    // An empty list ends at once without a start.
    finished.clear();
    started.clear();
    downloader.getListOfFilesToDownload({}, true, "none");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(started.size(), 0);
    EXPECT_EQ(finished.first().at(1).toUInt(), 0u);
}
