/*
 * Joins the dialog, the connection manager, the data-server client, the downloader and the point
 * reader into one provider for the viewer, mostly by signals. The client and the reader live in
 * threads of their own and are reached through their event loops; the state of this class belongs
 * to the GUI thread. Stored connections are reopened one at a time from m_ProjectQueue: the head
 * logs in or reuses a known login, finds its project, asks for the box and is answered with the
 * messages a choice in the dialog sends. A head that fails is reported and makes way for the next.
 */
#include "serverplugin/VexalPP_VexalServerManager.h"

#include "serverplugin/ConnectionDialog.h"

#include <QDebug>
#include <QMetaObject>
#include <QUrl>

VexalPP_VexalServerManager::VexalPP_VexalServerManager(std::unique_ptr<IHistoryPasswords> passwords)
{
    // Queued signals copy their arguments between threads, which needs the types known to Qt's
    // meta-type system.
    qRegisterMetaType<SDoubleBBox>("SDoubleBBox");
    qRegisterMetaType<SDoubleRect>("SDoubleRect");
    // The viewer is handed this shared pointer too, so the last holder decides when the dialog
    // goes. deleteLater puts the deletion off to the event loop, so a handler of the dialog that
    // is still running can finish first.
    m_ConnectionDialog = QSharedPointer<QWidget>(new VexalServerConnectionDialog(std::move(passwords)),
                                                 &QObject::deleteLater);
    VexalServerConnectionDialog* dialog = this->dialog();
    auto* cm = &m_ConnectionManager;
    auto* dm = &m_DataMiner;

    // The dialog's login goes through this provider, which tells the dialog its id.
    connect(dialog, &VexalServerConnectionDialog::publishConnectionRequest, this,
            &VexalPP_VexalServerManager::forwardDialogConnectionRequest);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishQueryResponded, cm,
            &vexalpp_vexalServer_connectionManager::receiveDataMinerResponse);
    connect(cm, &vexalpp_vexalServer_connectionManager::publishConnectionInitRequest, dm,
            &vexalpp_vexalserver_dataminer_v2::getInitConnectionRequest);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishConnectionEstablished, cm,
            &vexalpp_vexalServer_connectionManager::receiveConnectionEstablished);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishConnectionFailed, cm,
            &vexalpp_vexalServer_connectionManager::receiveConnectionFailed);
    // The failure comes here as well as to the manager, since the login may belong to the head of
    // the queue and not to the dialog; queuedConnectionFailed tells them apart by the id.
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishConnectionFailed, this,
            &VexalPP_VexalServerManager::queuedConnectionFailed);
    connect(cm, &vexalpp_vexalServer_connectionManager::publishNewConnectionEstablished, dialog,
            &VexalServerConnectionDialog::setConnectionHash);
    connect(cm, qOverload<QString>(&vexalpp_vexalServer_connectionManager::publishErrorMessage), dialog,
            &VexalServerConnectionDialog::setInfoLabel);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishStatusUpdate, dialog, &VexalServerConnectionDialog::setInfoLabel);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishServerErrorMessage, dialog,
            &VexalServerConnectionDialog::setInfoLabel);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishProjectsList, dialog, &VexalServerConnectionDialog::getProjectsList);
    connect(cm, &vexalpp_vexalServer_connectionManager::publishGetProjectsList, cm,
            qOverload<QString>(&vexalpp_vexalServer_connectionManager::receiveGetProjectsListRequest));
    connect(dialog, &VexalServerConnectionDialog::publishProjectBBoxRequest_New, cm,
            &vexalpp_vexalServer_connectionManager::receiveGetProjectBoundBox);
    connect(dialog, &VexalServerConnectionDialog::publishProjectOverviewRequest, cm,
            &vexalpp_vexalServer_connectionManager::receiveGetProjectOverview);
    connect(dialog, &VexalServerConnectionDialog::publishProjectLoadsRequest, cm,
            &vexalpp_vexalServer_connectionManager::receiveGetProjectLoads);
    // The manager's queries cross into the client's thread as copies: the manager may drop
    // a query (its connection closed) before the client has read it.
    const auto forward = [this](void (vexalpp_vexalserver_dataminer_v2::*slot)(sTarselQueryStructure*)) {
        // The copy is taken while the signal is being emitted, when the manager's query still
        // exists. The slot wants a non-const pointer, hence the mutable lambda. The copy lives
        // only for that one call, so the client must not keep the pointer.
        return [this, slot](sTarselQueryStructure* q) {
            QMetaObject::invokeMethod(&m_DataMiner, [this, slot, copy = *q]() mutable { (m_DataMiner.*slot)(&copy); },
                                      Qt::QueuedConnection);
        };
    };
    connect(cm, &vexalpp_vexalServer_connectionManager::publishGetProjectsListRequest, this,
            forward(&vexalpp_vexalserver_dataminer_v2::getProjectListRequest));
    connect(cm, &vexalpp_vexalServer_connectionManager::publishGetProjectBoundboxRequest, this,
            forward(&vexalpp_vexalserver_dataminer_v2::getCurrentProjectBoundBox));
    connect(cm, &vexalpp_vexalServer_connectionManager::publishGetProjectOverviewsRequest, this,
            forward(&vexalpp_vexalserver_dataminer_v2::getOVListForProject));
    connect(cm, &vexalpp_vexalServer_connectionManager::publishGetProjectLoadsRequest, this,
            forward(&vexalpp_vexalserver_dataminer_v2::getLoadsListForProject));
    connect(cm, &vexalpp_vexalServer_connectionManager::publishGetProjectOverviewFilesRequest, this,
            forward(&vexalpp_vexalserver_dataminer_v2::getFilesListToDownload));
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishConnectionClosed, cm,
            &vexalpp_vexalServer_connectionManager::receiveConnectionClosed);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishConnectionClosed, this,
            &VexalPP_VexalServerManager::connectionClosed);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishConnectionClosed, dialog,
            &VexalServerConnectionDialog::connectionClosed);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishRequestFailed, this,
            &VexalPP_VexalServerManager::requestFailed);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishFileListFailed, this,
            &VexalPP_VexalServerManager::fileListFailed);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishProjectBBox, dialog,
            &VexalServerConnectionDialog::getSelectedItemBBox_New);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishProjectLoadsInfo, dialog,
            &VexalServerConnectionDialog::getProjectLoads);
    connect(dialog, &VexalServerConnectionDialog::publishConnectionSettingsForPM_New, this,
            &VexalPP_VexalServerManager::getConnectionSettingsForPM);
    connect(dialog, &VexalServerConnectionDialog::publishConnectionSettingsForPM_LoadRanges, this,
            &VexalPP_VexalServerManager::getLoadRanges);
    connect(dialog, &VexalServerConnectionDialog::publishUIExitStatus_New, this,
            &VexalPP_VexalServerManager::getExitDialogMessage);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishProjectsList, this,
            &VexalPP_VexalServerManager::getProjectsListForMW);
    // Boxes have two signals: publishProjectBBox serves the dialog, and this one, which carries a
    // request id, serves the queue of stored connections.
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishProjectBBoxForRequest, this,
            &VexalPP_VexalServerManager::getProjectBBoxForMW);

    // Qt chooses direct or queued delivery at each emit, so the connections made above become
    // queued ones for the two workers once they have moved. From here on this class must not call
    // a worker's method directly, only through a signal or invokeMethod.
    m_DataMiner.moveToThread(&m_DataMinerThread);
    m_DataMinerThread.start();
    m_DataReader.moveToThread(&m_DataReaderThread);
    m_DataReaderThread.start();

    connect(this, &VexalPP_VexalServerManager::publishPointsRequestRB, dm,
            &vexalpp_vexalserver_dataminer_v2::getNextDataPortionRB);
    // One file list goes to two receivers: the downloader takes it in the GUI thread, the reader
    // in its own.
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishFilesListForDownload, &m_Downloader,
            &vexalPP_VexalServer_Downloader::getListOfFilesToDownload);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishFilesListForDownload, &m_DataReader,
            &vexalPP_VexalServer_DataReader::getPointsRequest);
    connect(&m_DataReader, &vexalPP_VexalServer_DataReader::publishResultData, this,
            &cGenericPointsProvider::publishPoints);
    connect(this, &VexalPP_VexalServerManager::publishReaderTargetDirectory, &m_DataReader,
            &vexalPP_VexalServer_DataReader::getTargetDirectoryLocation);
    connect(&m_Downloader, &vexalPP_VexalServer_Downloader::publishDownloadStarted, this,
            &VexalPP_VexalServerManager::getCurrentFileName);
    connect(&m_Downloader, &vexalPP_VexalServer_Downloader::publishCurrentOVDownloadProgres, this,
            &VexalPP_VexalServerManager::getCurrentProcessProgress);
    // Failures and the finish reach the client in the order in which the downloader emits them,
    // because events from one thread to one receiver keep their order. A failure sent before the
    // finish is thus known to the client when it handles the finish.
    connect(&m_Downloader, &vexalPP_VexalServer_Downloader::publishDownloadFailed, dm,
            &vexalpp_vexalserver_dataminer_v2::receiveDownloadFailed);
    connect(&m_Downloader, &vexalPP_VexalServer_Downloader::publishDownloadFailed, this,
            &VexalPP_VexalServerManager::fileFailed);
    connect(&m_Downloader, &vexalPP_VexalServer_Downloader::publishDownloadFinished_New, dm,
            &vexalpp_vexalserver_dataminer_v2::receiveDownloadFinishedSignal);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::publishFilesDownloaded, this,
            &VexalPP_VexalServerManager::getCurrentDownloadList);
    connect(this, &VexalPP_VexalServerManager::publishAbortDownload, &m_Downloader,
            &vexalPP_VexalServer_Downloader::getAbortRequest);
    // The log messages of all four helpers pass through one slot of this object, so those from the
    // worker threads are published from the GUI thread as well.
    connect(cm, &vexalpp_vexalServer_connectionManager::writeDebugMessage, this,
            &VexalPP_VexalServerManager::getAndForwardLogMessage);
    connect(dm, &vexalpp_vexalserver_dataminer_v2::writeDebugMessage, this,
            &VexalPP_VexalServerManager::getAndForwardLogMessage);
    connect(&m_DataReader, &vexalPP_VexalServer_DataReader::writeDebugMessage, this,
            &VexalPP_VexalServerManager::getAndForwardLogMessage);
    connect(&m_Downloader, &vexalPP_VexalServer_Downloader::writeDebugMessage, this,
            &VexalPP_VexalServerManager::getAndForwardLogMessage);
}

