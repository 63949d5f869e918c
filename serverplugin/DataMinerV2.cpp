/*
 * Serves several server connections at once without blocking, each held as an SLink in m_Links
 * under its connection id. A login goes from getInitConnectionRequest through onConnected and the
 * greeting to the Ready phase, and only then does enqueue accept requests. Each link sends one
 * request at a time; onData gathers the reply, and silence on the line makes onWaitOver pass it to
 * handleReply, which parses and publishes it. Failures run through loginFailed or failRequest, and
 * dropLink takes a link out of use. File lists handed out for download stay in m_DownloadFiles
 * until the downloader reports their end.
 */
#include "serverplugin/DataMinerV2.h"

#include "serverplugin/Downloader.h"
#include "serverplugin/ServerLineProtocol.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

using ServerLineProtocol::isPlainParameter;

// One connection: its socket, where its login or its request in flight stands, the requests
// waiting behind it, and its two clocks: `wait` (the connection time-out, then the quiet
// period that ends the greeting or a reply, or the time allowed for a reply's first byte)
// and `deadline` (the whole login, or the whole reply).
struct vexalpp_vexalserver_dataminer_v2::SLink : QObject {
    // A link moves from Connecting to Greeting to Ready, and dropLink sets Closed from any of
    // them. The handlers check the phase first, so a signal or time-out that arrives after the
    // drop does nothing.
    enum class Phase { Connecting, Greeting, Ready, Closed };
    QString id;
    QString label;          // host:port, as the user typed them
    QStringList hosts;      // where its file URLs may point
    int port = 0;
    QString user;
    QString password;       // until it is sent
    QTcpSocket* socket = nullptr;
    Phase phase = Phase::Connecting;
    QQueue<SRequest> queue; // the head is in flight when inFlight
    bool inFlight = false;
    // Raw bytes of the reply so far; they are decoded once, when the line has fallen quiet.
    QByteArray reply;
    bool overflow = false;
    // The start of a greeting line whose line feed has not arrived yet.
    QByteArray greetingTail;
    int greetingLines = 0;
    QTimer wait;
    QTimer deadline;
};

vexalpp_vexalserver_dataminer_v2::vexalpp_vexalserver_dataminer_v2(QObject* parent)
    : QObject(parent)
{
}

vexalpp_vexalserver_dataminer_v2::~vexalpp_vexalserver_dataminer_v2() = default;

void vexalpp_vexalserver_dataminer_v2::closeAll()
{
    // keys() returns a copy, so dropLink can remove entries from m_Links during the loop.
    for (const QString& id : m_Links.keys())
        dropLink(id);
}

// Groups digits in threes from the right, so an insertion does not shift the positions still to
// come: 1234567 becomes "1234 567" and then "1 234 567". Zero and negative counts give "0".
QString vexalpp_vexalserver_dataminer_v2::formatPointCount(qint64 count)
{
    if (count <= 0)
        return "0";
    QString digits = QString::number(count);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, ' ');
    return digits;
}

void vexalpp_vexalserver_dataminer_v2::reportError(const QString& text)
{
    emit writeDebugMessage(text);
    emit publishServerErrorMessage(text);
}

// ---- parsers ----

vexalpp_vexalserver_dataminer_v2::SListResult vexalpp_vexalserver_dataminer_v2::parseProjectList(const QString& reply)
{
    // "1:A;2:B;" plus a line feed gives two entries. A list over the cap is emptied and explained
    // in error, so callers must check error first: an empty list without one is a valid answer.
    SListResult r;
    r.entries = reply.split(';', Qt::SkipEmptyParts);
    if (!r.entries.isEmpty())
        r.entries.removeLast();   // the line feed after the last ";"
    if (r.entries.size() > ServerLineProtocol::kMaxProjects) {
        r.error = tr("the server listed %1 projects, more than %2").arg(r.entries.size()).arg(ServerLineProtocol::kMaxProjects);
        r.entries.clear();
    }
    return r;
}

