#include "serverplugin/Downloader.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace {

// The stem: the name up to its first "_", or up to its first "." when it has no "_".
QString stemOf(const QString& name)
{
    const qsizetype underscore = name.indexOf('_');
    if (underscore >= 0)
        return name.left(underscore);
    const qsizetype dot = name.indexOf('.');
    return dot >= 0 ? name.left(dot) : name;
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWith('.'))
        return false;
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c == ':' || c.unicode() < 0x20)
            return false;
    return true;
}

} // namespace

vexalPP_VexalServer_DownloaderWorker::vexalPP_VexalServer_DownloaderWorker(QObject* parent)
    : QObject(parent)
{
    // A redirect is a failure, never a file: the body of a redirect is not point data.
    m_Manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(&m_Manager, &QNetworkAccessManager::finished, this, &vexalPP_VexalServer_DownloaderWorker::downloadFinished);
}

void vexalPP_VexalServer_DownloaderWorker::setInternalThreadNum(int) {}

QString vexalPP_VexalServer_DownloaderWorker::localPath(const QUrl& url, const QString& targetDir)
{
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https"))
        return QString();
    // The decoded path's last segment: query and fragment are not part of it, and an
    // encoded separator or ".." is refused like a plain one.
    const QString encoded = url.path(QUrl::FullyEncoded).section('/', -1);
    const QString name = QUrl::fromPercentEncoding(encoded.toUtf8());
    if (!isPlainName(name))
        return QString();
    const QString sub = stemOf(name).left(4);
    if (!isPlainName(sub))
        return QString();
    return targetDir + "/" + sub + "/" + name;
}

void vexalPP_VexalServer_DownloaderWorker::finishLater(const QString& name, bool ok)
{
    // Reported through the event loop, so a run of cached files does not recurse.
    QTimer::singleShot(0, this, [this, name, ok] { emit fileDownloadFinished(name, 0, ok); });
}

void vexalPP_VexalServer_DownloaderWorker::getUrlForDownload(QString url, QString targetDir)
{
    m_CurrentUrl = QUrl(url, QUrl::StrictMode);
    m_CurrentUrlText = url;
    m_CurrentFileName = localPath(m_CurrentUrl, targetDir);
    if (m_CurrentFileName.isEmpty() || targetDir.isEmpty()) {
        emit writeDebugMessage(QStringLiteral("Download refused, not a plain HTTP file name: %1").arg(url));
        finishLater(url, false);
        return;
    }
    const QString dir = QFileInfo(m_CurrentFileName).path();
    if (!QDir(dir).exists() && !QDir().mkdir(dir)) {
        emit writeDebugMessage(QStringLiteral("Cannot create the folder %1").arg(dir));
        finishLater(url, false);
        return;
    }
    if (QFileInfo::exists(m_CurrentFileName)) {
        emit writeDebugMessage(QStringLiteral("Already   in  cache : %1\n                              %2")
                                   .arg(url, m_CurrentFileName));
        finishLater(url, true);
        return;
    }
    emit writeDebugMessage(QStringLiteral("New download request: %1").arg(url));
    QNetworkReply* reply = m_Manager.get(QNetworkRequest(m_CurrentUrl));
    if (m_ProgressReporting)
        connect(reply, &QNetworkReply::downloadProgress, this, &vexalPP_VexalServer_DownloaderWorker::getUploadProgress);
}

void vexalPP_VexalServer_DownloaderWorker::getUploadProgress(qint64 received, qint64 total)
{
    if (total <= 0)
        return;   // no size announced: no meaningful percentage
    emit publishDownloadProgress(m_CurrentFileName, quint32(received * 100 / total));
}

