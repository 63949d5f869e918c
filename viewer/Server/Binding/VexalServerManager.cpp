/*
 * Exchanges requests and responses with the server plug-in through Qt signals that carry
 * heap-allocated records. Asking for the dialog or forwarding a connection loads the library on
 * demand, while area requests and aborts do nothing until a provider exists. Responses enter
 * through collectCustomResponses, which owns each record and passes its contents on as typed
 * signals. Failure messages are gathered by file name and told when that download's end arrives.
 * Only downloads that are aborted or leave no list end the downloading state here; a successful
 * one goes on to publishCacheDisplayRequest.
 */
#include "Server/Binding/VexalServerManager.h"

#include "Common/ErrorText.h"
#include "PointProviders/VexalPP_Generic/cGenericPointsProvider.h"
#include "PointsInternal/ServerDownloadList.h"
#include "Server/VexalServerConnectionInfos.h"
#include "Settings/ViewerState.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QWidget>

// The download folder is only named here, with a closing slash: a cacheDir of "cache" gives
// "cache/VexalServerCache/Downloaded/". emitSetRequestArea creates it.
VexalServerManager::VexalServerManager(QString cacheDir, QString langID, QObject* parent, QString libraryPath)
    : QObject(parent)
    , m_CacheDirectory(cacheDir + "/VexalServerCache/Downloaded/")
    , m_langID(std::move(langID))
    , m_LibraryPath(libraryPath.isEmpty() ? QCoreApplication::applicationDirPath() + "/VexalPP_VexalServer"
                                          : std::move(libraryPath))
{
}

VexalServerManager::~VexalServerManager()
{
    // The provider stops its worker threads and waits for them; the library itself is
    // never unloaded, as deferred deletions of its objects may still run its code.
    m_dllUI.reset();
    // The manager owns the provider and deletes it by hand, after letting go of the dialog that
    // came from it.
    delete m_VexalPointsProvider;
    m_VexalPointsProvider = nullptr;
}

QAction* VexalServerManager::createDefineDownloadRangeAction(const QIcon& icon)
{
    // The action is a child of this manager and is deleted with it. The member points to the
    // action made last.
    ActionDefineDownloadRange = new QAction(icon, tr("Define download range"), this);
    connect(ActionDefineDownloadRange, &QAction::triggered, this, &VexalServerManager::publishRequestAreaFunctionTrigger);
    return ActionDefineDownloadRange;
}

bool VexalServerManager::loadLibrary()
{
    // Loaded by its full path only: never from the library search path or the working
    // directory.
    m_VexalClientLibrary.setFileName(m_LibraryPath);
    // A failed load leaves m_isDllLoaded false, so the next request that needs the plug-in tries
    // again.
    if (!m_VexalClientLibrary.load()) {
        reportUnavailable(m_VexalClientLibrary.errorString());
        return false;
    }
    // Set before a provider exists. The library can be loaded while m_VexalPointsProvider is still
    // null, which is why callers test the pointer separately.
    m_isDllLoaded = true;
    return true;
}

int VexalServerManager::loadVexalServerDLL()
{
    // With the library in place only the dialog is asked for again. A result of 1 means that the
    // library is loaded, not that a provider was made.
    if (m_isDllLoaded) {
        if (m_VexalPointsProvider)
            m_VexalPointsProvider->requestUI(appstate.usedLocale);
        return 1;
    }
    if (!loadLibrary())
        return 0;
    LoadAndConnect();
    // This method and set_QS_RequestUI call each other. m_isDllLoaded is true by now, so the call
    // goes on to the provider instead of coming back here.
    set_QS_RequestUI();
    return 1;
}