VexalPP_VexalServerManager::~VexalPP_VexalServerManager()
{
    // The worker threads are stopped and waited for before their objects go; the client
    // closes its sockets in its own thread first.
    QMetaObject::invokeMethod(&m_DataMiner, [this] { m_DataMiner.closeAll(); }, Qt::BlockingQueuedConnection);
    // closeAll has to come before this, since it needs the event loop that quit ends; a blocking
    // call made afterwards would not return. Both threads are told to stop before either is waited
    // for, so they wind down side by side.
    m_DataMinerThread.quit();
    m_DataReaderThread.quit();
    m_DataMinerThread.wait();
    m_DataReaderThread.wait();
    qDeleteAll(m_ProjectQueue);
}

// Returns only when the client has taken its limits, so they hold for whatever is asked next. The
// call waits behind the work the client's thread is doing, and it would deadlock if made from that
// thread.
void VexalPP_VexalServerManager::setLimits(const ServerLineProtocol::SLimits& server, const SDownloadLimits& downloads)
{
    QMetaObject::invokeMethod(&m_DataMiner, [this, server] { m_DataMiner.setLimits(server); },
                              Qt::BlockingQueuedConnection);
    m_Downloader.setLimits(downloads);
}

VexalServerConnectionDialog* VexalPP_VexalServerManager::dialog() const
{
    // The constructor puts no other type into the pointer, so the static cast holds. The pointer
    // is typed as QWidget because that is what the viewer is given.
    return static_cast<VexalServerConnectionDialog*>(m_ConnectionDialog.data());
}

