#include "fileio/detail/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fileio::detail {

FolderLock::FolderLock(int dirFd, int operation)
    : m_fd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    while (m_fd >= 0 && ::flock(m_fd, operation) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

LockedFolder::LockedFolder(const std::string& path)
    : m_dir(::opendir(path.empty() ? "." : path.c_str()))
{
    if (m_dir)
        m_lock = std::make_unique<FolderLock>(::dirfd(m_dir), LOCK_EX);
}

LockedFolder::~LockedFolder()
{
    m_lock.reset();
    if (m_dir)
        ::closedir(m_dir);
}

std::unique_ptr<FolderLock> lockForMaking(const std::string& dir)
{
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return nullptr;
    auto lock = std::make_unique<FolderLock>(dirFd, LOCK_SH);
    ::close(dirFd);
    return lock;
}

} // namespace fileio::detail
