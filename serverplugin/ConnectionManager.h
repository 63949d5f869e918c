#pragma once
// Keeps the plug-in's server connections apart by connection id and sends their queries to
// the data-server client: a login makes a pending connection, its success an active one
// whose project list is asked for at once; every other query waits in its connection's
// queue and the next goes out when the client has answered (or failed) the one in flight,
// so a slow server holds up only its own queries. A connection the client reports closed
// leaves the active ones with its queries. Errors become texts for the connection dialog's
// info line. GUI thread only.
#include "serverplugin/ServerTypes.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>

class vexalpp_vexalServer_connectionManager : public QObject {
    Q_OBJECT
public:
    explicit vexalpp_vexalServer_connectionManager(QObject* parent = nullptr);
    ~vexalpp_vexalServer_connectionManager() override;

    // The host lookup; a test hands in its own. Default: a blocking QHostInfo lookup.
    void setHostLookup(std::function<QString(const QString&)> lookup) { m_lookup = std::move(lookup); }
    bool isActive(const QString& id) const { return m_ActiveConnections.contains(id); }
    int queuedQueries() const;

signals:
    void publishErrorMessage(QString);
    void publishErrorMessage(QString, QString);
    void publishServerQueryRequest();
    void publishGetProjectsList(QString);
    void publishConnectionInitRequest(sTarselQueryStructure*);
    void publishGetProjectsListRequest(sTarselQueryStructure*);
    void publishGetProjectBoundboxRequest(sTarselQueryStructure*);
    void publishGetProjectOverviewsRequest(sTarselQueryStructure*);
    void publishGetProjectLoadsRequest(sTarselQueryStructure*);
    void publishGetProjectOverviewFilesRequest(sTarselQueryStructure*);
    void generateRequestGetProjectsList(QString);
    void publishConnectionStatus(bool);
    void writeDebugMessage(QString);
    void publishNewConnectionEstablished(QString);
    // A login that will not become active (refused, unreachable); its pending record is
    // dropped.
    void publishConnectionFailed(QString a_ConnectionHash);

public slots:
    // Returns the new connection's id, or an empty text when the host cannot be resolved.
    QString initiateConnection(QString a_Host, QString a_Port, QString a_UserName, QString a_Passwd,
                               QString a_ConnectionName);
    void closeConnection(QString a_ConnectionHash);
    void receiveConnectionEstablished(QString a_ConnectionHash);
    void receiveConnectionFailed(QString a_ConnectionHash);
    void receiveConnectionClosed(QString a_ConnectionHash);
    void receiveSetCurrentProjectMessage(QString a_ConnectionHash);
    void receiveGetProjectsListRequest(QString a_ConnectionHash);
    void receiveGetProjectBoundBox(QString a_ConnectionHash, QString a_ProjectId);
    void receiveGetProjectOverview(QString a_ConnectionHash, QString a_ProjectId);
    void receiveGetProjectLoads(QString a_ConnectionHash, QString a_ProjectId);
    void receiveGetProjectOverviewFiles(QString a_ConnectionHash, QString a_ProjectId, int ovNr);
    void receiveGetProjectsListRequest();
    void receiveDataMinerResponse(QString a_ConnectionId);
    void receiveUIExitStatus(QString a_ConnectionId, int a_Status);

private slots:
    void executeQueryRequest();

private:
    static QString connectionId(const sConnectionDetails& d);
    void executeQueryRequest(const QString& id);
    void queueQuery(const QString& id, qint32 type, const QString& project, bool checkActive = true);

    QMap<QString, sConnectionDetails> m_ActiveConnections;
    QMap<QString, sConnectionDetails> m_PendingConnections;
    QMap<QString, QList<sTarselQueryStructure*>> m_Queries;   // by connection; the head is in flight
    QSet<QString> m_QueryInFlight;
    QStringList m_CurrentConnections;
    std::function<QString(const QString&)> m_lookup;
};
