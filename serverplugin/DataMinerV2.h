#pragma once
// The client of the remote data server's line protocol. It logs in (one open TCP socket
// per connection), sends one request line at a time and takes a reply as complete when no
// more data arrives for 500 ms after its last line. Requests wait in one queue: the next
// line goes out only when the reply of the one before has been handled, and each reply is
// read from its own request's socket and handled with that request's connection and name,
// so replies cannot cross. Replies are capped in size. Lives in a thread of its own; every
// slot runs there and every socket wait blocks that thread only.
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
    static constexpr int kReplyTimeoutMs = 30000;       // for the first byte of a reply

    explicit vexalpp_vexalserver_dataminer_v2(QObject* parent = nullptr);
    ~vexalpp_vexalserver_dataminer_v2() override;

    // Closes every connection; in the client's thread, before it ends.
    void closeAll();

    // 1 234 567: groups of three digits separated by blanks; 0 for 0 or less.
    static QString formatPointCount(qint64 count);

signals:
    void publishServerErrorMessage(QString);
    void publishConnectionEstablished(QString);
    // A login failed (unreachable or refused).
    void publishConnectionFailed(QString);
    // The connection manager's query on this connection has been answered.
    void publishQueryResponded(QString);
    void publishProjectOverviewInfo(QString, QStringList, int);
    void publishProjectLoadsInfo(QString, QStringList);
    void publishProjectsList(QString, QStringList);
    void publishProjectBBox(QString, SDoubleBBox);
    // The box answering a provider's query (by its RequestId).
    void publishProjectBBoxForRequest(quint64, QString, SDoubleBBox);
    void publishFilesListForDownload(QStringList, bool, QString);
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

private:
    enum class Kind { ProjectList, ProjectBox, Overviews, Loads, LoadArea, FileList };
    struct SRequest {
        Kind kind = Kind::ProjectList;
        QString connectionId;
        QString line;
        QueryOrigin origin = QueryOrigin::ConnectionManager;
        quint64 requestId = 0;
        QString responseName;   // FileList
        QStringList loadIds;    // Loads / LoadArea
        QStringList loadAreas;
        int loadIndex = -1;
    };

    static SRequest requestFor(Kind kind, const sTarselQueryStructure& query, const QString& line);
    void enqueue(SRequest request);
    void sendNext();
    void send(SRequest& request);
    void onReadyRead(QTcpSocket* socket);
    void onReplyTimeout();
    void handleReply(SRequest& request, const QString& reply);
    void finishRequest(const SRequest& request);
    void nextLoadArea(SRequest& request);
    void reportError(const QString& text);

    QMap<QString, QStringList> m_DownloadFiles;
    QMap<QString, QSharedPointer<QTcpSocket>> m_Sockets;
    QMap<QString, QStringList> m_Hosts;   // connection id -> the host as typed and its address
    QQueue<SRequest> m_Queue;
    bool m_InFlight = false;
    QTimer* m_ReplyTimer = nullptr;
};
