// The local command link: the frame's bytes, the command document both ways, the client
// against a test peer and against none, and the receiving side with its token.
#include "Commands/ClientConnection.h"
#include "Commands/CommandLinkFrame.h"
#include "Commands/LocalCommandLink.h"
#include "Commands/Server.h"
#include "Commands/ServerCommandsParser.h"
#include "Commands/ZoomRectTopViewCmd.h"
#include "FakeCommandTargets.h"
#include "support/RefusedPort.h"
#include "support/WaitFor.h"
#include "Settings/ViewerState.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// The bounds have six significant digits, which is what QString::number gives by default:
// 5481234.56 becomes 5.48123e+06. Other tests make variants by replacing pieces of this text, so
// "<value>1</value>" and the other replaced values must each occur only once.
const QString kDocument = "<command><name>ZoomRectTopView</name><params>"
                          "<param><name>viewId</name><value>1</value></param>"
                          "<param><name>minX</name><value>5.48123e+06</value></param>"
                          "<param><name>maxX</name><value>5.48133e+06</value></param>"
                          "<param><name>minY</name><value>-20.5</value></param>"
                          "<param><name>maxY</name><value>300</value></param>"
                          "</params></command>";

// The values go through QString::number as doubles, so the large ones lose their last digits here
// and the result matches kDocument; 300.0 is written as "300".
ZoomRectTopViewCmd filledCommand()
{
    ZoomRectTopViewCmd command;
    command.setParamValue("viewId", "1");
    command.setParamValue("minX", QString::number(5481234.56));
    command.setParamValue("maxX", QString::number(5481334.56));
    command.setParamValue("minY", QString::number(-20.5));
    command.setParamValue("maxY", QString::number(300.0));
    return command;
}

// Four bytes, the most significant first: be32(3) is 00 00 00 03. The tests build their expected
// frames with it, so they do not depend on the encoder they check.
QByteArray be32(quint32 v)
{
    // The array needs its full size beforehand, because qToBigEndian writes through the pointer
    // and does not grow it.
    QByteArray bytes(4, '\0');
    qToBigEndian(v, bytes.data());
    return bytes;
}

// Writes two bytes for each UTF-16 unit, the high one first, with no byte order mark: '<' gives 00
// 3C. A character outside the basic plane is two units and so takes four bytes.
QByteArray utf16be(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}


} // namespace

// Compares with the literal text, so a change in element names, parameter order, number form or
// white space fails here.
TEST(CommandLinkFrame, DocumentIsTheCommandWithItsParametersInDeclarationOrder)
{
    ZoomRectTopViewCmd command = filledCommand();
    EXPECT_EQ(ServerCommandsParser().parseCommandToXml(&command), kDocument);
}

TEST(CommandLinkFrame, FrameIsTwoCountsAndTheDocumentAsBigEndianUtf16)
{
    const QByteArray frame = CommandLinkFrame::encode(kDocument);
    // Counts UTF-16 units, not bytes, hence the factor 2 in the sizes below. The first count
    // covers the second count and the text, 4 + 2n, and the second the text alone. For "first"
    // they are 14 and 10, in a frame of 18 bytes.
    const quint32 n = quint32(kDocument.size());
    EXPECT_EQ(frame.size(), qsizetype(8 + 2 * n));
    EXPECT_EQ(frame, be32(4 + 2 * n) + be32(2 * n) + utf16be(kDocument));
    // A null QString has no text bytes; its length is written as 0xFFFFFFFF, the way QDataStream
    // marks a null string, and the first count covers just those four bytes.
    EXPECT_EQ(CommandLinkFrame::encode(QString()), be32(4) + be32(0xFFFFFFFFu));
}

// Writing a document does not check that mandatory parameters are set; that check belongs to
// execute(), as the refused documents below show.
TEST(CommandLinkFrame, ParameterNeverSetIsWrittenAsAnEmptyValue)
{
    ZoomRectTopViewCmd command;
    const QString xml = ServerCommandsParser().parseCommandToXml(&command);
    EXPECT_THAT(xml.toStdString(), HasSubstr("<param><name>viewId</name><value></value></param>"));
}