vexalpp_vexalserver_dataminer_v2::SListResult vexalpp_vexalserver_dataminer_v2::parseFileList(const QString& reply)
{
    SListResult r;
    // Keeping empty parts guarantees at least one piece, so removeLast() has something to take
    // even for an empty reply. Empty entries between two ";" stay in the list.
    r.entries = reply.split(';', Qt::KeepEmptyParts);
    r.entries.removeLast();
    if (r.entries.size() > ServerLineProtocol::kMaxFiles) {
        r.error = tr("the server listed %1 files, more than %2").arg(r.entries.size()).arg(ServerLineProtocol::kMaxFiles);
        r.entries.clear();
    }
    return r;
}

// Once the piece after the last ":" is dropped, fields 11 to 17 are read as the point counts of
// overviews 0 to 6 and field 18 as the full count. A reply with fewer than 19 fields gives no
// lines and leaves firstNonEmpty at -1.
QStringList vexalpp_vexalserver_dataminer_v2::parseOverviews(const QString& reply, int& firstNonEmpty)
{
    QStringList parts = reply.split(':', Qt::KeepEmptyParts);
    parts.removeLast();
    QStringList lines;
    firstNonEmpty = -1;
    if (parts.size() <= 18)
        return lines;
    for (int i = 0; i < 7; ++i) {
        const qulonglong count = parts[11 + i].toULongLong();
        lines << tr("Overview %1, Points number: %2").arg(i).arg(formatPointCount(qint64(count)));
        // An overview needs more than two points to count as filled: with counts 0, 2 and 500 the
        // result is 2.
        if (firstNonEmpty < 0 && count > 2)
            firstNonEmpty = i;
    }
    // arg() fills the lowest-numbered placeholder present, so a lone %2 is replaced too.
    lines << tr("Full data, Points number: %2").arg(formatPointCount(qint64(parts[18].toULongLong())));
    return lines;
}

// "17:x;18:y;" plus a line feed gives "17" and "18". Order and duplicates are kept, as
// nextLoadArea requests the areas by position.
QStringList vexalpp_vexalserver_dataminer_v2::parseLoadIds(const QString& reply)
{
    QStringList parts = reply.split(';', Qt::KeepEmptyParts);
    parts.removeLast();
    QStringList ids;
    for (const QString& part : std::as_const(parts))
        ids << part.section(':', 0, 0);
    return ids;
}

// ---- login ----

