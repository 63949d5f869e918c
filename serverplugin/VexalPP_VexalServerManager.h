#pragma once
// The plug-in's points provider: owns the connection dialog, the connection manager, the
// data-server client and the point-file reader (each on a thread of its own) and the
// downloader, wires them together and stands between them and the viewer: request records
// become calls on the parts, the parts' results become response records, their log lines
// are forwarded. Connections the viewer asks for without the dialog (stored in a project)
// wait in a queue and are served one at a time; one that cannot be completed (login
// refused, too slow, host unknown, project not on the server) is dropped from the queue and
// reported to the viewer. Each download's failed files are reported with its end. GUI
// thread only.
#include "serverplugin/ConnectionManager.h"
#include "serverplugin/DataMinerV2.h"
#include "serverplugin/DataReader.h"
#include "serverplugin/Downloader.h"
#include "serverplugin/HistoryPasswords.h"

#include "PointProviders/VexalPP_Generic/cGenericPointsProvider.h"

#include <QList>
#include <QSharedPointer>
#include <QThread>
#include <QVector>

#include <memory>

class VexalServerConnectionDialog;

struct sKnownConnection : sConnectionDetails {
    QStringList Projects;
};

struct sProjectRequest : sConnectionDetails {
    QString ProjectName;
    QString OverviewNr;
};

class VexalPP_VexalServerManager : public cGenericPointsProvider {
    Q_OBJECT
public:
    // passwords: the dialog history's secret store (the desktop's when none is given).
    explicit VexalPP_VexalServerManager(std::unique_ptr<IHistoryPasswords> passwords = nullptr);
    ~VexalPP_VexalServerManager() override;

    VexalServerConnectionDialog* dialog() const;
    vexalpp_vexalServer_connectionManager& connectionManager() { return m_ConnectionManager; }
    int queuedProjects() const { return int(m_ProjectQueue.size()); }
    // How long servers may take (the defaults suit real ones; tests shorten them).
    void setLimits(const ServerLineProtocol::SLimits& server, const SDownloadLimits& downloads);

public slots:
    void setSourceDefinition(QString a_SourceDef) override;
    void setSourceDefinitionList(QStringList a_SourceDefList) override;
    void requestUI(QString a_locale) override;
    void requestPoints(sGenericCustomMessageIn* a_message) override;
    void setMaxPortionSize(qint64 a_PortionSize) override;
    void receiveCustomMessage(sGenericCustomMessageIn* a_Message) override;
    void getAndForwardInitiateConnectionFromMW(QString a_Host, QString a_Port, QString a_UserName, QString a_Passwd,
                                               QString a_ConnectionName, QString a_projName, QString a_OvNr) override;

    void getExitDialogMessage(QString a_ConnId, int a_Status);
    void getAndForwardLogMessage(QString a_Message);
    void getCurrentDownloadList(QString a_FileName, QStringList a_Files);
    void getLoadRanges(QString a_ConnectionId, QStringList a_Ranges);
    void getConnectionSettingsForPM(QString a_ConnectionId, QString a_Host, QString a_Port, QString a_User,
                                    QString a_Passwd, QString a_ProjectId, QString a_ConnectionName,
                                    QString a_projectBBox, int OVIndex);
    void removeNextConnectionFromQueue();

signals:
    void publishMaxPortionSize(quint64);
    void publishPointsRequest();
    void publishPointsRequestRB(sGenericCustomMessageIn*);
    void publishURLRequest();
    void publishReaderRequest(QString);
    void publishInfoLabelGUI(QString);
    void publishLogMessage(QString);
    void SendForwardInitiateConnectionFromMW(QString, QString, QString, QString, QString);
    void publishAbortDownload();
    void getCurrentProjectBoundBoxRequest(sTarselQueryStructure* query);
    void publishReaderTargetDirectory(QString);

private slots:
    void getCurrentFileName(QString a_Name);
    void getCurrentProcessProgress(quint32 a_Progress);
    void forwardDialogConnectionRequest(QString host, QString port, QString user, QString password, QString name);
    void getProjectsListForMW(QString connectionId, QStringList projects);
    void getProjectBBoxForMW(quint64 requestId, QString connectionId, SDoubleBBox box);
    void queuedConnectionFailed(QString connectionId, QString message);
    void connectionClosed(QString connectionId, QString reason);
    void requestFailed(quint64 requestId, QString connectionId, QString message);
    void fileListFailed(QString a_FileName, QString a_Message);
    void fileFailed(QString a_FileName, QString a_Url, QString a_Reason);

private:
    void initiateNextProjectFromQueue();
    void forwardConnectionIfProjectIsOnList();
    void dropHead(const QString& reason);
    // A failure record: of the download `fileName`, or standing alone when it is empty.
    void publishFailure(const QString& fileName, const QStringList& messages);

    QSharedPointer<QWidget> m_ConnectionDialog;
    vexalpp_vexalserver_dataminer_v2 m_DataMiner;
    vexalPP_VexalServer_Downloader m_Downloader;
    vexalpp_vexalServer_connectionManager m_ConnectionManager;
    vexalPP_VexalServer_DataReader m_DataReader;
    QThread m_DataMinerThread;
    QThread m_DataReaderThread;
    QString m_CurrentDownloadName;
    QVector<sKnownConnection> m_KnownConnections;
    QList<sProjectRequest*> m_ProjectQueue;
    QString m_AwaitedLogin;        // the connection id the head request's login runs under
    quint64 m_AwaitedBoxRequest = 0;
    quint64 m_NextRequestId = 1;
    QMap<QString, QStringList> m_FileFailures;   // by download: the files not stored, and why
};
