#pragma once
// The right to build one cube cache, shared between processes: a lock file beside the cache
// (its base path + ".lock") holding the owner's process id, taken before anything of the
// cache is removed and held until the cache is committed or removed. Another viewer that
// wants the same cache waits, then finds it built. A lock left by a process that no longer
// runs is taken over; a live owner's lock never goes stale, however long its build takes.
// One object per build, used by one thread; acquire may be stopped from another.
#include <QLockFile>
#include <QString>

#include <functional>

class CacheBuildLock {
public:
    static constexpr const char* kSuffix = ".lock";

    explicit CacheBuildLock(const QString& cacheBase);
    ~CacheBuildLock();
    CacheBuildLock(const CacheBuildLock&) = delete;
    CacheBuildLock& operator=(const CacheBuildLock&) = delete;

    enum class Result {
        Taken,      // this object owns the cache until release() or destruction
        Stopped,    // `stopped` answered true while another process held the lock
        Unwritable, // the cache folder cannot be written: no one can build there
    };
    // Creates the cache folder when missing, then waits for the lock, asking `stopped` a few
    // times a second; `waiting` is called once when another process holds it.
    Result acquire(const std::function<bool()>& stopped, const std::function<void()>& waiting = {});
    void release();
    bool isTaken() const { return m_file.isLocked(); }
    QString path() const { return m_path; }

private:
    QString m_path;
    QLockFile m_file;
};