// Both source setters are empty: a project is chosen in the dialog or by a queued request, not by
// a definition text.
void VexalPP_VexalServerManager::setSourceDefinition(QString) {}

void VexalPP_VexalServerManager::setSourceDefinitionList(QStringList) {}

void VexalPP_VexalServerManager::requestUI(QString a_locale)
{
    // The texts are loaded before the dialog is handed over, so the viewer receives it in the
    // requested language.
    dialog()->loadTranslations(a_locale);
    emit publishGUIInterface(m_ConnectionDialog);
}

void VexalPP_VexalServerManager::requestPoints(sGenericCustomMessageIn* a_message)
{
    emit publishPointsRequestRB(a_message);   // the client owns it from here
}

// The size must not be negative: the cast would turn -1 into 18446744073709551615.
void VexalPP_VexalServerManager::setMaxPortionSize(qint64 a_PortionSize)
{
    emit publishMaxPortionSize(quint64(a_PortionSize));
}

// Takes ownership of the message and deletes it at the end, also when its type is not handled
// here, so the sender must not touch it afterwards. RequestType decides which structure the
// pointer is cast to and has to match the real one.
void VexalPP_VexalServerManager::receiveCustomMessage(sGenericCustomMessageIn* a_Message)
{
    if (a_Message && a_Message->RequestType == SetVexalServerCacheDirectory) {
        const QString dir = static_cast<sSetVexalServerCacheDirectory_In*>(a_Message)->cacheDirectory;
        // Downloader and reader must hold the same directory. The downloader lives in this thread
        // and can be called directly.
        m_Downloader.getTargetDirectoryLocation(dir);
        emit publishReaderTargetDirectory(dir);   // queued into the reader's thread
    } else if (a_Message && a_Message->RequestType == AbortDownloads) {
        // File lists still asked for would start downloads after the abort.
        QMetaObject::invokeMethod(&m_DataMiner, &vexalpp_vexalserver_dataminer_v2::abortFileLists, Qt::QueuedConnection);
        emit publishAbortDownload();
    }
    delete a_Message;
}

