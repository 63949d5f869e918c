#include "serverplugin/Downloader.h"

#include "HostileServer.h"

#include "support/StandInDataServer.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The stand-in's point files of its first project, as URLs.
class DownloaderTest : public ::testing::Test {
protected:
    // The server has to be up before the listing, as the new data folder gets its files from it.
    // The files of every project folder are collected in name order, which gives urls a fixed
    // order; the tests use the first three.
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

    // The downloader is declared last and so destroyed first, while the server and the folders it
    // works with still exist.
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
    // wait() sees only signals that come after it starts, so the end must be published from the
    // event loop and not inside the call. The cached batch below has to keep to this too.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(failed.size(), 0);
    QList<int> percents;
    for (const auto& p : progress)
        percents << p.first().toInt();
    // One file of three is 33.3 % and two are 66.7 %; the percentages are cut, not rounded, hence
    // 66.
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
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(finished.first().at(2).toUInt(), 3u);
    EXPECT_EQ(progress.size(), 3);
}

TEST_F(DownloaderTest, BadUrlsAndHttpErrorsAreNotStoredAndAreReported)
{
    QSignalSpy finished(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New);
    QSignalSpy failed(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFailed);
    const QString base = server->fileUrl("");
    // The redirect is built from a real file's folder and name, the part of its URL after
    // "/files/". "..%2Fescape.cache" decodes to "../escape.cache", which would lead out of the
    // folder if it were taken as a path.
    const QStringList bad{base + "files/missing_0_0_0.cache",                      // 404
                          base + "redirect/" + urls.first().section("/files/", 1),  // 302
                          base + "files/x/..%2Fescape.cache",                       // encoded separator
                          base + "files/x/",                                        // no name
                          "ftp://127.0.0.1/files/abcd_0_0_0.cache"};
    downloader.getListOfFilesToDownload(bad, false, "bad");
    ASSERT_TRUE(finished.wait(20000));
    // A failure does not end the list: there are five failures, in the list's order, and one end
    // for them all.
    ASSERT_EQ(failed.size(), bad.size());
    for (int i = 0; i < bad.size(); ++i) {
        EXPECT_EQ(failed.at(i).at(1).toString(), bad[i]);
        EXPECT_FALSE(failed.at(i).at(2).toString().isEmpty()) << i;   // and why
    }
    EXPECT_TRUE(QDir(target.path()).entryList({"*.cache"}, QDir::Files).isEmpty());
    QStringList stored;
    QDirIterator it(target.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        stored << it.next();
    EXPECT_TRUE(stored.isEmpty()) << stored.join(", ").toStdString();

    // A query does not become part of the file's name.
    EXPECT_TRUE(QFileInfo(local(base + "files/x/abcd_1_2_3.cache?token=1")).fileName().endsWith("_1_2_3.cache"));
    // ".." is no file name, so the path comes back empty, which stands for a URL that cannot be
    // stored.
    EXPECT_TRUE(local(base + "files/x/..").isEmpty());
}

TEST_F(DownloaderTest, AnAbortCancelsTheCurrentFileAndEndsAsAborting)
{
    QSignalSpy finished(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New);
    QSignalSpy started(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadStarted);
    downloader.getListOfFilesToDownload(urls.mid(0, 3), true, "area");
    // No event loop has run in the test since the list was given, so the abort finds the first
    // file still under way. The end must be published inside this call, with a count of 0 and
    // "aborting" in place of the list's name.
    downloader.getAbortRequest();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).toString(), "aborting");
    EXPECT_EQ(finished.first().at(1).toUInt(), 0u);

    // An empty list ends at once without a start.
    finished.clear();
    started.clear();
    downloader.getListOfFilesToDownload({}, true, "none");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(started.size(), 0);
    EXPECT_EQ(finished.first().at(1).toUInt(), 0u);

    // A list after them is fetched: anything the aborted one still had to say came before its end.
    downloader.getListOfFilesToDownload(urls.mid(2, 1), false, "later");
    // The empty list gave the first end and "later" gives the second. Waiting for at least two and
    // then checking for exactly two shows up a stray end of the aborted list.
    VX_ASSERT_WITHIN(30000, finished.size() >= 2);
    EXPECT_EQ(finished.size(), 2);
    EXPECT_EQ(finished.last().at(0).toString(), "later");
    EXPECT_EQ(finished.last().at(2).toUInt(), 1u);
    for (const QString& url : urls.mid(0, 2))
        EXPECT_FALSE(QFileInfo::exists(local(url)));
}

