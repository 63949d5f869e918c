#include "fileio/detail/FolderLock.h"

#include "fileio/SafeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace fileio::detail {

bool isLockUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

FolderLock::FolderLock(int dirFd, int operation)
    : m_fd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    // flock has no timed form: tried again at growing intervals until the wait is over. The
    // lock is held for moments by our own writers; a longer wait means another program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFolderLockWaitMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(m_fd, operation | LOCK_NB) == 0) {
            m_state = State::Held;
            return;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            m_state = isLockUnsupported(error) ? State::Unsupported : State::Unopened;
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
    return "the folder " + folder + " is locked by another program (waited "
        + std::to_string(kFolderLockWaitMs / 1000) + " seconds); nothing was written, try again when it is done";
}

void noteFolderWithoutLocks(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    {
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
    if (m_dir)
        m_lock = std::make_unique<FolderLock>(::dirfd(m_dir), LOCK_EX);
    if (m_lock && m_lock->state() == FolderLock::State::Unsupported)
        noteFolderWithoutLocks(path);
}

LockedFolder::~LockedFolder()
{
    m_lock.reset();
    if (m_dir)
        ::closedir(m_dir);
}

std::unique_ptr<FolderLock> lockForMaking(const std::string& dir, const std::string& target)
{
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return nullptr;
    auto lock = std::make_unique<FolderLock>(dirFd, LOCK_SH);
    ::close(dirFd);
    if (lock->state() == FolderLock::State::Busy)
        throw SafeFileWriter::Error(target, lockedFolderReason(dir));
    if (lock->state() == FolderLock::State::Unsupported)
        noteFolderWithoutLocks(dir);
    return lock;
}

} // namespace fileio::detail