void VexalServerManager::LoadAndConnect()
{
    // The cast is unchecked: the exported function must have exactly the signature of
    // createPointProvider.
    auto factory = reinterpret_cast<createPointProvider>(m_VexalClientLibrary.resolve("getVexalPointProvider"));
    if (!factory) {
        reportUnavailable(tr("%1 has no getVexalPointProvider").arg(m_VexalClientLibrary.fileName()));
        return;
    }
    // Assigned without a look at an earlier provider, so this method is meant to run once, right
    // after loadLibrary has succeeded.
    m_VexalPointsProvider = factory(appstate.usedLocale, nullptr);
    cGenericPointsProvider* p = m_VexalPointsProvider;
    // By signature: the plug-in carries its own copy of the interface's meta-object.
    connect(p, SIGNAL(publishGUIInterface(QSharedPointer<QWidget>)), this, SLOT(showNewUi(QSharedPointer<QWidget>)));
    // Connections by string are matched at run time. A signal or slot renamed on one side still
    // compiles; connect then only prints a warning and the messages stop arriving.
    connect(p, SIGNAL(publishStatusUpdate(QString)), this, SLOT(getLibUpdate(QString)));
    connect(p, SIGNAL(publishLogMessage(QString)), this, SLOT(logMessage(QString)));
    connect(p, SIGNAL(publishCustomMessage(sGenericCustomMessageOut*)), this,
            SLOT(collectCustomResponses(sGenericCustomMessageOut*)));
    // Area requests have a slot of their own, requestPoints, while the cache directory and aborts
    // both go to receiveCustomMessage.
    connect(this, SIGNAL(requestData(sGenericCustomMessageIn*)), p, SLOT(requestPoints(sGenericCustomMessageIn*)));
    connect(this, SIGNAL(setResponseSize(qint64)), p, SLOT(setMaxPortionSize(qint64)));
    connect(this, SIGNAL(publishCacheDirectoryPath(sGenericCustomMessageIn*)), p,
            SLOT(receiveCustomMessage(sGenericCustomMessageIn*)));
    connect(this, SIGNAL(forwardInitiateConnectionFromMW(QString, QString, QString, QString, QString, QString, QString)),
            p, SLOT(getAndForwardInitiateConnectionFromMW(QString, QString, QString, QString, QString, QString, QString)));
    connect(this, SIGNAL(publishAbort(sGenericCustomMessageIn*)), p, SLOT(receiveCustomMessage(sGenericCustomMessageIn*)));
    connect(p, SIGNAL(publishPoints(cPointProvider_GenericReponse*)), this,
            SLOT(collectPoints(cPointProvider_GenericReponse*)));
    // Has to follow the connections above: emitted earlier, the limit would reach no slot.
    emit setResponseSize(500000);
}

void VexalServerManager::reportUnavailable(const QString& reason)
{
    qDebug().noquote() << "VexalServerManager :" << reason;
    emit publishStatusMessage(tr("The server plug-in is not available, server connections cannot be used: %1").arg(reason),
                              mlError);
}

void VexalServerManager::set_QS_RequestUI()
{
    // loadVexalServerDLL calls this method again once the library is loaded, so the dialog has
    // already been requested when it returns.
    if (!m_isDllLoaded) {
        loadVexalServerDLL();
        return;
    }
    // The old dialog is closed before another is requested; its pointer is kept until showNewUi
    // replaces it.
    if (m_dllUI)
        m_dllUI->close();
    if (m_VexalPointsProvider)
        m_VexalPointsProvider->requestUI(appstate.usedLocale);
}

void VexalServerManager::getAndForwardInitiateConnectionFromMW(QString host, QString port, QString usr, QString pwd,
                                                               QString name, QString projName, QString ovNr)
{
    // Loads the library without going through loadVexalServerDLL, so forwarding a connection does
    // not also request the dialog.
    if (!m_isDllLoaded) {
        if (!loadLibrary())
            return;
        LoadAndConnect();
    }
    emit forwardInitiateConnectionFromMW(host, port, usr, pwd, name, projName, ovNr);
}

