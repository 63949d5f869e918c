/*
 * Reads point files from the local download folder and hands their points out in portions, one per
 * request. The worker checks a file's header against its size and decodes the records; the reader
 * keeps the lists of files, the portion being filled and the points left over from a split file.
 * getPointsRequest must store a list before getReadTrigger can release it, and
 * triggerPointsCollecting opens the portion to fill. getFileToRead and collectWorkerResponses then
 * call each other over direct signals until the portion is full or the list has run out.
 */
#include "serverplugin/DataReader.h"

#include "serverplugin/Downloader.h"

#include <QDir>
#include <QFile>
#include <QTime>
#include <QUrl>
#include <QtEndian>

#include <cstring>

namespace {

// Fields are taken from fixed little-endian offsets, so neither struct padding nor the machine's
// byte order matters. Bytes 48 to 67 and those from 70 on are not read; p needs at least 70
// readable bytes, which readFile's steps of 104 provide.
sPointsProviderPointStructure_Tarsel decodeRecord(const char* p)
{
    sPointsProviderPointStructure_Tarsel r;
    r.X = qFromLittleEndian<double>(p);
    r.Y = qFromLittleEndian<double>(p + 8);
    r.Z = qFromLittleEndian<double>(p + 16);
    r.R = qFromLittleEndian<quint16>(p + 24);
    r.G = qFromLittleEndian<quint16>(p + 26);
    r.B = qFromLittleEndian<quint16>(p + 28);
    r.I = qFromLittleEndian<quint16>(p + 30);
    r.Clas = qFromLittleEndian<quint16>(p + 32);
    std::memcpy(r.extra, p + 34, 6);
    r.value = qFromLittleEndian<double>(p + 40);
    r.flagA = quint8(p[68]);
    r.flagB = quint8(p[69]);
    return r;
}

} // namespace

// Returns a response even on failure, and the caller owns it. The error text is written on failure
// alone, so the caller passes in an empty string and tests that.
cPointProvider_TarselResponse* vexalPP_VexalServer_DataReaderWorker::readFile(const QString& path, QString* error)
{
    auto* response = new cPointProvider_TarselResponse;
    response->dataSourceName = tr("Vexal Server data");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + ": cannot be opened: " + file.errorString();
        return response;
    }
    const QByteArray header = file.read(kHeaderBytes);
    if (header.size() < kHeaderBytes) {
        *error = path + QStringLiteral(": %1 bytes, shorter than the header of %2").arg(header.size()).arg(kHeaderBytes);
        return response;
    }
    // The count is bounded by what the file holds, never by what its header claims.
    const quint64 maxRecords = quint64(file.size() - kHeaderBytes) / kRecordBytes;
    quint64 count = 0;
    for (int i = 0; i < 8; ++i) {
        const quint64 part = qFromLittleEndian<quint64>(header.constData() + 128 + 8 * i);
        // Testing the part by itself first keeps the sum from wrapping round. For a file of 1336
        // bytes, (1336 - 1024) / 104 gives 3 records: counts of 2 and 1 pass, 2 and 2 are refused.
        if (part > maxRecords || count + part > maxRecords) {
            *error = path + QStringLiteral(": the header claims more records than the %1 the file holds").arg(maxRecords);
            return response;
        }
        count += part;
    }
    // The division above rounds down, so stray trailing bytes show up here: 1340 bytes also give 3
    // records, but 316 is not 3 * 104 = 312.
    if (quint64(file.size() - kHeaderBytes) != count * kRecordBytes) {
        *error = path + QStringLiteral(": the header counts %1 records, the file holds %2 bytes of records")
                            .arg(count).arg(file.size() - kHeaderBytes);
        return response;
    }
    const QByteArray data = file.read(qint64(count) * kRecordBytes);
    if (quint64(data.size()) != count * kRecordBytes) {
        *error = path + ": the records cannot be read";
        return response;
    }
    response->data.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i)
        response->data.append(decodeRecord(data.constData() + i * kRecordBytes));
    return response;
}

void vexalPP_VexalServer_DataReaderWorker::setFileNameForRead(QString path)
{
    QString error;
    cPointProvider_TarselResponse* response = readFile(path, &error);
    if (!error.isEmpty())
        emit writeDebugMessage("Server point file refused: " + error);
    // Sent for a refused file too: the empty response is what makes collectWorkerResponses go on
    // to the next file.
    emit publishPointsList(response, false);
}

vexalPP_VexalServer_DataReader::vexalPP_VexalServer_DataReader(QObject* parent)
    : QObject(parent)
{
    // Direct: the worker reads in the reader's own thread, one file per request.
    connect(this, &vexalPP_VexalServer_DataReader::publishFileToReaderWorker, &m_Worker,
            &vexalPP_VexalServer_DataReaderWorker::setFileNameForRead, Qt::DirectConnection);
    connect(&m_Worker, &vexalPP_VexalServer_DataReaderWorker::publishPointsList, this,
            &vexalPP_VexalServer_DataReader::collectWorkerResponses, Qt::DirectConnection);
    connect(&m_Worker, &vexalPP_VexalServer_DataReaderWorker::writeDebugMessage, this,
            &vexalPP_VexalServer_DataReader::emitWriteDebugMessage, Qt::DirectConnection);
}

vexalPP_VexalServer_DataReader::~vexalPP_VexalServer_DataReader()
{
    delete m_Portion;
    delete m_Carry;
}

