#include "fileio/SafeFileWriter.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/detail/FolderLock.h"
#include "fileio/detail/Leftovers.h"
#include "fileio/detail/WriterNames.h"

using namespace fileio::detail;

namespace {

constexpr std::size_t kBufferSize = 4 << 20; // large writes; the sink hands over whole blocks

std::atomic<SafeFileWriter::StepObserver> g_observer{nullptr};

// The umask, read without changing it: umask() can only be read by setting it, which would
// race with files created meanwhile on other threads.
mode_t processUmask()
{
    mode_t value = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned int m = 0;
            if (std::sscanf(line, "Umask: %o", &m) == 1) {
                value = mode_t(m);
                break;
            }
        }
        std::fclose(status);
    }
    return value;
}

// The file a writer of `target` replaces: the target itself, or through symbolic links the
// file the last one points at (the links stay), also when that file does not exist yet (a
// link left pointing at a file the user removed: the save makes it). `reasonIfRefused` says
// why what stands there is not written over.
std::string destinationOf(const std::string& target, std::string& reasonIfRefused)
{
    constexpr int kMaxLinks = 40; // as the kernel's own limit on a path's links
    std::filesystem::path path(target);
    for (int links = 0;; ++links) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(path, ec))
            break;
        if (links == kMaxLinks) {
            reasonIfRefused = "a link in a loop of links (" + errnoText(ELOOP) + ")";
            return path.string();
        }
        const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
        if (ec) {
            reasonIfRefused = ec.message();
            return path.string();
        }
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            reasonIfRefused = SafeFileWriter::notRegularFileReason();
    } else if (errno != ENOENT) {
        reasonIfRefused = errnoText(errno);
    } else if (path.string() != target && ::stat(folderOf(path.string()).c_str(), &st) != 0) {
        reasonIfRefused = "a link to " + path.string() + ", whose folder does not exist: nothing is written";
    }
    return path.string();
}

// The owner and group of the file `destination` replaces, given to the temporary where the
// process may (root for another user's file; a user for a group of its own).
void keepOwner(int fd, const std::string& destination)
{
    struct stat earlier {};
    struct stat now {};
    if (::stat(destination.c_str(), &earlier) != 0 || ::fstat(fd, &now) != 0)
        return;
    if (now.st_uid == earlier.st_uid && now.st_gid == earlier.st_gid)
        return;
    if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0 && now.st_gid != earlier.st_gid)
        (void)::fchown(fd, uid_t(-1), earlier.st_gid); // EPERM: the writer's own then
}

} // namespace

void fileio::detail::reached(SafeFileWriter::Step step, int index)
{
    if (const SafeFileWriter::StepObserver observer = g_observer.load())
        observer(step, index);
}

SafeFileWriter::Error::Error(const std::string& target, const std::string& reason, int systemError)
    : WriteError("SafeFileWriter - " + target + ": " + reason, systemError)
    , m_target(target)
    , m_reason(reason)
{
}

const char* SafeFileWriter::notRegularFileReason()
{
    return "not a regular file (a pipe, a device or a folder): it is left as it is and not written";
}

std::string SafeFileWriter::writeFailure(int error)
{
    return "write failed (" + errnoText(error) + ")";
}

