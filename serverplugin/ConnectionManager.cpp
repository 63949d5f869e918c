/*
 * Tracks server logins and hands out queries one at a time per connection, with signals going out
 * and slots taking the answers. A login record starts in m_PendingConnections, and the report of
 * success moves it to m_ActiveConnections under the same id. The request slots go through
 * queueQuery, which appends to that id's list in m_Queries and calls executeQueryRequest to send
 * the head unless m_QueryInFlight holds the id. receiveDataMinerResponse deletes the answered head
 * and sends the next one. Queued records belong to this class until it deletes them, so receivers
 * of the query signals must not delete them.
 */
#include "serverplugin/ConnectionManager.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostInfo>

namespace {

// Blocks the calling thread until the lookup ends. A failed lookup has no addresses and gives the
// empty text that initiateConnection tests for; of several addresses the first is taken.
QString lookUpHost(const QString& host)
{
    const QHostInfo info = QHostInfo::fromName(host);
    return info.addresses().isEmpty() ? QString() : info.addresses().first().toString();
}

} // namespace

vexalpp_vexalServer_connectionManager::vexalpp_vexalServer_connectionManager(QObject* parent)
    : QObject(parent)
    , m_lookup(lookUpHost)
{
    // Emitting publishServerQueryRequest makes the manager try every queue. qOverload<> picks the
    // executeQueryRequest without arguments, since the one taking an id shares its name.
    connect(this, &vexalpp_vexalServer_connectionManager::publishServerQueryRequest, this,
            qOverload<>(&vexalpp_vexalServer_connectionManager::executeQueryRequest));
}

vexalpp_vexalServer_connectionManager::~vexalpp_vexalServer_connectionManager()
{
    // A head in flight is still in its list, so it is deleted here too.
    for (const QList<sTarselQueryStructure*>& queries : std::as_const(m_Queries))
        qDeleteAll(queries);
}

int vexalpp_vexalServer_connectionManager::queuedQueries() const
{
    // A query in flight counts as well, because it stays in its list until the answer comes.
    int n = 0;
    for (const QList<sTarselQueryStructure*>& queries : m_Queries)
        n += int(queries.size());
    return n;
}