QString vexalPP_VexalServer_DataReader::localPath(const QString& url) const
{
    return vexalPP_VexalServer_DownloaderWorker::localPath(QUrl(url), m_TargetDir);
}

void vexalPP_VexalServer_DataReader::getTargetDirectoryLocation(QString dir)
{
    m_TargetDir = QDir(dir).absolutePath();
}

// An empty list is not stored, yet its endOfData still counts, as the latest call sets the flag
// for the whole reader. A list under a name still pending replaces the earlier one.
void vexalPP_VexalServer_DataReader::getPointsRequest(QStringList urls, bool endOfData, QString name)
{
    if (!urls.isEmpty())
        m_PendingLists.insert(name, urls);
    emit writeDebugMessage(QStringLiteral("Request of EOD? : %1").arg(endOfData ? 1 : 0));
    emit writeDebugMessage(QString(42, '*'));
    m_EndOfData = endOfData;
}

void vexalPP_VexalServer_DataReader::triggerPointsCollecting()
{
    emit writeDebugMessage("readings");
    m_RequestOutstanding = true;
    delete m_Portion;
    m_Portion = new cPointProvider_TarselResponse;
    if (!m_Carry || m_Carry->data.isEmpty()) {
        getFileToRead();
        return;
    }
    m_RequestOutstanding = false;
    cPointProvider_TarselResponse* carry = m_Carry;
    // Cleared before the call, because collectWorkerResponses deletes m_Carry when it has to split
    // again. With a limit of 4, a file of 10 points gives 4, then 4 from the carry, then the last
    // 2 followed by points of the next file.
    m_Carry = nullptr;
    collectWorkerResponses(carry, true);
}

void vexalPP_VexalServer_DataReader::getReadTrigger(QString name)
{
    emit writeDebugMessage(QStringLiteral("Read trigger: %1").arg(name));
    // A name without a stored list is ignored, and so is a repeated trigger; take() below removes
    // the list, so a name cannot start the same list twice.
    if (m_PendingLists.contains(name) && !m_ReadyNames.contains(name))
        m_ReadyNames.append(name);
    if (m_RequestOutstanding && !m_ReadyNames.isEmpty()) {
        m_CurrentName = m_ReadyNames.takeFirst();
        m_FileQueue = m_PendingLists.take(m_CurrentName);
        m_RequestOutstanding = false;
        getFileToRead();
    }
}

void vexalPP_VexalServer_DataReader::publishPortion()
{
    cPointProvider_TarselResponse* portion = m_Portion;
    // Let go before the signals, since the receiver may delete the portion. The flags are read
    // from it first for the same reason.
    m_Portion = nullptr;
    portion->dataSourceName = m_CurrentName;
    emit publishDataFlagsState(portion->isEndOfFile, portion->isEndOfData);
    emit publishResultData(portion);   // the receiver owns it
}

void vexalPP_VexalServer_DataReader::getFileToRead()
{
    if (!m_Portion)
        return;   // no request
    if (m_FileQueue.isEmpty()) {
        if (m_CurrentName.isEmpty())
            return;   // no list started: the request waits for one
        m_Portion->isEndOfFile = true;
        // The end of one list is the end of the data only when no other list is ready or still
        // waiting for its trigger.
        m_Portion->isEndOfData = m_EndOfData && m_ReadyNames.isEmpty() && m_PendingLists.isEmpty();
        if (!m_Portion->data.isEmpty())
            emit writeDebugMessage(QStringLiteral("Published %1 points").arg(m_Portion->data.size()));
        publishPortion();
        m_CurrentName.clear();
        if (!m_ReadyNames.isEmpty()) {
            // Marks a request as open so that getReadTrigger loads the next list now; with the
            // portion handed over, its getFileToRead returns at once and the files wait for the
            // next request.
            m_RequestOutstanding = true;
            getReadTrigger(m_ReadyNames.first());
        }
        return;
    }
    const QString path = localPath(m_FileQueue.takeFirst());
    if (path.isEmpty()) {
        getFileToRead();   // a name the downloader never stores
        return;
    }
    emit writeDebugMessage(QStringLiteral("Read trigger: %1")
                               .arg(QStringLiteral("%1 reading file: %2").arg(QTime::currentTime().toString("HH:mm:ss.zzz"), path)));
    emit publishFileToReaderWorker(path);
}

void vexalPP_VexalServer_DataReader::collectWorkerResponses(cPointProvider_GenericReponse* response, bool queued)
{
    auto* points = static_cast<cPointProvider_TarselResponse*>(response);
    if (!m_Portion) {
        delete points;
        return;
    }
    const quint64 n = quint64(m_Portion->data.size());
    const quint64 m = m_MaxResponseSize;
    if (m != 0 && n + quint64(points->data.size()) > m) {
        // The part that still fits; it is 0 when the portion was already exactly full, and the
        // whole file is then carried over.
        const qsizetype take = qsizetype(m - n);
        m_Portion->data.append(points->data.mid(0, take));
        delete m_Carry;
        m_Carry = new cPointProvider_TarselResponse;
        m_Carry->data = points->data.mid(take);
        delete points;
        publishPortion();
        return;
    }
    m_Portion->data.append(points->data);
    delete points;
    if (queued) {
        delete m_Carry;
        m_Carry = nullptr;
    }
    getFileToRead();
}
