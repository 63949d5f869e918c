#pragma once
// The viewer's side of the server plug-in: loads the VexalPP_VexalServer library by full path
// from the application directory the first time a server feature is used, creates its
// provider and wires it by signature; shows the plug-in's connection dialog; turns download
// requests (a connection and an area) and aborts into request records; turns the plug-in's
// response records into signals for the main window and the project panel; and writes, for
// every finished download, the list of its files (".prehdr") from which its cache is built.
// What failed (files not stored, a file list not had, a stored connection not opened) is
// named on the status line, a download's failures with its end.
// When the plug-in cannot be loaded, each request that needs it says so on the status line
// (publishStatusMessage) and does nothing else. The plug-in stays loaded until the process
// ends; its provider, with its threads, goes with this manager. GUI thread only.
#include "Common/BaseClass.h"
#include "Server/IServerAreaRequests.h"

#include <QIcon>
#include <QLibrary>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class QAction;
class VexalServerConnectionInfos;
class QWidget;
class cGenericPointsProvider;
struct sGenericCustomMessageIn;
struct sGenericCustomMessageOut;
struct cPointProvider_GenericReponse;

class VexalServerManager : public QObject, public IServerAreaRequests {
    Q_OBJECT
public:
    // cacheDir: the cache root (downloads go to its "/VexalServerCache/Downloaded/").
    // libraryPath: the plug-in without suffix; by default "VexalPP_VexalServer" in the
    // application directory.
    VexalServerManager(QString cacheDir, QString langID, QObject* parent = nullptr, QString libraryPath = QString());
    ~VexalServerManager() override;

    // The action "Define download range"; its triggered() is forwarded as
    // publishRequestAreaFunctionTrigger().
    QAction* createDefineDownloadRangeAction(const QIcon& icon);
    // Starts a download of `bbox` (world coordinates) from a connection: the cache directory,
    // then the area, go to the plug-in. Nothing without a provider.
    void emitSetRequestArea(const QString& connName, const SDoubleBBox& bbox, const QString& connectionID,
                            const QString& projID, const QString& ovNr) override;
    void LoadAndConnect();
    // The project's connections, whose downloading state ends with every download's end.
    void setConnectionList(VexalServerConnectionInfos* list) { m_Connections = list; }
    bool isLoaded() const { return m_isDllLoaded; }
    bool hasProvider() const { return m_VexalPointsProvider != nullptr; }
    QString cacheDirectory() const { return m_CacheDirectory; }
    // The dialog the plug-in handed over last (null before).
    QWidget* pluginDialog() const { return m_dllUI.data(); }

    // Writes the download list of `fileName` (a plain name) into the download folder; 0 when
    // the list is empty (nothing written). Throws std::runtime_error naming the file when the
    // name is not plain or the file cannot be written.
    int prepareTarselData(QString a_fileName, QStringList a_contentFiles);

signals:
    void setResponseSize(qint64);
    void requestData(sGenericCustomMessageIn*);
    void publishCacheDirectoryPath(sGenericCustomMessageIn*);
    void publishAbort(sGenericCustomMessageIn*);
    void forwardInitiateConnectionFromMW(QString, QString, QString, QString, QString, QString, QString);

    void publishRequestAreaFunctionTrigger();
    void startedCacheDisplayRequest(QString fileName);
    void progresCacheDisplayRequest(QString fileName, int percent);
    // The download ended without a file written: its row says so, with the reason.
    void failedCacheDisplayRequest(QString fileName, QString reason);
    void publishCacheDisplayRequest(QString fileName);
    void publishStatusMessage(QString info, MessageLevel lv);
    void publish_QS_UI_ExitStatus(int status);
    void publish_QS_ConnectionSettings(QString connectionId, QString host, QString port, QString user, QString pwd,
                                       QString projId, QString connectionName, QString projectBBox, int ovIndex);
    void publish_QS_LoadRanges(QString connectionId, QStringList ranges);
    // A connection of the plug-in closed; `reason` in full.
    void serverConnectionLost(QString connectionId, QString reason);
    // The downloading state of the connection list ended (an aborted download, one without
    // data, or one whose list could not be written).
    void downloadingEnded();

public slots:
    void set_QS_RequestUI();
    void getAndForwardInitiateConnectionFromMW(QString host, QString port, QString usr, QString pwd, QString name,
                                               QString projName, QString ovNr);
    void emitAbortRequest();
    void showNewUi(QSharedPointer<QWidget> a_Widget);
    void logMessage(QString a_message);
    void getLibUpdate(QString a_update);
    void collectCustomResponses(sGenericCustomMessageOut* a_Response);
    // Points portions of the plug-in's file reader. Server data reach the viewer as
    // downloaded files only, so a portion is released unread (the receiver owns it).
    void collectPoints(cPointProvider_GenericReponse* a_Response);

private slots:
    int loadVexalServerDLL();

private:
    bool loadLibrary();
    // The plug-in cannot serve: one debug line and the status message.
    void reportUnavailable(const QString& reason);
    void downloadEnded(const QString& fileName, const QStringList& files);

    bool m_isDllLoaded = false;
    QLibrary m_VexalClientLibrary;
    cGenericPointsProvider* m_VexalPointsProvider = nullptr;
    QSharedPointer<QWidget> m_dllUI;
    QString m_CacheDirectory;
    QString m_langID;
    QString m_LibraryPath;
    VexalServerConnectionInfos* m_Connections = nullptr;
    QMap<QString, QStringList> m_PendingFailures;   // by download, until its end

public:
    QAction* ActionDefineDownloadRange = nullptr;
};
