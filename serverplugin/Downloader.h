#pragma once
// Fetches the point files of a download over HTTP into the viewer's server cache, one at a
// time. A file whose URL ends in N is stored at T/P/N' (T the target directory): N' is N
// with its stem marked by the serving host and port, so two servers that publish files of
// one name never share a copy, and P is the first four characters of N'; the layout stays
// the point cache's. Files already there count as downloaded. Only plain names that stay
// below the target are stored, only from http or https URLs. A body is streamed into a
// temporary beside its file as it arrives and renamed over it on success; a failed file
// (network or HTTP error, redirect, conflicting lengths, too large, stalled, too slow) is
// reported with its reason and never stored. Lists that arrive while a download runs wait
// for their turn; each ends with its own record. An abort cancels the file in flight, drops
// every waiting list and ends as "aborting". GUI thread (the thread that created it).
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkReply;

// Limits of one file's transfer. The defaults suit real surveys; tests shorten them.
struct SDownloadLimits {
    qint64 maxFileBytes = qint64(8) << 30;   // a body past this is refused
    int inactivityMs = 60000;                // no byte for this long: stalled
    int transferMs = 4 * 3600 * 1000;        // a whole file, start to end
};

class vexalPP_VexalServer_DownloaderWorker : public QObject {
    Q_OBJECT
public:
    explicit vexalPP_VexalServer_DownloaderWorker(QObject* parent = nullptr);
    ~vexalPP_VexalServer_DownloaderWorker() override;

    // The local path of a URL under targetDir, or an empty text when its last path segment
    // is not a plain file name.
    static QString localPath(const QUrl& url, const QString& targetDir);
    // The name the file of that URL is stored under (N'), or an empty text.
    static QString localName(const QUrl& url);

    void setLimits(const SDownloadLimits& limits) { m_Limits = limits; }
    // Cancels the transfer in flight: nothing is stored and nothing is reported for it.
    void cancel();
    // The id that the report of the file asked for last carries (fileDownloadFinished's
    // threadId); after forgetTransfer no pending report matches it.
    int transferId() const { return m_Sequence; }
    void forgetTransfer() { ++m_Sequence; }

signals:
    // ok: the file is in the cache (stored now or before); otherwise reason says why not.
    // threadId: the transfer's id (transferId()).
    void fileDownloadFinished(QString url, int threadId, bool ok, QString reason);
    void publishDownloadProgress(QString localPath, quint32 percent);
    void writeDebugMessage(QString);

public slots:
    void setInternalThreadNum(int);
    void getUrlForDownload(QString url, QString targetDir);
    void setProgressReporting(bool on) { m_ProgressReporting = on; }

private:
    struct STransfer;
    void finishLater(const QString& url, bool ok, const QString& reason);
    void onMetaData(STransfer& t);
    void onBytes(STransfer& t);
    void onFinished(STransfer& t);
    void fail(STransfer& t, const QString& reason);
    void end(bool ok, const QString& reason);

    std::unique_ptr<STransfer> m_Transfer;   // the one file in flight
    int m_Sequence = 0;
    bool m_ProgressReporting = false;
    SDownloadLimits m_Limits;
    QNetworkAccessManager m_Manager;
};

class vexalPP_VexalServer_Downloader : public QObject {
    Q_OBJECT
public:
    explicit vexalPP_VexalServer_Downloader(QObject* parent = nullptr);

    QString targetDirectory() const { return m_TargetDir; }
    void setLimits(const SDownloadLimits& limits) { m_Worker.setLimits(limits); }
    bool isBusy() const { return !m_Batches.isEmpty(); }

signals:
    void requestForDataUrls(bool);
    void publishDownloadFinished(QString outputName);
    void publishCurrentOVDownloadProgres(quint32 percent);
    void publishDownloadStatusUpdate(QString);
    void publishCurrentFileDownloadProgress(QString localPath, quint32 percent);
    void publishDownloadStarted(QString outputName);
    void publishDownloadFinished_New(QString outputName, quint32 requested, quint32 finished, bool endOfData);
    // A file of the batch that was not stored, and why; it is not among the download's files.
    void publishDownloadFailed(QString outputName, QString url, QString reason);
    void writeDebugMessage(QString);

public slots:
    void getTargetDirectoryLocation(QString dir);
    void getListOfFilesToDownload(QStringList urls, bool endOfData, QString outputName);
    void getDownloadFinishTrigger(QString url, int transferId, bool ok, QString reason);
    void getAbortRequest();

private slots:
    void emitWriteDebugMessage(QString text) { emit writeDebugMessage(text); }

private:
    struct SBatch {
        QString name;
        QStringList queue;      // URLs not yet started
        QString current;        // the URL in flight
        bool endOfData = false;
        qint64 requested = 0;
        int finished = 0;
        bool started = false;
    };
    void startBatch();
    void startNext(SBatch& batch);

    QQueue<SBatch> m_Batches;   // the head runs; the others wait
    vexalPP_VexalServer_DownloaderWorker m_Worker;
    QString m_TargetDir;
};
