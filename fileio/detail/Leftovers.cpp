#include "fileio/detail/Leftovers.h"

#include "fileio/SafeFileWriter.h"
#include "fileio/detail/FolderLock.h"
#include "fileio/detail/SetRecord.h"
#include "fileio/detail/WriterNames.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fileio::detail {

namespace {

// A temporary left by a writer that no longer runs, open and locked by us.
struct Leftover {
    std::string name;
    struct stat seen {};
    int fd = -1;
};

// Opens and locks the temporary `name` when it is a regular file of the user who saves whose
// writer is gone: the writer holds the lock from the temporary's making (under the folder's
// lock, which the caller holds now) until its rename, and a killed writer's lock went with
// its process.
bool takeLeftover(int dirFd, const char* name, Leftover& out)
{
    struct stat seen {};
    if (::fstatat(dirFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)
        || seen.st_uid != ::geteuid())
        return false;
    // Without following a link and without waiting: the name may have become a pipe since.
    const int fd = openToLock(dirFd, name);
    if (fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && sameFile(opened, seen)
        && tryLockExclusive(fd) == TryLock::Taken) {
        out.name = name;
        out.seen = opened;
        out.fd = fd;
        return true;
    }
    ::close(fd);
    return false;
}

bool removeIfStill(int dirFd, const std::string& name, const struct stat& seen)
{
    struct stat now {};
    return ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, seen)
        && ::unlinkat(dirFd, name.c_str(), 0) == 0;
}

// Removes the work folder `name` of a writer that no longer runs: a folder (not a link),
// locked by none, either empty (an interrupt removed its files) or marked as a writer's and
// holding only regular files. Anything else, a user's folder of the same name among them,
// is left as it is.
void removeLeftoverFolder(int dirFd, const char* name)
{
    struct stat seen {};
    if (::fstatat(dirFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(seen.st_mode))
        return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !sameFile(opened, seen) || opened.st_uid != ::geteuid()
        || tryLockExclusive(fd) != TryLock::Taken) {
        ::close(fd);
        return;
    }
    DIR* inside = ::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    bool onlyFiles = inside != nullptr;
    bool marked = false;
    std::vector<std::string> files;
    while (inside && onlyFiles) {
        const dirent* entry = ::readdir(inside);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        onlyFiles = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        marked = marked || std::strcmp(entry->d_name, kWorkFolderMark) == 0;
        files.emplace_back(entry->d_name);
    }
    if (inside)
        ::closedir(inside);
    if (onlyFiles && (marked || files.empty())) {
        // The mark last: a removal stopped half way leaves a folder still known as ours.
        for (const std::string& file : files)
            if (file != kWorkFolderMark)
                ::unlinkat(fd, file.c_str(), 0);
        ::unlinkat(fd, kWorkFolderMark, 0);
        struct stat now {};
        if (::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, seen))
            ::unlinkat(dirFd, name, AT_REMOVEDIR);
    }
    ::close(fd);
}

// The record the temporary `fd` holds (`seen` its status), when it is one of ours for the key
// `keyName`.
bool recordOf(int fd, const struct stat& seen, std::string_view keyName, SetRecord& record)
{
    if (!S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid() || std::uint64_t(seen.st_size) > kMaxRecordBytes)
        return false;
    std::string bytes;
    return readAllFrom(fd, kMaxRecordBytes, bytes) && decodeRecord(bytes, keyName, record);
}

// The first name of `record` that is no member of the set by `rule` ("" when all are).
std::string strayName(const SetRecord& record, const MemberRule& rule)
{
    for (const SetRecord::Rename& r : record.renames)
        if (!rule(r.member))
            return r.member;
    for (const std::string& name : record.removals)
        if (!rule(name))
            return name;
    return {};
}

// What the next writer of a set makes of one of its records, by the set's rule.
enum class Verdict {
    Stray,    // names a file that is no member: reported, left as it is
    Unfit,    // some rename no longer has its own file: never obeyed
    Obeyable, // finished, unless a writer that runs may hold what it names
};