void vexalPP_VexalServer_DownloaderWorker::downloadFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    disconnect(reply, nullptr, this, nullptr);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = false;
    if (reply->error() != QNetworkReply::NoError) {
        emit writeDebugMessage(QStringLiteral("Network reply Error : %1 [%2]").arg(int(reply->error())).arg(reply->errorString()));
    } else if (status != 200) {
        emit writeDebugMessage(QStringLiteral("Download of %1 refused: HTTP status %2%3")
                                   .arg(m_CurrentUrlText).arg(status)
                                   .arg(reply->hasRawHeader("Location") ? " (redirect)" : ""));
    } else {
        QSaveFile file(m_CurrentFileName);
        if (file.open(QIODevice::WriteOnly) && file.write(reply->readAll()) >= 0 && file.commit()) {
            ok = true;
            emit writeDebugMessage(QStringLiteral("file size = %1").arg(QFileInfo(m_CurrentFileName).size()));
            emit writeDebugMessage(QStringLiteral("File is downloaded  : %1").arg(m_CurrentUrlText));
        } else {
            emit writeDebugMessage(QStringLiteral("Cannot write %1: %2").arg(m_CurrentFileName, file.errorString()));
        }
    }
    emit fileDownloadFinished(m_CurrentUrlText, 1, ok);
}

vexalPP_VexalServer_Downloader::vexalPP_VexalServer_Downloader(QObject* parent)
    : QObject(parent)
{
    connect(&m_Worker, &vexalPP_VexalServer_DownloaderWorker::fileDownloadFinished, this,
            &vexalPP_VexalServer_Downloader::getDownloadFinishTrigger);
    connect(&m_Worker, &vexalPP_VexalServer_DownloaderWorker::publishDownloadProgress, this,
            &vexalPP_VexalServer_Downloader::publishCurrentFileDownloadProgress);
    connect(&m_Worker, &vexalPP_VexalServer_DownloaderWorker::writeDebugMessage, this,
            &vexalPP_VexalServer_Downloader::emitWriteDebugMessage);
}

void vexalPP_VexalServer_Downloader::getTargetDirectoryLocation(QString dir)
{
    emit writeDebugMessage(QStringLiteral("Ustawiam temp dir %1").arg(dir));
    m_TargetDir = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

void vexalPP_VexalServer_Downloader::getListOfFilesToDownload(QStringList urls, bool endOfData, QString outputName)
{
    m_Queue = urls;
    m_EndOfData = endOfData;
    m_OutputName = outputName;
    m_Finished = 0;
    m_AbortRequested = false;
    if (!urls.isEmpty()) {
        emit writeDebugMessage(QStringLiteral("Request download %1").arg(outputName));
        emit publishDownloadStarted(outputName);
    }
    m_Worker.setProgressReporting(true);
    if (urls.isEmpty()) {
        emit writeDebugMessage("Empty file list.. end of downloading");
        emit publishDownloadFinished_New(outputName, 0, 0, endOfData);
        return;
    }
    m_Requested = urls.size();
    startNext();
}

void vexalPP_VexalServer_Downloader::startNext()
{
    m_CurrentUrl = m_Queue.takeFirst();
    m_Worker.getUrlForDownload(m_CurrentUrl, m_TargetDir);
}

void vexalPP_VexalServer_Downloader::getDownloadFinishTrigger(QString, int, bool ok)
{
    if (m_CurrentUrl.isEmpty())
        return;   // no batch runs
    if (!ok)
        emit publishDownloadFailed(m_OutputName, m_CurrentUrl);
    ++m_Finished;
    if (m_AbortRequested) {
        m_Queue.clear();
        m_CurrentUrl.clear();
        m_AbortRequested = false;
        emit publishDownloadFinished_New("aborting", 0, 0, true);
        return;
    }
    if (m_Queue.isEmpty()) {
        m_CurrentUrl.clear();
        emit writeDebugMessage(QStringLiteral("End of downloading data: %1 file(s)").arg(m_Requested));
        emit publishDownloadFinished(m_OutputName);
        emit publishCurrentOVDownloadProgres(100);
        emit publishDownloadFinished_New(m_OutputName, quint32(m_Requested), quint32(m_Finished), m_EndOfData);
        return;
    }
    startNext();
    const quint32 percent = quint32(m_Finished * 100 / m_Requested);
    emit publishCurrentOVDownloadProgres(percent);
    emit writeDebugMessage(QStringLiteral("Progres: %1").arg(percent));
}

void vexalPP_VexalServer_Downloader::getAbortRequest()
{
    if (!m_Queue.isEmpty())
        m_AbortRequested = true;
}
