/*
 * Talks to one server over a single socket and keeps one request in flight at a time. The public
 * slots build a text line, enqueue puts it in m_Queue, and sendNext writes the head line when
 * nothing else is in flight. When bytes arrive, onReadyRead chooses the collect method by the kind
 * of the head request; that method takes the reply, calls finishRequest so that the next line can
 * go out, and then publishes the result. Requests are refused until connectToServer has logged in.
 * For a download, setDownloadRequestParams and getDownloadDetailsRequest_New set the shared state,
 * and getNextDataPortion then asks for one file list per call.
 */
#include "serverplugin/DataMiner.h"

#include "serverplugin/ServerLineProtocol.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

using ServerLineProtocol::coordinate;
using ServerLineProtocol::isPlainParameter;

vexalpp_vexalServer_dataMiner::vexalpp_vexalServer_dataMiner(QObject* parent)
    : QObject(parent)
    , m_ReplyTimer(new QTimer(this))
{
    m_ReplyTimer->setSingleShot(true);
    connect(m_ReplyTimer, &QTimer::timeout, this, &vexalpp_vexalServer_dataMiner::onReplyTimeout);
}

vexalpp_vexalServer_dataMiner::~vexalpp_vexalServer_dataMiner() = default;

void vexalpp_vexalServer_dataMiner::initiateConnection(QString a_Server, QString a_Port, QString a_User, QString)
{
    qDebug().noquote() << QStringLiteral("Connection requested: %1:%2 as %3").arg(a_Server, a_Port, a_User);
}

// Leaves the client with no socket, no running timer and no waiting requests, whatever its state
// was. It publishes nothing and leaves m_Connected to the caller.
void vexalpp_vexalServer_dataMiner::dropSocket()
{
    m_ReplyTimer->stop();
    m_Queue.clear();
    m_InFlight = false;
    if (!m_Socket)
        return;
    // The handlers are cut off first, because abort() can emit signals that would run them in the
    // middle of the teardown. One of them may still be on the call stack, hence deleteLater().
    disconnect(m_Socket, nullptr, this, nullptr);
    m_Socket->abort();
    m_Socket->deleteLater();
    m_Socket = nullptr;
}

void vexalpp_vexalServer_dataMiner::connectToServer(QString a_Server, QString a_Port, QString a_User, QString a_Password)
{
    // The old connection is given up before the new parameters are looked at, so a refused port or
    // an unknown host leaves the client disconnected.
    m_Connected = false;
    m_Busy = false;
    dropSocket();
    // What an earlier connection listed belongs to its server.
    m_ProjectIdsByRow.clear();
    m_ProjectDetails.clear();
    m_ProjectEntries.clear();
    m_AllProjectIds.clear();
    m_ProjectIdsInRect.clear();

    // The port of a stored connection or of the dialog, which wrote it in C.
    QString why;
    const auto port = ServerLineProtocol::portNumber(a_Port, &why, QLocale::c());
    if (!port) {
        emit publishStatusUpdate(why);
        return;
    }
    const QList<QHostAddress> addresses = QHostInfo::fromName(a_Server).addresses();
    if (addresses.isEmpty()) {
        emit publishStatusUpdate(tr("Could not resolve host IP."));
        return;
    }
    const QHostAddress address = addresses.first();
    m_Socket = new QTcpSocket(this);
    connect(m_Socket, &QAbstractSocket::errorOccurred, this, &vexalpp_vexalServer_dataMiner::httpError);
    m_Socket->connectToHost(address, *port, QIODevice::ReadWrite);
    // Server "a.b" and port "80" give "a_b_80", which setDownloadRequestParams puts at the front
    // of the download name.
    m_ConnectionName = QString(a_Server).replace('.', '_') + "_" + a_Port;
    m_Hosts = QStringList{a_Server, address.toString()};
    if (!m_Socket->waitForConnected(ServerLineProtocol::kConnectMs)) {
        qDebug() << "Remote host not responding";
        emit publishStatusUpdate(tr("Remote host is not responding."));
        dropSocket();
        return;
    }
    qDebug() << "Connected!";
    emit publishStatusUpdate(tr("Connected."));
    // The greeting is read here, so that it never leads the first reply; the server closes
    // the connection on a refused login, which this wait sees.
    m_Connected = ServerLineProtocol::login(*m_Socket, a_User, a_Password,
                                            [](const QString& line) { qDebug().noquote() << line; });
    if (m_Connected) {
        // Hooked up only after the login, so that onReadyRead does not take the greeting for
        // unrequested data.
        connect(m_Socket, &QTcpSocket::readyRead, this, &vexalpp_vexalServer_dataMiner::onReadyRead);
    } else {
        emit publishStatusUpdate(tr("Connection failed. Invalid credentials"));
        dropSocket();
    }
    emit publishConnectionStatus(m_Connected);
}

