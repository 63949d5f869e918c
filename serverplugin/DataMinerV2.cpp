#include "serverplugin/DataMinerV2.h"

#include "serverplugin/ServerLineProtocol.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

using ServerLineProtocol::isPlainParameter;

vexalpp_vexalserver_dataminer_v2::vexalpp_vexalserver_dataminer_v2(QObject* parent)
    : QObject(parent)
    , m_ReplyTimer(new QTimer(this))
{
    m_ReplyTimer->setSingleShot(true);
    connect(m_ReplyTimer, &QTimer::timeout, this, &vexalpp_vexalserver_dataminer_v2::onReplyTimeout);
}

vexalpp_vexalserver_dataminer_v2::~vexalpp_vexalserver_dataminer_v2() = default;

void vexalpp_vexalserver_dataminer_v2::closeAll()
{
    m_ReplyTimer->stop();
    m_Queue.clear();
    m_InFlight = false;
    for (const QSharedPointer<QTcpSocket>& socket : std::as_const(m_Sockets))
        socket->abort();
    m_Sockets.clear();   // deleted later in this thread, at the latest when it ends
}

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

void vexalpp_vexalserver_dataminer_v2::getInitConnectionRequest(sTarselQueryStructure* a_Request)
{
    const sTarselQueryStructure query = *a_Request;
    delete a_Request;   // login queries belong to this client
    QSharedPointer<QTcpSocket> socket(new QTcpSocket, &QObject::deleteLater);
    socket->connectToHost(query.Parameter, quint16(query.Port.toUInt()), QIODevice::ReadWrite);
    if (!socket->waitForConnected(ServerLineProtocol::kConnectMs)) {
        reportError(tr("Connection problems: Can not connect to remote server."));
        emit publishConnectionFailed(query.ConnectionId);
        return;
    }
    const bool loggedIn = ServerLineProtocol::login(*socket, query.User, query.Password,
                                                    [this](const QString& line) { emit writeDebugMessage(line); });
    if (!loggedIn) {
        emit writeDebugMessage("Can't connect to server");
        emit publishServerErrorMessage(tr("Connection failed. Invalid credentials"));
        emit publishConnectionFailed(query.ConnectionId);
        return;
    }
    QTcpSocket* raw = socket.data();
    connect(raw, &QTcpSocket::readyRead, this, [this, raw] { onReadyRead(raw); });
    m_Sockets.insert(query.ConnectionId, socket);
    m_Hosts.insert(query.ConnectionId, {query.Host, query.Parameter});
    emit publishConnectionEstablished(query.ConnectionId);
}

void vexalpp_vexalserver_dataminer_v2::getDisconnectRequest(sTarselQueryStructure* a_Request)
{
    if (!m_Sockets.contains(a_Request->ConnectionId))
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
    enqueue(requestFor(Kind::Overviews, *a_Request, QStringLiteral("PROJECTDATA %1 %2 %3 %4 %5 %6 %7")
                 .arg(-1e9, 0, 'g', 6).arg(-1e9, 0, 'g', 6).arg(-1e9, 0, 'g', 6)
                 .arg(1e9, 0, 'g', 6).arg(1e9, 0, 'g', 6).arg(1e9, 0, 'g', 6)
                 .arg(a_Request->Parameter)));
}

void vexalpp_vexalserver_dataminer_v2::getLoadsListForProject(sTarselQueryStructure* a_Request)
{
    enqueue(requestFor(Kind::Loads, *a_Request, "PROJECTLOADS " + a_Request->Parameter));
}

void vexalpp_vexalserver_dataminer_v2::getDetaileProjectList(sTarselQueryStructure) {}