void VexalPP_VexalServerManager::getExitDialogMessage(QString, int a_Status)
{
    auto* r = new sPublishDLLUIExitStatus_Out;
    r->status = a_Status;
    emit publishCustomMessage(r);
}

void VexalPP_VexalServerManager::getAndForwardLogMessage(QString a_Message)
{
    emit publishLogMessage(a_Message);
}

// Serves two sources: the dialog's choice, and getProjectBBoxForMW for a stored connection. The
// viewer therefore gets the same message in both cases, with the box as ready-made text.
void VexalPP_VexalServerManager::getConnectionSettingsForPM(QString a_ConnectionId, QString a_Host, QString a_Port,
                                                            QString a_User, QString a_Passwd, QString a_ProjectId,
                                                            QString a_ConnectionName, QString a_projectBBox,
                                                            int OVIndex)
{
    auto* r = new sPublishProjectConnectionDetails_Out;
    r->ConnectionId = a_ConnectionId;
    r->HostName = a_Host;
    r->Port = a_Port;
    r->Username = a_User;
    r->Password = a_Passwd;
    r->ProjectId = a_ProjectId;
    r->ConnectionName = a_ConnectionName;
    r->ProjectBBox = a_projectBBox;
    r->OVIndex = OVIndex;
    emit publishCustomMessage(r);
}

void VexalPP_VexalServerManager::getCurrentFileName(QString a_Name)
{
    // Progress signals carry only a percentage, so the name is kept for them. One name is enough
    // because the downloader runs one list at a time.
    m_CurrentDownloadName = a_Name;
    auto* r = new sPublishFileDownoloadBegin_Out;
    r->FileName = a_Name;
    emit publishCustomMessage(r);
}