TEST(CommandLinkFrame, ReaderWaitsForTheRestOfASplitFrameAndHandsOutEachFrame)
{
    // The frames take 18 and 20 bytes, so the loop tries 39 cuts, including an empty first piece
    // and an empty second one. A cut at 20 hands out "first" and holds back two bytes of the next
    // count.
    const QByteArray first = CommandLinkFrame::encode("first");
    const QByteArray second = CommandLinkFrame::encode("second");
    const QByteArray stream = first + second;
    // Every split point of two frames, fed in two pieces.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        // A new reader for each cut, so that bytes left over from one cut cannot complete a frame
        // in the next.
        CommandLinkFrame::FrameReader reader;
        QStringList got;
        reader.append(stream.left(cut));
        // next() gives an empty optional while the frame is incomplete. It has to be called until
        // then, because one piece may hold several frames.
        while (auto text = reader.next())
            got << *text;
        reader.append(stream.mid(cut));
        while (auto text = reader.next())
            got << *text;
        EXPECT_EQ(got, QStringList({"first", "second"})) << "cut at " << cut;
        // Both frames must be used up to the last byte; a leftover would be read as the start of
        // the next frame.
        EXPECT_EQ(reader.pending(), 0);
    }
}

// One row: the bytes fed to the reader and a part of the message it must throw.
struct BrokenFrame {
    const char* name;
    QByteArray bytes;
    const char* error;
};

class CommandLinkFrameRejects : public ::testing::TestWithParam<BrokenFrame> {};

TEST_P(CommandLinkFrameRejects, WithTheReason)
{
    CommandLinkFrame::FrameReader reader;
    reader.append(GetParam().bytes);
    // The matcher needs something to call, so the read is wrapped in a lambda and the exception is
    // caught inside the assertion.
    EXPECT_THAT([&] { reader.next(); }, ThrowsMessage<std::runtime_error>(HasSubstr(GetParam().error)));
}

