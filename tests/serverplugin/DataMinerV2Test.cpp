// The data-server client against broken and hostile servers (a small server of the test's
// own): every case ends in the right answer or a failure naming the server, within its
// deadline, and one server's silence holds up no other connection. Then the reply parsers'
// edge cases.
#include "serverplugin/DataMinerV2.h"

#include "HostileServer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Short limits, so that each hostile case ends quickly, yet long enough that a busy machine's
// server answers the well-behaved ones within them; the waits below allow them and a margin.
ServerLineProtocol::SLimits testLimits()
{
    ServerLineProtocol::SLimits l;
    l.connectMs = 4000;
    l.loginMs = 3000;
    l.firstByteMs = 3000;
    l.replyMs = 5000;
    return l;
}
// The four limits add up to 15 s, so a wait that uses up this minute means the client missed its
// own deadline, not that the test gave up early.
constexpr int kWaitMs = 60000;   // well past every limit above

SHostilePlan now(const QByteArray& bytes)
{
    return SHostilePlan{bytes};
}

// One byte per pauseMs. The 17 bytes of SlowReplyIsReadWhole at 60 ms take about a second, well
// inside replyMs. An endless trickle at 100 ms keeps its gaps far below the limits, so only a
// limit on the whole exchange can end it.
SHostilePlan trickle(const QByteArray& bytes, int pauseMs, bool endless = false)
{
    SHostilePlan p{bytes};
    p.chunk = 1;
    p.pauseMs = pauseMs;
    p.endless = endless;
    return p;
}

// A client in the test's thread, with what it publishes kept.
struct Client {
    Client()
        : established(&miner, &vexalpp_vexalserver_dataminer_v2::publishConnectionEstablished)
        , failedLogins(&miner, &vexalpp_vexalserver_dataminer_v2::publishConnectionFailed)
        , errors(&miner, &vexalpp_vexalserver_dataminer_v2::publishServerErrorMessage)
        , lists(&miner, &vexalpp_vexalserver_dataminer_v2::publishProjectsList)
        , boxes(&miner, &vexalpp_vexalserver_dataminer_v2::publishProjectBBox)
        , answered(&miner, &vexalpp_vexalserver_dataminer_v2::publishQueryResponded)
        , closed(&miner, &vexalpp_vexalserver_dataminer_v2::publishConnectionClosed)
    {
        miner.setLimits(testLimits());
    }
    void login(const HostileServer& server, const QString& id, const QString& password = "pw")
    {
        auto* q = new sTarselQueryStructure;
        q->ConnectionId = id;
        q->QueryType = QueryLogin;
        q->Parameter = "127.0.0.1";
        q->Host = "127.0.0.1";
        q->Port = server.portText();
        q->User = "demo";
        q->Password = password;
        miner.getInitConnectionRequest(q);
    }
    // Waits for the login's outcome; true when it was established.
    bool loggedIn(const QString& id)
    {
        // Looks through every signal kept so far, not just the newest: with two logins under way,
        // the outcome of one may come while the test waits for the other.
        const auto has = [&](const QSignalSpy& spy) {
            for (const QList<QVariant>& args : spy)
                if (args.first().toString() == id)
                    return true;
            return false;
        };
        (void)QTest::qWaitFor([&] { return has(established) || has(failedLogins); }, kWaitMs);
        return has(established);
    }
    sTarselQueryStructure query(const QString& id, const QString& project = QString())
    {
        sTarselQueryStructure q;
        q.ConnectionId = id;
        q.Parameter = project;
        return q;
    }
    // n counts the answers since the client was made, so a second request waits for 2. Surplus
    // answers end the wait too; a caller that needs an exact number checks it afterwards.
    bool waitAnswered(int n) { return QTest::qWaitFor([&] { return answered.size() >= n; }, kWaitMs); }

    // Must stay above the spies: members are built in the order of declaration, and each spy
    // connects to the miner as it is built. They are destroyed in reverse, so the spies go first.
    vexalpp_vexalserver_dataminer_v2 miner;
    QSignalSpy established, failedLogins, errors, lists, boxes, answered, closed;
};

enum class Ask { Login, Projects, Box };

