#include "Common/TempFilePool.h"
#include "Common/LocalPath.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <limits>
#include <sys/resource.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QMutex TempFilePool::mutex;
std::map<Qt::HANDLE, TempFilePool> TempFilePool::instances;
std::atomic<int> TempFilePool::boundOverride{0};

namespace {

// Descriptors kept free of the pools for everything else the process opens: sockets,
// the log, GDAL datasets, shared libraries, the GL driver.
constexpr long long kReservedDescriptors = 256;

std::atomic<long long> g_softLimit{-1};     // soft RLIMIT_NOFILE as last read
int g_totalPooled = 0;                       // entries of all pools; guarded by the pool mutex

long long readSoftLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<long long>::max()
                                           : static_cast<long long>(limit.rlim_cur);
}

long long softLimit()
{
    long long value = g_softLimit.load();
    if (value < 0) {
        value = readSoftLimit();
        g_softLimit.store(value);
    }
    return value;
}

// How many files all pools together may keep open.
long long processBudget()
{
    const long long soft = softLimit();
    if (soft < 0)
        return TempFilePool::MAX_OPENED_FILES;
    // A small limit still leaves the pools a useful share.
    return std::max(soft - kReservedDescriptors, soft / 2);
}

std::string keyOf(const QString& fileName)
{
    return LocalPath::toBytes(fileName).toStdString();
}

// Whether the name names another file now than the descriptor held: one renamed over it (a
// cube of a cache built again), whose bytes the held descriptor would never read. A name that
// names nothing now keeps its descriptor.
bool replacedSince(const QFile& file, const std::string& key)
{
    struct stat held {};
    struct stat named {};
    if (::fstat(file.handle(), &held) != 0 || ::stat(key.c_str(), &named) != 0)
        return false;
    return held.st_dev != named.st_dev || held.st_ino != named.st_ino;
}

} // namespace

TempFilePool::TempFilePool()
{
    time.start();
}

TempFilePool::~TempFilePool()
{
    qCDebug(lcCore) << "destroying temp file pool for thread" << QThread::currentThreadId();
}

TempFilePool& TempFilePool::getInstance()
{
    QMutexLocker locker(&mutex);
    const Qt::HANDLE thread = QThread::currentThreadId();
    auto [it, created] = instances.try_emplace(thread);
    if (created)
        qCDebug(lcCore) << "constructing temp file pool for thread" << thread;
    return it->second;
}

QFile& TempFilePool::getTempFile(const QString& fileName)
{
    // Without append mode: writers position the file themselves and rewrite headers at
    // offset 0, and O_APPEND would force every write to the end.
    return getTempFile(fileName, QIODevice::ReadWrite);
}

QFile& TempFilePool::getReadOnlyTempFile(const QString& fileName)
{
    return getTempFile(fileName, QIODevice::ReadOnly);
}