QString vexalpp_vexalServer_connectionManager::connectionId(const sConnectionDetails& d)
{
    // The parts are joined without a separator, so different details can give the same id: host
    // "a1" with port "2" and host "a" with port "12" both start with "a12". The caller therefore
    // has to test the id for a clash. The password and the resolved address do not enter the id.
    const QByteArray bytes = (d.Host + d.Port + d.User + d.ConnectionName).toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString vexalpp_vexalServer_connectionManager::initiateConnection(QString a_Host, QString a_Port, QString a_UserName,
                                                                  QString a_Passwd, QString a_ConnectionName)
{
    // The time goes down to the minute only, so the same login data used twice within a minute
    // give the same name and id; the loop below settles that.
    const QString time = QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm");
    const QString address = m_lookup(a_Host);
    if (address.isEmpty()) {
        emit publishErrorMessage(tr("Could not resolve host IP: ") + a_Host);
        return QString();
    }
    sConnectionDetails d;
    d.Host = a_Host;
    d.Address = address;
    d.Port = a_Port;
    d.User = a_UserName;
    d.Password = a_Passwd;
    d.ConnectionName = a_ConnectionName + " " + time;
    d.ConnectionId = connectionId(d);
    // Pending connections are told apart too, so that two logins under way at once never
    // share an id (and their answers cannot be mistaken for each other).
    for (int n = 1; m_ActiveConnections.contains(d.ConnectionId) || m_PendingConnections.contains(d.ConnectionId);
         ++n) {
        // Built afresh from a_ConnectionName in each round, so suffixes do not pile up: a second
        // clash gives "_2", not "_1_2".
        d.ConnectionName = a_ConnectionName + " " + time + "_" + QString::number(n);
        d.ConnectionId = connectionId(d);
    }
    // The record must be pending before the login goes out. A directly connected receiver can
    // report back during the emit, and the established and failed slots ignore an id they do not
    // find here.
    m_PendingConnections.insert(d.ConnectionId, d);
    auto* login = new sTarselQueryStructure;
    login->ConnectionId = d.ConnectionId;
    login->QueryType = QueryLogin;
    login->Parameter = d.Address;
    login->Host = d.Host;
    login->Port = d.Port;
    login->User = d.User;
    login->Password = d.Password;
    // The login record is in no queue, so neither an answer nor the destructor deletes it; it
    // leaves the manager's hands with this signal.
    emit publishConnectionInitRequest(login);
    return d.ConnectionId;
}

void vexalpp_vexalServer_connectionManager::closeConnection(QString) {}

// A repeated report or an unknown id does nothing. During publishNewConnectionEstablished the id
// is still pending, so a directly connected slot gets false from isActive().
// publishGetProjectsList comes after the move, so that a query made in answer to it passes the
// active check in queueQuery.
void vexalpp_vexalServer_connectionManager::receiveConnectionEstablished(QString a_ConnectionHash)
{
    if (!m_PendingConnections.contains(a_ConnectionHash))
        return;
    emit writeDebugMessage("Connection established");
    emit publishNewConnectionEstablished(a_ConnectionHash);
    m_ActiveConnections.insert(a_ConnectionHash, m_PendingConnections.take(a_ConnectionHash));
    emit publishGetProjectsList(a_ConnectionHash);
}

void vexalpp_vexalServer_connectionManager::receiveConnectionFailed(QString a_ConnectionHash)
{
    // remove() returns the number of entries taken out, so a failure reported twice, or for an
    // active id, is not passed on.
    if (m_PendingConnections.remove(a_ConnectionHash) > 0)
        emit publishConnectionFailed(a_ConnectionHash);
}

void vexalpp_vexalServer_connectionManager::receiveConnectionClosed(QString a_ConnectionHash)
{
    if (m_ActiveConnections.remove(a_ConnectionHash) == 0)
        return;
    emit writeDebugMessage("Connection closed");
    // The list includes a head in flight. As the flag goes too, a late answer finds neither flag
    // nor active id, and receiveDataMinerResponse drops it without an error text.
    qDeleteAll(m_Queries.take(a_ConnectionHash));
    m_QueryInFlight.remove(a_ConnectionHash);
}

void vexalpp_vexalServer_connectionManager::receiveSetCurrentProjectMessage(QString a_ConnectionHash)
{
    if (!m_ActiveConnections.contains(a_ConnectionHash)) {
        emit publishErrorMessage(tr("ERROR: Current connection is not active."));
        return;
    }
    // Each entry serves one call of the receiveGetProjectsListRequest without arguments, oldest
    // first. The same id appended twice serves two calls.
    m_CurrentConnections.append(a_ConnectionHash);
}

// If another query of this connection is in flight, the closing call sends nothing and the new one
// waits its turn. With checkActive false, the active test is left to executeQueryRequest.
void vexalpp_vexalServer_connectionManager::queueQuery(const QString& id, qint32 type, const QString& project,
                                                       bool checkActive)
{
    if (checkActive && !m_ActiveConnections.contains(id)) {
        emit publishErrorMessage(tr("APPLICATION ERROR: Internal query received without corresponding connection ID."));
        return;
    }
    auto* query = new sTarselQueryStructure;
    query->ConnectionId = id;
    query->QueryType = type;
    query->Parameter = project;
    m_Queries[id].append(query);
    executeQueryRequest(id);
}

void vexalpp_vexalServer_connectionManager::receiveGetProjectsListRequest(QString a_ConnectionHash)
{
    queueQuery(a_ConnectionHash, QueryProjectList, QString());
}

void vexalpp_vexalServer_connectionManager::receiveGetProjectBoundBox(QString a_ConnectionHash, QString a_ProjectId)
{
    queueQuery(a_ConnectionHash, QueryProjectBox, a_ProjectId);
}

void vexalpp_vexalServer_connectionManager::receiveGetProjectOverview(QString a_ConnectionHash, QString a_ProjectId)
{
    queueQuery(a_ConnectionHash, QueryOverviews, a_ProjectId);
}

void vexalpp_vexalServer_connectionManager::receiveGetProjectLoads(QString a_ConnectionHash, QString a_ProjectId)
{
    queueQuery(a_ConnectionHash, QueryLoads, a_ProjectId);
}

// The last argument is not used. The query takes its turn in the queue, but is deleted unsent once
// it reaches the head.
void vexalpp_vexalServer_connectionManager::receiveGetProjectOverviewFiles(QString a_ConnectionHash,
                                                                           QString a_ProjectId, int)
{
    queueQuery(a_ConnectionHash, QueryOverviewFiles, a_ProjectId);
}

void vexalpp_vexalServer_connectionManager::receiveGetProjectsListRequest()
{
    if (m_CurrentConnections.isEmpty()) {
        emit publishErrorMessage(tr("APPLICATION ERROR: Anonymous query received without corresponding connection ID."));
        return;
    }
    queueQuery(m_CurrentConnections.takeFirst(), QueryProjectList, QString(), false);
}

// With queries A and B queued and A in flight, an answer clears the flag, deletes A, then sends B
// and sets the flag again. The flag must go first, or executeQueryRequest would see the connection
// as busy and B would stay. An answer for an active connection with nothing in flight is reported
// as an error.
void vexalpp_vexalServer_connectionManager::receiveDataMinerResponse(QString a_ConnectionId)
{
    // The client answers (or fails) each of this manager's queries once, on its own
    // connection: the answer belongs to that connection's head.
    if (!m_QueryInFlight.remove(a_ConnectionId)) {
        if (!m_ActiveConnections.contains(a_ConnectionId))
            return;   // a query of a connection closed meanwhile
        emit publishErrorMessage(tr("APPLICATION ERROR: Vexal Server responded to unknown connection"));
        return;
    }
    QList<sTarselQueryStructure*>& queries = m_Queries[a_ConnectionId];
    if (!queries.isEmpty())
        delete queries.takeFirst();
    executeQueryRequest(a_ConnectionId);
}

void vexalpp_vexalServer_connectionManager::receiveUIExitStatus(QString, int) {}

void vexalpp_vexalServer_connectionManager::executeQueryRequest()
{
    // keys() is a copy, so slots reached by the emits may add or remove connections during the
    // walk.
    for (const QString& id : m_Queries.keys())
        executeQueryRequest(id);
}

// Sends at most one query per call. Only the default branch goes round the loop again: with an
// overview files query ahead of a loads query, the first is deleted and the second sent in the
// same call. An inactive connection ends the call with its queue unchanged.
void vexalpp_vexalServer_connectionManager::executeQueryRequest(const QString& id)
{
    QList<sTarselQueryStructure*>& queries = m_Queries[id];
    while (!m_QueryInFlight.contains(id) && !queries.isEmpty()) {
        sTarselQueryStructure* head = queries.first();
        if (!m_ActiveConnections.contains(head->ConnectionId)) {
            emit publishErrorMessage("This connection is not active");
            return;
        }
        switch (head->QueryType) {
        case QueryProjectList:
            emit writeDebugMessage("GET PROJECT LIST");
            // The flag is set before the emit, here and in the cases below, because a directly
            // connected receiver may answer during it, and receiveDataMinerResponse accepts only
            // an id that is flagged. Such an answer also deletes head, so nothing may touch head
            // or the queue after the emit.
            m_QueryInFlight.insert(id);
            emit publishGetProjectsListRequest(head);
            return;
        case QueryOverviews:
            emit writeDebugMessage("GET PROJECT OVERVIEWS");
            m_QueryInFlight.insert(id);
            emit publishGetProjectOverviewsRequest(head);
            return;
        case QueryProjectBox:
            emit writeDebugMessage("GET PROJECT AREA");
            m_QueryInFlight.insert(id);
            emit publishGetProjectBoundboxRequest(head);
            return;
        case QueryLoads:
            emit writeDebugMessage("GET PROJECT LOADS");
            m_QueryInFlight.insert(id);
            emit publishGetProjectLoadsRequest(head);
            return;
        default:
            // The client does not answer this query: it would hold the queue, so it is dropped.
            emit writeDebugMessage("GET PROJECT OVERVIEW Files");
            delete queries.takeFirst();
            break;
        }
    }
}