void vexalpp_vexalServer_dataMiner::disconnectFromServer()
{
    if (!m_Connected || !m_Socket)
        return;
    // The box reply that would release this lock is lost when the queue is cleared below, so it is
    // released here.
    emit publishProjectInfoCollectLock(false);
    m_ReplyTimer->stop();
    m_Queue.clear();
    m_InFlight = false;
    disconnect(m_Socket, nullptr, this, nullptr);
    m_Socket->disconnectFromHost();
    m_Socket->close();
    m_Connected = m_Socket->state() == QAbstractSocket::ConnectedState;
    emit publishConnectionStatus(m_Connected);
    m_Socket->deleteLater();
    m_Socket = nullptr;
}

void vexalpp_vexalServer_dataMiner::getConnectionStatus()
{
    emit publishConnectionStatus(m_Connected);
}

void vexalpp_vexalServer_dataMiner::getProjectListRequest(bool a_HideEmpty)
{
    if (!m_Connected)
        return;
    // The server is asked only while no list is held; after that the answer comes from memory.
    // With a_HideEmpty the ids are those of the last area query, so the list is empty until one
    // has been answered.
    if (m_AllProjectIds.isEmpty()) {
        getProjectsList();   // its reply publishes the list
        return;
    }
    emit publishProjectsList(a_HideEmpty ? m_ProjectIdsInRect : m_AllProjectIds);
}

void vexalpp_vexalServer_dataMiner::setActiveProject(int, QString) {}

// Call it after connectToServer, which sets the leading part of the name, and before
// getNextDataPortion, whose requests carry this rectangle and name.
void vexalpp_vexalServer_dataMiner::setDownloadRequestParams(SDoubleRect a_ExtractRect, bool a_GetOverviews)
{
    m_DownloadName = m_ConnectionName + "_" + QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm");
    m_ExtractRect = a_ExtractRect;
    m_GetOverviews = a_GetOverviews;
}

void vexalpp_vexalServer_dataMiner::getProjectsInAreaRequest(SDoubleRect a_Rect)
{
    // The download requests read the same rectangle, so an area query also changes what a later
    // getNextDataPortion asks for.
    m_ExtractRect = a_Rect;
    emit publishProjectAnalyzisProgress(0);
    getListOfProjectsInArea(false);
}

void vexalpp_vexalServer_dataMiner::getDownloadDetailsOVRequest(bool) {}

void vexalpp_vexalServer_dataMiner::getDownloadDetailsRequest(bool) {}

void vexalpp_vexalServer_dataMiner::getDownloadDetailsRequest_New(QStringList a_ListOfProjects, int a_OvDepth)
{
    m_DownloadProjects = a_ListOfProjects;
    m_OvDepth = a_OvDepth;
    m_ProjectCounter = 0;
    m_OverviewCounter = 0;
    m_AnalysisCounter = 0;
}

// With projects A and B and an overview depth of 1, successive calls ask for A at level 0, B at
// level 0, A at level 1 and B at level 1. The fifth call finds m_OverviewCounter at 2 and sends
// nothing.
void vexalpp_vexalServer_dataMiner::getNextDataPortion()
{
    // Project by project within a level, then the next level, up to the overview depth.
    if (!m_Connected || m_DownloadProjects.isEmpty() || m_OverviewCounter > m_OvDepth)
        return;
    const QString project = m_DownloadProjects.at(m_ProjectCounter);
    const int level = m_OverviewCounter;
    if (++m_ProjectCounter >= m_DownloadProjects.size()) {
        m_ProjectCounter = 0;
        ++m_OverviewCounter;
    }
    generateOVDownloadUrlList(project, level);
}

void vexalpp_vexalServer_dataMiner::setConnectionDetails(QStringList, int, QString a_CacheDir)
{
    if (QDir(a_CacheDir).exists())
        qDebug().noquote() << "Cache directory exists:" << a_CacheDir;
    else
        qDebug().noquote() << "Cache directory does not exist:" << a_CacheDir;
}

void vexalpp_vexalServer_dataMiner::getCurrentProjectBoundBox(QString a_ProjectId)
{
    m_CurrentProjectId = a_ProjectId;
    getCurrentProjectBoundBox();
}

void vexalpp_vexalServer_dataMiner::addConnection(QString, QString, QString, QString) {}

void vexalpp_vexalServer_dataMiner::closeConnection(QString, QString, QString, QString) {}

// Each call asks for the box of one more project and moves m_AnalysisCounter past it;
// getDownloadDetailsRequest_New sets the counter back to the first.
void vexalpp_vexalServer_dataMiner::getEmptyProjects()
{
    if (m_AnalysisCounter >= m_DownloadProjects.size())
        return;
    m_Busy = true;
    getCurrentProjectBoundBox(m_DownloadProjects.at(m_AnalysisCounter++));
}