void VexalServerManager::emitSetRequestArea(const QString& connName, const SDoubleBBox& bbox,
                                            const QString& connectionID, const QString& projID, const QString& ovNr)
{
    // The plug-in releases the records it receives; without it none is made.
    if (!m_VexalPointsProvider)
        return;
    // The folder goes out ahead of the area, so the plug-in has been told where to store files by
    // the time a download is requested. The folder itself is created before its path is sent.
    auto* dir = new sSetVexalServerCacheDirectory_In;
    dir->cacheDirectory = m_CacheDirectory;
    QDir().mkpath(m_CacheDirectory);
    emit publishCacheDirectoryPath(dir);
    auto* area = new sSetDownloadAreaDefinition_In;
    area->cloudPMName = connName;
    // The order is minimum X, minimum Y, maximum X, maximum Y; no heights are passed.
    area->a_DownloadArea = {bbox.m_XMin, bbox.m_YMin, bbox.m_XMax, bbox.m_YMax};
    area->projectID = projID;
    area->connectionID = connectionID;
    // toInt gives 0 for text that is empty or not a number.
    area->overviewNr = ovNr.toInt();
    emit requestData(area);
}

void VexalServerManager::emitAbortRequest()
{
    if (!m_VexalPointsProvider)
        return;
    // The record carries just its type, and the receiver takes it over as with the area records.
    emit publishAbort(new sGenericCustomMessageIn(AbortDownloads));
}

void VexalServerManager::showNewUi(QSharedPointer<QWidget> a_Widget)
{
    // Taking the new pointer drops this manager's hold on the previous dialog; a null pointer
    // simply clears it.
    m_dllUI = a_Widget;
    if (m_dllUI)
        m_dllUI->show();
}

void VexalServerManager::logMessage(QString a_message)
{
    qDebug() << a_message;
}

void VexalServerManager::getLibUpdate(QString) {}

int VexalServerManager::prepareTarselData(QString a_fileName, QStringList a_contentFiles)
{
    // The 0 tells downloadEnded that no file arrived. A failed write is reported by an exception
    // instead, so the two cases stay apart.
    if (a_contentFiles.isEmpty())
        return 0;
    ServerDownloadList::write(ServerDownloadList::listPath(m_CacheDirectory, a_fileName), a_contentFiles);
    return 1;
}

namespace {

// The failures of one download, for the status line: the first few, then how many more.
QString failuresText(const QStringList& failures)
{
    // Seven failures give the first five joined by "; " and then " (and 2 more)"; mid copes with
    // shorter lists.
    constexpr int kShown = 5;
    QString text = failures.mid(0, kShown).join("; ");
    if (failures.size() > kShown)
        text += VexalServerManager::tr(" (and %1 more)").arg(failures.size() - kShown);
    return text;
}

} // namespace

void VexalServerManager::downloadEnded(const QString& fileName, const QStringList& files)
{
    // Shared by the paths that leave nothing to build a cache from. The connection list may not
    // have been set, but the signal goes out either way.
    const auto endDownloading = [this] {
        if (m_Connections)
            m_Connections->SetDownloading(false);
        emit downloadingEnded();
    };
    // "aborting" is a reserved name, not a file: it drops the gathered failures of every download,
    // not of one.
    if (fileName == "aborting") {
        m_PendingFailures.clear();
        endDownloading();
        return;
    }
    // take also removes the entry, so a later download of the same name starts without old
    // failures. A name with none gives an empty list.
    const QStringList failures = m_PendingFailures.take(fileName);
    int written = 0;
    try {
        // Stays 0 only for an empty file list, since an exception leaves through the handler
        // below.
        written = prepareTarselData(fileName, files);
    } catch (const std::exception& e) {
        // No list, no download entry: the downloading state ends with the error shown.
        const QString why = tr("The server download %1 cannot be kept: %2").arg(fileName, userErrorText(e, fileName));
        emit publishStatusMessage(why, mlError);
        emit failedCacheDisplayRequest(fileName, why);
        endDownloading();
        return;
    }
    if (written) {
        // 100 % only once the files are known to be kept.
        emit progresCacheDisplayRequest(fileName, 100);
        if (failures.isEmpty())
            emit publishStatusMessage(tr("Server has returned %1 data files for %2").arg(files.size()).arg(fileName),
                                      mlInfo);
        else
            emit publishStatusMessage(tr("Server has returned %1 data files for %2; %3 failed: %4")
                                          .arg(files.size()).arg(fileName).arg(failures.size())
                                          .arg(failuresText(failures)),
                                      mlWarning);
        // Comes after the list has been written, because the cache is built from that list.
        // endDownloading is not called on this path.
        emit publishCacheDisplayRequest(fileName);
    } else {
        // No files and no failures is merely a warning, an empty result; with failures gathered it
        // becomes an error that names them.
        const QString why = failures.isEmpty()
                                ? tr("Server has returned NO DATA for %1").arg(fileName)
                                : tr("The server download %1 failed: %2").arg(fileName, failuresText(failures));
        emit publishStatusMessage(why, failures.isEmpty() ? mlWarning : mlError);
        emit failedCacheDisplayRequest(fileName, why);
        endDownloading();
    }
}