void vexalpp_vexalserver_dataminer_v2::getInitConnectionRequest(sTarselQueryStructure* a_Request)
{
    // The query is copied because this slot deletes it. The request slots that go through
    // requestFor leave their query to the caller.
    const sTarselQueryStructure query = *a_Request;
    delete a_Request;   // login queries belong to this client
    if (m_Links.contains(query.ConnectionId))
        dropLink(query.ConnectionId);
    auto* link = new SLink;
    link->setParent(this);
    link->id = query.ConnectionId;
    link->label = query.Host + ":" + query.Port;
    // Host is the name as typed and Parameter the address the socket connects to; file URLs may
    // name either.
    link->hosts = QStringList{query.Host, query.Parameter};
    QString refusedPort;
    const auto port = ServerLineProtocol::portNumber(query.Port, &refusedPort, QLocale::c());
    link->port = port.value_or(0);
    link->user = query.User;
    link->password = query.Password;
    // Inserted before the checks below, because loginFailed removes the link by looking up its id
    // in m_Links.
    m_Links.insert(link->id, link);
    link->wait.setSingleShot(true);
    link->deadline.setSingleShot(true);
    if (!port) {
        loginFailed(*link, tr("Server %1: %2").arg(link->label, refusedPort));
        return;
    }
    // toLatin1() would replace other characters and so send a different name or password.
    if (!ServerLineProtocol::isLatin1(query.User) || !ServerLineProtocol::isLatin1(query.Password)) {
        loginFailed(*link, tr("Server %1: the user name or password holds characters the server's protocol cannot "
                              "carry (only Latin-1 letters); not sent.").arg(link->label));
        return;
    }
    link->socket = new QTcpSocket(link);
    connect(&link->wait, &QTimer::timeout, link, [this, link] { onWaitOver(*link); });
    connect(&link->deadline, &QTimer::timeout, link, [this, link] { onDeadline(*link); });
    connect(link->socket, &QTcpSocket::connected, link, [this, link] { onConnected(*link); });
    connect(link->socket, &QTcpSocket::readyRead, link, [this, link] { onData(*link); });
    connect(link->socket, &QTcpSocket::disconnected, link, [this, link] { onClosed(*link); });
    // A connection attempt that fails does not emit disconnected(), so this handler has to end the
    // login. Errors that leave the socket in another state are not treated as a close here.
    connect(link->socket, &QTcpSocket::errorOccurred, link, [this, link](QAbstractSocket::SocketError) {
        if (link->socket->state() == QAbstractSocket::UnconnectedState)
            onClosed(*link);
    });
    link->wait.start(m_Limits.connectMs);
    // Every piece of greeting restarts the wait timer, so a server that keeps talking would never
    // seem quiet. This clock is not restarted and ends the login in any case.
    link->deadline.start(m_Limits.connectMs + m_Limits.loginMs);
    link->socket->connectToHost(query.Parameter, quint16(link->port), QIODevice::ReadWrite);
}

void vexalpp_vexalserver_dataminer_v2::onConnected(SLink& link)
{
    if (link.phase != SLink::Phase::Connecting)
        return;
    link.phase = SLink::Phase::Greeting;
    link.socket->write(link.user.toLatin1() + "\n");
    link.socket->write(link.password.toLatin1() + "\n");
    link.password.clear();
    link.wait.start(ServerLineProtocol::kLoginReadMs);
}

// The link is dropped before the failure is published, so a receiver may log in again under the
// same id at once; dropping it afterwards would remove the new link. Callers must return right
// after this call, as the link is closed and due for deletion.
void vexalpp_vexalserver_dataminer_v2::loginFailed(SLink& link, const QString& message)
{
    const QString id = link.id;
    emit writeDebugMessage("Can't connect to server");
    reportError(message);
    dropLink(id);
    emit publishConnectionFailed(id, message);
}

// ---- requests ----

void vexalpp_vexalserver_dataminer_v2::getDisconnectRequest(sTarselQueryStructure* a_Request)
{
    if (!m_Links.contains(a_Request->ConnectionId))
        reportError(tr("Vexal Server Error: Trying to disconnect non existing socket."));
}

void vexalpp_vexalserver_dataminer_v2::getProjectListRequest(sTarselQueryStructure* a_Request)
{
    enqueue(requestFor(Kind::ProjectList, *a_Request, "myprojects2"));
}

void vexalpp_vexalserver_dataminer_v2::getCurrentProjectBoundBox(sTarselQueryStructure* a_Request)
{
    enqueue(requestFor(Kind::ProjectBox, *a_Request, "PROJECTAREA2 " + a_Request->Parameter));
}

void vexalpp_vexalserver_dataminer_v2::getFilesListToDownload(sTarselQueryStructure*) {}

void vexalpp_vexalserver_dataminer_v2::getProjectArea(sTarselQueryStructure) {}

void vexalpp_vexalserver_dataminer_v2::getOVListForProject(sTarselQueryStructure* a_Request)
{
    // The six bounds are sent as -1e+09 and 1e+09, a box meant to span everything. The project id
    // is filled in last, so a "%" sequence in it is not replaced by a later arg().
    enqueue(requestFor(Kind::Overviews, *a_Request, QStringLiteral("PROJECTDATA %1 %2 %3 %4 %5 %6 %7")
                 .arg(-1e9, 0, 'g', 6).arg(-1e9, 0, 'g', 6).arg(-1e9, 0, 'g', 6)
                 .arg(1e9, 0, 'g', 6).arg(1e9, 0, 'g', 6).arg(1e9, 0, 'g', 6)
                 .arg(a_Request->Parameter)));
}

