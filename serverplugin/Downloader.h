#pragma once
// Fetches the point files of a download over HTTP into the viewer's server cache, one at a
// time: a file whose URL ends in N goes to T/P/N (T the target directory, P the first four
// characters of N's stem), so the layout is the point cache's. Files already there count as
// downloaded. Only plain names that stay below the target are stored, only from http or
// https URLs; each file is written to a temporary and renamed on success, and a failed file
// (network error, HTTP error, redirect) is logged and reported, never stored. An abort
// lets the file in flight finish and then ends the batch as "aborting". GUI thread (the
// thread that created it).
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QNetworkReply;

class vexalPP_VexalServer_DownloaderWorker : public QObject {
    Q_OBJECT
public:
    explicit vexalPP_VexalServer_DownloaderWorker(QObject* parent = nullptr);

    // The local path of a URL under targetDir, or an empty text when its last path segment
    // is not a plain file name.
    static QString localPath(const QUrl& url, const QString& targetDir);

signals:
    // ok: the file is in the cache (stored now or before).
    void fileDownloadFinished(QString name, int threadId, bool ok);
    void publishDownloadProgress(QString localPath, quint32 percent);
    void writeDebugMessage(QString);

public slots:
    void setInternalThreadNum(int);
    void getUrlForDownload(QString url, QString targetDir);
    void setProgressReporting(bool on) { m_ProgressReporting = on; }

private slots:
    void downloadFinished(QNetworkReply* reply);
    void getUploadProgress(qint64 received, qint64 total);

private:
    void finishLater(const QString& name, bool ok);

    QUrl m_CurrentUrl;
    QString m_CurrentUrlText;
    QString m_CurrentFileName;
    bool m_ProgressReporting = false;
    QNetworkAccessManager m_Manager;
};

class vexalPP_VexalServer_Downloader : public QObject {
    Q_OBJECT
public:
    explicit vexalPP_VexalServer_Downloader(QObject* parent = nullptr);

    QString targetDirectory() const { return m_TargetDir; }

signals:
    void requestForDataUrls(bool);
    void publishDownloadFinished(QString outputName);
    void publishCurrentOVDownloadProgres(quint32 percent);
    void publishDownloadStatusUpdate(QString);
    void publishCurrentFileDownloadProgress(QString localPath, quint32 percent);
    void publishDownloadStarted(QString outputName);
    void publishDownloadFinished_New(QString outputName, quint32 requested, quint32 finished, bool endOfData);
    // A file of the batch that was not stored; it is not among the download's files.
    void publishDownloadFailed(QString outputName, QString url);
    void writeDebugMessage(QString);

public slots:
    void getTargetDirectoryLocation(QString dir);
    void getListOfFilesToDownload(QStringList urls, bool endOfData, QString outputName);
    void getDownloadFinishTrigger(QString fileName, int threadId, bool ok);
    void getAbortRequest();

private slots:
    void emitWriteDebugMessage(QString text) { emit writeDebugMessage(text); }

private:
    void startNext();

    QStringList m_Queue;
    bool m_EndOfData = false;
    vexalPP_VexalServer_DownloaderWorker m_Worker;
    QString m_TargetDir;
    QString m_OutputName;
    QString m_CurrentUrl;
    int m_Finished = 0;
    qint64 m_Requested = 0;
    bool m_AbortRequested = false;
};