std::string SafeFileWriter::whyCannotWrite(const std::string& targetPath, std::uint64_t size)
{
    try {
        SafeFileWriter probe(targetPath);
        const std::vector<std::uint8_t> zeros(std::size_t(std::min<std::uint64_t>(size, kBufferSize)), 0);
        for (std::uint64_t left = size; left > 0; left -= std::min<std::uint64_t>(left, zeros.size()))
            probe.write(zeros.data(), std::size_t(std::min<std::uint64_t>(left, zeros.size())));
        probe.writeOut();
        return std::string();
    } catch (const Error& e) {
        return e.reason();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
}

std::string SafeFileWriter::refusal(const std::string& targetPath)
{
    std::string refused;
    destinationOf(targetPath, refused);
    return refused;
}

void SafeFileWriter::setStepObserver(StepObserver observer) noexcept
{
    g_observer.store(observer);
}

namespace {

void noticeToStandardError(SafeFileWriter::Notice, const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::atomic<SafeFileWriter::NoticeSink> g_noticeSink{noticeToStandardError};

} // namespace

void SafeFileWriter::setNoticeSink(NoticeSink sink) noexcept
{
    g_noticeSink.store(sink ? sink : noticeToStandardError);
}

void SafeFileWriter::notify(Notice kind, const std::string& text) noexcept
{
    try {
        g_noticeSink.load()(kind, text);
    } catch (...) {
    }
}

namespace {

// What killed writers of `destination` left, removed before a writer begins: regular files
// beside it named exactly as a writer names its temporary, and the writers' own scratch
// folders so named (marked as ours, or empty), each only when it belongs to the user who
// saves; never links, pipes, a user's look-alike names or folders, nor the record of a set (a
// set's next writer judges that). Writers make and lock their temporaries under a shared lock
// of the folder, which this takes exclusively, so an unlocked one is never a live writer's;
// where the folder takes no lock at all nothing is removed. A folder another program keeps
// locked ends the save here, before anything is made.
void cleanUpBefore(const std::string& destination)
{
    const std::string folderPath = folderOf(destination);
    const LockedFolder folder(folderPath);
    if (folder.state() == FolderLock::State::Busy)
        throw SafeFileWriter::Error(destination, lockedFolderReason(folderPath));
    if (folder.held())
        cleanUpBeforeWrite(folder.dir(), folder.fd(), folderPath, nameOf(destination), nullptr);
}

} // namespace

void SafeFileWriter::lockDestination()
{
    if (m_destinationLockFd >= 0 || m_destination.empty())
        return;
    // A lock file beside the destination, made when missing: the destination itself may not
    // exist yet (the first saves of two programs into a fresh folder), and it is replaced by
    // every save. Its holder removes it again before it lets go; whoever then holds the
    // removed file finds another (or none) at the name, and locks that one instead.
    const std::string folder = folderOf(m_destination);
    const std::string lockName = "." + nameOf(m_destination) + ".lock";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        fail("cannot open its folder (" + errnoText(errno) + ")");
    struct DirCloser {
        int fd;
        ~DirCloser() { ::close(fd); }
    } dirCloser{dirFd};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFolderLockWaitMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int fd = ::openat(dirFd, lockName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode_t(newFileMode(m_destination)));
        const bool made = fd >= 0;
        if (!made && errno == EEXIST)
            fd = openToLock(dirFd, lockName.c_str());
        struct stat opened {};
        if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            const int error = fd < 0 ? errno : 0;
            if (fd >= 0)
                ::close(fd);
            if (error == ENOENT && std::chrono::steady_clock::now() < deadline)
                continue; // removed by its holder meanwhile
            fail("cannot lock it: " + folder + "/" + lockName + " is "
                 + (error != 0 ? "unusable (" + errnoText(error) + ")" : std::string("no regular file")));
        }
        const TryLock lock = tryLockExclusive(fd);
        struct stat now {};
        if (lock == TryLock::Taken) {
            if (::fstatat(dirFd, lockName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened)) {
                m_destinationLockFd = fd;
                m_destinationLockName = folder + "/" + lockName;
                return;
            }
            ::close(fd); // removed by the save before: the file at the name now is the lock
            continue;
        }
        const int error = errno;
        if (made && lock == TryLock::Unsupported)
            ::unlinkat(dirFd, lockName.c_str(), 0);
        ::close(fd);
        if (lock == TryLock::Unsupported) {
            noteFolderWithoutLocks(folder);
            return; // saved as without: the file is still replaced whole
        }
        if (lock == TryLock::Failed)
            fail("cannot lock it (" + errnoText(error) + ")");
        if (std::chrono::steady_clock::now() >= deadline)
            fail("another program is saving it (waited " + std::to_string(kFolderLockWaitMs / 1000)
                 + " seconds); nothing was written, try again when it is done");
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

unsigned int SafeFileWriter::modeOfNewFile() noexcept
{
    return 0666 & ~processUmask();
}

namespace {

// A replaced file keeps its permissions.
std::optional<unsigned int> modeOfReplaced(const std::string& destination)
{
    struct stat st {};
    if (::stat(destination.c_str(), &st) == 0)
        return st.st_mode & 07777;
    return std::nullopt;
}

} // namespace

unsigned int SafeFileWriter::newFileMode(const std::string& destination, unsigned int newFile) noexcept
{
    return modeOfReplaced(destination).value_or(newFile);
}

unsigned int SafeFileWriter::newFileMode(const std::string& destination) noexcept
{
    const std::optional<unsigned int> replaced = modeOfReplaced(destination);
    return replaced ? *replaced : modeOfNewFile();
}

namespace {

// The lock file lockDestination() makes beside `destination`, left by a writer killed while it
// held it: removed when it is exactly that (its name, an empty regular file of the user who
// saves) and no live writer holds it. A file a user keeps under that name stays.
void removeDeadDestinationLock(const std::string& destination)
{
    const std::string folder = folderOf(destination);
    const std::string lockName = "." + nameOf(destination) + ".lock";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    const int fd = openToLock(dirFd, lockName.c_str());
    struct stat held {};
    if (fd >= 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_size == 0
        && held.st_uid == ::geteuid() && tryLockExclusive(fd) == TryLock::Taken) {
        struct stat now {};
        if (::fstatat(dirFd, lockName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, now))
            ::unlinkat(dirFd, lockName.c_str(), 0);
    }
    if (fd >= 0)
        ::close(fd);
    ::close(dirFd);
}

} // namespace

void SafeFileWriter::removeLeftovers(const std::string& targetPath) noexcept
{
    try {
        std::string refused;
        const std::string destination = destinationOf(targetPath, refused);
        if (refused.empty()) {
            cleanUpBefore(destination);
            removeDeadDestinationLock(destination);
        }
    } catch (...) {
        // A folder kept locked by another program: its next writer clears it.
    }
}

SafeFileWriter::SafeFileWriter(std::string targetPath)
    : m_target(std::move(targetPath))
{
    std::string refused;
    m_destination = destinationOf(m_target, refused);
    if (!refused.empty())
        fail(refused);
    cleanUpBefore(m_destination);
    open(m_destination);
}

SafeFileWriter::SafeFileWriter(std::string targetPath, const std::string& keyPath, SetMember)
    : m_target(targetPath.empty() ? keyPath : targetPath)
    , m_destination(targetPath)
{
    // A member is replaced in its own folder, where the set's record can name it: a link is
    // refused as anything else that is no regular file. (The record itself has no
    // destination: it is only ever a temporary.)
    if (!m_destination.empty())
        if (const std::string refused = SafeFileSet::memberRefusal(m_destination); !refused.empty())
            fail(refused);
    open(keyPath);
}

void SafeFileWriter::open(const std::string& temporaryOwner)
{
    const std::string dir = folderOf(temporaryOwner);
    const std::string ownerName = nameOf(temporaryOwner);
    {
        // Made and locked in one step as far as any look for leftovers can tell.
        const std::unique_ptr<FolderLock> folderLock = lockForMaking(dir, m_target);
        for (;;) {
            std::string pattern = temporaryPattern(temporaryOwner);
            m_cleanup = InterruptCleanup::Registration(InterruptCleanup::createFile(pattern, m_fd));
            if (m_fd < 0) {
                const int error = errno;
                fail("cannot create a temporary file in " + dir + " (" + errnoText(error) + ")", error);
            }
            m_temp = pattern;
            if (isTemporaryOf(nameOf(m_temp), ownerName))
                break;
            abort(); // a name a user might give a file: never one of ours
        }
        // A second descriptor of the same open file: the lock stays through commit's close
        // of m_fd until the rename is done, so no other writer takes the temporary for a
        // leftover. A file system that takes no lock (see FolderLock) is written without.
        m_lockFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        const TryLock lock = m_lockFd < 0 ? TryLock::Failed : tryLockExclusive(m_lockFd);
        if (lock == TryLock::Unsupported) {
            ::close(m_lockFd);
            m_lockFd = -1;
            noteFolderWithoutLocks(dir);
        } else if (lock != TryLock::Taken) {
            const int error = errno;
            abort();
            fail("cannot lock its temporary file (" + errnoText(error) + ")");
        }
    }
    // mkstemp makes the file private (0600); give it the owner of the file it replaces (first:
    // a change of owner clears set-ID bits) and the mode an ordinary new file would get.
    if (!m_destination.empty())
        keepOwner(m_fd, m_destination);
    if (::fchmod(m_fd, mode_t(newFileMode(m_destination))) != 0) {
        const int error = errno;
        abort();
        fail("cannot set the permissions of its temporary file (" + errnoText(error) + ")");
    }
    reached(Step::Created);
}

SafeFileWriter::~SafeFileWriter()
{
    if (!m_committed)
        abort();
    releaseLock();
}

void SafeFileWriter::fail(const std::string& reason, int systemError) const
{
    throw Error(m_target, reason, systemError);
}

void SafeFileWriter::writeAllAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            fail(writeFailure(error), error);
        }
        if (n == 0)
            fail("write failed (no progress)");
        done += std::size_t(n);
    }
}