void vexalpp_vexalserver_dataminer_v2::getLoadsListForProject(sTarselQueryStructure* a_Request)
{
    // First of two stages: the reply lists load ids, and nextLoadArea then fetches one area per id
    // within the same queued request.
    enqueue(requestFor(Kind::Loads, *a_Request, "PROJECTLOADS " + a_Request->Parameter));
}

void vexalpp_vexalserver_dataminer_v2::getDetaileProjectList(sTarselQueryStructure) {}

void vexalpp_vexalserver_dataminer_v2::getNextDataPortionRB(sGenericCustomMessageIn* a_request)
{
    // This slot owns the message and deletes it on both paths. Type and RequestType must both fit;
    // a null pointer also ends here, since the cast yields null and delete ignores it.
    auto* area = dynamic_cast<sSetDownloadAreaDefinition_In*>(a_request);
    if (!area || a_request->RequestType != SetDownloadAreaDefinition) {
        delete a_request;
        return;
    }
    SRequest r;
    r.kind = Kind::FileList;
    r.connectionId = area->connectionID;
    r.origin = QueryOrigin::Provider;
    r.responseName = area->cloudPMName + "_" + QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss");
    const SDoubleRect& a = area->a_DownloadArea;
    using ServerLineProtocol::coordinate;
    r.line = QStringLiteral("DATARECTPRJ2 %1 %2 %3 %4 %5")
                 .arg(coordinate(a.m_XMin), coordinate(a.m_YMin), coordinate(a.m_XMax), coordinate(a.m_YMax),
                      area->projectID);
    // Deleted only now, because the rectangle and the ids above are read from inside the message.
    delete a_request;
    enqueue(r);
}

vexalpp_vexalserver_dataminer_v2::SRequest
vexalpp_vexalserver_dataminer_v2::requestFor(Kind kind, const sTarselQueryStructure& query, const QString& line)
{
    SRequest r;
    r.kind = kind;
    r.connectionId = query.ConnectionId;
    r.origin = query.Origin;
    r.requestId = query.RequestId;
    r.line = line;
    return r;
}

// Tells the asker in the form it waits for: a file list by its response name, a provider query by
// its request id, and other queries by a plain "responded". A file list marked dropped gets no
// signal, as it has been aborted.
void vexalpp_vexalserver_dataminer_v2::failOne(const SRequest& request, const QString& message)
{
    if (request.kind == Kind::FileList) {
        if (!request.dropped)
            emit publishFileListFailed(request.responseName, message);
    } else if (request.origin == QueryOrigin::Provider) {
        emit publishRequestFailed(request.requestId, request.connectionId, message);
    } else {
        emit publishQueryResponded(request.connectionId);
    }
}

void vexalpp_vexalserver_dataminer_v2::enqueue(SRequest request)
{
    // An unknown id yields null and is treated like a link still logging in: the request fails at
    // once. A directly connected receiver thus hears of the failure before its own call returns.
    SLink* link = m_Links.value(request.connectionId);
    if (!link || link->phase != SLink::Phase::Ready) {
        const QString message = tr("Vexal Server Error: Used invalid connection.");
        reportError(message);
        failOne(request, message);
        return;
    }
    if (!isPlainParameter(request.line)) {
        const QString message = tr("Vexal Server Error: a request parameter holds a line break; not sent.");
        reportError(message);
        failOne(request, message);
        return;
    }
    link->queue.enqueue(request);
    sendNext(*link);
}

void vexalpp_vexalserver_dataminer_v2::sendNext(SLink& link)
{
    if (link.inFlight || link.queue.isEmpty() || link.phase != SLink::Phase::Ready)
        return;
    link.inFlight = true;
    send(link);
}

