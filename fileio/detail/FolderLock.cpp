/*
 * Takes flock() locks on folders and on single files, and sorts each failure into "someone holds
 * it", "no locks here" or "failed". FolderLock does the bounded wait. LockedFolder uses it
 * exclusively for a look at the entries, and lockForMaking uses it shared for writers, so writers
 * exclude the looker but not each other. A file system without locks doesn't stop a save: both
 * paths go on unlocked and report the folder through noteFolderWithoutLocks.
 */
#include "fileio/detail/FolderLock.h"

#include "fileio/SafeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <thread>
#include <unistd.h>

namespace fileio::detail {

namespace {

// File systems whose locks are served over the network (or not at all), by their magic
// numbers (statfs(2)).
bool isNetworkFileSystem(int fd)
{
    struct statfs fs {};
    // When even this query fails, the caller's verdict rests on the flock error alone.
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x6B414653UL: // kAFS
    case 0x73757245UL: // Coda
    case 0x0BD00BD0UL: // Lustre
    case 0x65735546UL: // FUSE (sshfs and kin)
        return true;
    default:
        return false;
    }
}

} // namespace

bool isLockUnsupported(int fd, int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == EBADF
        || isNetworkFileSystem(fd);
}

TryLock tryLockExclusive(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return TryLock::Taken;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EWOULDBLOCK)
            return TryLock::Held;
        return isLockUnsupported(fd, error) ? TryLock::Unsupported : TryLock::Failed;
    }
}

int openToLock(int dirFd, const char* name)
{
    // The entry may be replaced between the fstatat below and the open: O_NOFOLLOW then refuses a
    // link, and O_NONBLOCK keeps a pipe from blocking the open.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (S_ISDIR(st.st_mode))
        return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | kFlags);
    if (!S_ISREG(st.st_mode))
        return -1;
    const int fd = ::openat(dirFd, name, O_RDWR | kFlags);
    // Only a refusal of write access leads to the second, read-only try; ENOENT or ELOOP, for
    // example, gives -1 at once.
    return fd >= 0 || (errno != EACCES && errno != EROFS && errno != ETXTBSY && errno != EPERM)
        ? fd
        : ::openat(dirFd, name, O_RDONLY | kFlags);
}

FolderLock::FolderLock(int dirFd, int operation)
    : m_fd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    // flock has no timed form: tried again at growing intervals until the wait is over. The
    // lock is held for moments by our own writers; a longer wait means another program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFolderLockWaitMs);
    // The pauses run 1, 2, 4, 8, 16, 32, then 50 ms each. The lock is tried before the clock is
    // read, so at least one attempt is made, and the wait can overrun the deadline by about one
    // pause.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(m_fd, operation | LOCK_NB) == 0) {
            // The only exit that keeps m_fd open: closing it in the destructor is what releases
            // the lock.
            m_state = State::Held;
            return;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            // Unopened also covers a folder that did open but whose lock failed for some other
            // reason.
            m_state = isLockUnsupported(m_fd, error) ? State::Unsupported : State::Unopened;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_state = State::Busy;
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    ::close(m_fd);
    m_fd = -1;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string lockedFolderReason(const std::string& folder)
{
    // Whole seconds by integer division: 4000 gives 4, and 4500 would too.
    return "the folder " + folder + " is locked by another program (waited "
        + std::to_string(kFolderLockWaitMs / 1000) + " seconds); nothing was written, try again when it is done";
}

void noteFolderWithoutLocks(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    {
        // Released before notify runs, so the mutex is never held during that call.
        const std::lock_guard lock(mutex);
        if (!told.insert(folder).second)
            return;
    }
    SafeFileWriter::notify(SafeFileWriter::Notice::User,
                           "The folder " + folder
                               + " takes no file locks: files are still saved whole there, but a save that is"
                                 " interrupted is not recovered and what it left is not removed.");
}

LockedFolder::LockedFolder(const std::string& path)
    : m_dir(::opendir(path.empty() ? "." : path.c_str()))
{
    // Unlike lockForMaking, a Busy folder throws nothing here, so callers have to check held().
    if (m_dir)
        m_lock = std::make_unique<FolderLock>(::dirfd(m_dir), LOCK_EX);
    if (m_lock && m_lock->state() == FolderLock::State::Unsupported)
        noteFolderWithoutLocks(path);
}

LockedFolder::~LockedFolder()
{
    // Members are destroyed after this body, so without the reset the lock would outlast the
    // closedir.
    m_lock.reset();
    if (m_dir)
        ::closedir(m_dir);
}

std::unique_ptr<FolderLock> lockForMaking(const std::string& dir, const std::string& target)
{
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return nullptr;
    // The lock has its own open of the folder, so dirFd can be closed straight away.
    auto lock = std::make_unique<FolderLock>(dirFd, LOCK_SH);
    ::close(dirFd);
    if (lock->state() == FolderLock::State::Busy)
        throw SafeFileWriter::Error(target, lockedFolderReason(dir));
    if (lock->state() == FolderLock::State::Unsupported)
        noteFolderWithoutLocks(dir);
    // May be a lock that isn't held (Unsupported or Unopened); non-null alone doesn't mean locked.
    return lock;
}

} // namespace fileio::detail