// Each row breaks one rule. HugeCount is refused from its four bytes alone, without waiting for
// the rest. CountTooSmall leaves no room for the four bytes of the second count. In
// TextLongerThanFrame the text claims 8 bytes where 6 - 4 = 2 remain. In OddTextLength the counts
// agree, 7 = 4 + 3, but three bytes are no whole number of UTF-16 units.
INSTANTIATE_TEST_SUITE_P(
    All, CommandLinkFrameRejects,
    ::testing::Values(BrokenFrame{"HugeCount", be32(0x7FFFFFFF), "more than a command can hold"},
                      BrokenFrame{"CountTooSmall", be32(2) + QByteArray(2, 'x'), "too few for a text"},
                      BrokenFrame{"TextLongerThanFrame", be32(6) + be32(8) + QByteArray(2, 'x'), "in a frame of 6"},
                      BrokenFrame{"OddTextLength", be32(7) + be32(3) + QByteArray(3, 'x'), "text of 3 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerCommandsParser, ReadsTheCommandAndItsParameters)
{
    FakeCommandTargets targets;
    // Gives view 2 a viewport; without an entry here the command would leave the view alone.
    targets.views[2] = {};
    // The box arrives in world coordinates and is shifted by the origin: 5481230 - 5481000 = 230
    // and -20.5 - 5000 = -5020.5 for the lower corner, 5481330 - 5481000 = 330 and 300 - 5000 =
    // -4700 for the upper one.
    appstate.coordInfo.SetOrigin(5481000.0, 5000.0, 0.0);
    // replace() changes its string in place, so it works on a copy and kDocument stays as it is
    // for the other tests.
    const auto command = ServerCommandsParser().parseCommandFromXml(
        QString(kDocument).replace("<value>1</value>", "<value>2</value>"));
    EXPECT_EQ(command->getParamValue("minX"), "5.48123e+06");
    command->execute();
    EXPECT_EQ(targets.calls, QStringList({"cameraTop 2", "zoom 2 230 -5020.5 0 330 -4700 1000"}));
    EXPECT_EQ(targets.viewManager.calls, QStringList({"render 2 0"}));
    EXPECT_TRUE(command->getResult().isEmpty());
    // appstate outlives the test, so the origin is put back to zero. The checks above are EXPECTs,
    // which do not leave the test early and skip this line.
    appstate.coordInfo.SetOrigin(0.0, 0.0, 0.0);
}

// No view is entered in the fake, so the valid box for view 1 has nowhere to go. The command then
// finishes without a throw and without a render.
TEST(ServerCommandsParser, ViewWithoutViewportIsLeftAlone)
{
    FakeCommandTargets targets;
    const auto command = ServerCommandsParser().parseCommandFromXml(kDocument);
    command->execute();
    EXPECT_TRUE(targets.calls.isEmpty());
    EXPECT_TRUE(targets.viewManager.calls.isEmpty());
}

struct RefusedDocument {
    const char* name;
    QString xml;
    const char* error;
    bool failsOnExecute;
};

class ServerCommandsParserRefuses : public ::testing::TestWithParam<RefusedDocument> {};

TEST_P(ServerCommandsParserRefuses, WithTheCommandsText)
{
    FakeCommandTargets targets;
    // View 1 exists, so an empty log at the end means the document was refused, not that its view
    // was missing.
    targets.views[1] = {};
    const RefusedDocument& d = GetParam();
    // Parsing and executing share one lambda, because some documents fail while their values are
    // read and others only when the command runs.
    const auto run = [&] { ServerCommandsParser().parseCommandFromXml(d.xml)->execute(); };
    EXPECT_THAT(run, ThrowsMessage<std::runtime_error>(HasSubstr(d.error)));
    EXPECT_TRUE(targets.calls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    All, ServerCommandsParserRefuses,
    ::testing::Values(
        RefusedDocument{"UnknownName", QString(kDocument).replace("ZoomRectTopView", "Format"),
                        "ServerCommandsParser - unknown command name", false},
        RefusedDocument{"IllFormed", "<command><name>ZoomRectTopView", "ServerCommandsParser - unknown command name",
                        false},
        RefusedDocument{"ViewZero", QString(kDocument).replace("<value>1</value>", "<value>0</value>"),
                        "ZoomRectTopViewCmd - viewId out of range", false},
        RefusedDocument{"ViewFive", QString(kDocument).replace("<value>1</value>", "<value>5</value>"),
                        "ZoomRectTopViewCmd - viewId out of range", false},
        RefusedDocument{"NotANumber", QString(kDocument).replace("<value>300</value>", "<value>abc</value>"),
                        "Command::setParamValue - param value cannot be converted to type", false},
        RefusedDocument{"UnknownParameter", QString(kDocument).replace("maxY", "maxZ"),
                        "Command::setParamValue - param not recognized", false},
        RefusedDocument{"NoParams", "<command><name>ZoomRectTopView</name></command>",
                        "Command::execute - mandatory param not set", true},
        RefusedDocument{"ParameterLeftOut",
                        QString(kDocument).replace("<param><name>minY</name><value>-20.5</value></param>", ""),
                        "Command::execute - mandatory param not set", true},
        RefusedDocument{"NotFinite", QString(kDocument).replace("<value>-20.5</value>", "<value>nan</value>"),
                        "Command::setParamValue - param value cannot be converted to type", false},
        RefusedDocument{"Infinite", QString(kDocument).replace("<value>300</value>", "<value>inf</value>"),
                        "Command::setParamValue - param value cannot be converted to type", false},
        RefusedDocument{"Inverted", QString(kDocument).replace("<value>300</value>", "<value>-300</value>"),
                        "ZoomRectTopViewCmd - the box is empty or inverted", true},
        RefusedDocument{"NoArea", QString(kDocument).replace("<value>5.48133e+06</value>", "<value>5.48123e+06</value>"),
                        "ZoomRectTopViewCmd - the box is empty or inverted", true},
        RefusedDocument{"NestedDeep", QString("<a>").repeated(40) + kDocument + QString("</a>").repeated(40),
                        "ServerCommandsParser - the command is nested deeper than 16 elements", false},
        RefusedDocument{"NestedDeepAndUnclosed", QString("<a>").repeated(100000),
                        "ServerCommandsParser - the command is nested deeper than 16 elements", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLinkClient, SendsOneFrameToThePeer)
{
    QTcpServer peer;
    // Port 0 lets the system choose a free port, so tests running side by side do not collide;
    // serverPort() tells which one it was.
    ASSERT_TRUE(peer.listen(QHostAddress(QHostAddress::LocalHost), 0));
    SDoubleRect rect;
    rect.m_XMin = 5481234.56;
    rect.m_XMax = 5481334.56;
    rect.m_YMin = -20.5;
    rect.m_YMax = 300.0;
    // Returns before the peer has accepted: the system completes the connection for a listening
    // socket and keeps the bytes until they are read.
    EXPECT_TRUE(sendZoomRectTopView(rect, peer.serverPort()));

    ASSERT_TRUE(peer.waitForNewConnection(30000));
    QTcpSocket* accepted = peer.nextPendingConnection();
    QByteArray received;
    // The frame may come in several pieces, and bytes can still be waiting after the sender has
    // disconnected, so the loop ends only when the connection is closed and its buffer empty.
    while (accepted->state() == QAbstractSocket::ConnectedState || accepted->bytesAvailable() > 0) {
        // False after a disconnect as well as after 30 seconds of silence; in both cases the
        // comparison below judges what has arrived.
        if (accepted->bytesAvailable() == 0 && !accepted->waitForReadyRead(30000))
            break;
        received += accepted->readAll();
    }
    EXPECT_EQ(received, CommandLinkFrame::encode(kDocument));
}

TEST(CommandLinkClient, WindowSenderSendsItsTextsUnchanged)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress(QHostAddress::LocalHost), 0));
    LocalCommandLinkSender sender(peer.serverPort());
    // These values are texts already and must not pass through a number: "5481234.56" would come
    // out as 5.48123e+06 and lose its last digits.
    sender.sendZoomRectTopView({{"viewId", "1"}, {"minX", "5481234.56"}, {"maxX", "5481334.56"},
                                {"minY", "-20.5"}, {"maxY", "300"}});
    ASSERT_TRUE(peer.waitForNewConnection(30000));
    QTcpSocket* accepted = peer.nextPendingConnection();
    QByteArray received;
    while (accepted->state() == QAbstractSocket::ConnectedState || accepted->bytesAvailable() > 0) {
        if (accepted->bytesAvailable() == 0 && !accepted->waitForReadyRead(30000))
            break;
        received += accepted->readAll();
    }
    QByteArray value; // the window's text, as the frame's UTF-16BE document holds it
    // Iterates over a std::string because the bare literal would include its closing zero, which
    // the frame does not have. For ASCII text the high byte of each unit is zero.
    for (char c : std::string("<value>5481234.56</value>")) {
        value += '\0';
        value += c;
    }
    EXPECT_TRUE(received.contains(value));
}

TEST(CommandLinkClient, WithoutAPeerSendsNothingAndReportsNothing)
{
    FakeCommandTargets targets;
    ZoomRectTopViewCmd command = filledCommand();
    // Kept alive for the whole test, as the port is meant to refuse connections while the client
    // tries it.
    const RefusedPort nobody;
    ASSERT_NE(nobody.port(), 0);
    Client client(nobody.port());
    EXPECT_FALSE(client.sendCommand(&command));
    // A missing peer is reported through the return value alone; the user sees no message.
    EXPECT_TRUE(targets.notifier.messages.isEmpty());
}

TEST(CommandLinkClient, EmitsThePeersCountedResponse)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress(QHostAddress::LocalHost), 0));
    Client client(peer.serverPort());
    // Set up before the peer answers, so the signal cannot be missed. The client connects in its
    // constructor: the peer gets its connection although no command is sent.
    QSignalSpy responses(&client, &Client::responseReady);
    ASSERT_TRUE(peer.waitForNewConnection(30000));
    QTcpSocket* accepted = peer.nextPendingConnection();
    // A response is one count followed by raw bytes, without the second count and the UTF-16 text
    // of a command frame. The signal carries the bytes without the count.
    accepted->write(be32(3) + "abc");
    accepted->flush();
    // Runs the event loop, which the client needs in order to read the response and emit the
    // signal.
    ASSERT_TRUE(responses.wait(30000));
    EXPECT_EQ(responses.at(0).at(0).toByteArray(), QByteArray("abc"));
}

