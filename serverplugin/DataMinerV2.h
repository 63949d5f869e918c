#pragma once
// The client of the remote data server's line protocol. It logs in (one open TCP socket
// per connection), sends one request line at a time on each connection and takes a reply
// as complete when no more data arrives for 500 ms after its last byte. Nothing here
// blocks: every connection waits on its own timers, so a slow or silent server delays only
// its own requests. Each login and each reply has an overall deadline and an inactivity
// limit (SLimits); a time-out, a closed connection, an oversized reply or a reply that
// cannot be used (a box that is no box, a list that is too long) fails its request with a
// message naming the server, and a connection whose reply failed is closed, as it is no
// longer in step with its server. Lives in a thread of its own; every slot runs there.
#include "serverplugin/ServerLineProtocol.h"
#include "serverplugin/ServerTypes.h"

#include "PointProviders/VexalPP_Generic/GenericMessages.h"

#include <QAbstractSocket>
#include <QMap>
#include <QObject>
#include <QQueue>
#include <QSharedPointer>
#include <QStringList>

class QTcpSocket;
class QTimer;

class vexalpp_vexalserver_dataminer_v2 : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxLineBytes = ServerLineProtocol::kMaxLineBytes;
    static constexpr qint64 kMaxReplyBytes = ServerLineProtocol::kMaxReplyBytes;

    explicit vexalpp_vexalserver_dataminer_v2(QObject* parent = nullptr);
    ~vexalpp_vexalserver_dataminer_v2() override;

    // In the client's thread, before its first request.
    void setLimits(const ServerLineProtocol::SLimits& limits) { m_Limits = limits; }
    // Closes every connection; in the client's thread, before it ends.
    void closeAll();

    // 1 234 567: groups of three digits separated by blanks; 0 for 0 or less.
    static QString formatPointCount(qint64 count);

    // The parsers of the replies (a reply's text as read). Each yields what its slot
    // publishes, or an error text when the reply cannot be used.
    struct SListResult {
        QStringList entries;
        QString error;
    };
    static SListResult parseProjectList(const QString& reply);
    static SListResult parseFileList(const QString& reply);
    // Overview lines and the first level with more than two points (-1: none).
    static QStringList parseOverviews(const QString& reply, int& firstNonEmpty);
    static QStringList parseLoadIds(const QString& reply);

signals:
    void publishServerErrorMessage(QString);
    void publishConnectionEstablished(QString);
    // A login failed (unreachable, refused, too slow), with the message naming the server.
    void publishConnectionFailed(QString, QString message);
    // An established connection ended (closed by the server, or after a failed reply).
    void publishConnectionClosed(QString connectionId, QString reason);
    // The connection manager's query on this connection has been answered (or has failed).
    void publishQueryResponded(QString);
    void publishProjectOverviewInfo(QString, QStringList, int);
    void publishProjectLoadsInfo(QString, QStringList);
    void publishProjectsList(QString, QStringList);
    void publishProjectBBox(QString, SDoubleBBox);
    // The box answering a provider's query (by its RequestId).
    void publishProjectBBoxForRequest(quint64, QString, SDoubleBBox);
    // A provider's query that failed, with the message naming the server.
    void publishRequestFailed(quint64 requestId, QString connectionId, QString message);
    void publishFilesListForDownload(QStringList, bool, QString);
    // The file list of a download could not be had: the download ends without files.
    void publishFileListFailed(QString a_fileName, QString message);
    void publishFilesDownloaded(QString a_fileName, QStringList);
    void publishStatusUpdate(QString);
    void writeDebugMessage(QString);

public slots:
    void getInitConnectionRequest(sTarselQueryStructure* a_Request);
    void getDisconnectRequest(sTarselQueryStructure* a_Request);
    void getProjectListRequest(sTarselQueryStructure* a_Request);
    void getCurrentProjectBoundBox(sTarselQueryStructure* a_Request);
    void getFilesListToDownload(sTarselQueryStructure* a_Request);
    void getProjectArea(sTarselQueryStructure);
    void getOVListForProject(sTarselQueryStructure* a_Request);
    void getLoadsListForProject(sTarselQueryStructure* a_Request);
    void getDetaileProjectList(sTarselQueryStructure);
    void getNextDataPortionRB(sGenericCustomMessageIn* a_request);
    void receiveDownloadFinishedSignal(QString a_fileName, quint32 a_downloadsRequested, quint32 a_numOfDownloaded,
                                       bool a_isEOData);
    // A file of a download that could not be stored: it leaves the download's file list.
    void receiveDownloadFailed(QString a_fileName, QString a_url);
    // Drops every file list asked for and not yet answered: an abort of the downloads.
    void abortFileLists();

private:
    enum class Kind { ProjectList, ProjectBox, Overviews, Loads, LoadArea, FileList };
    struct SRequest {
        Kind kind = Kind::ProjectList;
        QString connectionId;
        QString line;
        QueryOrigin origin = QueryOrigin::ConnectionManager;
        quint64 requestId = 0;
        QString responseName;   // FileList
        bool dropped = false;   // FileList: aborted while in flight
        QStringList loadIds;    // Loads / LoadArea
        QStringList loadAreas;
        int loadIndex = -1;
    };
    struct SLink;

    static SRequest requestFor(Kind kind, const sTarselQueryStructure& query, const QString& line);
    void enqueue(SRequest request);
    void sendNext(SLink& link);
    void send(SLink& link);
    void onConnected(SLink& link);
    void onData(SLink& link);
    void onWaitOver(SLink& link);
    void onDeadline(SLink& link);
    void onClosed(SLink& link);
    void loginFailed(SLink& link, const QString& message);
    void handleReply(SLink& link, const QString& reply);
    void finishRequest(SLink& link);
    // Fails the request in flight (and, when the connection is closed, every queued one).
    void failRequest(SLink& link, const QString& what, bool closeLink);
    void failOne(const SRequest& request, const QString& message);
    void dropLink(const QString& id);
    void nextLoadArea(SLink& link);
    void reportError(const QString& text);

    QMap<QString, SLink*> m_Links;   // by connection id; children of this object
    QMap<QString, QStringList> m_DownloadFiles;
    ServerLineProtocol::SLimits m_Limits;
};
