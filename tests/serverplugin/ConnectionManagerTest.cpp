/*
 * Drives a connection manager by calling its receive methods directly, in the order in which a
 * login, its outcome and the server's answers would arrive. No network is involved: spies record
 * the outgoing signals, and a fixed function replaces the host lookup. The id returned by
 * initiateConnection ties the later steps to one connection, whose queries go out one at a time as
 * answers are reported.
 */
#include "serverplugin/ConnectionManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A manager whose host lookup knows one host, with every query it sends recorded.
struct Manager {
    // The spies take the address of cm, so cm must stay declared before them: members are built in
    // declaration order. The connection made in the body feeds the manager's project list signal
    // back into its own list slot.
    Manager()
        : errors(&cm, qOverload<QString>(&vexalpp_vexalServer_connectionManager::publishErrorMessage))
        , logins(&cm, &vexalpp_vexalServer_connectionManager::publishConnectionInitRequest)
        , lists(&cm, &vexalpp_vexalServer_connectionManager::publishGetProjectsListRequest)
        , boxes(&cm, &vexalpp_vexalServer_connectionManager::publishGetProjectBoundboxRequest)
    {
        cm.setHostLookup([](const QString& host) { return host == "server" ? QString("10.0.0.1") : QString(); });
        QObject::connect(&cm, &vexalpp_vexalServer_connectionManager::publishGetProjectsList, &cm,
                         qOverload<QString>(&vexalpp_vexalServer_connectionManager::receiveGetProjectsListRequest));
    }
    // A spy stores only the pointer it was sent, so the login queries are freed here, while the
    // spies still exist; a test must not delete them too.
    ~Manager()
    {
        for (const QList<QVariant>& login : logins)
            delete login.first().value<sTarselQueryStructure*>();
    }
    vexalpp_vexalServer_connectionManager cm;
    QSignalSpy errors, logins, lists, boxes;
};

// The index is not checked here, so callers first assert the size of the spy.
sTarselQueryStructure* query(const QSignalSpy& spy, int i)
{
    return spy.at(i).first().value<sTarselQueryStructure*>();
}

} // namespace

TEST(ConnectionManager, SameDetailsInOneMinuteGetDistinctNamesAndIds)
{
    Manager m;
    const QString a = m.cm.initiateConnection("server", "45654", "demo", "pw", "Survey");
    const QString b = m.cm.initiateConnection("server", "45654", "demo", "pw", "Survey");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    ASSERT_EQ(m.logins.size(), 2);
    const sTarselQueryStructure* login = query(m.logins, 0);
    EXPECT_EQ(login->QueryType, QueryLogin);
    EXPECT_EQ(login->Parameter, "10.0.0.1");
    EXPECT_EQ(login->Host, "server");
    EXPECT_EQ(a.size(), 32);

    // A host the lookup answers with an empty string gives an empty id and one error message.
    EXPECT_TRUE(m.cm.initiateConnection("nowhere", "1", "u", "p", "n").isEmpty());
    ASSERT_EQ(m.errors.size(), 1);
    EXPECT_EQ(m.errors.first().first().toString(), "Could not resolve host IP: nowhere");
}

TEST(ConnectionManager, QueriesGoOutOneAtATimeProjectListFirst)
{
    Manager m;
    const QString id = m.cm.initiateConnection("server", "1", "u", "p", "n");
    m.cm.receiveGetProjectBoundBox(id, "PRJ01");   // not active yet: refused
    ASSERT_EQ(m.errors.size(), 1);
    EXPECT_EQ(m.errors.first().first().toString(),
              "APPLICATION ERROR: Internal query received without corresponding connection ID.");

    m.cm.receiveConnectionEstablished(id);
    ASSERT_EQ(m.lists.size(), 1);                  // the project list, at once
    m.cm.receiveGetProjectBoundBox(id, "PRJ01");
    m.cm.receiveGetProjectBoundBox(id, "PRJ02");
    EXPECT_EQ(m.boxes.size(), 0);                  // waits for the list's answer
    // This answers the list query and releases PRJ01 alone; PRJ02 goes out only after the next
    // answer.
    m.cm.receiveDataMinerResponse(id);
    ASSERT_EQ(m.boxes.size(), 1);
    EXPECT_EQ(query(m.boxes, 0)->Parameter, "PRJ01");
    m.cm.receiveDataMinerResponse(id);
    ASSERT_EQ(m.boxes.size(), 2);
    EXPECT_EQ(query(m.boxes, 1)->Parameter, "PRJ02");

    // An answer for a connection with nothing in flight changes nothing.
    m.cm.receiveDataMinerResponse("other");
    EXPECT_EQ(m.boxes.size(), 2);
    // The count is 1 although nothing is waiting: PRJ02 has been sent, and a query stays counted
    // until its answer comes.
    EXPECT_EQ(m.cm.queuedQueries(), 1);
    m.cm.receiveDataMinerResponse(id);
    EXPECT_EQ(m.cm.queuedQueries(), 0);
}

TEST(ConnectionManager, EachConnectionWaitsOnlyForItsOwnAnswers)
{
    Manager m;
    const QString slow = m.cm.initiateConnection("server", "1", "u", "p", "slow");
    const QString fast = m.cm.initiateConnection("server", "1", "u", "p", "fast");
    m.cm.receiveConnectionEstablished(slow);
    m.cm.receiveConnectionEstablished(fast);
    ASSERT_EQ(m.lists.size(), 2);   // both lists go out at once
    m.cm.receiveGetProjectBoundBox(fast, "PRJ01");
    m.cm.receiveGetProjectBoundBox(slow, "PRJ02");
    m.cm.receiveDataMinerResponse(fast);   // the slow server has not answered
    ASSERT_EQ(m.boxes.size(), 1);
    EXPECT_EQ(query(m.boxes, 0)->ConnectionId, fast);

    // A closed connection leaves with its queries; the other goes on.
    m.cm.receiveConnectionClosed(slow);
    EXPECT_FALSE(m.cm.isActive(slow));
    // The one left is PRJ01 of the fast connection, sent but unanswered; the slow one's list query
    // and its waiting PRJ02 are gone.
    EXPECT_EQ(m.cm.queuedQueries(), 1);
    m.cm.receiveDataMinerResponse(slow);   // a late answer of the closed one: ignored quietly
    EXPECT_EQ(m.errors.size(), 0);
    m.cm.receiveDataMinerResponse(fast);
    EXPECT_EQ(m.cm.queuedQueries(), 0);
}

TEST(ConnectionManager, AFailedLoginLeavesNothingPending)
{
    Manager m;
    QSignalSpy failed(&m.cm, &vexalpp_vexalServer_connectionManager::publishConnectionFailed);
    const QString id = m.cm.initiateConnection("server", "1", "u", "p", "n");
    m.cm.receiveConnectionFailed(id);
    EXPECT_EQ(failed.size(), 1);
    m.cm.receiveConnectionEstablished(id);         // too late: not pending any more
    EXPECT_FALSE(m.cm.isActive(id));
    EXPECT_EQ(m.lists.size(), 0);
}
