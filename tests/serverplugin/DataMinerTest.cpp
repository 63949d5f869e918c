// The first-generation data-server client against the stand-in server: login, the older
// requests and their replies (split into slow chunks), downloads stepped through projects
// and overview levels, refused file URLs and parameters, and what its debug output holds.
#include "serverplugin/DataMiner.h"

#include "support/RefusedPort.h"
#include "support/StandInDataServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList* g_debugLines = nullptr;

void keepDebugLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_debugLines)
        *g_debugLines << text;
}

class DataMinerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_debugLines = &debug;
        previous = qInstallMessageHandler(keepDebugLine);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        g_debugLines = nullptr;
    }
    void start(const QStringList& extra = {})
    {
        SStandInOptions o;
        o.extra = extra;
        server = std::make_unique<StandInDataServer>(data.path(), o);
        ASSERT_TRUE(server->started()) << server->error().toStdString();
    }
    void login()
    {
        QSignalSpy status(&miner, &vexalpp_vexalServer_dataMiner::publishConnectionStatus);
        miner.connectToServer("127.0.0.1", QString::number(server->port), "demo", "secret");
        ASSERT_EQ(status.size(), 1);
        ASSERT_TRUE(status.first().first().toBool());
    }
    static bool waitFor(QSignalSpy& spy, int n)
    {
        while (spy.size() < n)
            if (!spy.wait(30000))
                return false;
        return true;
    }

    QTemporaryDir data;
    std::unique_ptr<StandInDataServer> server;
    vexalpp_vexalServer_dataMiner miner;
    QStringList debug;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(DataMinerTest, LoginIsRefusedForWrongCredentialsAndAClosedPort)
{
    start();
    QSignalSpy status(&miner, &vexalpp_vexalServer_dataMiner::publishConnectionStatus);
    QSignalSpy texts(&miner, &vexalpp_vexalServer_dataMiner::publishStatusUpdate);
    miner.connectToServer("127.0.0.1", QString::number(server->port), "demo", "wrong");
    ASSERT_EQ(status.size(), 1);
    EXPECT_FALSE(status.first().first().toBool());
    EXPECT_FALSE(miner.isConnected());
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.at(0).first().toString(), "Connected.");
    EXPECT_EQ(texts.at(1).first().toString(), "Connection failed. Invalid credentials");

    const RefusedPort closed;
    ASSERT_NE(closed.port(), 0);
    miner.connectToServer("127.0.0.1", QString::number(closed.port()), "demo", "secret");
    EXPECT_EQ(texts.last().first().toString(), "Remote host is not responding.");
    EXPECT_EQ(status.size(), 1);   // no status for a host that does not answer

    // A stored connection's port that is none, or beyond the ports, asks for no connection
    // (it was port 0, or 70000 was 4464).
    for (const char* port : {"70000", "abc", "0"}) {
        miner.connectToServer("127.0.0.1", port, "demo", "secret");
        EXPECT_TRUE(texts.last().first().toString().startsWith(QString("Port: \u201c%1\u201d is ").arg(port)))
            << texts.last().first().toString().toStdString();
    }

    miner.getProjectListRequest(false);   // not connected: nothing is sent
    EXPECT_FALSE(debug.join('\n').contains("Tarsel Request"));
    EXPECT_FALSE(debug.join('\n').contains("wrong"));
}