void VexalPP_VexalServerManager::getCurrentProcessProgress(quint32 a_Progress)
{
    auto* r = new sPublishDownloadProgress_Out;
    r->FileName = m_CurrentDownloadName;
    r->Progress = qint32(a_Progress);
    emit publishCustomMessage(r);
}

// Ends one download for the viewer. The collected failures go out before the end message, so the
// reasons are known when the end arrives: with three files asked for and one failed, the viewer
// first gets one reason, then the end with the files that are there.
void VexalPP_VexalServerManager::getCurrentDownloadList(QString a_FileName, QStringList a_Files)
{
    // An abort drops every waiting list, so the reasons gathered for any of them are void, and no
    // failure is published for the abort itself.
    if (a_FileName == "aborting")
        m_FileFailures.clear();
    // Taking the entry out lets a later download of the same name start without old reasons.
    const QStringList failures = m_FileFailures.take(a_FileName);
    if (!failures.isEmpty())
        publishFailure(a_FileName, failures);
    auto* r = new sPublishFileDownloadEnd_Out;
    r->FileName = a_FileName;
    r->contentFiles = a_Files;
    emit publishCustomMessage(r);
}

void VexalPP_VexalServerManager::getLoadRanges(QString a_ConnectionId, QStringList a_Ranges)
{
    qDebug() << "ranges = ";
    for (const QString& range : a_Ranges)
        qDebug() << range;
    auto* r = new sPublishProjectRanges_Out;
    r->ConnectionId = a_ConnectionId;
    r->loadRanges = a_Ranges;
    emit publishCustomMessage(r);
}

void VexalPP_VexalServerManager::forwardDialogConnectionRequest(QString host, QString port, QString user,
                                                                QString password, QString name)
{
    // The id lets the dialog recognise the answers to its own login among those for stored
    // connections, which use the same manager.
    dialog()->setPendingConnection(m_ConnectionManager.initiateConnection(host, port, user, password, name));
}

// Appends a request and starts it only if it is alone. With three requests in a row the first
// starts at once, and the other two wait until the one before them is answered or dropped. The
// head stays in the queue while it is being worked on, which is what makes the size test valid.
void VexalPP_VexalServerManager::getAndForwardInitiateConnectionFromMW(QString a_Host, QString a_Port,
                                                                       QString a_UserName, QString a_Passwd,
                                                                       QString a_ConnectionName, QString a_projName,
                                                                       QString a_OvNr)
{
    emit publishLogMessage("VexalPP_VexalServerManager : getAndForwardInitiateConnectionFromMW");
    auto* r = new sProjectRequest;
    r->Host = a_Host;
    r->Port = a_Port;
    r->User = a_UserName;
    r->Password = a_Passwd;
    r->ConnectionName = a_ConnectionName;
    r->ProjectName = a_projName;
    r->OverviewNr = a_OvNr;
    m_ProjectQueue.append(r);
    if (m_ProjectQueue.size() == 1)
        initiateNextProjectFromQueue();
}

// Starts the head without waiting for its result. A login that is already known is reused and goes
// straight to the project lookup; otherwise m_AwaitedLogin remembers whose project list has to
// arrive.
void VexalPP_VexalServerManager::initiateNextProjectFromQueue()
{
    if (m_ProjectQueue.isEmpty())
        return;
    sProjectRequest* head = m_ProjectQueue.first();
    for (const sKnownConnection& known : std::as_const(m_KnownConnections))
        if (known.sameLogin(*head)) {
            forwardConnectionIfProjectIsOnList();
            return;
        }
    emit publishLogMessage("VexalPP_VexalServerManager : initiateNextProjectFromQueue");
    m_AwaitedLogin = m_ConnectionManager.initiateConnection(head->Host, head->Port, head->User, head->Password, QString());
    // No id means that no login was started and no answer will come, so the head must be dropped
    // here or the queue would stand still. dropHead deletes head and calls this method again for
    // the next one.
    if (m_AwaitedLogin.isEmpty())
        dropHead(QStringLiteral("host %1 not resolved").arg(head->Host));
}

