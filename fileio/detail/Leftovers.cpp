#include "fileio/detail/Leftovers.h"

#include "fileio/SafeFileWriter.h"
#include "fileio/detail/FolderLock.h"
#include "fileio/detail/WriterNames.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace fileio::detail {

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

bool leftoverRecord(const Leftover& leftover, std::string_view keyName, SetRecord& record)
{
    if (leftover.seen.st_uid != ::geteuid()
        || std::uint64_t(leftover.seen.st_size) > kMaxRecordBytes)
        return false;
    std::string bytes;
    return readAllFrom(leftover.fd, kMaxRecordBytes, bytes) && decodeRecord(bytes, keyName, record);
}

// The file a writer of `target` replaces: the target itself, or through a symbolic link the
// file the link points at (the link stays). `reasonIfRefused` says why what stands there

} // namespace fileio::detail

using namespace fileio::detail;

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

