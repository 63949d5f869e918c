/*
 * Downloads lists of files over HTTP into a local cache, one file at a time. The downloader queues
 * the lists as batches and gives the worker one URL of the head batch; the worker's
 * fileDownloadFinished signal brings control back to start the next file or close the batch. A
 * transfer passes through header checks, writing and a length check before its file is committed,
 * so a file found under its final path is taken as complete and is not fetched again. The URL and
 * a sequence number tie a report to its request, which lets late reports be dropped.
 */
#include "serverplugin/Downloader.h"

#include "Common/LocalPath.h"
#include "fileio/SafeFileWriter.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QFile>

namespace {

constexpr qint64 kReadBufferBytes = 1 << 20;   // what a reply may hold before we write it out

// The stem: the name up to its first "_", or up to its first "." when it has no "_".
QString stemOf(const QString& name)
{
    const qsizetype underscore = name.indexOf('_');
    // "tile_3.bin" gives "tile", and "a.b_3.bin" gives "a.b", because an underscore wins over an
    // earlier dot.
    if (underscore >= 0)
        return name.left(underscore);
    const qsizetype dot = name.indexOf('.');
    return dot >= 0 ? name.left(dot) : name;
}

// Accepts a name that can stand as one path component. The colon is refused because Windows gives
// it a meaning of its own in paths, and codes below 0x20 cover control characters, including the
// null character.
bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWith('.'))
        return false;
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c == ':' || c.unicode() < 0x20)
            return false;
    return true;
}

// Eight hex digits naming the server a file comes from (its host and port).
QString serverMark(const QUrl& url)
{
    // The default port is filled in, so a URL that spells out port 80 for http gets the same mark
    // as one that leaves it out, and both share one cached file.
    const int port = url.port(url.scheme() == "https" ? 443 : 80);
    const QByteArray key = (url.host().toLower() + ":" + QString::number(port)).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(8));
}

// One Content-Length, or -1 when none is declared; false when the declarations disagree or
// are not numbers (Qt joins repeated headers with ", ").
bool declaredLength(const QNetworkReply& reply, qint64& length)
{
    length = -1;
    if (!reply.hasRawHeader("Content-Length"))
        return true;
    for (const QByteArray& part : reply.rawHeader("Content-Length").split(',')) {
        bool ok = false;
        const qint64 value = part.trimmed().toLongLong(&ok);
        // Repeated equal values are accepted: "100, 100" yields 100, while "100, 200" or an empty
        // value fails.
        if (!ok || value < 0 || (length >= 0 && value != length))
            return false;
        length = value;
    }
    return true;
}

} // namespace

// The file in flight: its reply, its temporary and its two clocks.
struct vexalPP_VexalServer_DownloaderWorker::STransfer : QObject {
    QString url;
    QString path;
    // A QPointer, because the network manager owns the reply and the pointer becomes null when the
    // reply is deleted.
    QPointer<QNetworkReply> reply;
    std::unique_ptr<SafeFileWriter> file; // made once the server's answer is accepted
    qint64 bytes = 0;
    // -1 means that no length was announced; onFinished then has nothing to compare the byte count
    // with.
    qint64 declared = -1;
    bool accepted = false;   // status and headers checked
    QTimer inactivity;
    QTimer deadline;
};