void VexalPP_VexalServerManager::getProjectsListForMW(QString connectionId, QStringList projects)
{
    if (m_ProjectQueue.isEmpty() || m_AwaitedLogin.isEmpty() || connectionId != m_AwaitedLogin)
        return;   // a list for another login (the dialog's)
    // Cleared before the lookup, because the lookup can drop the head and start the next login,
    // which sets this field anew. It also keeps a second list for the same login from being taken.
    m_AwaitedLogin.clear();
    sProjectRequest* head = m_ProjectQueue.first();
    // The id is set before the copy below, which takes only the login part of the request.
    // connectionClosed later finds the known entry by this id.
    head->ConnectionId = connectionId;
    sKnownConnection known;
    static_cast<sConnectionDetails&>(known) = *head;
    known.Projects = projects;
    m_KnownConnections.append(known);
    forwardConnectionIfProjectIsOnList();
}

// Looks up the head's project in the list of its login and asks for its box. The queue must not be
// empty; both callers see to that. A missing name or project drops the head, so the queue moves on
// in those cases too.
void VexalPP_VexalServerManager::forwardConnectionIfProjectIsOnList()
{
    sProjectRequest* head = m_ProjectQueue.first();
    const sKnownConnection* known = nullptr;
    for (const sKnownConnection& k : std::as_const(m_KnownConnections))
        if (k.sameLogin(*head)) {
            known = &k;
            break;
        }
    if (!known)
        return;
    if (head->ProjectName.isEmpty()) {
        dropHead("no project name");
        return;
    }
    for (const QString& entry : known->Projects) {
        // The colon makes the whole id match: "north" finds an entry that begins with "North:" but
        // not one that begins with "Northeast:". The first match is taken, and ProjectName then
        // becomes "North".
        if (!entry.startsWith(head->ProjectName + ":", Qt::CaseInsensitive))
            continue;
        head->ConnectionId = known->ConnectionId;
        // The server's own spelling of the id: the name matched regardless of letter case.
        head->ProjectName = entry.section(':', 0, 0);
        auto* query = new sTarselQueryStructure;
        query->ConnectionId = known->ConnectionId;
        query->QueryType = QueryProjectBox;
        query->Parameter = head->ProjectName;
        query->Origin = QueryOrigin::Provider;
        // The query and the awaited id get the same number: at a counter of 7 the query carries 7
        // and the next one will carry 8. Zero stands for no request awaited, so it must not be
        // handed out as an id.
        query->RequestId = m_AwaitedBoxRequest = m_NextRequestId++;
        // The query belongs to this lambda, which deletes it in the client's thread right after
        // the call; the client may use it only until it returns.
        QMetaObject::invokeMethod(&m_DataMiner, [this, query] {
            m_DataMiner.getCurrentProjectBoundBox(query);
            delete query;
        }, Qt::QueuedConnection);
        return;
    }
    dropHead(QStringLiteral("project %1 is not on the server").arg(head->ProjectName));
}

// Completes the head once its box is here. An answer with another id belongs to a request that is
// no longer waited for and is ignored.
void VexalPP_VexalServerManager::getProjectBBoxForMW(quint64 requestId, QString connectionId, SDoubleBBox box)
{
    if (m_ProjectQueue.isEmpty() || requestId != m_AwaitedBoxRequest)
        return;
    m_AwaitedBoxRequest = 0;
    // A copy, since the messages below run the viewer's handlers, which may change the queue.
    const sProjectRequest head = *m_ProjectQueue.first();
    // Three fixed decimals and "#" between the values: an X range from 0 to 10.5 begins the text
    // as 0.000#10.500, followed by the Y and Z pairs.
    const auto f = [](double v) { return QString::number(v, 'f', 3); };
    const QString text = QStringList{f(box.m_XMin), f(box.m_XMax), f(box.m_YMin), f(box.m_YMax), f(box.m_ZMin),
                                     f(box.m_ZMax)}.join('#');
    // An overview number that is not a whole number becomes 0.
    getConnectionSettingsForPM(connectionId, head.Host, head.Port, head.User, head.Password, head.ProjectName,
                               head.ConnectionName, text, head.OverviewNr.toInt());
    getExitDialogMessage(connectionId, 1);
    // The head leaves only after its messages are out. A request that the viewer adds in reply to
    // them finds the queue occupied and just waits, and the call below then starts it in its turn.
    delete m_ProjectQueue.takeFirst();
    initiateNextProjectFromQueue();
}