Verdict judge(int dirFd, const SetRecord& record, const MemberRule& rule)
{
    if (!strayName(record, rule).empty())
        return Verdict::Stray;
    return mayBeObeyed(dirFd, record) ? Verdict::Obeyable : Verdict::Unfit;
}

// Earlier builds named their temporaries "." + name + ".save-" + six hexadecimal digits
// (single files) and built a converted cache under the name + ".cindrel-partial". They took
// no lock: what is ten minutes old is no running save's.
constexpr std::time_t kEarlierBuildAge = 600;

bool isEarlierBuildLeftover(const std::string& name, const std::string& keyName)
{
    static const std::regex save("\\.save-[0-9a-f]{6}");
    static const std::regex partial("\\.cindrel-partial(_-?[0-9]+_-?[0-9]+_-?[0-9]+(_[0-9]+)?\\.cache|\\.hdr|\\.box|\\.classList)");
    if (name.size() > keyName.size() + 1 && name[0] == '.' && name.compare(1, keyName.size(), keyName) == 0)
        return std::regex_match(name.begin() + std::ptrdiff_t(1 + keyName.size()), name.end(), save);
    if (name.size() > keyName.size() && name.compare(0, keyName.size(), keyName) == 0)
        return std::regex_match(name.begin() + std::ptrdiff_t(keyName.size()), name.end(), partial);
    return false;
}

void removeEarlierBuildLeftover(int dirFd, const std::string& name)
{
    Leftover leftover;
    if (!takeLeftover(dirFd, name.c_str(), leftover))
        return;
    if (leftover.seen.st_mtime + kEarlierBuildAge <= std::time(nullptr) && leftover.seen.st_uid == ::geteuid())
        removeIfStill(dirFd, name, leftover.seen);
    ::close(leftover.fd);
}

// Whether a writer that still runs may hold a temporary or work folder `record` names (a
// forged record may name a live writer's): each is either gone, or among the `taken`
// leftovers of dead writers, or one that a lock taken now shows nobody holds.
bool namesLiveWriter(int dirFd, const SetRecord& record, const std::vector<Leftover>& taken)
{
    for (const SetRecord::Rename& r : record.renames) {
        const std::string& name = r.folder.empty() ? r.temporary : r.folder;
        if (std::any_of(taken.begin(), taken.end(), [&](const Leftover& l) { return l.name == name; }))
            continue;
        const int fd = openToLock(dirFd, name.c_str());
        if (fd < 0)
            continue;
        const bool free = tryLockExclusive(fd) == TryLock::Taken;
        ::close(fd);
        if (!free)
            return true;
    }
    return false;
}

} // namespace

void removeWorkFolderIfEmpty(int dirFd, const std::string& name) noexcept
{
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    bool onlyMark = true;
    if (DIR* inside = ::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(inside))
            onlyMark = onlyMark
                && (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0
                    || std::strcmp(entry->d_name, kWorkFolderMark) == 0);
        ::closedir(inside);
    }
    if (onlyMark) {
        ::unlinkat(fd, kWorkFolderMark, 0);
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
}

namespace {

// What killed writers of the key left in the folder, each temporary taken (open and locked).
struct Found {
    std::vector<Leftover> leftovers;
    std::vector<std::string> folders; // candidates for work folders
    std::vector<std::string> earlier; // names earlier builds gave their leftovers
    std::vector<std::string> kept;    // records, and what records that stay name
    ~Found()
    {
        for (const Leftover& leftover : leftovers)
            if (leftover.fd >= 0)
                ::close(leftover.fd);
    }
    bool isKept(const std::string& name) const { return std::find(kept.begin(), kept.end(), name) != kept.end(); }
};

void find(DIR* dir, int dirFd, const std::string& keyName, Found& found)
{
    try {
        std::vector<std::string> names;
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (isTemporaryOf(entry->d_name, keyName))
                names.emplace_back(entry->d_name);
            else if (isEarlierBuildLeftover(entry->d_name, keyName))
                found.earlier.emplace_back(entry->d_name);
        }
        for (const std::string& name : names) {
            Leftover leftover;
            if (takeLeftover(dirFd, name.c_str(), leftover))
                found.leftovers.push_back(std::move(leftover));
            else
                found.folders.push_back(name);
        }
    } catch (const std::bad_alloc&) {
    }
}