namespace {

SDownloadLimits shortLimits()
{
    SDownloadLimits l;
    // 1 MiB, which EndlessFloodIsCutOff reaches with 16 pieces of 64 KiB; the length announced in
    // AnnouncedOversizeIsRefused is ten times as much.
    l.maxFileBytes = 1 << 20;
    // Short enough that the stalled and endless answers fail soon, long enough that a busy
    // machine still takes a whole small answer within them.
    l.inactivityMs = 2000;
    l.transferMs = 5000;
    return l;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below a folder.
QStringList filesUnder(const QString& dir)
{
    QStringList files;
    // Hidden files are included, so that a temporary with a hidden name is found too.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

struct HttpCase {
    const char* name;
    SHostilePlan answer;
    const char* reason;   // nullptr: the file is stored as sent
};

// With keepOpen the connection stays up after the last byte, so the client gets neither more data
// nor an end and has to decide by itself when to give up.
SHostilePlan plan(const QByteArray& bytes, bool keepOpen = false)
{
    SHostilePlan p{bytes};
    p.keepOpen = keepOpen;
    return p;
}

// The plan repeats as a whole, head included; after the first time the head's bytes count as body,
// which does no harm as no length was announced. In EndlessSlowBodyFails 20 bytes go out every 100
// ms: no gap comes near inactivityMs, and only about 1000 bytes arrive in 5 s, so it is transferMs
// that ends it.
SHostilePlan endlessBody(const QByteArray& head, const QByteArray& piece, int pauseMs)
{
    // The head first, then the piece for ever: one plan whose bytes start with the head
    // cannot repeat only the body, so the head goes in the first piece's place.
    SHostilePlan p{head + piece};
    p.endless = true;
    p.pauseMs = pauseMs;
    p.chunk = int(head.size() + piece.size());
    return p;
}

const QByteArray kBody = "cube bytes";

// kBody has 10 bytes, so the first length in ConflictingLengthsAreRefused is right, and only the
// contradiction with 20 can refuse the file. AnnouncedOversizeIsRefused sends just these 10 bytes
// and holds the connection, so the refusal has to come from the announced length and not from the
// bytes received.
const HttpCase kHttpCases[] = {
    {"PlainFileIsStored", plan(httpResponse(kBody)), nullptr},
    {"StalledBodyFails", plan("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", true), "stalled"},
    {"EndlessSlowBodyFails", endlessBody("HTTP/1.1 200 OK\r\n\r\n", "x", 100), "not complete within"},
    {"ConflictingLengthsAreRefused",
     plan("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: 20\r\n\r\n" + kBody), "conflicting"},
    {"AnnouncedOversizeIsRefused", plan("HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n" + kBody, true),
     "announced"},
    {"EndlessFloodIsCutOff", endlessBody("HTTP/1.1 200 OK\r\n\r\n", QByteArray(65536, 'x'), 0), "larger than"},
    {"ShortBodyFails", plan("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + kBody), ""},
    {"RedirectIsNoFile", plan("HTTP/1.1 302 Found\r\nLocation: /files/x\r\nContent-Length: 0\r\n\r\n"),
     "HTTP status 302"},
};

class HostileHttp : public ::testing::TestWithParam<HttpCase> {};

} // namespace

// The list ends under its own name whether its file was stored or not, so each case waits for the
// end first. Then either the file holds exactly the body sent, or one failure gives the URL and a
// fitting reason and the target holds no file, not even a partial one.
TEST_P(HostileHttp, StoresTheFileOrReportsWhyNot)
{
    const HttpCase& c = GetParam();
    SHostileScript script;
    script.http.insert("/files/abcd_0_0_0.cache", c.answer);
    HostileServer server(script);
    QTemporaryDir target;
    vexalPP_VexalServer_Downloader downloader;
    downloader.setLimits(shortLimits());
    downloader.getTargetDirectoryLocation(target.path());
    QSignalSpy finished(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New);
    QSignalSpy failed(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFailed);
    const QString url = server.fileUrl("/files/abcd_0_0_0.cache");
    downloader.getListOfFilesToDownload({url}, false, "area");
    ASSERT_TRUE(finished.wait(60000));   // every limit above, and a margin
    EXPECT_EQ(finished.first().at(0).toString(), "area");
    const QString path = vexalPP_VexalServer_DownloaderWorker::localPath(QUrl(url), target.path());
    if (!c.reason) {
        EXPECT_EQ(failed.size(), 0);
        EXPECT_EQ(readAll(path), kBody);
        EXPECT_EQ(filesUnder(target.path()), QStringList{path});   // no temporary left behind
        return;
    }
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(1).toString(), url);
    const QString reason = failed.first().at(2).toString();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
    EXPECT_TRUE(filesUnder(target.path()).isEmpty()) << filesUnder(target.path()).join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(All, HostileHttp, ::testing::ValuesIn(kHttpCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DownloaderOverlap, ListsThatArriveDuringADownloadWaitAndKeepTheirOwnBytes)
{
    // The first list's file is slow; the second list arrives while it is in flight.
    SHostileScript script;
    SHostilePlan slow = plan(httpResponse("first survey"));
    slow.delayMs = 600;
    script.http.insert("/files/aaaa_0_0_0.cache", slow);
    script.http.insert("/files/aaaa_1_0_0.cache", plan(httpResponse("first, second cube")));
    script.http.insert("/files/bbbb_0_0_0.cache", plan(httpResponse("second survey")));
    HostileServer server(script);
    QTemporaryDir target;
    vexalPP_VexalServer_Downloader downloader;
    SDownloadLimits patient = shortLimits();   // the limits are not what this test is about:
    patient.inactivityMs = 20000;              // a loaded machine must not turn the slow file
    patient.transferMs = 30000;                // into a failure
    downloader.setLimits(patient);
    downloader.getTargetDirectoryLocation(target.path());
    QSignalSpy started(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadStarted);
    QSignalSpy finished(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New);
    const QString a0 = server.fileUrl("/files/aaaa_0_0_0.cache");
    const QString a1 = server.fileUrl("/files/aaaa_1_0_0.cache");
    const QString b0 = server.fileUrl("/files/bbbb_0_0_0.cache");
    downloader.getListOfFilesToDownload({a0, a1}, false, "west");
    // Checked without a wait: the start must be published inside the call. The second list
    // therefore arrives while the first is running.
    ASSERT_EQ(started.size(), 1); // the first file is asked for
    downloader.getListOfFilesToDownload({b0}, true, "east");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 30000));
    // One start for each list, not for each file: three files, two starts.
    EXPECT_EQ(started.size(), 2);
    EXPECT_EQ(started.at(0).first().toString(), "west");
    EXPECT_EQ(started.at(1).first().toString(), "east");
    EXPECT_EQ(finished.at(0).at(0).toString(), "west");
    EXPECT_EQ(finished.at(0).at(2).toUInt(), 2u);
    EXPECT_EQ(finished.at(1).at(0).toString(), "east");
    // The fourth argument hands back the flag given with the list, true for "east".
    EXPECT_TRUE(finished.at(1).at(3).toBool());
    const auto local = [&](const QString& url) {
        return readAll(vexalPP_VexalServer_DownloaderWorker::localPath(QUrl(url), target.path()));
    };
    EXPECT_EQ(local(a0), "first survey");
    EXPECT_EQ(local(a1), "first, second cube");
    EXPECT_EQ(local(b0), "second survey");
}

TEST(DownloaderOverlap, AnAbortCancelsAStalledFileAndEndsAtOnce)
{
    SHostileScript script;
    script.http.insert("/files/aaaa_0_0_0.cache",
                       plan("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", true));
    script.http.insert("/files/bbbb_0_0_0.cache", plan(httpResponse("after")));
    HostileServer server(script);
    QTemporaryDir target;
    vexalPP_VexalServer_Downloader downloader;
    SDownloadLimits patient = shortLimits();
    patient.inactivityMs = 60000;   // only the abort can end this one
    patient.transferMs = 60000;
    downloader.setLimits(patient);
    downloader.getTargetDirectoryLocation(target.path());
    QSignalSpy finished(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New);
    // The abort has two things to drop besides the current file: "/x", the rest of this list, and
    // the list "waiting".
    downloader.getListOfFilesToDownload({server.fileUrl("/files/aaaa_0_0_0.cache"), server.fileUrl("/x")}, false, "a");
    downloader.getListOfFilesToDownload({server.fileUrl("/files/bbbb_0_0_0.cache")}, false, "waiting");
    // The answer's head came and the file is being written (its temporary is there); then nothing.
    VX_ASSERT_WITHIN(30000, !filesUnder(target.path()).isEmpty());
    downloader.getAbortRequest();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).toString(), "aborting");
    EXPECT_FALSE(downloader.isBusy());
    EXPECT_TRUE(filesUnder(target.path()).isEmpty());

    // An abort with nothing running still ends the viewer's downloading state.
    downloader.getAbortRequest();
    EXPECT_EQ(finished.size(), 2);
    // And downloads work again afterwards.
    downloader.getListOfFilesToDownload({server.fileUrl("/files/bbbb_0_0_0.cache")}, false, "b");
    ASSERT_TRUE(finished.wait(60000));
    // The waiting list went with the abort: nothing of it came before this one's end.
    EXPECT_EQ(finished.size(), 3);
    // The three ends are those of the two aborts and of "b"; one for "waiting" would have been a
    // fourth.
    EXPECT_EQ(finished.last().at(0).toString(), "b");
    EXPECT_EQ(filesUnder(target.path()).size(), 1);
}

TEST(DownloaderOverlap, TwoServersFilesOfOneNameAreKeptApart)
{
    SHostileScript one, two;
    one.http.insert("/files/abcd_0_0_0.cache", plan(httpResponse("from one")));
    two.http.insert("/files/abcd_0_0_0.cache", plan(httpResponse("from two")));
    HostileServer first(one), second(two);
    QTemporaryDir target;
    vexalPP_VexalServer_Downloader downloader;
    downloader.getTargetDirectoryLocation(target.path());
    QSignalSpy finished(&downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New);
    const QString u1 = first.fileUrl("/files/abcd_0_0_0.cache");
    const QString u2 = second.fileUrl("/files/abcd_0_0_0.cache");
    // The two URLs differ only in their port. Without the server in the stored name, the second
    // list would find the first one's file already cached, and p2 would hold "from one".
    downloader.getListOfFilesToDownload({u1}, false, "one");
    downloader.getListOfFilesToDownload({u2}, false, "two");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 30000));
    const QString p1 = vexalPP_VexalServer_DownloaderWorker::localPath(QUrl(u1), target.path());
    const QString p2 = vexalPP_VexalServer_DownloaderWorker::localPath(QUrl(u2), target.path());
    EXPECT_NE(p1, p2);
    EXPECT_EQ(readAll(p1), "from one");
    EXPECT_EQ(readAll(p2), "from two");
    // Still a cube name of the point cache: a stem, then the cube's position.
    EXPECT_TRUE(QFileInfo(p1).fileName().startsWith("abcds"));
    // What tells the servers apart goes between "abcd" and the position, so the name keeps its
    // ending and its first four characters, which also name its folder.
    EXPECT_TRUE(QFileInfo(p1).fileName().endsWith("_0_0_0.cache"));
}