void vexalpp_vexalServer_dataMiner::getProjectsList()
{
    enqueue(Kind::AllProjects, "ALLPROJECTS");
}

void vexalpp_vexalServer_dataMiner::getCurrentProjectBoundBox()
{
    enqueue(Kind::ProjectArea, "PROJECTAREA " + m_CurrentProjectId);
}

void vexalpp_vexalServer_dataMiner::generateProjectInfo() {}

void vexalpp_vexalServer_dataMiner::getListOfProjectsInArea(bool)
{
    const SDoubleRect& r = m_ExtractRect;
    enqueue(Kind::ProjectsInRect, QStringLiteral("PROJECTRECT %1 %2 %3 %4")
                                      .arg(coordinate(r.m_XMin), coordinate(r.m_YMin), coordinate(r.m_XMax),
                                           coordinate(r.m_YMax)));
}

// The download name is fixed now and travels with the request, since m_DownloadName may change
// while the request waits. The six values go into one arg() call, so a "%1" inside a project id is
// not taken for a placeholder.
void vexalpp_vexalServer_dataMiner::generateOVDownloadUrlList(QString a_Project, int a_OVLevel)
{
    const SDoubleRect& r = m_ExtractRect;
    enqueue(Kind::OverviewFiles,
            QStringLiteral("DATARECTPRJOV %1 %2 %3 %4 %5 %6")
                .arg(coordinate(r.m_XMin), coordinate(r.m_YMin), coordinate(r.m_XMax), coordinate(r.m_YMax), a_Project,
                     QString::number(a_OVLevel)),
            m_DownloadName + "_OV" + QString::number(a_OVLevel));
}

void vexalpp_vexalServer_dataMiner::generateDownloadUrlList(QString) {}

void vexalpp_vexalServer_dataMiner::enqueue(Kind kind, const QString& line, const QString& downloadName)
{
    if (!m_Connected || !m_Socket) {
        qDebug().noquote() << "Not connected; request not sent:" << line.section(' ', 0, 0);
        return;
    }
    // sendNext ends a request with a line feed, so a break inside a parameter would reach the
    // server as two requests, and the replies would no longer match the queue.
    if (!isPlainParameter(line)) {
        qDebug().noquote() << "A request parameter holds a line break; not sent:" << line.section(' ', 0, 0);
        emit publishStatusUpdate(tr("Vexal Server Error: a request parameter holds a line break; not sent."));
        return;
    }
    m_Queue.enqueue(SRequest{kind, line, downloadName});
    sendNext();
}

void vexalpp_vexalServer_dataMiner::sendNext()
{
    // Replies are matched to requests by queue order alone, so a second line must not go out
    // before the first is finished.
    if (m_InFlight || m_Queue.isEmpty())
        return;
    m_InFlight = true;
    // Bytes left from a reply cut off earlier must not be read as this request's reply.
    if (m_Socket->bytesAvailable() > 0)
        m_Socket->readAll();
    const QString& line = m_Queue.head().line;
    m_Socket->write(line.toLatin1() + "\n");
    qDebug().noquote() << "Tarsel Request: " + line;
    m_ReplyTimer->start(kReplyTimeoutMs);
}

void vexalpp_vexalServer_dataMiner::onReadyRead()
{
    if (!m_Socket || m_Socket->bytesAvailable() == 0)
        return;   // a notice for bytes an earlier reply has already taken
    if (!m_InFlight || m_Queue.isEmpty()) {
        const QByteArray stray = m_Socket->readAll();
        qDebug().noquote() << QStringLiteral("Unrequested data from server dropped: %1 bytes").arg(stray.size());
        return;
    }
    switch (m_Queue.head().kind) {
    case Kind::AllProjects:
        collect_tarsel_allprojects_response();
        break;
    case Kind::ProjectArea:
        collect_tarsel_project_area_response();
        break;
    case Kind::ProjectsInRect:
        collect_tarsel_projects_in_rect_response();
        break;
    case Kind::OverviewFiles:
        collect_tarsel_project_area_overview_files_response();
        break;
    case Kind::AllFiles:
        collect_tarsel_project_area_files_response();
        break;
    }
}

void vexalpp_vexalServer_dataMiner::onReplyTimeout()
{
    if (!m_InFlight || m_Queue.isEmpty())
        return;
    emit publishStatusUpdate(tr("Vexal Server Error: no reply to \"%1\".").arg(m_Queue.head().line.section(' ', 0, 0)));
    // The request is answered as empty, so the queue moves on.
    m_TimedOut = true;
    onReadyRead();
    m_TimedOut = false;
}