// A server and a connected peer in one thread. Members are destroyed in reverse order, so the peer
// and the server are gone before the targets that the server's commands use.
class CommandLinkServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        targets.views[1] = {};
        // Has to come before listeningPort() is asked, because with port 0 the number exists only
        // once the server listens.
        server.startListening();
        peer.connectToHost(QHostAddress(QHostAddress::LocalHost), server.listeningPort());
        // Succeeds as soon as the system has completed the connection; the server itself takes it
        // later, when events are processed. If this fails, GoogleTest skips the test body.
        ASSERT_TRUE(peer.waitForConnected(30000));
    }
    // Hands what the peer wrote to the system and lets the server (in this thread) read what
    // has arrived.
    void deliver()
    {
        peer.flush();
        QCoreApplication::processEvents();
    }

    FakeCommandTargets targets;
    Server server{"s3cret", 0};
    QTcpSocket peer;
};

TEST_F(CommandLinkServer, RunsCommandsOfAPeerWithTheTokenAlsoWhenAFrameIsSplit)
{
    // The token is the first frame of a connection and commands follow it, each in a frame of the
    // same form.
    const QByteArray stream = CommandLinkFrame::encode("s3cret") + CommandLinkFrame::encode(kDocument);
    // Seven is odd, so the cut falls inside a UTF-16 unit of the command: the token frame is
    // complete, while the command has to wait for its rest.
    peer.write(stream.left(stream.size() - 7));
    deliver();
    EXPECT_TRUE(targets.calls.isEmpty());
    peer.write(stream.right(7));
    deliver();
    VX_ASSERT_WITHIN(30000, !targets.calls.isEmpty());
    EXPECT_EQ(targets.calls.count("cameraTop 1"), 1); // the frame ran once, whole
    // A refused command is logged; the connection stays open and the next one runs.
    peer.write(CommandLinkFrame::encode(QString(kDocument).replace("ZoomRectTopView", "Nothing")) +
               CommandLinkFrame::encode(kDocument));
    deliver();
    VX_ASSERT_WITHIN(30000, targets.calls.count("cameraTop 1") >= 2);
    // The wait above ends at two or more, so the exact count is checked separately. One run comes
    // from before and one from the last frame; the unknown command between them adds none.
    EXPECT_EQ(targets.calls.count("cameraTop 1"), 2);
    EXPECT_EQ(peer.state(), QAbstractSocket::ConnectedState);
    // A successful command sends nothing back (a reply would be written before the next
    // command runs); no box is shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.bytesAvailable(), 0);
    EXPECT_TRUE(targets.notifier.messages.isEmpty());
}