void VexalPP_VexalServerManager::publishFailure(const QString& fileName, const QStringList& messages)
{
    auto* r = new sPublishFailure_Out;
    r->FileName = fileName;
    r->Messages = messages;
    emit publishCustomMessage(r);
}

// Collects one reason under the name of its download until getCurrentDownloadList takes them all.
// A path ending in a1.las with the reason "stalled" gives "a1.las: stalled"; a URL whose path ends
// in a slash has no file name and is shown whole.
void VexalPP_VexalServerManager::fileFailed(QString a_FileName, QString a_Url, QString a_Reason)
{
    const QString name = QUrl(a_Url).fileName();
    m_FileFailures[a_FileName] << QStringLiteral("%1: %2").arg(name.isEmpty() ? a_Url : name, a_Reason);
}

// Without a file list nothing reaches the downloader, so no finish would come from there. The
// download is ended here through the usual path, with its reason and no files.
void VexalPP_VexalServerManager::fileListFailed(QString a_FileName, QString a_Message)
{
    m_FileFailures[a_FileName] << a_Message;
    getCurrentDownloadList(a_FileName, QStringList());
}

void VexalPP_VexalServerManager::requestFailed(quint64 requestId, QString, QString message)
{
    if (m_ProjectQueue.isEmpty() || requestId != m_AwaitedBoxRequest)
        return;
    // Reset before dropHead, which may send the next box query at once and store its id here.
    m_AwaitedBoxRequest = 0;
    dropHead(message);
}

// Forgets the login and tells the viewer. The loop runs backwards because a removal shifts only
// the entries behind it, which have been looked at already.
void VexalPP_VexalServerManager::connectionClosed(QString connectionId, QString reason)
{
    // A later request for the same login logs in again.
    for (qsizetype i = m_KnownConnections.size() - 1; i >= 0; --i)
        if (m_KnownConnections[i].ConnectionId == connectionId)
            m_KnownConnections.remove(i);
    // The viewer marks its connection of that id (it knows no other) and says why.
    auto* r = new sPublishConnectionLost_Out;
    r->ConnectionId = connectionId;
    r->Reason = reason;
    emit publishCustomMessage(r);
}

// Acts only on the login the queue is waiting for; a failed login of the dialog passes by. The
// field is cleared first, since dropHead may start the next login and store its id there.
void VexalPP_VexalServerManager::queuedConnectionFailed(QString connectionId, QString message)
{
    if (!m_AwaitedLogin.isEmpty() && connectionId == m_AwaitedLogin) {
        m_AwaitedLogin.clear();
        dropHead(message);
    }
}

// Gives up the head: logs it, tells the viewer why, and starts the next request. An empty queue is
// left alone. The request is deleted only after both texts are built from it, and neither text
// contains the password.
void VexalPP_VexalServerManager::dropHead(const QString& reason)
{
    if (m_ProjectQueue.isEmpty())
        return;
    sProjectRequest* head = m_ProjectQueue.takeFirst();
    emit publishLogMessage(QStringLiteral("VexalPP_VexalServerManager : stored connection %1 to %2 not opened: %3")
                               .arg(head->ConnectionName, head->Host, reason));
    publishFailure(QString(), {tr("The server connection %1 (%2:%3) was not opened: %4")
                                   .arg(head->ConnectionName, head->Host, head->Port, reason)});
    delete head;
    initiateNextProjectFromQueue();
}

// Removes the head without a message and, unlike dropHead, without starting the next request.
void VexalPP_VexalServerManager::removeNextConnectionFromQueue()
{
    if (!m_ProjectQueue.isEmpty())
        delete m_ProjectQueue.takeFirst();
}
