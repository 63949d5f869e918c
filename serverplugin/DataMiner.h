#pragma once
// The first-generation client of the remote data server: one connection, the older dialect
// of the line protocol ("ALLPROJECTS", "PROJECTAREA", "PROJECTRECT", "DATARECTPRJOV"), and
// downloads stepped project by project through the overview levels. The provider uses
// vexalpp_vexalserver_dataminer_v2; this client stays for tools that speak the older
// requests. Requests wait in a queue and go out one at a time, each reply read from the
// quiet-period framing with the same caps as the live client. Every socket wait blocks the
// thread the client lives in.
#include "Common/GeometryStructs.h"

#include <QAbstractSocket>
#include <QMap>
#include <QObject>
#include <QQueue>
#include <QStringList>
#include <QThread>

class QTcpSocket;
class QTimer;

class vexalpp_vexalServer_dataMiner : public QObject {
    Q_OBJECT
public:
    static constexpr int kReplyTimeoutMs = 30000;   // for the first byte of a reply

    explicit vexalpp_vexalServer_dataMiner(QObject* parent = nullptr);
    ~vexalpp_vexalServer_dataMiner() override;

    bool isConnected() const { return m_Connected; }
    QString connectionName() const { return m_ConnectionName; }
    QString downloadName() const { return m_DownloadName; }
    SDoubleBBox projectBox() const { return m_ProjectBox; }
    // The second field of each project entry, by project id.
    QMap<QString, QString> projectDetails() const { return m_ProjectDetails; }

signals:
    void publishConnectionStatus(bool);
    void publishProjectsList(QStringList);
    void publishProjectsList_Filtered(QStringList);
    void publishProjectBoundBox(SDoubleBBox);
    void publishStatusUpdate(QString);
    void publishFilesListForDownload(QStringList, bool, QString);
    void publishProjectAnalyzisProgress(int);
    void publishProjectInfoCollectLock(bool);
    void publishCurrentFileName(QString);
    void publishDataMinerLock(bool);
    void publishInfoLabelGUI(QString);

public slots:
    void initiateConnection(QString, QString, QString, QString);
    void connectToServer(QString a_Server, QString a_Port, QString a_User, QString a_Password);
    void disconnectFromServer();
    void getConnectionStatus();
    void getProjectListRequest(bool a_HideEmpty);
    void setActiveProject(int, QString);
    void setDownloadRequestParams(SDoubleRect a_ExtractRect, bool a_GetOverviews);
    void getProjectsInAreaRequest(SDoubleRect);
    void getDownloadDetailsOVRequest(bool);
    void getNextDataPortion();
    void getDownloadDetailsRequest(bool);
    void getDownloadDetailsRequest_New(QStringList a_ListOfProjects, int a_OvDepth);
    void setConnectionDetails(QStringList, int, QString);
    void getCurrentProjectBoundBox(QString a_ProjectId);

private slots:
    void addConnection(QString, QString, QString, QString);
    void closeConnection(QString, QString, QString, QString);
    void getEmptyProjects();
    void getProjectsList();
    void getCurrentProjectBoundBox();
    void generateProjectInfo();
    void getListOfProjectsInArea(bool);
    void generateOVDownloadUrlList(QString a_Project, int a_OVLevel);
    void generateDownloadUrlList(QString);
    void collect_tarsel_allprojects_response();
    void collect_tarsel_project_area_response();
    void collect_tarsel_projects_in_rect_response();
    void collect_tarsel_project_area_overview_files_response();
    void collect_tarsel_project_area_files_response();
    void httpError(QAbstractSocket::SocketError);

private:
    enum class Kind { AllProjects, ProjectArea, ProjectsInRect, OverviewFiles, AllFiles };
    struct SRequest {
        Kind kind = Kind::AllProjects;
        QString line;
        QString downloadName;   // file lists
    };

    void enqueue(Kind kind, const QString& line, const QString& downloadName = QString());
    void sendNext();
    void onReadyRead();
    void onReplyTimeout();
    // The reply to the request in flight, read from the socket (empty after a time-out or
    // when it was over the size cap).
    QString takeReply();
    void finishRequest();
    void publishFileList(bool endOfData);
    void dropSocket();

    QTcpSocket* m_Socket = nullptr;
    bool m_Connected = false;
    bool m_Busy = false;   // a project's box is being collected for the analysis
    QString m_ConnectionName;
    QStringList m_Hosts;   // the server as typed and its address: where file URLs may point
    QString m_CurrentProjectId;
    SDoubleBBox m_ProjectBox;
    SDoubleRect m_ExtractRect;
    bool m_GetOverviews = false;
    QMap<int, QString> m_ProjectIdsByRow;
    QMap<QString, QString> m_ProjectDetails;
    QStringList m_ProjectEntries;
    QStringList m_AllProjectIds;
    QStringList m_ProjectIdsInRect;
    QStringList m_DownloadProjects;
    int m_OvDepth = 0;
    int m_ProjectCounter = 0;
    int m_OverviewCounter = 0;
    int m_AnalysisCounter = 0;
    QString m_DownloadName;

    QQueue<SRequest> m_Queue;
    bool m_InFlight = false;
    bool m_TimedOut = false;
    QTimer* m_ReplyTimer = nullptr;
};

// Meta-objects of the first-generation client's thread and front end; they hold nothing.
class vexalpp_vexalServer_dataMiner_thread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;
};

class VexalPP_VexalServer_DataMinerClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
