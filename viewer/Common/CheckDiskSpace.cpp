#include "Common/CheckDiskSpace.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>

namespace {

QMutex g_sourceMutex;

CheckDiskSpace::ThresholdSource& thresholdSource()
{
    static CheckDiskSpace::ThresholdSource source;
    return source;
}

int lowDiskSpaceGB()
{
    CheckDiskSpace::ThresholdSource source;
    {
        QMutexLocker locker(&g_sourceMutex);
        source = thresholdSource();
    }
    return source ? source() : CheckDiskSpace::kDefaultLowDiskSpaceGB;
}

} // namespace

CheckDiskSpace::CheckDiskSpace(QString fileName, QObject* parent)
    : QObject(parent)
    , fileName(std::move(fileName))
{
}

void CheckDiskSpace::setThresholdSource(ThresholdSource source)
{
    QMutexLocker locker(&g_sourceMutex);
    thresholdSource() = std::move(source);
}

bool CheckDiskSpace::isLow(double freeBytes, int lowDiskSpaceGB)
{
    const double limit = static_cast<double>(lowDiskSpaceGB) * 1024.0 * 1024.0 * 1024.0;
    return limit > freeBytes;
}

std::optional<qint64> CheckDiskSpace::freeBytesAvailable(const QString& dir)
{
    // Asked by path: the process's current directory is shared by every thread and
    // stays untouched.
    if (dir.isEmpty())
        return std::nullopt;
    const QStorageInfo storage(dir);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    if (available < 0)
        return std::nullopt;
    return available;
}

bool CheckDiskSpace::getFreeTotalSpace(const QString& a_InputDirectory)
{
    const int threshold = lowDiskSpaceGB();
    const std::optional<qint64> freeBytes = freeBytesAvailable(a_InputDirectory);
    if (!freeBytes)
        return false;
    return isLow(static_cast<double>(*freeBytes), threshold);
}
