#pragma once
// Per-thread pools of open files keyed by file name. Cube caches are read and written a
// portion at a time by many threads; each thread asks its own pool for a file and gets an
// open QFile that it uses at once and never keeps. One process-wide mutex guards the
// pools, never the reads and writes on the returned files.
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <map>
#include <string>

struct TempFile {
    QSharedPointer<QFile> file;
    int lastAccessTime = 0;         // ms since the pool was created, at the last request
    quint64 accessSerial = 0;       // strictly increasing per pool: orders ties of the same ms
};

class TempFilePool {
public:
    // The most entries one pool keeps, whatever the process may open.
    static constexpr int MAX_OPENED_FILES = 32768;

    // The calling thread's pool, created on first use. Thread-safe.
    static TempFilePool& getInstance();

    // The file opened for reading and writing: created when missing, never truncated,
    // positioned at its end when opened; every write lands at the current position.
    // Calling thread's pool only. The reference stays valid until the next call on this
    // pool: use it at once. A file that cannot be opened (after giving back one of this pool's
    // files, when the process's descriptors are used up) is returned not open, with its
    // errorString(); the failure is logged as a warning and not kept, so the next request
    // tries again.
    QFile& getTempFile(const QString& fileName);
    // The file opened read-only; the same rules. The file the name names now: one renamed over
    // the file held since (a cache built again) is opened anew.
    QFile& getReadOnlyTempFile(const QString& fileName);

    // Closes and forgets every file of this pool. Calling thread's pool only.
    void closeAll();

    // Number of entries, and whether a name has one. Thread-safe.
    int openedFilesCount() const;
    bool isPooled(const QString& fileName) const;

    // Start-up: raises the process's soft limit of open files to its hard limit (Linux
    // allows 1024 by default) and returns the soft limit now in force, or -1 when it
    // cannot be read. Call once from main before threads start.
    static long long raiseOpenFilesLimit();

    // The bound each pool keeps: MAX_OPENED_FILES, lowered to what the process's limit of
    // open files allows after a reserve for everything else. Thread-safe.
    static int maxOpenedFiles();
    // Replaces the bound (tests; 0 restores the automatic one). Thread-safe.
    static void setMaxOpenedFiles(int bound);

    TempFilePool();
    ~TempFilePool();
    TempFilePool(const TempFilePool&) = delete;
    TempFilePool& operator=(const TempFilePool&) = delete;

private:
    QFile& getTempFile(const QString& fileName, QIODevice::OpenMode mode);
    void evictLeastRecentlyUsed();
    static QSharedPointer<QFile> openFile(const QString& fileName, QIODevice::OpenMode mode);

    static QMutex mutex;
    static std::map<Qt::HANDLE, TempFilePool> instances;
    static std::atomic<int> boundOverride;

    std::map<std::string, TempFile> tempFiles;
    QSharedPointer<QFile> m_failedOpen; // the last file that could not be opened
    QElapsedTimer time;
    quint64 nextSerial = 0;
};