void vexalpp_vexalserver_dataminer_v2::send(SLink& link)
{
    // Bytes left over from before must not be read as this request's reply.
    if (link.socket->bytesAvailable() > 0)
        link.socket->readAll();
    link.reply.clear();
    link.overflow = false;
    const QString line = link.queue.head().line;
    link.socket->write(line.toLatin1() + "\n");
    emit writeDebugMessage(QStringLiteral("Send to server: %1").arg(line));
    // The first clock covers the silence before the first byte, the second the whole reply. For
    // load areas both start anew with each LOADAREA line.
    link.wait.start(m_Limits.firstByteMs);
    link.deadline.start(m_Limits.replyMs);
}

void vexalpp_vexalserver_dataminer_v2::onData(SLink& link)
{
    if (link.phase == SLink::Phase::Greeting) {
        link.greetingTail += link.socket->readAll();
        qsizetype end;
        // "Hello" plus a line feed plus "Wel" logs "Hello" and keeps "Wel" for the next piece.
        // Lines over the logging cap are still consumed.
        while ((end = link.greetingTail.indexOf('\n')) >= 0) {
            const QString line = ServerLineProtocol::decode(link.greetingTail.left(end)).trimmed();
            link.greetingTail.remove(0, end + 1);
            if (++link.greetingLines <= ServerLineProtocol::kMaxLoggedLines)
                emit writeDebugMessage(ServerLineProtocol::loggable(line));
        }
        if (link.greetingTail.size() > ServerLineProtocol::kMaxLoggedChars)
            link.greetingTail.clear();   // a line without end is not kept
        link.wait.start(ServerLineProtocol::kLoginReadMs);
        return;
    }
    if (link.phase != SLink::Phase::Ready)
        return;
    const QByteArray bytes = link.socket->readAll();
    if (!link.inFlight) {
        emit writeDebugMessage(QStringLiteral("Unrequested data from %1 dropped: %2 bytes").arg(link.label).arg(bytes.size()));
        return;
    }
    // Once over the cap the flag stays set, and later bytes are read but not stored, so memory use
    // stays bounded. A reply of exactly kMaxReplyBytes still passes.
    if (link.overflow || link.reply.size() + bytes.size() > kMaxReplyBytes) {
        link.overflow = true;   // drained until the server falls quiet, then dropped
        link.reply.clear();
    } else {
        link.reply += bytes;
    }
    // Nothing in a reply is checked as an end mark; a pause of kQuietMs after the latest bytes
    // ends it.
    link.wait.start(ServerLineProtocol::kQuietMs);
}

void vexalpp_vexalserver_dataminer_v2::onWaitOver(SLink& link)
{
    switch (link.phase) {
    case SLink::Phase::Connecting:
        loginFailed(link, tr("Connection problems: Can not connect to remote server.") + " (" + link.label + ")");
        return;
    case SLink::Phase::Greeting:
        // The greeting has ended: a refused login closes the connection.
        if (link.socket->state() != QAbstractSocket::ConnectedState) {
            loginFailed(link, tr("Connection failed. Invalid credentials") + " (" + link.label + ")");
            return;
        }
        link.deadline.stop();
        // Set before the signal, so that a receiver may send its first request from within its
        // slot.
        link.phase = SLink::Phase::Ready;
        emit publishConnectionEstablished(link.id);
        return;
    case SLink::Phase::Ready:
        if (!link.inFlight)
            return;
        if (link.overflow) {
            failRequest(link, tr("the reply is larger than %1 bytes").arg(kMaxReplyBytes), true);
            return;
        }
        if (link.reply.isEmpty() && !link.socket->bytesAvailable()) {
            failRequest(link, tr("no reply to \"%1\" within %2 s").arg(link.queue.head().line.section(' ', 0, 0))
                                  .arg(m_Limits.firstByteMs / 1000.0), true);
            return;
        }
        link.deadline.stop();
        handleReply(link, ServerLineProtocol::decode(link.reply));
        return;
    case SLink::Phase::Closed:
        return;
    }
}