// What becomes of a record that cannot be finished now.
enum class Unfinished { Kept, Removed };

// The records of sets among the leftovers, each finished by `rule` when it may be obeyed; one
// that cannot be is kept with what it names, or removed (`unfinished`). A record is never a
// mere leftover: without a rule, every record is kept.
void settleRecords(int dirFd, const std::string& folder, const std::string& keyName, const MemberRule* rule,
                   Unfinished unfinished, Found& found)
{
    for (Leftover& leftover : found.leftovers) {
        try {
            SetRecord record;
            if (!recordOf(leftover.fd, leftover.seen, keyName, record))
                continue;
            bool finished = false;
            const Verdict verdict = rule ? judge(dirFd, record, *rule) : Verdict::Unfit;
            if (rule && verdict == Verdict::Stray) {
                SafeFileWriter::notify(SafeFileWriter::Notice::Log,
                                       "ignored " + folder + "/" + leftover.name + ", the record of an interrupted save of "
                                           + keyName + ": it names " + strayName(record, *rule)
                                           + ", which is no file of that set");
            } else if (rule) {
                finished = verdict == Verdict::Obeyable && !namesLiveWriter(dirFd, record, found.leftovers)
                    && finishSet(dirFd, leftover.name, leftover.seen, record);
                if (!finished && unfinished == Unfinished::Removed && removeIfStill(dirFd, leftover.name, leftover.seen))
                    finished = true; // what it named is a mere leftover now
            }
            if (!finished)
                for (const SetRecord::Rename& r : record.renames)
                    found.kept.push_back(r.folder.empty() ? r.temporary : r.folder);
            found.kept.push_back(leftover.name);
        } catch (const std::bad_alloc&) {
        }
    }
}

void cleanUp(DIR* dir, int dirFd, const std::string& folder, const std::string& keyName, const MemberRule* rule,
             Unfinished unfinished) noexcept
{
    if (keyName.empty())
        return;
    Found found;
    find(dir, dirFd, keyName, found);
    settleRecords(dirFd, folder, keyName, rule, unfinished, found);
    for (const Leftover& leftover : found.leftovers)
        if (!found.isKept(leftover.name))
            removeIfStill(dirFd, leftover.name, leftover.seen);
    for (const std::string& name : found.folders)
        if (!found.isKept(name))
            removeLeftoverFolder(dirFd, name.c_str());
    for (const std::string& name : found.earlier)
        removeEarlierBuildLeftover(dirFd, name);
}

} // namespace

void cleanUpBeforeWrite(DIR* dir, int dirFd, const std::string& folder, const std::string& keyName,
                        const MemberRule* setRule) noexcept
{
    cleanUp(dir, dirFd, folder, keyName, setRule, Unfinished::Kept);
}

bool wouldBeObeyed(int dirFd, int fd, const struct stat& seen, const std::string& keyName,
                   const MemberRule& rule) noexcept
{
    try {
        SetRecord record;
        return recordOf(fd, seen, keyName, record) && judge(dirFd, record, rule) == Verdict::Obeyable;
    } catch (...) {
        return false;
    }
}

void cleanUpBeforeCommit(DIR* dir, int dirFd, const std::string& folder, const std::string& keyName,
                         const MemberRule& rule) noexcept
{
    cleanUp(dir, dirFd, folder, keyName, &rule, Unfinished::Removed);
}

} // namespace fileio::detail