void VexalServerManager::collectPoints(cPointProvider_GenericReponse* a_Response)
{
    // Takes ownership first, so the portion is released on return whether or not it is logged;
    // null is harmless here.
    std::unique_ptr<cPointProvider_GenericReponse> owned(a_Response);
    if (a_Response && a_Response->isEndOfFile)
        qDebug().noquote() << "VexalServerManager : points of" << a_Response->dataSourceName
                           << "are taken from its downloaded files";
}

void VexalServerManager::collectCustomResponses(sGenericCustomMessageOut* a_Response)
{
    // The record is released when this method returns. The signals below therefore hand on its
    // fields by value, never the record itself.
    std::unique_ptr<sGenericCustomMessageOut> owned(a_Response);
    if (!a_Response)
        return;
    // The type selects the case and the dynamic_cast confirms the class; a record whose class does
    // not fit its type is dropped without a signal.
    switch (a_Response->ResponseType) {
    case PublishInitialAreaDefinitionRequest:
        // The same signal as the "Define download range" action sends, so both start the area
        // definition alike.
        emit publishRequestAreaFunctionTrigger();
        break;
    case PublishDLLUIExitStatus:
        if (auto* r = dynamic_cast<sPublishDLLUIExitStatus_Out*>(a_Response))
            emit publish_QS_UI_ExitStatus(r->status);
        break;
    case PublishProjectConnectionDetails:
        if (auto* r = dynamic_cast<sPublishProjectConnectionDetails_Out*>(a_Response))
            emit publish_QS_ConnectionSettings(r->ConnectionId, r->HostName, r->Port, r->Username, r->Password,
                                               r->ProjectId, r->ConnectionName, r->ProjectBBox, r->OVIndex);
        break;
    case PublishFileDownoloadBegin:
        if (auto* r = dynamic_cast<sPublishFileDownoloadBegin_Out*>(a_Response))
            emit startedCacheDisplayRequest(r->FileName);
        break;
    case PublishDownloadProgress:
        if (auto* r = dynamic_cast<sPublishDownloadProgress_Out*>(a_Response))
            emit progresCacheDisplayRequest(r->FileName, r->Progress);
        break;
    case PublishFileDownloadEnd:
        // Not passed straight on like the progress records: downloadEnded first has to write the
        // list and add the failures gathered under this name.
        if (auto* r = dynamic_cast<sPublishFileDownloadEnd_Out*>(a_Response))
            downloadEnded(r->FileName, r->contentFiles);
        break;
    case PublishLoadRanges:
        if (auto* r = dynamic_cast<sPublishProjectRanges_Out*>(a_Response))
            emit publish_QS_LoadRanges(r->ConnectionId, r->loadRanges);
        break;
    case PublishConnectionLost:
        if (auto* r = dynamic_cast<sPublishConnectionLost_Out*>(a_Response))
            emit serverConnectionLost(r->ConnectionId, r->Reason);
        break;
    case PublishFailure:
        if (auto* r = dynamic_cast<sPublishFailure_Out*>(a_Response)) {
            // A failure without a file name belongs to no download, so no end record would ever
            // bring it up; it is shown at once. Otherwise the messages are appended: two, then
            // three more, make five under that name.
            if (r->FileName.isEmpty())
                emit publishStatusMessage(failuresText(r->Messages), mlError);
            else
                m_PendingFailures[r->FileName] << r->Messages;   // told with the download's end
        }
        break;
    // Unknown types are ignored, though their record is still released.
    default:
        break;
    }
}
