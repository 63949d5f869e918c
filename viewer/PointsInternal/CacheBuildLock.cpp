#include "PointsInternal/CacheBuildLock.h"

#include <QDir>
#include <QFileInfo>

namespace {
// How long one wait for the lock lasts before a stop request is looked at again.
constexpr int kWaitSliceMs = 200;
} // namespace

CacheBuildLock::CacheBuildLock(const QString& cacheBase)
    : m_path(cacheBase + kSuffix)
    , m_file(m_path)
{
    // A build may take hours: only a dead owner makes a lock stale, never its age.
    m_file.setStaleLockTime(0);
}

CacheBuildLock::~CacheBuildLock()
{
    release();
}

CacheBuildLock::Result CacheBuildLock::acquire(const std::function<bool()>& stopped,
                                               const std::function<void()>& waiting)
{
    QDir().mkpath(QFileInfo(m_path).path());
    bool saidWaiting = false;
    for (;;) {
        if (m_file.tryLock(saidWaiting ? kWaitSliceMs : 0))
            return Result::Taken;
        if (m_file.error() != QLockFile::LockFailedError)
            return Result::Unwritable;
        if (stopped && stopped())
            return Result::Stopped;
        if (!saidWaiting && waiting)
            waiting();
        saidWaiting = true;
    }
}

void CacheBuildLock::release()
{
    if (m_file.isLocked())
        m_file.unlock();
}