// One row of the table. A null error means success, and ask then picks the field compared:
// projects for a list, xMin for a box. Rows that expect a failure write {} and 0 only to reach
// error, the last field.
struct HostileCase {
    const char* name;
    SHostileScript script;
    Ask ask;
    QStringList projects;   // the list expected
    double xMin = 0.0;      // the box expected
    const char* error = nullptr;   // or the failure expected (part of its text)
};

SHostileScript replying(SHostilePlan plan)
{
    SHostileScript s;
    // The plan is captured by copy, since the parameter is gone when the server asks for a reply.
    // The line is ignored, so any request gets the same plan.
    s.reply = [plan](const QByteArray&) { return plan; };
    return s;
}

SHostileScript greeting(SHostilePlan plan)
{
    SHostileScript s;
    s.greeting = plan;
    return s;
}

SHostileScript refusing()
{
    SHostileScript s;
    s.refuseLogin = true;
    return s;
}

SHostilePlan halfClosed(const QByteArray& bytes)
{
    SHostilePlan p{bytes};
    p.halfClose = true;
    return p;
}

SHostilePlan silent()
{
    SHostilePlan p;
    p.silent = true;
    return p;
}

// The bytes hold no line feed, so the reply has no end and would grow until the client stops it.
// Its case asks only that the message name the server, not which limit was hit.
SHostilePlan flood()
{
    SHostilePlan p{QByteArray(65536, 'x')};
    p.endless = true;
    return p;
}

// manyProjects(2) gives "P0:x;P1:x;" and a line feed. HugeListIsRefused sends one entry more than
// kMaxProjects but expects the limit spelled out as 10000, so a new limit needs a new text there.
QByteArray manyProjects(int n)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes += "P" + QByteArray::number(i) + ":x;";
    return bytes + "\n";
}

// In the box rows, nan, inf and 1e300 are all values a double can hold, so a conversion that
// succeeds is not enough to accept a box. ShortBoxIsRefused sends five numbers where the other box
// replies send six.
const HostileCase kHostileCases[] = {
    {"EndlessGreetingFailsTheLogin", greeting(trickle("Welcome to the server ", 100, true)), Ask::Login, {}, 0,
     "the login did not end within"},
    {"RefusedLoginNamesTheServer", refusing(), Ask::Login, {}, 0, "Invalid credentials (127.0.0.1:"},
    {"SlowReplyIsReadWhole", replying(trickle("PRJ01:a;PRJ02:b;\n", 60)), Ask::Projects, {"PRJ01:a", "PRJ02:b"}},
    {"LateReplyWithinTheLimitIsRead", replying([] { SHostilePlan p{"PRJ01:a;\n"}; p.delayMs = 700; return p; }()),
     Ask::Projects, {"PRJ01:a"}},
    {"EndlessReplyFails", replying(trickle("PRJ01:a;", 100, true)), Ask::Projects, {}, 0, "did not end within"},
    {"SilentServerFails", replying(silent()), Ask::Projects, {}, 0, "no reply to \"myprojects2\""},
    {"HalfClosedReplyFails", replying(halfClosed("PRJ0")), Ask::Projects, {}, 0, "closed the connection"},
    {"FloodIsCutOff", replying(flood()), Ask::Projects, {}, 0, "Server 127.0.0.1:"},
    {"HugeListIsRefused", replying(now(manyProjects(ServerLineProtocol::kMaxProjects + 1))), Ask::Projects, {}, 0,
     "more than 10000"},
    {"BoxIsRead", replying(now("357000.5:358000:6659000:6660000:10:20;\n")), Ask::Box, {}, 357000.5},
    {"NanBoxIsRefused", replying(now("nan:1:2:3:4:5;\n")), Ask::Box, {}, 0, "no usable box for project PRJ01"},
    {"InfiniteBoxIsRefused", replying(now("1:inf:2:3:4:5;\n")), Ask::Box, {}, 0, "no usable box"},
    {"AbsurdBoxIsRefused", replying(now("1e300:1:2:3:4:5;\n")), Ask::Box, {}, 0, "no usable box"},
    {"ShortBoxIsRefused", replying(now("1:2:3:4:5;\n")), Ask::Box, {}, 0, "no usable box"},
    {"BoxAfterTimeOutIsNoBox", replying(silent()), Ask::Box, {}, 0, "no reply to \"PROJECTAREA2\""},
};