// Catches a server that sends just often enough to keep restarting the wait timer.
void vexalpp_vexalserver_dataminer_v2::onDeadline(SLink& link)
{
    if (link.phase == SLink::Phase::Connecting || link.phase == SLink::Phase::Greeting) {
        loginFailed(link, tr("Server %1: the login did not end within %2 s").arg(link.label)
                              .arg((m_Limits.connectMs + m_Limits.loginMs) / 1000.0));
        return;
    }
    if (link.phase == SLink::Phase::Ready && link.inFlight)
        failRequest(link, tr("the reply to \"%1\" did not end within %2 s")
                              .arg(link.queue.head().line.section(' ', 0, 0)).arg(m_Limits.replyMs / 1000.0), true);
}

void vexalpp_vexalserver_dataminer_v2::onClosed(SLink& link)
{
    switch (link.phase) {
    case SLink::Phase::Connecting:
        loginFailed(link, tr("Connection problems: Can not connect to remote server.") + " (" + link.label + ")");
        return;
    case SLink::Phase::Greeting:
        // What the server sent before closing is its last word on the login.
        onData(link);
        loginFailed(link, tr("Connection failed. Invalid credentials") + " (" + link.label + ")");
        return;
    case SLink::Phase::Ready:
        // A reply whose quiet period has not run out counts as cut off, even if all of it has
        // arrived.
        if (link.inFlight) {
            failRequest(link, tr("the server closed the connection"), true);
        } else {
            const QString id = link.id;
            emit writeDebugMessage(QStringLiteral("Server %1 closed the connection").arg(link.label));
            const QString reason = tr("Server %1 closed the connection").arg(link.label);
            dropLink(id);
            emit publishConnectionClosed(id, reason);
        }
        return;
    case SLink::Phase::Closed:
        return;
    }
}

// closeLink is set when the rest of a reply might still arrive and be read as the next one's:
// time-outs, overflow, a closed socket. All waiting requests then fail as well. It is false when a
// complete reply was merely unusable, and the queue goes on.
void vexalpp_vexalserver_dataminer_v2::failRequest(SLink& link, const QString& what, bool closeLink)
{
    const QString message = tr("Server %1: %2").arg(link.label, what);
    reportError(message);
    const QString id = link.id;
    QList<SRequest> failed;
    if (link.inFlight && !link.queue.isEmpty())
        failed << link.queue.dequeue();
    link.inFlight = false;
    link.wait.stop();
    link.deadline.stop();
    if (closeLink) {
        while (!link.queue.isEmpty())
            failed << link.queue.dequeue();
        dropLink(id);
    }
    // Receivers are told last, when the queue and the link are already in their final state,
    // because their slots may send new requests or drop connections.
    for (const SRequest& r : std::as_const(failed))
        failOne(r, message);
    // The link is looked up again by id, since a receiver may have dropped or replaced it
    // meanwhile.
    if (closeLink)
        emit publishConnectionClosed(id, message);
    else if (SLink* still = m_Links.value(id))
        sendNext(*still);
}

// Publishes nothing; telling receivers is up to the callers. The id is free again as soon as
// take() returns, and an unknown id is ignored. The socket is null if the login was refused before
// one was created.
void vexalpp_vexalserver_dataminer_v2::dropLink(const QString& id)
{
    SLink* link = m_Links.take(id);
    if (!link)
        return;
    link->phase = SLink::Phase::Closed;
    link->wait.stop();
    link->deadline.stop();
    if (link->socket) {
        disconnect(link->socket, nullptr, link, nullptr);
        link->socket->abort();
    }
    // Its socket's handlers may be running right now: the object goes later.
    link->deleteLater();
}

