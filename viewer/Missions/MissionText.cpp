/*
 * Reads a text file line by line through one buffer that is reused for each line. next() looks at
 * an earlier stop, the cancel flag and the end of the device before it reads. Callers loop until
 * atEnd(), then ask stopped() to tell a finished file from one cut short, because a stop is final.
 */
#include "Missions/MissionText.h"

#include <QCoreApplication>
#include <QIODevice>

MissionText::MissionText(QIODevice& device, QString fileName, const std::atomic<bool>* cancel)
    : m_device(device), m_fileName(std::move(fileName)), m_cancel(cancel), m_buffer(size_t(kMaxLineBytes) + 2)
{
}

bool MissionText::atEnd() const
{
    return m_stopped || m_device.atEnd();
}

void MissionText::stop(const QString& why)
{
    m_stopped = true;
    m_error = QCoreApplication::translate("MissionText", "%1, line %2: %3").arg(m_fileName).arg(m_line).arg(why);
}

QString MissionText::next()
{
    if (m_stopped)
        return QString();
    if (m_cancel && m_cancel->load()) {
        m_stopped = m_cancelled = true;
        return QString();
    }
    if (m_device.atEnd())
        return QString();
    ++m_line;
    // At most one byte more than a line may hold: enough to tell an overlong line.
    char* const buffer = m_buffer.data();
    // readLine keeps one byte for its terminating zero, so the 65538-byte buffer yields at most
    // 65537: 65536 bytes plus "\n" pass, 65537 without one are overlong.
    const qint64 got = m_device.readLine(buffer, qint64(m_buffer.size()));
    if (got < 0) {
        stop(QCoreApplication::translate("MissionText", "the file cannot be read (%1)").arg(m_device.errorString()));
        return QString();
    }
    qint64 length = got;
    const bool ended = length > 0 && buffer[length - 1] == '\n';
    if (!ended && length > kMaxLineBytes) {
        stop(QCoreApplication::translate("MissionText",
                                         "a line longer than %1 bytes; this is not a TerraPhoto text file")
                 .arg(kMaxLineBytes));
        return QString();
    }
    if (ended)
        --length;
    if (length > 0 && buffer[length - 1] == '\r')
        --length;
    return QString::fromLocal8Bit(buffer, length);
}