class HostileServers : public ::testing::TestWithParam<HostileCase> {};

} // namespace

// A case that expects the login to fail ends after it. The others send one request and wait for
// publishQueryResponded, which must come on success and on failure alike. The result or the error
// has to be published by then, since both are checked without further waiting.
TEST_P(HostileServers, EndInTheRightAnswerOrAFailureNamingTheServer)
{
    const HostileCase& c = GetParam();
    HostileServer server(c.script);
    Client client;
    client.login(server, "c1");
    const bool in = client.loggedIn("c1");
    if (c.ask == Ask::Login) {
        ASSERT_FALSE(in);
        ASSERT_FALSE(client.errors.isEmpty());
        EXPECT_TRUE(client.errors.last().first().toString().contains(c.error))
            << client.errors.last().first().toString().toStdString();
        return;
    }
    ASSERT_TRUE(in);
    sTarselQueryStructure q = client.query("c1", "PRJ01");
    if (c.ask == Ask::Projects)
        client.miner.getProjectListRequest(&q);
    else
        client.miner.getCurrentProjectBoundBox(&q);
    // Answered or failed, the request always frees the caller's queue.
    ASSERT_TRUE(client.waitAnswered(1));
    EXPECT_EQ(client.answered.size(), 1);
    if (!c.error) {
        EXPECT_TRUE(client.errors.isEmpty()) << client.errors.first().first().toString().toStdString();
        if (c.ask == Ask::Projects) {
            ASSERT_EQ(client.lists.size(), 1);
            EXPECT_EQ(client.lists.first().at(1).toStringList(), c.projects);
        } else {
            ASSERT_EQ(client.boxes.size(), 1);
            EXPECT_EQ(client.boxes.first().at(1).value<SDoubleBBox>().m_XMin, c.xMin);
        }
        return;
    }
    // A failure is never an answer: no list, and above all no all-zero box.
    EXPECT_TRUE(client.lists.isEmpty());
    EXPECT_TRUE(client.boxes.isEmpty());
    ASSERT_FALSE(client.errors.isEmpty());
    const QString message = client.errors.last().first().toString();
    EXPECT_TRUE(message.contains(c.error)) << message.toStdString();
    EXPECT_TRUE(message.contains("127.0.0.1:" + server.portText())) << message.toStdString();
}

// The row's name becomes the end of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, HostileServers, ::testing::ValuesIn(kHostileCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DataMinerV2, ASilentServerHoldsUpNoOtherConnection)
{
    HostileServer silentOne(replying(silent()));
    HostileServer good(replying(now("PRJ01:a;\n")));
    Client client;
    client.login(silentOne, "slow");
    client.login(good, "good");
    ASSERT_TRUE(client.loggedIn("slow"));
    ASSERT_TRUE(client.loggedIn("good"));
    sTarselQueryStructure first = client.query("slow");
    sTarselQueryStructure second = client.query("good");
    // The silent server is asked first: a client that served its requests one after another would
    // answer "slow" first, and the order check below would fail.
    client.miner.getProjectListRequest(&first);
    client.miner.getProjectListRequest(&second);
    ASSERT_TRUE(client.waitAnswered(1));
    // The good server's answer comes while the silent one is still awaited.
    EXPECT_EQ(client.answered.first().first().toString(), "good");
    ASSERT_EQ(client.lists.size(), 1);
    EXPECT_EQ(client.lists.first().first().toString(), "good");
    EXPECT_TRUE(client.errors.isEmpty());
    ASSERT_TRUE(client.waitAnswered(2));
    EXPECT_EQ(client.answered.at(1).first().toString(), "slow");
    ASSERT_EQ(client.closed.size(), 1);   // out of step with its server: closed
    EXPECT_EQ(client.closed.first().first().toString(), "slow");

    // A request on the closed connection fails at once and still frees the queue.
    sTarselQueryStructure again = client.query("slow");
    client.miner.getProjectListRequest(&again);
    // Checked without a wait, so the answer and the error must be published inside the call.
    EXPECT_EQ(client.answered.size(), 3);
    EXPECT_EQ(client.errors.last().first().toString(), "Vexal Server Error: Used invalid connection.");
}