// Needs a non-empty queue. The head is copied out because the signal below still uses it. If a
// receiver drops the link in its slot, sendNext finds the phase Closed and sends nothing.
void vexalpp_vexalserver_dataminer_v2::finishRequest(SLink& link)
{
    const SRequest done = link.queue.dequeue();
    link.inFlight = false;
    link.wait.stop();
    link.deadline.stop();
    if (done.origin == QueryOrigin::ConnectionManager)
        emit publishQueryResponded(done.connectionId);
    sendNext(link);
}

void vexalpp_vexalserver_dataminer_v2::handleReply(SLink& link, const QString& reply)
{
    SRequest& request = link.queue.head();
    const QString head = ServerLineProtocol::loggable(reply.left(50));
    // finishRequest removes the head and with it what request refers to, so the code after that
    // call uses this copy.
    const SRequest r = request;
    switch (request.kind) {
    case Kind::ProjectList: {
        emit writeDebugMessage(QStringLiteral("Received from server allprojects_response: %1 total length of answer %2")
                                   .arg(head).arg(reply.size()));
        const SListResult list = parseProjectList(reply);
        if (!list.error.isEmpty()) {
            failRequest(link, list.error, false);
            return;
        }
        finishRequest(link);
        emit publishProjectsList(r.connectionId, list.entries);
        return;
    }
    case Kind::ProjectBox: {
        emit writeDebugMessage(QStringLiteral("Received from server project_area_response: %1")
                                   .arg(ServerLineProtocol::loggable(reply)));
        const std::optional<SDoubleBBox> box = ServerLineProtocol::parseBox(reply);
        // An unreadable box is reported as a failure and not passed on as a box of zeros.
        if (!box) {
            failRequest(link, tr("no usable box for project %1 (six finite coordinates expected)")
                                  .arg(r.line.section(' ', 1)), false);
            return;
        }
        finishRequest(link);
        if (r.origin == QueryOrigin::Provider)
            emit publishProjectBBoxForRequest(r.requestId, r.connectionId, *box);
        else
            emit publishProjectBBox(r.connectionId, *box);
        return;
    }
    case Kind::Overviews: {
        emit writeDebugMessage(QStringLiteral("Received from server project_overview_response: %1 total length of answer %2")
                                   .arg(head).arg(reply.size()));
        int first = -1;
        const QStringList lines = parseOverviews(reply, first);
        finishRequest(link);
        emit publishProjectOverviewInfo(r.connectionId, lines, first);
        return;
    }
    case Kind::Loads:
        emit writeDebugMessage(QStringLiteral("Received from server project_loads_response: %1 total length of answer %2")
                                   .arg(head).arg(reply.size()));
        // The head request turns into a LoadArea request in place and stays in flight, so nothing
        // waiting behind it can slip in between the areas. The index starts at -1 because
        // nextLoadArea raises it before use.
        request.loadIds = parseLoadIds(reply);
        request.loadAreas.clear();
        request.loadIndex = -1;
        request.kind = Kind::LoadArea;
        nextLoadArea(link);
        return;
    case Kind::LoadArea:
        emit writeDebugMessage(QStringLiteral("Received from server loadarea_response: %1 total length of answer %2")
                                   .arg(head).arg(reply.size()));
        request.loadAreas << reply;
        nextLoadArea(link);
        return;
    case Kind::FileList: {
        emit writeDebugMessage(
            QStringLiteral("Received from server project_area_overview_files_response: %1 total length of answer %2")
                .arg(head).arg(reply.size()));
        SListResult list = parseFileList(reply);
        if (!list.error.isEmpty()) {
            failRequest(link, list.error, false);
            return;
        }
        // Files come only from the data server itself, over HTTP.
        const QStringList urls = ServerLineProtocol::acceptedFileUrls(
            link.hosts, link.port, list.entries, [this](const QString& url) {
                emit writeDebugMessage(QStringLiteral("File URL refused (not HTTP from the data server): %1")
                                           .arg(ServerLineProtocol::loggable(url)));
            });
        finishRequest(link);
        if (r.dropped)
            return;
        // With nothing to fetch, no download will report an end, so the list is published as
        // finished straight away.
        if (urls.isEmpty()) {
            emit publishFilesDownloaded(r.responseName, QStringList());
        } else {
            // Stored before the signal, because the downloader's answers are looked up by this
            // name.
            m_DownloadFiles.insert(r.responseName, urls);
            emit publishFilesListForDownload(urls, false, r.responseName);
        }
        return;
    }
    }
}

