#include "fileio/SafeFileWriter.h"

#include "fileio/ParallelLoop.h"

#include <algorithm>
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
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 4 << 20; // large writes; the sink hands over whole blocks
constexpr std::size_t kMaxSyncThreads = 16;

std::atomic<SafeFileWriter::StepObserver> g_observer{nullptr};

void reached(SafeFileWriter::Step step, int index = 0)
{
    if (const SafeFileWriter::StepObserver observer = g_observer.load())
        observer(step, index);
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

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

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kRandomLength = 6; // mkstemp's XXXXXX: letters and digits

bool isRandomPart(std::string_view part)
{
    if (part.size() != kRandomLength)
        return false;
    for (const char c : part) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

bool isTemporaryOf(std::string_view name, std::string_view targetName)
{
    const std::size_t prefix = 1 + targetName.size() + kTemporaryInfix.size();
    return name.size() == prefix + kRandomLength && name[0] == '.' && name.substr(1, targetName.size()) == targetName
        && name.substr(1 + targetName.size(), kTemporaryInfix.size()) == kTemporaryInfix
        && isRandomPart(name.substr(prefix));
}

// The file a temporary of any name belongs to ("" when `name` is no temporary's name).
std::string_view ownerOfTemporary(std::string_view name)
{
    const std::size_t suffix = kTemporaryInfix.size() + kRandomLength;
    if (name.size() < 2 + suffix || name[0] != '.')
        return {};
    const std::string_view owner = name.substr(1, name.size() - 1 - suffix);
    return isTemporaryOf(name, owner) ? owner : std::string_view();
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string nameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// A name a set may use for a member: a plain file name of the set's folder.
bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

// What a writer of a set records before its first rename: the renames (temporary, member; or
// work folder, member for a member adopted from the set's work folder) and the removals, in
// order. Names hold neither NUL nor "/", so NUL ends each field; the record counts only with
// its closing field, which is written last and synced with the rest.
constexpr std::string_view kRecordMagic = "VXFILESET1\n";
// Room for a cache of the most cubes a build holds (16384) replacing another such cache.
constexpr std::size_t kMaxRecordBytes = 8 << 20;

struct SetRecord {
    struct Rename {
        std::string temporary; // a temporary of the key; or for an adopted member its path
        std::string member;
        std::string folder; // the work folder of an adopted member ("" for a temporary)
    };
    std::vector<Rename> renames;
    std::vector<std::string> removals;
};

std::string encodeRecord(const SetRecord& record)
{
    std::string bytes(kRecordMagic);
    auto field = [&](std::string_view text) {
        bytes.append(text);
        bytes.push_back('\0');
    };
    for (const SetRecord::Rename& r : record.renames) {
        field(r.folder.empty() ? "R" : "A");
        field(r.folder.empty() ? r.temporary : r.folder);
        field(r.member);
    }
    for (const std::string& name : record.removals) {
        field("D");
        field(name);
    }
    field("E");
    return bytes;
}

// False unless `bytes` is a whole record of a set whose key is named `keyName`: every
// temporary it names is one of that key's.
bool decodeRecord(std::string_view bytes, std::string_view keyName, SetRecord& record)
{
    if (bytes.substr(0, kRecordMagic.size()) != kRecordMagic)
        return false;
    std::size_t at = kRecordMagic.size();
    auto next = [&](std::string_view& out) {
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos)
            return false;
        out = bytes.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string_view kind;
    while (next(kind)) {
        std::string_view a, b;
        if (kind == "E")
            return at == bytes.size();
        if (kind == "R") {
            if (!next(a) || !next(b) || !isTemporaryOf(a, keyName) || !isPlainName(b))
                return false;
            record.renames.push_back({std::string(a), std::string(b), std::string()});
        } else if (kind == "A") {
            if (!next(a) || !next(b) || !isTemporaryOf(a, keyName) || !isPlainName(b))
                return false;
            record.renames.push_back({std::string(a) + "/" + std::string(b), std::string(b), std::string(a)});
        } else if (kind == "D") {
            if (!next(a) || !isPlainName(a))
                return false;
            record.removals.emplace_back(a);
        } else {
            return false;
        }
    }
    return false;
}

bool readAllFrom(int fd, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, off_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk, std::size_t(n));
        if (bytes.size() > maxBytes)
            return false;
    }
}

// A lock on a folder. Writers hold it shared while they make and lock a temporary; whoever
// looks for leftovers holds it exclusively, so that a temporary it finds unlocked is never
// one a writer has made but not locked yet: it is a dead writer's. The commit of a set holds
// it exclusively too, so that two programs saving the same set interleave none of their
// renames. Held for moments only; blocks until it is free. A folder that takes no lock (some
// network file systems) is used without.
class FolderLock {
public:
    // flock() on an open of its own, not on a duplicate: a lock belongs to the open file,
    // and a duplicate would share (and on closing, drop) another's.
    FolderLock(int dirFd, int operation) : m_fd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (m_fd >= 0 && ::flock(m_fd, operation) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A folder open for a look at its entries, under its exclusive lock: no writer makes a
// temporary in it meanwhile.
class LockedFolder {
public:
    explicit LockedFolder(const std::string& path) : m_dir(::opendir(path.empty() ? "." : path.c_str()))
    {
        if (m_dir)
            m_lock = std::make_unique<FolderLock>(::dirfd(m_dir), LOCK_EX);
    }
    ~LockedFolder()
    {
        m_lock.reset();
        if (m_dir)
            ::closedir(m_dir);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    // Without the lock a temporary just made cannot be told from a dead writer's.
    bool held() const { return m_lock && m_lock->held(); }
    DIR* dir() const { return m_dir; }
    int fd() const { return ::dirfd(m_dir); }

private:
    DIR* m_dir;
    std::unique_ptr<FolderLock> m_lock;
};

// The mkstemp pattern of a temporary (a file or a scratch folder) of `owner`, in its folder.
std::string temporaryPattern(const std::string& owner)
{
    return folderOf(owner) + "/." + nameOf(owner) + std::string(kTemporaryInfix) + "XXXXXX";
}

// The folder's shared lock, under which a writer makes and locks a temporary; none when the
// folder cannot be opened (then nobody can look for leftovers in it either).
std::unique_ptr<FolderLock> lockForMaking(const std::string& dir)
{
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return nullptr;
    auto lock = std::make_unique<FolderLock>(dirFd, LOCK_SH);
    ::close(dirFd);
    return lock;
}

// fsync of a folder: some file systems cannot sync a folder at all, and say so.
int syncFolder(int dirFd)
{
    if (::fsync(dirFd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP)
        return 0;
    return errno;
}

// Does what the record of a killed set writer lists: each temporary (or adopted file of the
// work folder) still there is renamed over its member (a member that is no regular file any
// more is never replaced: that temporary goes instead), each removal that stands as a regular
// file goes; then the record. The caller holds the folder's lock and the record's. Returns
// false when something could not be done: the record then stays for the next try.
bool finishSet(int dirFd, const std::string& recordName, const struct stat& recordSeen, const SetRecord& record)
{
    bool complete = true;
    for (const SetRecord::Rename& r : record.renames) {
        struct stat folder {};
        if (!r.folder.empty()
            && (::fstatat(dirFd, r.folder.c_str(), &folder, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(folder.st_mode)
                || folder.st_uid != ::geteuid()))
            continue; // only our own work folder, never a link to elsewhere
        struct stat temp {};
        if (::fstatat(dirFd, r.temporary.c_str(), &temp, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // renamed before the writer was killed
        if (!S_ISREG(temp.st_mode) || temp.st_uid != ::geteuid())
            continue;
        struct stat member {};
        if (::fstatat(dirFd, r.member.c_str(), &member, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(member.st_mode)) {
            ::unlinkat(dirFd, r.temporary.c_str(), 0);
            continue;
        }
        if (::renameat(dirFd, r.temporary.c_str(), dirFd, r.member.c_str()) != 0)
            complete = false;
    }
    for (const std::string& name : record.removals) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && ::unlinkat(dirFd, name.c_str(), 0) != 0)
            complete = false;
    }
    if (!complete || syncFolder(dirFd) != 0)
        return false;
    struct stat now {};
    if (::fstatat(dirFd, recordName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, recordSeen))
        ::unlinkat(dirFd, recordName.c_str(), 0);
    // A work folder emptied by the renames goes too; one that still holds anything is a
    // leftover of its own, for the next look.
    for (const SetRecord::Rename& r : record.renames)
        if (!r.folder.empty())
            ::unlinkat(dirFd, r.folder.c_str(), AT_REMOVEDIR);
    syncFolder(dirFd);
    return true;
}

// Adds to the removals of `plan` every regular file of the folder that `belongs` takes for a
// member of the set and that the plan neither renames into place nor removes already. The
// caller holds the folder.
void addEarlierMembers(int dirFd, const std::function<bool(const std::string&)>& belongs, SetRecord& plan)
{
    std::vector<std::string> names;
    if (DIR* dir = ::fdopendir(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
        while (const dirent* entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::unordered_set<std::string> planned(plan.removals.begin(), plan.removals.end());
    for (const SetRecord::Rename& r : plan.renames)
        planned.insert(r.member);
    for (const std::string& name : names) {
        if (!isPlainName(name) || !ownerOfTemporary(name).empty() || planned.count(name) || !belongs(name))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            plan.removals.push_back(name);
    }
}

// A temporary left by a writer that no longer runs, open and locked by us.
struct Leftover {
    std::string name;
    struct stat seen {};
    int fd = -1;
};

// Opens and locks the temporary `name` when it is a regular file whose writer is gone: the
// writer holds the lock from the temporary's making (under the folder's lock, which the
// caller holds now) until its rename, and a killed writer's lock went with its process.
bool takeLeftover(int dirFd, const char* name, Leftover& out)
{
    struct stat seen {};
    if (::fstatat(dirFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
        return false;
    // Without following a link and without waiting: the name may have become a pipe since.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && sameFile(opened, seen)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        out.name = name;
        out.seen = opened;
        out.fd = fd;
        return true;
    }
    ::close(fd);
    return false;
}

// Removes the scratch folder `name` of a writer that no longer runs: a folder (not a link),
// locked by none, holding only regular files. Anything else is left as it is.
bool removeLeftoverFolder(int dirFd, const char* name)
{
    struct stat seen {};
    if (::fstatat(dirFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(seen.st_mode))
        return false;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !sameFile(opened, seen) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    DIR* inside = ::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    bool onlyFiles = inside != nullptr;
    std::vector<std::string> files;
    while (inside && onlyFiles) {
        const dirent* entry = ::readdir(inside);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        onlyFiles = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        files.emplace_back(entry->d_name);
    }
    if (inside)
        ::closedir(inside);
    bool removed = false;
    if (onlyFiles) {
        for (const std::string& file : files)
            ::unlinkat(fd, file.c_str(), 0);
        struct stat now {};
        removed = ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, seen)
            && ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
    }
    ::close(fd);
    return removed;
}

// The record a leftover holds, when it is one of ours for the key `keyName`.
bool leftoverRecord(const Leftover& leftover, std::string_view keyName, SetRecord& record)
{
    if (leftover.seen.st_uid != ::geteuid() || leftover.seen.st_size < off_t(kRecordMagic.size())
        || std::uint64_t(leftover.seen.st_size) > kMaxRecordBytes)
        return false;
    std::string bytes;
    return readAllFrom(leftover.fd, kMaxRecordBytes, bytes) && decodeRecord(bytes, keyName, record);
}

// The file a writer of `target` replaces: the target itself, or through a symbolic link the
// file the link points at (the link stays). `reasonIfRefused` says why what stands there
// is not written over.
std::string destinationOf(const std::string& target, std::string& reasonIfRefused)
{
    std::error_code ec;
    std::filesystem::path path(target);
    if (std::filesystem::is_symlink(path, ec)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec)
            path = resolved;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            reasonIfRefused = SafeFileWriter::notRegularFileReason();
    } else if (errno != ENOENT) {
        reasonIfRefused = errnoText(errno);
    }
    return path.string();
}

} // namespace

SafeFileWriter::Error::Error(const std::string& target, const std::string& reason)
    : std::runtime_error("SafeFileWriter - " + target + ": " + reason)
    , m_target(target)
    , m_reason(reason)
{
}

const char* SafeFileWriter::notRegularFileReason()
{
    return "not a regular file (a pipe, a device or a folder): it is left as it is and not written";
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

int SafeFileWriter::removeStaleTemporaries(const std::string& destination) noexcept
{
    const std::string targetName = nameOf(destination);
    if (targetName.empty())
        return 0;
    const LockedFolder folder(folderOf(destination));
    if (!folder.held())
        return 0;
    DIR* dir = folder.dir();
    const int dirFd = folder.fd();
    std::vector<Leftover> leftovers;
    std::vector<std::string> folders; // candidates for scratch and work folders
    try {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir))
            if (isTemporaryOf(entry->d_name, targetName))
                names.emplace_back(entry->d_name);
        for (const std::string& name : names) {
            Leftover leftover;
            if (takeLeftover(dirFd, name.c_str(), leftover))
                leftovers.push_back(std::move(leftover));
            else
                folders.push_back(name);
        }
    } catch (const std::bad_alloc&) {
    }
    int done = 0;
    // The records of sets first: the temporaries they name, and the files of the work folders
    // they name, are to be renamed, not removed. A set that cannot be finished now keeps its
    // record, temporaries and work folder for the next try.
    std::vector<std::string> kept;
    for (Leftover& leftover : leftovers) {
        SetRecord record;
        try {
            if (!leftoverRecord(leftover, targetName, record))
                continue;
            if (finishSet(dirFd, leftover.name, leftover.seen, record)) {
                done += int(record.renames.size()) + 1;
            } else {
                for (const SetRecord::Rename& r : record.renames)
                    kept.push_back(r.folder.empty() ? r.temporary : r.folder);
            }
            ::close(leftover.fd);
            leftover.fd = -1;
        } catch (const std::bad_alloc&) {
        }
    }
    for (const std::string& name : folders)
        if (std::find(kept.begin(), kept.end(), name) == kept.end() && removeLeftoverFolder(dirFd, name.c_str()))
            ++done;
    for (Leftover& leftover : leftovers) {
        if (leftover.fd < 0)
            continue;
        struct stat now {};
        bool keep = false;
        for (const std::string& name : kept)
            keep = keep || name == leftover.name;
        if (!keep && ::fstatat(dirFd, leftover.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(now, leftover.seen) && ::unlinkat(dirFd, leftover.name.c_str(), 0) == 0)
            ++done;
        ::close(leftover.fd);
    }
    return done;
}

int SafeFileWriter::finishInterruptedSets(const std::string& folder) noexcept
{
    const LockedFolder locked(folder);
    if (!locked.held())
        return 0;
    DIR* dir = locked.dir();
    const int dirFd = locked.fd();
    int finished = 0;
    try {
        std::vector<std::string> candidates;
        while (const dirent* entry = ::readdir(dir))
            if (!ownerOfTemporary(entry->d_name).empty())
                candidates.emplace_back(entry->d_name);
        for (const std::string& name : candidates) {
            Leftover leftover;
            if (!takeLeftover(dirFd, name.c_str(), leftover))
                continue;
            SetRecord record;
            if (leftoverRecord(leftover, ownerOfTemporary(name), record)
                && finishSet(dirFd, leftover.name, leftover.seen, record))
                ++finished;
            ::close(leftover.fd);
        }
    } catch (const std::bad_alloc&) {
    }
    return finished;
}

unsigned int SafeFileWriter::newFileMode(const std::string& destination) noexcept
{
    struct stat st {};
    if (::stat(destination.c_str(), &st) == 0)
        return st.st_mode & 07777; // a replaced file keeps its permissions
    return 0666 & ~processUmask();
}

SafeFileWriter::SafeFileWriter(std::string targetPath)
    : m_target(std::move(targetPath))
{
    std::string refused;
    m_destination = destinationOf(m_target, refused);
    if (!refused.empty())
        fail(refused);
    removeStaleTemporaries(m_destination);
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
    std::string pattern = temporaryPattern(temporaryOwner);
    {
        // Made and locked in one step as far as any look for leftovers can tell.
        const std::unique_ptr<FolderLock> folderLock = lockForMaking(dir);
        m_cleanup = InterruptCleanup::Registration(InterruptCleanup::createFile(pattern, m_fd));
        if (m_fd < 0)
            fail("cannot create a temporary file in " + dir + " (" + errnoText(errno) + ")");
        m_temp = pattern;
        // A second descriptor of the same open file: the lock stays through commit's close
        // of m_fd until the rename is done, so no other writer takes the temporary for a
        // leftover.
        m_lockFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            abort();
            fail("cannot lock its temporary file (" + errnoText(error) + ")");
        }
    }
    // mkstemp makes the file private (0600); give it the mode an ordinary new file would get.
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

void SafeFileWriter::fail(const std::string& reason) const
{
    throw Error(m_target, reason);
}

void SafeFileWriter::writeAllAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write failed (" + errnoText(errno) + ")");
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
        fail("cannot sync (" + errnoText(error) + ")");
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail("cannot close (" + errnoText(errno) + ")");
    reached(Step::Synced);
    // What stands at the destination may have changed since the writer began.
    struct stat st {};
    if (!m_destination.empty() && ::lstat(m_destination.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        fail(notRegularFileReason());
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
    removeStaleTemporaries(destination);
    const std::string dir = folderOf(destination);
    std::string pattern = temporaryPattern(destination);
    const std::unique_ptr<FolderLock> folderLock = lockForMaking(dir);
    if (!::mkdtemp(pattern.data()))
        throw Error(destination, "cannot create a temporary folder in " + dir + " (" + errnoText(errno) + ")");
    m_path = pattern;
    m_lockFd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::rmdir(m_path.c_str());
        if (m_lockFd >= 0)
            ::close(m_lockFd);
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

// --- SafeFileSet ---

SafeFileSet::SafeFileSet(std::string keyPath, Members members)
    : m_key(std::move(keyPath))
    , m_folder(folderOf(m_key))
    , m_syncs(members)
{
    if (!isPlainName(nameOf(m_key)))
        fail("not a file name");
    // What killed writers of this set left: finished when their record is whole, else removed.
    SafeFileWriter::removeStaleTemporaries(m_key);
}

SafeFileSet::~SafeFileSet()
{
    if (!m_committed)
        abort();
}

void SafeFileSet::fail(const std::string& reason) const
{
    throw SafeFileWriter::Error(m_key, reason);
}

std::string SafeFileSet::memberPath(const std::string& name) const
{
    if (!isPlainName(name))
        fail("\"" + name + "\" is not a file name of its folder");
    return m_folder + "/" + name;
}

std::string SafeFileSet::memberRefusal(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? std::string() : std::string(SafeFileWriter::notRegularFileReason());
    return errno == ENOENT ? std::string() : errnoText(errno);
}

SafeFileWriter& SafeFileSet::add(const std::string& name)
{
    m_members.push_back(
        {std::unique_ptr<SafeFileWriter>(new SafeFileWriter(memberPath(name), m_key, SafeFileWriter::SetMember{})),
         std::string()});
    return *m_members.back().writer;
}

void SafeFileSet::add(const std::string& name, const void* data, std::size_t size)
{
    add(name).write(data, size);
}

const std::string& SafeFileSet::workFolder()
{
    if (!m_work)
        m_work = std::make_unique<SafeFileWriter::ScratchFolder>(m_key);
    return m_work->path();
}

void SafeFileSet::adopt(const std::string& name)
{
    const std::string path = memberPath(name);
    if (const std::string refused = memberRefusal(path); !refused.empty())
        throw SafeFileWriter::Error(path, refused);
    if (!m_work)
        fail("\"" + name + "\" is adopted, but the set has no work folder");
    const std::string written = m_work->path() + "/" + name;
    struct stat st {};
    if (::lstat(written.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw SafeFileWriter::Error(written, "is not a file written in the set's work folder");
    m_members.push_back({nullptr, name});
}

void SafeFileSet::removeWithCommit(const std::string& name)
{
    const std::string path = memberPath(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw SafeFileWriter::Error(path, SafeFileWriter::notRegularFileReason());
    m_removals.push_back(name);
}

void SafeFileSet::removeOthersWithCommit(std::function<bool(const std::string& name)> belongs)
{
    m_belongs = std::move(belongs);
}

void SafeFileSet::syncAdopted(const std::string& name) const
{
    const std::string path = m_work->path() + "/" + name;
    const auto failed = [&](const char* what) {
        throw SafeFileWriter::Error(memberPath(name), std::string(what) + " " + path + " (" + errnoText(errno) + ")");
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        failed("cannot open");
    struct stat st {};
    // Its writer's last errors of delayed writes are reported by this sync and this close.
    // It takes the permissions the writer gives a file in place of the earlier one; a file
    // that has them already is left unchanged, so that its sync need not write its inode again
    // after the data (one journal commit for many cubes, not one each).
    const auto permitted = [&] {
        const mode_t mode = mode_t(SafeFileWriter::newFileMode(memberPath(name)));
        return (st.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0;
    };
    const bool sync = m_syncs == Members::Synced;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !permitted() || (sync && ::fsync(fd) != 0)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        failed("cannot sync");
    }
    if (::close(fd) != 0)
        failed("cannot close");
    if (const std::string refused = memberRefusal(memberPath(name)); !refused.empty())
        throw SafeFileWriter::Error(memberPath(name), refused);
}

void SafeFileSet::syncAdoptedMembers() const
{
    std::vector<const std::string*> names;
    for (const Member& member : m_members)
        if (!member.writer)
            names.push_back(&member.adopted);
    // Many files to sync: on several threads, whose syncs the file system serves together, as
    // most of the time of each is spent waiting for the disk. Files that are not synced are
    // only looked at, which one thread does as fast.
    constexpr std::size_t kFilesPerThread = 16;
    const int threads = m_syncs == Members::Synced
                            ? int(std::min<std::size_t>(kMaxSyncThreads, (names.size() + kFilesPerThread - 1) / kFilesPerThread))
                            : 1;
    ParallelLoop::run(names.size(), threads, [&](std::size_t i, int) {
        syncAdopted(*names[i]);
        reached(SafeFileWriter::Step::Synced);
    });
}

void SafeFileSet::commit()
{
    if (m_committed)
        fail("commit of a set already committed");
    // Every byte of every member first: a full disk fails before anything is synced.
    for (const Member& member : m_members)
        if (member.writer)
            member.writer->writeOut();
    for (const Member& member : m_members)
        if (member.writer)
            member.writer->prepareRename(m_syncs == Members::Synced);
    syncAdoptedMembers();
    for (const std::string& name : m_removals) {
        struct stat st {};
        if (::lstat(memberPath(name).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw SafeFileWriter::Error(memberPath(name), SafeFileWriter::notRegularFileReason());
    }
    SetRecord plan;
    const std::string workName = m_work ? nameOf(m_work->path()) : std::string();
    for (const Member& member : m_members) {
        if (member.writer)
            plan.renames.push_back(
                {nameOf(member.writer->temporaryPath()), nameOf(member.writer->destinationPath()), std::string()});
        else
            plan.renames.push_back({workName + "/" + member.adopted, member.adopted, workName});
    }
    // The record, written like any file of ours and kept locked until it is removed. Made
    // before the folder is held: making a temporary takes the folder's lock too.
    SafeFileWriter record(std::string(), m_key, SafeFileWriter::SetMember{});

    const int dirFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        fail("cannot open its folder (" + errnoText(errno) + ")");
    struct DirCloser {
        int fd;
        ~DirCloser() { ::close(fd); }
    } dirCloser{dirFd};
    const FolderLock folderLock(dirFd, LOCK_EX);

    plan.removals = m_removals;
    if (m_belongs)
        addEarlierMembers(dirFd, m_belongs, plan);
    const std::string recordBytes = encodeRecord(plan);
    // A record the next save could not read back would leave a set it cannot finish.
    if (recordBytes.size() > kMaxRecordBytes)
        fail("too many files for one set (" + std::to_string(plan.renames.size()) + " new, "
             + std::to_string(plan.removals.size()) + " removed)");
    record.write(recordBytes);
    record.prepareRename();

    // From here on the set is committed: neither a failure below nor an interrupt may remove
    // the temporaries, the work folder or the record; the next save, or a reader, finishes
    // what this commit could not.
    record.m_committed = true;
    record.m_cleanup.release();
    for (const Member& member : m_members) {
        if (member.writer) {
            member.writer->m_committed = true;
            member.writer->m_cleanup.release();
        }
    }
    if (m_work)
        m_work->keep();
    m_committed = true;
    reached(SafeFileWriter::Step::SetRecorded);

    for (std::size_t i = 0; i < plan.renames.size(); ++i) {
        const SetRecord::Rename& r = plan.renames[i];
        if (::renameat(dirFd, r.temporary.c_str(), dirFd, r.member.c_str()) != 0)
            fail("cannot rename " + m_folder + "/" + r.temporary + " over " + memberPath(r.member) + " ("
                 + errnoText(errno) + "); the set is finished by its next save");
        reached(SafeFileWriter::Step::MemberRenamed, int(i));
    }
    for (const std::string& name : plan.removals) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && ::unlinkat(dirFd, name.c_str(), 0) != 0)
            fail("cannot remove " + memberPath(name) + " (" + errnoText(errno) + "); the set is finished by its next save");
    }
    if (const int error = syncFolder(dirFd))
        fail("the files are replaced, but their folder cannot be synced (" + errnoText(error) + ")");
    ::unlinkat(dirFd, nameOf(record.temporaryPath()).c_str(), 0);
    // The work folder is empty now; anything its writer left in it keeps it, unlocked, for
    // the next save to remove.
    if (m_work) {
        ::unlinkat(dirFd, workName.c_str(), AT_REMOVEDIR);
        m_work.reset();
    }
    syncFolder(dirFd);
    for (const Member& member : m_members)
        if (member.writer)
            member.writer->releaseLock();
}

void SafeFileSet::abort() noexcept
{
    for (const Member& member : m_members)
        if (member.writer)
            member.writer->abort();
    m_work.reset();
}