QString vexalpp_vexalServer_dataMiner::takeReply()
{
    m_ReplyTimer->stop();
    QString reply;
    if (m_TimedOut || !m_Socket)
        return reply;
    // An oversized reply becomes an empty string, which the list handlers then parse as an empty
    // list.
    if (!ServerLineProtocol::readReply(*m_Socket, reply)) {
        emit publishStatusUpdate(tr("Vexal Server Error: the reply is larger than %1 bytes; dropped.")
                                     .arg(ServerLineProtocol::kMaxReplyBytes));
        reply.clear();
    }
    qDebug().noquote() << QStringLiteral("Received from server: %1 total length of answer %2")
                              .arg(reply.left(50)).arg(reply.size());
    return reply;
}

// Needs a non-empty queue, since dequeue() takes the head unconditionally. The head stays queued
// until here because the handlers read its kind and name.
void vexalpp_vexalServer_dataMiner::finishRequest()
{
    m_Queue.dequeue();
    m_InFlight = false;
    sendNext();
}

void vexalpp_vexalServer_dataMiner::collect_tarsel_allprojects_response()
{
    if (!m_InFlight || m_Queue.isEmpty())
        return;
    QStringList entries = takeReply().split(';', Qt::SkipEmptyParts);
    // Drops the text behind the last ";". "7:North;9:South;" plus a line feed splits into three
    // pieces, and the first two are kept. Without such a trailing piece the last project itself
    // would be removed.
    if (!entries.isEmpty())
        entries.removeLast();
    m_ProjectEntries = entries;
    m_ProjectIdsByRow.clear();
    m_ProjectDetails.clear();
    m_AllProjectIds.clear();
    for (int row = 0; row < entries.size(); ++row) {
        // "7:North" gives id "7" and detail "North"; an entry without ":" has an empty detail. A
        // repeated id stays twice in the id list, but the map keeps its last detail.
        const QString id = entries[row].section(':', 0, 0);
        m_ProjectIdsByRow.insert(row, id);
        m_ProjectDetails.insert(id, entries[row].section(':', 1, 1));
        m_AllProjectIds << id;
    }
    // The request is finished before anything is published. A directly connected receiver may call
    // disconnectFromServer, which empties the queue, and finishRequest would then dequeue from
    // nothing. The other reply handlers keep the same order.
    finishRequest();
    emit publishProjectsList(entries);
}

void vexalpp_vexalServer_dataMiner::collect_tarsel_project_area_response()
{
    if (!m_InFlight || m_Queue.isEmpty())
        return;
    // This older dialect reads a box it cannot use as the all-zero box.
    m_ProjectBox = ServerLineProtocol::parseBox(takeReply()).value_or(SDoubleBBox());
    m_Busy = false;
    finishRequest();
    emit publishProjectBoundBox(m_ProjectBox);
    emit publishProjectInfoCollectLock(false);
}

void vexalpp_vexalServer_dataMiner::collect_tarsel_projects_in_rect_response()
{
    if (!m_InFlight || m_Queue.isEmpty())
        return;
    // Trimming removes the closing line feed, so here no extra piece follows the last ";" and no
    // entry has to be taken off.
    const QStringList entries = takeReply().trimmed().split(';', Qt::SkipEmptyParts);
    m_ProjectIdsInRect.clear();
    for (const QString& entry : entries)
        m_ProjectIdsInRect << entry.section(':', 0, 0);
    finishRequest();
    emit publishProjectsList_Filtered(entries);
}

void vexalpp_vexalServer_dataMiner::collect_tarsel_project_area_overview_files_response()
{
    publishFileList(false);
}

void vexalpp_vexalServer_dataMiner::collect_tarsel_project_area_files_response()
{
    publishFileList(true);
}

void vexalpp_vexalServer_dataMiner::publishFileList(bool endOfData)
{
    if (!m_InFlight || m_Queue.isEmpty())
        return;
    // Read before finishRequest, which removes the head request and the name it carries.
    const QString name = m_Queue.head().kind == Kind::AllFiles ? m_DownloadName + "_ALL" : m_Queue.head().downloadName;
    QStringList urls = takeReply().split(';', Qt::KeepEmptyParts);
    // With KeepEmptyParts the split yields at least one piece even for an empty reply, so there is
    // always one to remove; an empty reply ends as an empty list.
    urls.removeLast();
    // Files come only from the data server itself, over HTTP.
    urls = ServerLineProtocol::acceptedFileUrls(m_Hosts, m_Socket ? m_Socket->peerPort() : 0, urls, [](const QString& url) {
        qDebug().noquote() << "File URL refused (not HTTP from the data server):" << url;
    });
    finishRequest();
    emit publishCurrentFileName(name);
    emit publishFilesListForDownload(urls, endOfData, name);
}

// Only logs; connectToServer itself publishes a failed connect or login.
void vexalpp_vexalServer_dataMiner::httpError(QAbstractSocket::SocketError)
{
    if (m_Socket)
        qDebug().noquote() << "Socket error:" << m_Socket->errorString();
}