vexalPP_VexalServer_DownloaderWorker::vexalPP_VexalServer_DownloaderWorker(QObject* parent)
    : QObject(parent)
{
    // A redirect is a failure, never a file: the body of a redirect is not point data.
    m_Manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

vexalPP_VexalServer_DownloaderWorker::~vexalPP_VexalServer_DownloaderWorker()
{
    // A transfer is a child of the worker, so one released by cancel is deleted with it even if
    // the event loop no longer runs its deleteLater.
    cancel();
}

// The argument has no effect: the worker runs a single transfer at a time.
void vexalPP_VexalServer_DownloaderWorker::setInternalThreadNum(int) {}

QString vexalPP_VexalServer_DownloaderWorker::localName(const QUrl& url)
{
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https"))
        return QString();
    // The decoded path's last segment: query and fragment are not part of it, and an
    // encoded separator or ".." is refused like a plain one.
    const QString encoded = url.path(QUrl::FullyEncoded).section('/', -1);
    const QString name = QUrl::fromPercentEncoding(encoded.toUtf8());
    if (!isPlainName(name))
        return QString();
    const QString stem = stemOf(name);
    // The mark goes between the stem and the rest, so equal names from different servers do not
    // share a cached file: "tile_3.bin" becomes "tile", "s", the eight digits and "_3.bin".
    return stem + "s" + serverMark(url) + name.mid(stem.size());
}

QString vexalPP_VexalServer_DownloaderWorker::localPath(const QUrl& url, const QString& targetDir)
{
    const QString name = localName(url);
    if (name.isEmpty())
        return QString();
    // Taken from the marked name, so a short stem is filled up from the mark: "ab_1.bin" with a
    // mark beginning "7f" goes into the folder "abs7". The reader uses this same function to find
    // the file again.
    const QString sub = stemOf(name).left(4);
    if (!isPlainName(sub))
        return QString();
    return targetDir + "/" + sub + "/" + name;
}

void vexalPP_VexalServer_DownloaderWorker::finishLater(const QString& url, bool ok, const QString& reason)
{
    // Reported through the event loop, so a run of cached files does not recurse.
    const int id = m_Sequence;
    QTimer::singleShot(0, this, [this, url, id, ok, reason] { emit fileDownloadFinished(url, id, ok, reason); });
}

// Starts one file and gives up a transfer still running, without a report for it. A refused name,
// a folder that cannot be made and a cached file are answered through finishLater; otherwise the
// reply's signals and the two timers carry the transfer on.
void vexalPP_VexalServer_DownloaderWorker::getUrlForDownload(QString url, QString targetDir)
{
    cancel();
    ++m_Sequence;
    const QUrl parsed(url, QUrl::StrictMode);
    const QString path = targetDir.isEmpty() ? QString() : localPath(parsed, targetDir);
    if (path.isEmpty()) {
        emit writeDebugMessage(QStringLiteral("Download refused, not a plain HTTP file name: %1").arg(url));
        finishLater(url, false, tr("not a plain HTTP file name"));
        return;
    }
    const QString dir = QFileInfo(path).path();
    // mkdir creates just the last level, so the target directory itself has to exist already.
    if (!QDir(dir).exists() && !QDir().mkdir(dir)) {
        emit writeDebugMessage(QStringLiteral("Cannot create the folder %1").arg(dir));
        finishLater(url, false, tr("cannot create the folder %1").arg(dir));
        return;
    }
    // Existence is enough to count as cached, which holds because commit comes after the checks in
    // onFinished.
    if (LocalPath::exists(path)) {
        emit writeDebugMessage(QStringLiteral("Already   in  cache : %1\n                              %2").arg(url, path));
        finishLater(url, true, QString());
        return;
    }
    emit writeDebugMessage(QStringLiteral("New download request: %1").arg(url));
    auto* t = new STransfer;
    t->setParent(this);
    m_Transfer.reset(t);
    t->url = url;
    t->path = path;
    QNetworkReply* reply = m_Manager.get(QNetworkRequest(parsed));
    // A full buffer makes Qt stop reading from the socket, so a fast server cannot fill memory
    // while the disk is slow.
    reply->setReadBufferSize(kReadBufferBytes);
    t->reply = reply;
    t->inactivity.setSingleShot(true);
    t->deadline.setSingleShot(true);
    // The transfer is the context object of these connections, so Qt drops them when it is deleted
    // and no handler runs on a dead pointer.
    connect(&t->inactivity, &QTimer::timeout, t, [this, t] {
        fail(*t, tr("stalled: no data for %1 s").arg(m_Limits.inactivityMs / 1000.0));
    });
    connect(&t->deadline, &QTimer::timeout, t, [this, t] {
        fail(*t, tr("not complete within %1 s").arg(m_Limits.transferMs / 1000.0));
    });
    connect(reply, &QNetworkReply::metaDataChanged, t, [this, t] { onMetaData(*t); });
    connect(reply, &QIODevice::readyRead, t, [this, t] { onBytes(*t); });
    connect(reply, &QNetworkReply::finished, t, [this, t] { onFinished(*t); });
    if (m_ProgressReporting)
        connect(reply, &QNetworkReply::downloadProgress, t, [this, t](qint64 received, qint64 total) {
            if (total > 0)   // no size announced: no meaningful percentage
                emit publishDownloadProgress(t->path, quint32(received * 100 / total));
        });
    t->inactivity.start(m_Limits.inactivityMs);
    // Started once and not renewed, unlike the inactivity timer, so a server that keeps sending a
    // few bytes at a time still runs into a limit.
    t->deadline.start(m_Limits.transferMs);
}

// Decides whether the answer may become a file, and creates the writer only after the status and
// length checks, so an error page does not reach the disk. It can run several times, from its
// signal and from onBytes, until the answer is accepted.
void vexalPP_VexalServer_DownloaderWorker::onMetaData(STransfer& t)
{
    if (t.accepted || !t.reply)
        return;
    t.inactivity.start(m_Limits.inactivityMs);
    const QVariant status = t.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;   // no status line yet
    if (status.toInt() != 200) {
        fail(t, tr("HTTP status %1%2").arg(status.toInt()).arg(t.reply->hasRawHeader("Location") ? tr(" (redirect)") : ""));
        return;
    }
    if (!declaredLength(*t.reply, t.declared)) {
        fail(t, tr("conflicting Content-Length headers"));
        return;
    }
    // Ends an oversized transfer before its body is read. An unannounced length, -1, passes here
    // and is caught by the running count in onBytes.
    if (t.declared > m_Limits.maxFileBytes) {
        fail(t, tr("%1 bytes announced, more than the limit of %2").arg(t.declared).arg(m_Limits.maxFileBytes));
        return;
    }
    try {
        t.file = std::make_unique<SafeFileWriter>(LocalPath::toBytes(t.path).toStdString());
    } catch (const SafeFileWriter::Error& e) {
        fail(t, tr("cannot write %1: %2").arg(t.path, QString::fromUtf8(e.reason().c_str())));
        return;
    }
    t.accepted = true;
}

void vexalPP_VexalServer_DownloaderWorker::onBytes(STransfer& t)
{
    if (!t.reply)
        return;
    t.inactivity.start(m_Limits.inactivityMs);
    if (!t.accepted) {
        onMetaData(t);
        if (!t.accepted)
            return;   // failed, or no status yet: the bytes wait in the reply's buffer
    }
    const QByteArray chunk = t.reply->readAll();
    t.bytes += chunk.size();
    // Checked before the write, so the chunk that crosses the limit is not written.
    if (t.bytes > m_Limits.maxFileBytes) {
        fail(t, tr("larger than the limit of %1 bytes").arg(m_Limits.maxFileBytes));
        return;
    }
    try {
        t.file->write(chunk.constData(), std::size_t(chunk.size()));
    } catch (const SafeFileWriter::Error& e) {
        fail(t, tr("cannot write %1: %2").arg(t.path, QString::fromUtf8(e.reason().c_str())));
    }
}

// Checks run from the clearest failure to the subtlest: network error, missing status, wrong
// length, failed commit. The finished signal that an abort would cause does not arrive here, as
// cancel disconnects the reply first.
void vexalPP_VexalServer_DownloaderWorker::onFinished(STransfer& t)
{
    if (!t.reply)
        return;
    if (t.reply->error() != QNetworkReply::NoError) {
        emit writeDebugMessage(
            QStringLiteral("Network reply Error : %1 [%2]").arg(int(t.reply->error())).arg(t.reply->errorString()));
        // An HTTP error status is the clearer reason.
        const QVariant status = t.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        fail(t, status.isValid() && status.toInt() != 200 ? tr("HTTP status %1").arg(status.toInt())
                                                          : t.reply->errorString());
        return;
    }
    // Collects what is still in the reply's buffer; without it the end of the file could be
    // missing from the count and from the disk.
    onBytes(t);
    if (!t.reply)
        return;   // failed on the last bytes
    if (!t.accepted) {
        fail(t, tr("no HTTP status"));
        return;
    }
    // Catches a body cut short, such as 500 bytes received of 800 announced.
    if (t.declared >= 0 && t.bytes != t.declared) {
        fail(t, tr("%1 bytes received, %2 announced").arg(t.bytes).arg(t.declared));
        return;
    }
    QString notWritten;
    try {
        if (!t.file)
            throw SafeFileWriter::Error(LocalPath::toBytes(t.path).toStdString(), "no answer was accepted");
        t.file->commit();
    } catch (const SafeFileWriter::Error& e) {
        notWritten = QString::fromUtf8(e.reason().c_str());
    }
    if (!notWritten.isEmpty()) {
        fail(t, tr("cannot write %1: %2").arg(t.path, notWritten));
        return;
    }
    emit writeDebugMessage(QStringLiteral("file size = %1").arg(t.bytes));
    emit writeDebugMessage(QStringLiteral("File is downloaded  : %1").arg(t.url));
    end(true, QString());
}

void vexalPP_VexalServer_DownloaderWorker::fail(STransfer& t, const QString& reason)
{
    emit writeDebugMessage(QStringLiteral("Download of %1 failed: %2").arg(t.url, reason));
    end(false, reason);
}

void vexalPP_VexalServer_DownloaderWorker::end(bool ok, const QString& reason)
{
    const QString url = m_Transfer ? m_Transfer->url : QString();
    // The order matters: the slot behind the signal may start the next file before the emit
    // returns, and a cancel placed after it would stop that new transfer. The URL is copied above
    // because cancel gives the transfer away.
    cancel();
    emit fileDownloadFinished(url, m_Sequence, ok, reason);
}

// Drops the running transfer without emitting a report; callers that need one send it themselves,
// as end does. With nothing running it does nothing.
void vexalPP_VexalServer_DownloaderWorker::cancel()
{
    if (!m_Transfer)
        return;
    STransfer* t = m_Transfer.release();
    t->inactivity.stop();
    t->deadline.stop();
    if (t->reply) {
        // Must come before abort(), which emits finished at once and would lead back into
        // onFinished.
        disconnect(t->reply, nullptr, t, nullptr);
        if (t->reply->isRunning())
            t->reply->abort();
        t->reply->deleteLater();
    }
    t->file.reset(); // the temporary goes with the writer
    // Its timers and reply handlers may be running right now: the object goes later.
    t->deleteLater();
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
    // An empty directory is kept empty, since QDir would turn it into the working directory; the
    // worker refuses downloads while it is empty.
    m_TargetDir = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

void vexalPP_VexalServer_Downloader::getListOfFilesToDownload(QStringList urls, bool endOfData, QString outputName)
{
    SBatch batch;
    batch.name = outputName;
    batch.queue = urls;
    batch.endOfData = endOfData;
    batch.requested = urls.size();
    m_Batches.enqueue(batch);
    // The head of the queue is the running batch, so a size of 1 means that nothing was running
    // and this one can start.
    if (m_Batches.size() == 1)
        startBatch();
    else
        emit writeDebugMessage(QStringLiteral("Download %1 waits for %2").arg(outputName, m_Batches.head().name));
}

// Starts the first batch that has files. Empty ones before it are reported as finished with 0
// files, so whoever waits for such a name still gets an answer.
void vexalPP_VexalServer_Downloader::startBatch()
{
    while (!m_Batches.isEmpty()) {
        SBatch& batch = m_Batches.head();
        m_Worker.setProgressReporting(true);
        if (!batch.queue.isEmpty()) {
            batch.started = true;
            emit writeDebugMessage(QStringLiteral("Request download %1").arg(batch.name));
            emit publishDownloadStarted(batch.name);
            startNext(batch);
            return;
        }
        const SBatch done = m_Batches.dequeue();
        emit writeDebugMessage("Empty file list.. end of downloading");
        emit publishDownloadFinished_New(done.name, 0, 0, done.endOfData);
    }
}

void vexalPP_VexalServer_Downloader::startNext(SBatch& batch)
{
    batch.current = batch.queue.takeFirst();
    m_Worker.getUrlForDownload(batch.current, m_TargetDir);
}

// Moves the batch on by one file. A failed file is reported and counted as finished like the
// others, so one bad file does not hold up the rest.
void vexalPP_VexalServer_Downloader::getDownloadFinishTrigger(QString url, int transferId, bool ok, QString reason)
{
    // Only the file of the running batch counts: a report for anything else is stale.
    if (m_Batches.isEmpty() || m_Batches.head().current.isEmpty() || url != m_Batches.head().current
        || transferId != m_Worker.transferId())
        return;
    SBatch& batch = m_Batches.head();
    if (!ok)
        emit publishDownloadFailed(batch.name, batch.current, reason);
    ++batch.finished;
    batch.current.clear();
    if (!batch.queue.isEmpty()) {
        startNext(batch);
        // After 2 of 5 files this gives 40. The batch is still the head here, because startNext's
        // cached or refused files report later through the event loop.
        const quint32 percent = quint32(batch.finished * 100 / batch.requested);
        emit publishCurrentOVDownloadProgres(percent);
        emit writeDebugMessage(QStringLiteral("Progres: %1").arg(percent));
        return;
    }
    // Works on a copy from here on, as dequeue ends the life of the object that batch refers to.
    const SBatch done = m_Batches.dequeue();
    emit writeDebugMessage(QStringLiteral("End of downloading data: %1 file(s)").arg(done.requested));
    emit publishDownloadFinished(done.name);
    emit publishCurrentOVDownloadProgres(100);
    emit publishDownloadFinished_New(done.name, quint32(done.requested), quint32(done.finished), done.endOfData);
    startBatch();
}

void vexalPP_VexalServer_Downloader::getAbortRequest()
{
    // Always ends: the viewer leaves its downloading state even when nothing ran.
    m_Worker.cancel();
    m_Worker.forgetTransfer();
    // cancel sends no report, so no next file is started; a report already queued by finishLater
    // finds no batch, or a newer number, and is ignored.
    m_Batches.clear();
    emit writeDebugMessage("Downloads aborted");
    emit publishDownloadFinished_New("aborting", 0, 0, true);
}
