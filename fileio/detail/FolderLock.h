#pragma once
// The lock of a folder that the writers of files in it share. Writers hold it shared while
// they make and lock a temporary; whoever looks for leftovers holds it exclusively, so that
// a temporary it finds unlocked is never one a writer has made but not locked yet: it is a
// dead writer's. The commit of a set holds it exclusively too, so that two programs saving
// the same set interleave none of their renames. Held for moments only, so a wait for it is
// bounded: a folder another program keeps locked ends the save with a message naming the
// folder, never a frozen window. Used only inside fileio/; any thread (each lock is an open
// of its own).
#include <dirent.h>
#include <memory>
#include <string>

namespace fileio::detail {

class FolderLock {
public:
    enum class State {
        Held,
        Busy,        // another holds it still when the wait ends
        Unsupported, // the file system takes no lock (some network file systems)
        Unopened,    // the folder cannot be opened
    };

    // `operation`: LOCK_SH or LOCK_EX. flock() on an open of its own, not on a duplicate: a
    // lock belongs to the open file, and a duplicate would share (and on closing, drop)
    // another's.
    FolderLock(int dirFd, int operation);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return m_state == State::Held; }
    State state() const { return m_state; }

private:
    int m_fd = -1;
    State m_state = State::Unopened;
};

// How long a writer waits for a folder's lock, in milliseconds.
inline constexpr int kFolderLockWaitMs = 4000;

// The words of a save that ends because `folder` stayed locked.
std::string lockedFolderReason(const std::string& folder);
// Says once per folder that recovery of interrupted saves is off there (no locks).
void noteFolderWithoutLocks(const std::string& folder);
// Whether flock's `error` on `fd` means the file system takes no lock there: the answers of
// file systems without locks, EBADF (a network file system refuses an exclusive lock on a
// file open for reading only), and any failure at all on a network file system, where what
// its lock service answers is no sign of another writer. For any error but EWOULDBLOCK and
// EINTR, which the callers answer first.
bool isLockUnsupported(int fd, int error);

// What an exclusive lock without waiting found.
enum class TryLock { Taken, Held, Unsupported, Failed };
TryLock tryLockExclusive(int fd);
// Opens the entry `name` of `dirFd` for taking its lock, without following a link and without
// waiting: for writing where its permissions allow (network file systems lock only such
// files exclusively), else for reading. -1 when it cannot be opened.
int openToLock(int dirFd, const char* name);

// A folder open for a look at its entries, under its exclusive lock: no writer makes a
// temporary in it meanwhile.
class LockedFolder {
public:
    explicit LockedFolder(const std::string& path);
    ~LockedFolder();
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    // Without the lock a temporary just made cannot be told from a dead writer's.
    bool held() const { return m_lock && m_lock->held(); }
    FolderLock::State state() const { return m_lock ? m_lock->state() : FolderLock::State::Unopened; }
    DIR* dir() const { return m_dir; }
    int fd() const { return ::dirfd(m_dir); }

private:
    DIR* m_dir;
    std::unique_ptr<FolderLock> m_lock;
};

// The folder's shared lock, under which a writer makes and locks a temporary; none when the
// folder cannot be opened (then nobody can look for leftovers in it either). Throws
// SafeFileWriter::Error naming `target` when another program keeps the folder locked.
std::unique_ptr<FolderLock> lockForMaking(const std::string& dir, const std::string& target);

} // namespace fileio::detail