void vexalpp_vexalserver_dataminer_v2::nextLoadArea(SLink& link)
{
    SRequest& request = link.queue.head();
    // With three ids the index goes from -1 to 0, 1 and 2, returning after each send; the reply to
    // the third finds 2 < 2 false and publishes the areas. With no ids, -1 < -1 is false and an
    // empty list is published at once.
    while (request.loadIndex < request.loadIds.size() - 1) {
        ++request.loadIndex;
        emit publishStatusUpdate(
            tr("Acquiring detailed data range %1 of %2").arg(request.loadIndex + 1).arg(request.loadIds.size()));
        request.line = "LOADAREA " + request.loadIds.at(request.loadIndex);
        if (isPlainParameter(request.line)) {
            send(link);
            return;
        }
        // The empty entry keeps areas and ids at matching positions.
        request.loadAreas << QString();   // an id that cannot be sent has no area
    }
    const SRequest r = request;
    finishRequest(link);
    emit publishProjectLoadsInfo(r.connectionId, r.loadAreas);
}

void vexalpp_vexalserver_dataminer_v2::receiveDownloadFinishedSignal(QString a_fileName, quint32, quint32, bool)
{
    // "aborting" in place of a list name ends all downloads: every stored list is forgotten.
    if (a_fileName == "aborting") {
        emit publishFilesDownloaded("aborting", QStringList());
        m_DownloadFiles.clear();
    }
    if (!m_DownloadFiles.contains(a_fileName)) {
        emit writeDebugMessage("Download ended - file not from list!!");
    } else {
        // The files by the names the downloader stored them under.
        QStringList stored;
        // URLs reported through receiveDownloadFailed are already gone from this list, so failures
        // must arrive before the finish signal. URLs that yield no local name are left out.
        for (const QString& url : m_DownloadFiles.value(a_fileName)) {
            const QString name = vexalPP_VexalServer_DownloaderWorker::localName(QUrl(url, QUrl::StrictMode));
            if (!name.isEmpty())
                stored << name;
        }
        emit writeDebugMessage(QStringLiteral("Downloaded %1").arg(a_fileName));
        emit publishFilesDownloaded(a_fileName, stored);
    }
    m_DownloadFiles.remove(a_fileName);
}

// Removes every occurrence of the URL; a list name that is not stored is ignored.
void vexalpp_vexalserver_dataminer_v2::receiveDownloadFailed(QString a_fileName, QString a_url)
{
    auto it = m_DownloadFiles.find(a_fileName);
    if (it != m_DownloadFiles.end())
        it->removeAll(a_url);
}

void vexalpp_vexalserver_dataminer_v2::abortFileLists()
{
    for (SLink* link : std::as_const(m_Links)) {
        // Runs backwards so that removeAt() does not shift entries still to be visited. With a
        // file list in flight, a box request and another file list queued, the last is removed,
        // the box stays and the first is only marked, because its reply is still to come and must
        // find its request at the head.
        for (qsizetype i = link->queue.size() - 1; i >= 0; --i) {
            if (link->queue[i].kind != Kind::FileList)
                continue;
            if (i == 0 && link->inFlight)
                link->queue[i].dropped = true;   // its reply is read and forgotten
            else
                link->queue.removeAt(i);
        }
    }
}
