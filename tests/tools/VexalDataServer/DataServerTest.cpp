// The stand-in data server: its replies to each request of the line protocol, the login and
// the timing of replies over a socket, the HTTP answers, and the program's start-up.
#include "DataServer.h"
#include "HttpFileServer.h"
#include "ServerProjects.h"

#include "support/StandInDataServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Exercises the data server by calling reply() and answer() directly, over loopback sockets served
// in the test's own thread, and through a StandInDataServer. The fixture generates two projects
// once and its tests share them, which is why the expected replies can spell out ids and point
// counts. Each fixture test builds its own server object on that data, and readReply() turns the
// event loop so that a server in the same thread gets to answer. The last test stands apart from
// the fixture and has its own data directory.
class DataServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        // The arguments reappear in the expected replies: two projects, 3000 points in each, and
        // two loads per project (PRJ01_L1 and PRJ01_L2).
        projects = new ServerProjects(ServerProjects::generate(dir->path(), 2, 3000, 2));
    }
    static void TearDownTestSuite()
    {
        // The projects go first, since they describe files in the directory that deleting the
        // QTemporaryDir removes.
        delete projects;
        delete dir;
    }
    static SDataServerOptions options()
    {
        SDataServerOptions o;
        o.logins.insert("demo", "secret");
        // No test of this fixture connects to this port; it only has to turn up in the file URLs
        // that DATARECTPRJ2 answers with.
        o.httpPort = 8123;
        return o;
    }
    static QString rectLine(const char* command, const SDoubleBBox& b, const QString& rest)
    {
        // The corners go out as x min, y min, x max, y max, whereas a PROJECTAREA2 reply pairs min
        // and max for each axis. With an empty `rest` the line ends in a space, which the server
        // has to accept.
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(command)
            .arg(b.m_XMin, 0, 'f', 3)
            .arg(b.m_YMin, 0, 'f', 3)
            .arg(b.m_XMax, 0, 'f', 3)
            .arg(b.m_YMax, 0, 'f', 3)
            .arg(rest);
    }
    // What the socket receives: at least `bytes` (however long a busy machine takes to send
    // them, up to 60 s), and whatever came with them. Bytes a reply sends beyond its length
    // come before the next reply (the server answers a connection's lines in order), so the
    // next reply read shows them. The server runs in this thread: the waits spin the event loop.
    static QByteArray readReply(QTcpSocket& s, qsizetype bytes)
    {
        // Bytes already buffered are taken before the spy exists, because readyRead is not emitted
        // again for them.
        QByteArray all = s.readAll();
        QSignalSpy more(&s, &QTcpSocket::readyRead);
        QElapsedTimer waited;
        waited.start();
        while (all.size() < bytes && waited.elapsed() < 60000) {
            // Returns at the next readyRead or after a second, so the 60 s limit is looked at even
            // when nothing arrives. A timeout returns the short data, and the caller's comparison
            // then shows what is missing.
            more.wait(1000);
            all += s.readAll();
        }
        return all;
    }

    static QTemporaryDir* dir;
    static ServerProjects* projects;
};

QTemporaryDir* DataServerTest::dir = nullptr;
ServerProjects* DataServerTest::projects = nullptr;

TEST_F(DataServerTest, GeneratedProjectsAreCubeCachesSideBySide)
{
    ASSERT_EQ(projects->projects().size(), 2);
    const SServerProject& a = projects->projects()[0];
    const SServerProject& b = projects->projects()[1];
    EXPECT_EQ(a.id, "PRJ01");
    EXPECT_EQ(a.points, 3000);
    EXPECT_EQ(a.cubeFiles.size(), a.cubeBoxes.size());
    // Both edges are western ones: this is the spacing from one project to the next, not the gap
    // between them.
    EXPECT_GE(b.box.m_XMin, a.box.m_XMin + 900.0);
    for (const QString& f : a.cubeFiles)
        EXPECT_TRUE(QFile::exists(projects->dataDir() + "/" + a.cacheName + "/" + f)) << f.toStdString();
    EXPECT_TRUE(QFile::exists(projects->dataDir() + "/" + a.cacheName + "/" + a.cacheName + ".box"));
}

