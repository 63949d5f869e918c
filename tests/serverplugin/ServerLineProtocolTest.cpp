// What both data-server clients share: the reply size cap, the accepted file URLs and the
// request parameters that may go into a line.
#include "serverplugin/ServerLineProtocol.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

// Each line is 99 letters and a newline, so three make 300 bytes: within the cap of 1000, over the
// cap of 250. An oversized reply must give an empty text, not its first 250 bytes.
TEST(ServerLineProtocol, AReplyOverTheCapIsReadToItsEndAndDropped)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    // No event loop runs here, so the blocking waits are what move the connection and its bytes
    // along.
    ASSERT_TRUE(client.waitForConnected(30000));
    ASSERT_TRUE(listener.waitForNewConnection(30000));
    std::unique_ptr<QTcpSocket> peer(listener.nextPendingConnection());
    const QByteArray line(99, 'x');

    for (const auto& [cap, whole] : {std::pair{qint64(1000), true}, std::pair{qint64(250), false}}) {
        for (int i = 0; i < 3; ++i)
            peer->write(line + "\n");
        peer->waitForBytesWritten(30000);
        QString text;
        EXPECT_EQ(ServerLineProtocol::readReply(client, text, cap), whole) << cap;
        EXPECT_EQ(text.size(), whole ? 300 : 0) << cap;
        EXPECT_EQ(client.bytesAvailable(), 0) << cap;   // nothing left to lead the next reply
    }
}

TEST(ServerLineProtocol, OnlyHttpFileUrlsOfTheServerAreAccepted)
{
    const QStringList urls{"http://data.example:8081/files/a.cache", "https://10.0.0.1/files/b.cache",
                           "ftp://data.example/c.cache", "http://other.example/d.cache", "file:///etc/passwd",
                           "", "http://DATA.example/e.cache", "http://data.example:22/f.cache",
                           "http://data.example:45654/g.cache", "https://data.example:443/h.cache",
                           "http://data.example:443/i.cache"};
    QStringList refused;
    // The callback receives the refused URLs in the order of the list. The host is compared
    // without regard to case, so DATA.example passes. Port 443 passes with https but not with
    // http, port 22 is privileged, and 45654 is the line protocol's own.
    const QStringList accepted = ServerLineProtocol::acceptedFileUrls(
        {"data.example", "10.0.0.1"}, 45654, urls, [&](const QString& u) { refused << u; });
    // The host and the port: the scheme's own, or an unprivileged one that is not the line
    // protocol's.
    EXPECT_EQ(accepted, QStringList({urls[0], urls[1], urls[6], urls[9]}));
    EXPECT_EQ(refused, QStringList({urls[2], urls[3], urls[4], urls[5], urls[7], urls[8], urls[10]}));

    EXPECT_TRUE(ServerLineProtocol::isPlainParameter("PRJ 01"));
    // A line break inside a parameter would end the request line early and start another.
    for (const QString& bad : {QString("a\nb"), QString("a\rb"), QString(QChar(0))})
        EXPECT_FALSE(ServerLineProtocol::isPlainParameter(bad));
    EXPECT_EQ(ServerLineProtocol::coordinate(6659000.25), "6659000.25");
    EXPECT_EQ(ServerLineProtocol::coordinate(357000), "357000");
}

TEST(ServerLineProtocol, ABoxIsSixUsableNumbersOrNone)
{
    // The order is minimum then maximum for x, y and z, and the text after the semicolon is
    // ignored.
    const auto box = ServerLineProtocol::parseBox("10.5:20:30:40:1:2;rest");
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->m_XMin, 10.5);
    EXPECT_EQ(box->m_XMax, 20.0);
    EXPECT_EQ(box->m_YMin, 30.0);
    EXPECT_EQ(box->m_ZMax, 2.0);
    // Too few fields, an empty text, values that are not finite, a finite one out of range
    // (-1e10), a letter, and a number too large for a double (1e999).
    for (const char* bad : {"1:2:3:4:5;", "", "nan:1:2:3:4:5;", "1:2:3:4:5:inf;", "1:2:3:-1e10:5:6;",
                            "1:2:3:4:5:x;", "1:2:3:4:5:1e999;"})
        EXPECT_FALSE(ServerLineProtocol::parseBox(bad).has_value()) << bad;
    // The first two letters, Z and a, are in Latin-1; the third is not.
    EXPECT_TRUE(ServerLineProtocol::isLatin1(QString::fromUtf8("Zażółć").left(2)));
    EXPECT_FALSE(ServerLineProtocol::isLatin1(QString::fromUtf8("Zażółć")));
    EXPECT_EQ(ServerLineProtocol::loggable(QString(500, 'x')).size(), ServerLineProtocol::kMaxLoggedChars + 3);
}