TEST_F(DataMinerTest, OlderRequestsAreAnsweredInOrderFromSplitSlowReplies)
{
    start({"--chunk-bytes", "9", "--chunk-delay", "80"});
    login();
    EXPECT_EQ(miner.connectionName(), "127_0_0_1_" + QString::number(server->port));

    QSignalSpy lists(&miner, &vexalpp_vexalServer_dataMiner::publishProjectsList);
    QSignalSpy filtered(&miner, &vexalpp_vexalServer_dataMiner::publishProjectsList_Filtered);
    QSignalSpy boxes(&miner, &vexalpp_vexalServer_dataMiner::publishProjectBoundBox);
    QSignalSpy locks(&miner, &vexalpp_vexalServer_dataMiner::publishProjectInfoCollectLock);
    QSignalSpy progress(&miner, &vexalpp_vexalServer_dataMiner::publishProjectAnalyzisProgress);

    // Sent back to back: each reply still reaches its own request.
    miner.getProjectListRequest(false);
    miner.getCurrentProjectBoundBox("PRJ02");
    miner.getCurrentProjectBoundBox("NOPE");
    ASSERT_TRUE(waitFor(boxes, 2));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().first().toStringList(), QStringList({"PRJ01:Survey 1:4000", "PRJ02:Survey 2:4000"}));
    EXPECT_EQ(miner.projectDetails().value("PRJ02"), "Survey 2");
    const SDoubleBBox b = boxes.at(0).first().value<SDoubleBBox>();
    EXPECT_LT(b.m_XMin, b.m_XMax);
    EXPECT_LT(b.m_YMin, b.m_YMax);
    EXPECT_GT(b.m_XMin, 1000.0);   // the second survey lies a kilometre east of the first
    const SDoubleBBox unknown = boxes.at(1).first().value<SDoubleBBox>();
    EXPECT_EQ(unknown.m_XMin, 0.0);
    EXPECT_EQ(unknown.m_ZMax, 0.0);
    EXPECT_EQ(locks.size(), 2);
    EXPECT_FALSE(locks.first().first().toBool());

    // The projects in the second survey's rectangle, then the list limited to them.
    miner.getProjectsInAreaRequest(SDoubleRect{b.m_XMin + 1.0, b.m_YMin + 1.0, b.m_XMax - 1.0, b.m_YMax - 1.0});
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.first().first().toInt(), 0);
    ASSERT_TRUE(waitFor(filtered, 1));
    EXPECT_EQ(filtered.first().first().toStringList(), QStringList({"PRJ02:Survey 2"}));
    miner.getProjectListRequest(true);
    miner.getProjectListRequest(false);
    ASSERT_EQ(lists.size(), 3);   // known ids are published without asking again
    EXPECT_EQ(lists.at(1).first().toStringList(), QStringList({"PRJ02"}));
    EXPECT_EQ(lists.at(2).first().toStringList(), QStringList({"PRJ01", "PRJ02"}));

    const QString log = debug.join('\n');
    EXPECT_TRUE(log.contains("Tarsel Request: ALLPROJECTS"));
    EXPECT_TRUE(log.contains("Tarsel Request: PROJECTAREA PRJ02"));
    EXPECT_TRUE(log.contains("Tarsel Request: PROJECTRECT "));
    EXPECT_FALSE(log.contains("secret"));   // the password is never logged

    // A parameter that would smuggle a second request is not sent.
    QSignalSpy texts(&miner, &vexalpp_vexalServer_dataMiner::publishStatusUpdate);
    miner.getCurrentProjectBoundBox("PRJ01\nALLPROJECTS");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first().first().toString(), "Vexal Server Error: a request parameter holds a line break; not sent.");
    // Requests are answered in the order they were sent: the box asked next is the next box.
    const qsizetype boxesBefore = boxes.size();
    miner.getCurrentProjectBoundBox("PRJ02");
    ASSERT_TRUE(waitFor(boxes, int(boxesBefore) + 1));
    EXPECT_EQ(boxes.at(boxesBefore).first().value<SDoubleBBox>().m_XMin, b.m_XMin);

    QSignalSpy status(&miner, &vexalpp_vexalServer_dataMiner::publishConnectionStatus);
    miner.disconnectFromServer();
    ASSERT_EQ(status.size(), 1);
    EXPECT_FALSE(status.first().first().toBool());
    EXPECT_EQ(locks.size(), 4); // one a box, one at the end
    EXPECT_FALSE(miner.isConnected());
}

TEST_F(DataMinerTest, DownloadsStepThroughProjectsThenOverviewLevels)
{
    start();
    login();
    QSignalSpy lists(&miner, &vexalpp_vexalServer_dataMiner::publishFilesListForDownload);
    QSignalSpy names(&miner, &vexalpp_vexalServer_dataMiner::publishCurrentFileName);
    miner.setDownloadRequestParams(SDoubleRect{-1e9, -1e9, 1e9, 1e9}, true);
    const QString name = miner.downloadName();
    EXPECT_TRUE(name.startsWith(miner.connectionName() + "_"));
    EXPECT_EQ(name.size(), miner.connectionName().size() + 17);   // "_yyyy-MM-dd-hh-mm"
    miner.getDownloadDetailsRequest_New({"PRJ01", "PRJ02"}, 1);
    for (int i = 0; i < 5; ++i)   // two projects at two levels; the fifth call has nothing left
        miner.getNextDataPortion();
    ASSERT_TRUE(waitFor(lists, 4));
    // Requests are answered in the order they were sent: once a box asked after the five calls
    // has come, anything the fifth asked would have come too.
    QSignalSpy boxes(&miner, &vexalpp_vexalServer_dataMiner::publishProjectBoundBox);
    miner.getCurrentProjectBoundBox("PRJ01");
    ASSERT_TRUE(waitFor(boxes, 1));
    EXPECT_EQ(lists.size(), 4);
    const QStringList expected{name + "_OV0", name + "_OV0", name + "_OV1", name + "_OV1"};
    for (int i = 0; i < 4; ++i) {
        const QList<QVariant>& l = lists.at(i);
        EXPECT_EQ(l.at(2).toString(), expected[i]);
        EXPECT_FALSE(l.at(1).toBool());
        EXPECT_EQ(names.at(i).first().toString(), expected[i]);
        const QStringList urls = l.at(0).toStringList();
        ASSERT_GT(urls.size(), 2) << i;   // the cubes, then the .box and the .classList
        EXPECT_TRUE(urls.last().endsWith(".classList")) << i;
        for (const QString& url : urls)
            EXPECT_TRUE(url.startsWith(server->fileUrl("files/"))) << url.toStdString();
    }
    EXPECT_NE(lists.at(0).first().toStringList(), lists.at(1).first().toStringList());
    EXPECT_TRUE(debug.join('\n').contains("Tarsel Request: DATARECTPRJOV -1000000000 -1000000000 1000000000 "
                                          "1000000000 PRJ02 1"));
}

TEST_F(DataMinerTest, FileUrlsNotOnTheDataServerAreRefused)
{
    start({"--file-host", "elsewhere.example"});
    login();
    QSignalSpy lists(&miner, &vexalpp_vexalServer_dataMiner::publishFilesListForDownload);
    miner.setDownloadRequestParams(SDoubleRect{-1e9, -1e9, 1e9, 1e9}, false);
    miner.getDownloadDetailsRequest_New({"PRJ01"}, 0);
    miner.getNextDataPortion();
    ASSERT_TRUE(waitFor(lists, 1));
    EXPECT_TRUE(lists.first().first().toStringList().isEmpty());
    EXPECT_TRUE(debug.join('\n').contains("File URL refused (not HTTP from the data server): http://elsewhere.example"));
}