void vexalpp_vexalserver_dataminer_v2::getNextDataPortionRB(sGenericCustomMessageIn* a_request)
{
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

void vexalpp_vexalserver_dataminer_v2::enqueue(SRequest request)
{
    if (!m_Sockets.contains(request.connectionId)) {
        reportError(tr("Vexal Server Error: Used invalid connection."));
        return;
    }
    if (!isPlainParameter(request.line)) {
        reportError(tr("Vexal Server Error: a request parameter holds a line break; not sent."));
        if (request.origin == QueryOrigin::ConnectionManager)
            emit publishQueryResponded(request.connectionId);
        return;
    }
    m_Queue.enqueue(request);
    sendNext();
}

void vexalpp_vexalserver_dataminer_v2::sendNext()
{
    if (m_InFlight || m_Queue.isEmpty())
        return;
    m_InFlight = true;
    send(m_Queue.head());
}

void vexalpp_vexalserver_dataminer_v2::send(SRequest& request)
{
    QTcpSocket* socket = m_Sockets.value(request.connectionId).data();
    // Bytes left from a reply cut off earlier must not be read as this request's reply.
    if (socket->bytesAvailable() > 0)
        socket->readAll();
    socket->write(request.line.toLatin1() + "\n");
    emit writeDebugMessage(QStringLiteral("Send to server: %1").arg(request.line));
    m_ReplyTimer->start(kReplyTimeoutMs);
}

void vexalpp_vexalserver_dataminer_v2::onReadyRead(QTcpSocket* socket)
{
    if (socket->bytesAvailable() == 0)
        return;   // a notice for bytes a reply before this one has already taken
    if (!m_InFlight || m_Queue.isEmpty() || m_Sockets.value(m_Queue.head().connectionId).data() != socket) {
        const QByteArray stray = socket->readAll();
        emit writeDebugMessage(QStringLiteral("Unrequested data from server dropped: %1 bytes").arg(stray.size()));
        return;
    }
    m_ReplyTimer->stop();
    QString reply;
    if (!ServerLineProtocol::readReply(*socket, reply)) {
        reportError(tr("Vexal Server Error: the reply is larger than %1 bytes; dropped.").arg(kMaxReplyBytes));
        reply.clear();
    }
    handleReply(m_Queue.head(), reply);
}

void vexalpp_vexalserver_dataminer_v2::onReplyTimeout()
{
    if (!m_InFlight || m_Queue.isEmpty())
        return;
    reportError(tr("Vexal Server Error: no reply to \"%1\".").arg(m_Queue.head().line.section(' ', 0, 0)));
    handleReply(m_Queue.head(), QString());
}

void vexalpp_vexalserver_dataminer_v2::finishRequest(const SRequest& request)
{
    const SRequest done = request;
    m_Queue.dequeue();
    m_InFlight = false;
    if (done.origin == QueryOrigin::ConnectionManager)
        emit publishQueryResponded(done.connectionId);
    sendNext();
}

void vexalpp_vexalserver_dataminer_v2::handleReply(SRequest& request, const QString& reply)
{
    const QString head = reply.left(50);
    const SRequest r = request;
    switch (request.kind) {
    case Kind::ProjectList: {
        emit writeDebugMessage(QStringLiteral("Received from server allprojects_response: %1 total length of answer %2")
                                   .arg(head).arg(reply.size()));
        QStringList entries = reply.split(';', Qt::SkipEmptyParts);
        if (!entries.isEmpty())
            entries.removeLast();
        finishRequest(request);
        emit publishProjectsList(r.connectionId, entries);
        return;
    }
    case Kind::ProjectBox: {
        emit writeDebugMessage(QStringLiteral("Received from server project_area_response: %1").arg(reply));
        const SDoubleBBox box = ServerLineProtocol::parseBox(reply);
        finishRequest(request);
        if (r.origin == QueryOrigin::Provider)
            emit publishProjectBBoxForRequest(r.requestId, r.connectionId, box);
        else
            emit publishProjectBBox(r.connectionId, box);
        return;
    }
    case Kind::Overviews: {
        emit writeDebugMessage(QStringLiteral("Received from server project_overview_response: %1 total length of answer %2")
                                   .arg(head).arg(reply.size()));
        QStringList parts = reply.split(':', Qt::KeepEmptyParts);
        parts.removeLast();
        QStringList lines;
        int first = -1;
        if (parts.size() > 18) {
            for (int i = 0; i < 7; ++i) {
                const qulonglong count = parts[11 + i].toULongLong();
                lines << tr("Overview %1, Points number: %2").arg(i).arg(formatPointCount(qint64(count)));
                if (first < 0 && count > 2)
                    first = i;
            }
            lines << tr("Full data, Points number: %2").arg(formatPointCount(qint64(parts[18].toULongLong())));
        }
        finishRequest(request);
        emit publishProjectOverviewInfo(r.connectionId, lines, first);
        return;
    }
    case Kind::Loads: {
        emit writeDebugMessage(QStringLiteral("Received from server project_loads_response: %1 total length of answer %2")
                                   .arg(head).arg(reply.size()));
        QStringList parts = reply.split(';', Qt::KeepEmptyParts);
        parts.removeLast();
        request.loadIds.clear();
        request.loadAreas.clear();
        for (const QString& part : std::as_const(parts))
            request.loadIds << part.section(':', 0, 0);
        request.loadIndex = -1;
        request.kind = Kind::LoadArea;
        nextLoadArea(request);
        return;
    }
    case Kind::LoadArea:
        emit writeDebugMessage(QStringLiteral("Received from server loadarea_response: %1 total length of answer %2")
                                   .arg(head).arg(reply.size()));
        request.loadAreas << reply;
        nextLoadArea(request);
        return;
    case Kind::FileList: {
        emit writeDebugMessage(
            QStringLiteral("Received from server project_area_overview_files_response: %1 total length of answer %2")
                .arg(head).arg(reply.size()));
        QStringList urls = reply.split(';', Qt::KeepEmptyParts);
        urls.removeLast();
        // Files come only from the data server itself, over HTTP.
        urls = ServerLineProtocol::acceptedFileUrls(m_Hosts.value(r.connectionId), urls, [this](const QString& url) {
            emit writeDebugMessage(QStringLiteral("File URL refused (not HTTP from the data server): %1").arg(url));
        });
        finishRequest(request);
        if (urls.isEmpty()) {
            emit publishFilesDownloaded(r.responseName, QStringList());
        } else {
            m_DownloadFiles.insert(r.responseName, urls);
            emit publishFilesListForDownload(urls, false, r.responseName);
        }
        return;
    }
    }
}

void vexalpp_vexalserver_dataminer_v2::nextLoadArea(SRequest& request)
{
    if (request.loadIndex >= request.loadIds.size() - 1) {
        const SRequest r = request;
        finishRequest(request);
        emit publishProjectLoadsInfo(r.connectionId, r.loadAreas);
        return;
    }
    ++request.loadIndex;
    emit publishStatusUpdate(tr("Acquiring detailed data range %1 of %2").arg(request.loadIndex + 1).arg(request.loadIds.size()));
    request.line = "LOADAREA " + request.loadIds.at(request.loadIndex);
    if (!isPlainParameter(request.line)) {
        request.loadAreas << QString();
        nextLoadArea(request);
        return;
    }
    send(request);
}

void vexalpp_vexalserver_dataminer_v2::receiveDownloadFinishedSignal(QString a_fileName, quint32, quint32, bool)
{
    if (a_fileName == "aborting") {
        emit publishFilesDownloaded("aborting", QStringList());
        m_DownloadFiles.clear();
    }
    if (!m_DownloadFiles.contains(a_fileName)) {
        emit writeDebugMessage("Download ended - file not from list!!");
    } else {
        emit writeDebugMessage(QStringLiteral("Downloaded %1").arg(a_fileName));
        emit publishFilesDownloaded(a_fileName, m_DownloadFiles.value(a_fileName));
    }
    m_DownloadFiles.remove(a_fileName);
}

void vexalpp_vexalserver_dataminer_v2::receiveDownloadFailed(QString a_fileName, QString a_url)
{
    auto it = m_DownloadFiles.find(a_fileName);
    if (it != m_DownloadFiles.end())
        it->removeAll(a_url);
}