TEST_F(DataServerTest, RepliesToEveryRequestOfTheProtocol)
{
    DataServer server(*projects, options());
    const SServerProject& p = projects->projects()[0];
    const SDoubleBBox& b = p.box;

    EXPECT_EQ(server.reply("myprojects2"), "PRJ01:Survey 1:3000;PRJ02:Survey 2:3000;\n");
    EXPECT_EQ(server.reply("ALLPROJECTS"), server.reply("myprojects2"));
    EXPECT_EQ(server.reply("PROJECTAREA2 PRJ01"),
              QStringLiteral("%1:%2:%3:%4:%5:%6;\n")
                  .arg(b.m_XMin, 0, 'f', 3).arg(b.m_XMax, 0, 'f', 3).arg(b.m_YMin, 0, 'f', 3)
                  .arg(b.m_YMax, 0, 'f', 3).arg(b.m_ZMin, 0, 'f', 3).arg(b.m_ZMax, 0, 'f', 3).toLatin1());
    // An unknown project gets an empty record, not an error line.
    EXPECT_EQ(server.reply("PROJECTAREA2 NOPE"), ";\n");

    // The bounds reach far beyond the generated survey, so the counts are those of the whole
    // project: 3000 in field 18 and 3000 / 4 = 750 in field 17.
    const QList<QByteArray> overview = server.reply("PROJECTDATA -1e+09 -1e+09 -1e+09 1e+09 1e+09 1e+09 PRJ01").split(':');
    ASSERT_EQ(overview.size(), 20); // 19 fields, then the part after the final ':'
    EXPECT_EQ(overview[17], "750");  // level 6: a quarter
    EXPECT_EQ(overview[18], "3000");

    EXPECT_EQ(server.reply("PROJECTLOADS PRJ01"), "PRJ01_L1:Survey 1;PRJ01_L2:Survey 1;\n");
    // The name is echoed without a lookup: the socket test gets "Load X" for a load that no
    // project has.
    EXPECT_EQ(server.reply("LOADAREA PRJ01_L2"), "Load PRJ01_L2\n");
    EXPECT_EQ(server.reply(rectLine("PROJECTRECT", b, QString())), "PRJ01:Survey 1;\n");

    const QByteArray files = server.reply(rectLine("DATARECTPRJ2", b, "PRJ01"));
    EXPECT_THAT(files.toStdString(), StartsWith("http://127.0.0.1:8123/files/" + p.cacheName.toStdString() + "/"));
    EXPECT_EQ(files.count(';'), p.cubeFiles.size() + 2); // the cubes, then .box and .classList
    EXPECT_THAT(files.toStdString(), HasSubstr(".classList;\n"));

    // A corner of 1 x 1 touches a single cube, so three entries remain: that cube, .box and
    // .classList.
    SDoubleBBox corner = b;
    corner.m_XMax = b.m_XMin + 1.0;
    corner.m_YMax = b.m_YMin + 1.0;
    EXPECT_EQ(server.reply(rectLine("DATARECTPRJ2", corner, "PRJ01")).count(';'), 3);
    EXPECT_EQ(server.reply(rectLine("DATARECTPRJOV", b, "PRJ01 3")), files);
    // A rectangle away from the project and one with a coordinate that is no number get the same
    // reply.
    EXPECT_EQ(server.reply("DATARECTPRJ2 0 0 1 1 PRJ01"), "NODATA\n");
    EXPECT_EQ(server.reply("DATARECTPRJ2 0 0 x 1 PRJ01"), "NODATA\n");
    EXPECT_EQ(server.reply("HELLO"), "ERROR unknown request\n");
}

TEST_F(DataServerTest, LoginThenRepliesInChunks)
{
    SDataServerOptions o = options();
    o.chunkBytes = 5;
    o.chunkDelayMs = 50;
    DataServer server(*projects, o);
    // Port 0 lets the system pick a free one, which the clients then read from server.port().
    ASSERT_TRUE(server.listen(0));

    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(refused.waitForConnected(30000));
    refused.write("demo\nwrong\n");
    // The server lives in this thread and cannot refuse the login before closed.wait() runs the
    // event loop, so a spy made after the write still catches the disconnect.
    QSignalSpy closed(&refused, &QTcpSocket::disconnected);
    EXPECT_TRUE(closed.wait(30000));

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(client.waitForConnected(30000));
    client.write("demo\nsecret\n");
    const QByteArray welcome = "Welcome demo\n";
    EXPECT_EQ(readReply(client, welcome.size()), welcome);
    client.write("myprojects2\nLOADAREA X\n");
    QSignalSpy chunks(&client, &QTcpSocket::readyRead);
    const QByteArray expected = "PRJ01:Survey 1:3000;PRJ02:Survey 2:3000;\nLoad X\n";
    EXPECT_EQ(readReply(client, expected.size()), expected); // in order, whole
    // The 48 bytes need at least ten chunks; asking for more than five leaves room for chunks that
    // arrive together under one readyRead.
    EXPECT_GT(chunks.size(), 5); // 48 bytes in chunks of 5, 50 ms apart
    client.write("PROJECTAREA2 NOPE\n");
    EXPECT_EQ(readReply(client, 2), ";\n"); // nothing of the earlier replies comes after them
}

TEST_F(DataServerTest, HttpAnswersFilesRedirectsAndStatuses)
{
    HttpFileServer http(projects->dataDir());
    const SServerProject& p = projects->projects()[0];
    const QString box = p.cacheName + "/" + p.cacheName + ".box";
    QFile f(projects->dataDir() + "/" + box);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ok = http.answer("/files/" + box);
    EXPECT_THAT(ok.toStdString(), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(ok.endsWith(f.readAll()));
    EXPECT_THAT(http.answer("/files/../" + box).toStdString(), StartsWith("HTTP/1.1 404"));
    EXPECT_THAT(http.answer("/files/none.cache").toStdString(), StartsWith("HTTP/1.1 404"));
    EXPECT_THAT(http.answer("/redirect/" + box).toStdString(), HasSubstr("302 Found\r\n"));
    // The redirect leads to the same path under /files/, where the first request found the file.
    EXPECT_THAT(http.answer("/redirect/" + box).toStdString(), HasSubstr("Location: /files/" + box.toStdString()));
    EXPECT_THAT(http.answer("/status/500/a.cache").toStdString(), StartsWith("HTTP/1.1 500"));
}

TEST(DataServerProgram, PrintsItsPortsAndServesTheLogin)
{
    // Declared before the server, so the directory is removed only after the server object is
    // gone.
    QTemporaryDir data;
    StandInDataServer server(data.path());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port);
    ASSERT_TRUE(client.waitForConnected(30000));
    client.write("demo\nsecret\nmyprojects2\n");
    QByteArray all;
    // The project list is the first thing to end in ";\n", so the loop runs past the welcome line;
    // it gives up after 30 s of silence or when the connection closes.
    while (!all.contains(";\n") && client.waitForReadyRead(30000))
        all += client.readAll();
    EXPECT_EQ(all, "Welcome demo\nPRJ01:Survey 1:4000;PRJ02:Survey 2:4000;\n");
}

} // namespace