void SafeFileWriter::flushBuffer()
{
    writeAllAt(m_position - m_buffer.size(), m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void SafeFileWriter::write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        fail("write after the file was closed");
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (m_buffer.size() + size > kBufferSize)
        flushBuffer();
    if (size >= kBufferSize) {
        // Large blocks go straight to the file: copying them through the buffer would also
        // grow it to their size for the rest of the writer's life.
        writeAllAt(m_position, p, size);
        m_position += size;
        return;
    }
    if (m_buffer.capacity() < kBufferSize && m_buffer.size() + size > m_buffer.capacity())
        m_buffer.reserve(std::min(kBufferSize, std::max(m_buffer.size() + size, 2 * m_buffer.capacity())));
    m_buffer.insert(m_buffer.end(), p, p + size);
    m_position += size;
}

void SafeFileWriter::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    if (m_fd < 0)
        fail("write after the file was closed");
    if (offset + size > m_position)
        fail("patch at byte " + std::to_string(offset) + " runs past the " + std::to_string(m_position)
             + " bytes written");
    flushBuffer();
    writeAllAt(offset, static_cast<const std::uint8_t*>(data), size);
}

void SafeFileWriter::writeOut()
{
    if (m_fd < 0)
        fail("commit after the file was closed");
    flushBuffer();
}