QFile& TempFilePool::getTempFile(const QString& fileName, QIODevice::OpenMode mode)
{
    QMutexLocker locker(&mutex);
    const std::string key = keyOf(fileName);
    const QString name = LocalPath::fromBytes(QByteArray::fromStdString(key));
    auto it = tempFiles.find(key);
    // A reader reads what the name names: a file renamed over the one held is opened anew. (A
    // writer keeps the file it was writing, whatever was moved since.)
    const bool replaced =
        it != tempFiles.end() && mode == QIODevice::ReadOnly && replacedSince(*it->second.file, key);
    if (it != tempFiles.end() && (it->second.file->openMode() != mode || replaced)) {
        // Reopened in the other mode, or as the file named now: as a new entry, so that a
        // failure is handled alike.
        tempFiles.erase(it);
        --g_totalPooled;
        it = tempFiles.end();
    }
    if (it == tempFiles.end()) {
        const long long bound = std::min<long long>(maxOpenedFiles(), processBudget());
        if (!tempFiles.empty()
            && (static_cast<long long>(tempFiles.size()) >= bound || g_totalPooled >= processBudget())) {
            qCDebug(lcCore) << "MAX_OPENED_FILES reached!";
            evictLeastRecentlyUsed();
        }
        errno = 0;
        QSharedPointer<QFile> file = openFile(name, mode);
        int openError = errno;
        const bool descriptorsUsedUp = errno == EMFILE || errno == ENFILE;
        if (!file->isOpen() && descriptorsUsedUp && !tempFiles.empty()) {
            // Other threads' pools may hold the process's descriptors: give one of ours back.
            evictLeastRecentlyUsed();
            errno = 0;
            file = openFile(name, mode);
            openError = errno;
        }
        if (!file->isOpen()) {
            // Said here, and not kept: the next request tries again.
            qWarning().noquote() << QStringLiteral("TempFilePool - %1: cannot be opened: %2 (%3 files open "
                                                   "in all pools, %4 allowed, %5 in this thread's)")
                                        .arg(LocalPath::shown(name), QString::fromLocal8Bit(std::strerror(openError)))
                                        .arg(g_totalPooled)
                                        .arg(processBudget())
                                        .arg(tempFiles.size());
            m_failedOpen = file;
            errno = openError;  // the caller names the system's reason (QFile has none of it)
            return *m_failedOpen;
        }
        it = tempFiles.emplace(key, TempFile{file, 0, 0}).first;
        ++g_totalPooled;
    }
    TempFile& entry = it->second;
    entry.lastAccessTime = static_cast<int>(time.elapsed());
    entry.accessSerial = ++nextSerial;
    return *entry.file;
}

QSharedPointer<QFile> TempFilePool::openFile(const QString& fileName, QIODevice::OpenMode mode)
{
    // Opened by the name's bytes (LocalPath): QFile would take a name in the desktop's 8-bit
    // encoding as UTF-8 and make or miss another file. As QFile opens: made when written.
    auto file = QSharedPointer<QFile>::create(fileName);
    const bool write = mode.testFlag(QIODevice::WriteOnly);
    const int fd = ::open(LocalPath::toBytes(fileName).constData(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0666);
    if (fd < 0)
        return file;  // errno says why
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file;
    }
    if (write)
        file->seek(file->size());
    return file;
}

void TempFilePool::evictLeastRecentlyUsed()
{
    auto oldest = tempFiles.begin();
    for (auto it = tempFiles.begin(); it != tempFiles.end(); ++it) {
        if (it->second.accessSerial < oldest->second.accessSerial)
            oldest = it;
    }
    tempFiles.erase(oldest);        // closes its file
    --g_totalPooled;
}

void TempFilePool::closeAll()
{
    QMutexLocker locker(&mutex);
    if (tempFiles.empty())
        return;
    qCDebug(lcCore) << "Closing" << tempFiles.size() << "opened files for thread" << QThread::currentThreadId();
    g_totalPooled -= static_cast<int>(tempFiles.size());
    tempFiles.clear();
}

int TempFilePool::openedFilesCount() const
{
    QMutexLocker locker(&mutex);
    return static_cast<int>(tempFiles.size());
}

bool TempFilePool::isPooled(const QString& fileName) const
{
    QMutexLocker locker(&mutex);
    return tempFiles.count(keyOf(fileName)) != 0;
}

long long TempFilePool::raiseOpenFilesLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) != 0)
            qWarning() << "TempFilePool::raiseOpenFilesLimit - cannot raise the open files limit from"
                       << limit.rlim_cur << "to" << limit.rlim_max;
    }
    const long long soft = readSoftLimit();
    g_softLimit.store(soft);
    return soft;
}

int TempFilePool::maxOpenedFiles()
{
    if (const int bound = boundOverride.load(); bound > 0)
        return bound;
    return static_cast<int>(std::min<long long>(MAX_OPENED_FILES, processBudget()));
}

void TempFilePool::setMaxOpenedFiles(int bound)
{
    boundOverride.store(std::max(0, bound));
}