TEST(DataMinerV2, APasswordOutsideLatin1IsRefusedBeforeAnythingIsSent)
{
    HostileServer server{SHostileScript()};
    Client client;
    client.login(server, "c1", QString::fromUtf8("hasło-€"));
    ASSERT_FALSE(client.loggedIn("c1"));
    EXPECT_TRUE(client.errors.last().first().toString().contains("only Latin-1"));
}

TEST(DataMinerV2, TheLoadLoopAsksForEachLoadAreaInTurn)
{
    SHostileScript script;
    script.reply = [](const QByteArray& line) {
        if (line == "PROJECTLOADS PRJ01")
            return now("L1:first;L2:second;\n");
        if (line == "PROJECTLOADS EMPTY")
            return now("\n");
        // mid(9) drops the request's first nine characters, which must be the command and its
        // space for the load's id to remain: the check below expects "area of L1".
        return now("area of " + line.mid(9) + "\n");
    };
    HostileServer server(script);
    Client client;
    QSignalSpy loads(&client.miner, &vexalpp_vexalserver_dataminer_v2::publishProjectLoadsInfo);
    client.login(server, "c1");
    ASSERT_TRUE(client.loggedIn("c1"));
    sTarselQueryStructure q = client.query("c1", "PRJ01");
    client.miner.getLoadsListForProject(&q);
    ASSERT_TRUE(client.waitAnswered(1));
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(loads.first().at(1).toStringList(), QStringList({"area of L1\n", "area of L2\n"}));

    // A reply of a lone line feed holds no load, so there is no area to ask for; an empty list is
    // still published, and the request is still answered.
    sTarselQueryStructure none = client.query("c1", "EMPTY");
    client.miner.getLoadsListForProject(&none);
    ASSERT_TRUE(client.waitAnswered(2));
    ASSERT_EQ(loads.size(), 2);
    EXPECT_TRUE(loads.at(1).at(1).toStringList().isEmpty());
}

TEST(DataMinerV2, ParsersTakeWhatTheProtocolSays)
{
    using M = vexalpp_vexalserver_dataminer_v2;
    // Overviews: 19 fields before the final ":" give seven levels and the full data; 18 none.
    QStringList fields;
    // Fields 0 to 10 are 0, field 11 is 2, and fields 12 to 18 are 12000 to 18000. The point
    // counts are read from field 11 on, so overview 1 has 12000 and field 18 is the full data.
    for (int i = 0; i < 19; ++i)
        fields << QString::number(i < 11 ? 0 : (i == 11 ? 2 : i * 1000));
    // Neither result below is -2, so 1 and -1 must both have been written by the parser.
    int first = -2;
    const QStringList lines = M::parseOverviews(fields.join(':') + ":", first);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.first(), "Overview 0, Points number: 2");
    EXPECT_EQ(lines.at(1), "Overview 1, Points number: 12 000");
    EXPECT_EQ(lines.last(), "Full data, Points number: 18 000");
    EXPECT_EQ(first, 1);   // level 0 has only two points
    EXPECT_TRUE(M::parseOverviews(fields.mid(0, 18).join(':') + ":", first).isEmpty());
    EXPECT_EQ(first, -1);

    // Project lists drop the part after the last ";" (the line feed).
    EXPECT_EQ(M::parseProjectList("a:x;b:y;\n").entries, QStringList({"a:x", "b:y"}));
    // Without its ";" the last entry counts as cut off and is dropped, however whole it looks.
    EXPECT_EQ(M::parseProjectList("a:x;b:y").entries, QStringList({"a:x"}));
    // File lists: none without any ";", one empty URL for a lone ";".
    EXPECT_TRUE(M::parseFileList("http://h/a.cache").entries.isEmpty());
    EXPECT_EQ(M::parseFileList(";").entries, QStringList({""}));
    EXPECT_TRUE(M::parseFileList(QString(";").repeated(ServerLineProtocol::kMaxFiles + 1)).error.contains("more than"));
    EXPECT_EQ(M::parseLoadIds("L1:a;L2:b;\n"), QStringList({"L1", "L2"}));
    EXPECT_TRUE(M::parseLoadIds("\n").isEmpty());
    // Inner groups keep their zeros: 2 becomes "002".
    EXPECT_EQ(M::formatPointCount(1002003), "1 002 003");
}