TEST_F(CommandLinkServer, DisconnectsAPeerWithoutTheToken)
{
    // The valid command travels right behind the wrong token, so both may be in the server's
    // buffer together. It must not run, even though it has already arrived.
    peer.write(CommandLinkFrame::encode("guess") + CommandLinkFrame::encode(kDocument));
    deliver();
    VX_EXPECT_WITHIN(30000, peer.state() == QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(targets.calls.isEmpty());
}

TEST_F(CommandLinkServer, DisconnectsAPeerWhoseFrameLies)
{
    // The count is far beyond what a frame may have, so the server closes the connection on
    // reading it and does not wait for the announced bytes. No token is needed to get this far.
    peer.write(be32(0x7FFFFFF0) + QByteArray(16, 'x'));
    deliver();
    VX_EXPECT_WITHIN(30000, peer.state() == QAbstractSocket::UnconnectedState);
}

// Peers that connect and never send the token are closed after the deadline, and only a few
// wait at once: one more is closed at once, while a peer with the token is still served. The
// deadline is long enough that a busy machine gets the fifth peer refused before it passes.
TEST(CommandLinkServerLimits, SilentPeersAreClosedAfterTheDeadlineAndOnlyAFewMayWait)
{
    FakeCommandTargets targets;
    targets.views[1] = {};
    // The last argument is the deadline in milliseconds, 5 seconds here.
    Server server("s3cret", 0, 5000);
    server.startListening();
    auto closed = [](const QTcpSocket& s) { return s.state() == QAbstractSocket::UnconnectedState; };
    // Held by pointer because a QTcpSocket can be neither copied nor moved, as a vector of sockets
    // would require.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < Server::kMaxUnauthenticated; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), server.listeningPort());
        ASSERT_TRUE(silent.back()->waitForConnected(30000));
    }
    // Connected after the four: the server takes the waiting connections in this order.
    QTcpSocket oneMore;
    oneMore.connectToHost(QHostAddress(QHostAddress::LocalHost), server.listeningPort());
    VX_ASSERT_WITHIN(30000, closed(oneMore)) << "a peer beyond the waiting ones is closed at once";
    // The extra peer was turned away without costing one of the waiting peers its place, and their
    // deadline has not passed yet.
    for (const auto& peer : silent)
        EXPECT_EQ(peer->state(), QAbstractSocket::ConnectedState);

    // The limit is well above the 5 second deadline, so a slow machine does not fail the test, and
    // the wait ends as soon as all of them are closed.
    VX_ASSERT_WITHIN(60000, std::all_of(silent.begin(), silent.end(), [&](const auto& p) { return closed(*p); }))
        << "silent peers are closed after the deadline";

    // Their places are free again: a peer with the token runs its command.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress(QHostAddress::LocalHost), server.listeningPort());
    ASSERT_TRUE(peer.waitForConnected(30000));
    peer.write(CommandLinkFrame::encode("s3cret") + CommandLinkFrame::encode(kDocument));
    VX_ASSERT_WITHIN(30000, !targets.calls.isEmpty());
    EXPECT_EQ(targets.calls.value(0), "cameraTop 1");
    // A silent peer that came after it is closed by its deadline, which comes after the
    // served peer's own.
    QTcpSocket later;
    later.connectToHost(QHostAddress(QHostAddress::LocalHost), server.listeningPort());
    ASSERT_TRUE(later.waitForConnected(30000));
    VX_ASSERT_WITHIN(60000, closed(later));
    EXPECT_EQ(peer.state(), QAbstractSocket::ConnectedState) << "the deadline is for the token only";
}

TEST(CommandLinkServerStart, RefusesToListenWithoutAToken)
{
    // The constructor accepts the null token and the refusal comes from startListening(), so only
    // that call stands inside the matcher.
    Server server(QString(), 0);
    EXPECT_THAT([&] { server.startListening(); },
                ThrowsMessage<std::runtime_error>(HasSubstr("Server : no shared token set")));
}

TEST(CommandLinkServerStart, ReportsAPortInUse)
{
    // Stays in scope to the end of the test, which keeps its port occupied while the server tries
    // to bind the same one.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
    Server server("s3cret", other.serverPort());
    EXPECT_THAT([&] { server.startListening(); },
                ThrowsMessage<std::runtime_error>(HasSubstr("Server : unable to start server")));
}