void SafeFileWriter::prepareRename(bool sync)
{
    writeOut();
    reached(Step::Written);
    // Readers that keep what they read while a file's size and modification time look the
    // same (Qt's settings, in milliseconds) must see a replacement as newer, even within one
    // tick of the coarse clock file times advance by, or when the earlier time lies ahead.
    struct stat earlier {};
    struct stat now {};
    if (!m_destination.empty() && ::stat(m_destination.c_str(), &earlier) == 0 && ::fstat(m_fd, &now) == 0) {
        const auto ms = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
        if (ms(now.st_mtim) <= ms(earlier.st_mtim)) {
            const std::int64_t next = ms(earlier.st_mtim) + 1;
            const timespec times[2] = {{0, UTIME_OMIT}, {time_t(next / 1000), long(next % 1000) * 1000000}};
            ::futimens(m_fd, times);
        }
    }
    // fsync and close both report errors of earlier writes (delayed allocation, network file
    // systems): the file is whole only when both succeed.
    if (sync && ::fsync(m_fd) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        fail("cannot sync (" + errnoText(error) + ")", error);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        fail("cannot close (" + errnoText(error) + ")", error);
    }
    reached(Step::Synced);
    // What stands at the destination may have changed since the writer began.
    struct stat st {};
    if (!m_destination.empty() && ::lstat(m_destination.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        fail(notRegularFileReason());
}

int SafeFileWriter::handOver() noexcept
{
    m_committed = true;
    m_cleanup.release();
    const int lockFd = m_lockFd;
    m_lockFd = -1;
    return lockFd;
}

void SafeFileWriter::renameIntoPlace()
{
    if (::rename(m_temp.c_str(), m_destination.c_str()) != 0)
        fail("cannot rename " + m_temp + " over it (" + errnoText(errno) + ")");
    m_committed = true;
    m_cleanup.release();
}

void SafeFileWriter::commit()
{
    prepareRename();
    renameIntoPlace();
    releaseLock();
    reached(Step::Renamed);
    // Make the rename itself durable: without it a crash soon after may bring back the old file.
    const int dfd = ::open(folderOf(m_destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        const int error = syncFolder(dfd);
        ::close(dfd);
        if (error != 0)
            fail("the file is replaced, but its folder cannot be synced (" + errnoText(error) + ")");
    }
}

void SafeFileWriter::writeFile(const std::string& targetPath, const void* data, std::size_t size)
{
    SafeFileWriter out(targetPath);
    out.write(data, size);
    out.commit();
}

void SafeFileWriter::releaseLock() noexcept
{
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    if (m_destinationLockFd >= 0) {
        // Removed while still held, when it is an empty file of ours as the writers make it:
        // a file a user keeps under that name stays.
        struct stat held {};
        struct stat now {};
        if (::fstat(m_destinationLockFd, &held) == 0 && held.st_size == 0 && held.st_uid == ::geteuid()
            && ::lstat(m_destinationLockName.c_str(), &now) == 0 && sameFile(held, now))
            ::unlink(m_destinationLockName.c_str());
        ::close(m_destinationLockFd);
        m_destinationLockFd = -1;
        m_destinationLockName.clear();
    }
}

void SafeFileWriter::abort() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        m_cleanup.release();
    }
    releaseLock();
    m_buffer.clear();
}

SafeFileWriter::ScratchFolder::ScratchFolder(const std::string& destination)
{
    cleanUpBefore(destination);
    const std::string dir = folderOf(destination);
    const std::unique_ptr<FolderLock> folderLock = lockForMaking(dir, destination);
    // Made only under a name of the writer's exact pattern, as its temporaries are, and locked
    // and marked before the folder's lock is let go: a program killed at any moment leaves
    // either nothing or a folder of that name, empty or marked, which its next writer removes.
    std::string made = temporaryPattern(destination);
    if (!makeUnderTemporaryName(made, [](const std::string& name) { return ::mkdir(name.c_str(), 0700) == 0; }))
        throw Error(destination, "cannot create a temporary folder in " + dir + " (" + errnoText(errno) + ")");
    m_path = made;
    // What is opened is proven to be the folder just made: a folder of the user who saves, no
    // link put in its place meanwhile. What fails leaves it to the next writer's rule.
    m_lockFd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = m_lockFd < 0 ? errno : 0;
    struct stat opened {};
    if (m_lockFd >= 0 && (::fstat(m_lockFd, &opened) != 0 || !S_ISDIR(opened.st_mode) || opened.st_uid != ::geteuid()))
        error = EEXIST;
    if (m_lockFd >= 0 && error == 0) {
        const TryLock lock = tryLockExclusive(m_lockFd);
        if (lock == TryLock::Unsupported)
            noteFolderWithoutLocks(dir);
        else if (lock != TryLock::Taken)
            error = lock == TryLock::Held ? EWOULDBLOCK : errno;
    }
    // The mark tells a killed writer's folder from a user's of the same name.
    const int mark = m_lockFd < 0 || error != 0
                         ? -1
                         : ::openat(m_lockFd, kWorkFolderMark, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (mark < 0 && error == 0)
        error = errno;
    else if (mark >= 0 && ::close(mark) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        if (m_lockFd >= 0) {
            if (S_ISDIR(opened.st_mode) && opened.st_uid == ::geteuid()) {
                ::unlinkat(m_lockFd, kWorkFolderMark, 0);
                ::rmdir(m_path.c_str());
            }
            ::close(m_lockFd);
        }
        throw Error(destination, "cannot lock its temporary folder (" + errnoText(error) + ")");
    }
    // An interrupt removes the folder's files; the empty folder is a leftover of the next save.
    m_cleanup = InterruptCleanup::Registration(InterruptCleanup::addPrefix(m_path, std::string()));
}

void SafeFileWriter::ScratchFolder::keep() noexcept
{
    m_kept = true;
    m_cleanup.release();
}

SafeFileWriter::ScratchFolder::~ScratchFolder()
{
    if (m_kept) {
        ::close(m_lockFd);
        return;
    }
    if (DIR* dir = ::opendir(m_path.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(dir);
        for (const std::string& name : names)
            ::unlink((m_path + "/" + name).c_str());
    }
    ::rmdir(m_path.c_str());
    m_cleanup.release();
    ::close(m_lockFd);
}

