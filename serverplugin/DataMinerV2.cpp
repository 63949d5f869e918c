#include "serverplugin/DataMinerV2.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kConnectMs = 3000;
constexpr int kLoginWriteMs = 30000;
constexpr int kLoginReadMs = 300;
constexpr int kQuietMs = 500;

// A request line carries its parameters between blanks and ends at the line feed: a
// parameter holding a line break would make a second request.
bool isPlainParameter(const QString& text)
{
    for (const QChar c : text)
        if (c == '\n' || c == '\r' || c.unicode() == 0)
            return false;
    return true;
}

} // namespace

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

QString vexalpp_vexalserver_dataminer_v2::decode(const QByteArray& bytes) const
{
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1250");
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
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
    if (!socket->waitForConnected(kConnectMs)) {
        reportError(tr("Connection problems: Can not connect to remote server."));
        emit publishConnectionFailed(query.ConnectionId);
        return;
    }
    for (const QString& line : {query.User, query.Password}) {
        socket->write(line.toLatin1() + "\n");
        socket->waitForBytesWritten(kLoginWriteMs);
    }
    while (socket->waitForReadyRead(kLoginReadMs) || socket->bytesAvailable() > 0) {
        while (socket->bytesAvailable() > 0)
            emit writeDebugMessage(decode(socket->readLine(kMaxLineBytes)).trimmed());   // the greeting
        if (socket->state() != QAbstractSocket::ConnectedState)
            break;
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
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
    r.line = QStringLiteral("DATARECTPRJ2 %1 %2 %3 %4 %5")
                 .arg(a.m_XMin, 0, 'g', 14).arg(a.m_YMin, 0, 'g', 14)
                 .arg(a.m_XMax, 0, 'g', 14).arg(a.m_YMax, 0, 'g', 14)
                 .arg(area->projectID);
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

bool vexalpp_vexalserver_dataminer_v2::readReply(QTcpSocket& socket, QString& text)
{
    QByteArray bytes;
    bool overflow = false;
    do {
        while (socket.bytesAvailable() > 0) {
            const QByteArray line = socket.readLine(kMaxLineBytes);
            if (overflow)
                continue;   // drained until the server falls quiet, then dropped
            if (bytes.size() + line.size() > kMaxReplyBytes) {
                overflow = true;
                bytes.clear();
                continue;
            }
            bytes += line;
        }
    } while (socket.waitForReadyRead(kQuietMs));
    text = decode(bytes);
    return !overflow;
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
    if (!readReply(*socket, reply)) {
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
        const QStringList f = reply.section(';', 0, 0).split(':');
        SDoubleBBox box;
        box.m_XMin = box.m_XMax = box.m_YMin = box.m_YMax = box.m_ZMin = box.m_ZMax = 0.0;
        if (f.size() >= 6) {
            box.m_XMin = f[0].toDouble();
            box.m_XMax = f[1].toDouble();
            box.m_YMin = f[2].toDouble();
            box.m_YMax = f[3].toDouble();
            box.m_ZMin = f[4].toDouble();
            box.m_ZMax = f[5].toDouble();
        }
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
        urls = acceptedUrls(r.connectionId, urls);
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

QStringList vexalpp_vexalserver_dataminer_v2::acceptedUrls(const QString& connectionId, const QStringList& urls)
{
    // Files come only from the data server itself, over HTTP.
    const QStringList hosts = m_Hosts.value(connectionId);
    QStringList accepted;
    for (const QString& text : urls) {
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        const bool ok = url.isValid() && (url.scheme() == "http" || url.scheme() == "https")
                        && hosts.contains(url.host(), Qt::CaseInsensitive);
        if (ok)
            accepted << text.trimmed();
        else
            emit writeDebugMessage(QStringLiteral("File URL refused (not HTTP from the data server): %1").arg(text));
    }
    return accepted;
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
