#include "fileio/SafeFileSet.h"

#include "fileio/ParallelLoop.h"

#include "fileio/detail/FolderLock.h"
#include "fileio/detail/Leftovers.h"
#include "fileio/detail/SetRecord.h"
#include "fileio/detail/WriterNames.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

using namespace fileio::detail;

namespace {

constexpr std::size_t kMaxSyncThreads = 16;
// Files only looked at (a few system calls each) that are worth a thread of their own.
constexpr std::size_t kLookedAtPerThread = 128;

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

} // namespace

SafeFileSet::SafeFileSet(std::string keyPath, MemberRule members, Members syncs)
    : m_key(std::move(keyPath))
    , m_folder(folderOf(m_key))
    , m_isMember(std::move(members))
    , m_syncs(syncs)
{
    if (!isPlainName(nameOf(m_key)))
        fail("not a file name");
    // What killed writers of this set left: a record finished when it may be obeyed and names
    // only members (one naming anything else is only reported), mere leftovers removed.
    const LockedFolder folder(m_folder);
    if (folder.state() == FolderLock::State::Busy)
        fail(lockedFolderReason(m_folder));
    if (folder.held())
        cleanUpBeforeWrite(folder.dir(), folder.fd(), m_folder, nameOf(m_key), &m_isMember);
}

SafeFileSet::SafeFileSet(std::string keyPath, Members syncs)
    : SafeFileSet(keyPath, [name = nameOf(keyPath)](const std::string& member) {
        return member.size() > name.size() && member.compare(0, name.size(), name) == 0;
    }, syncs)
{
}

bool SafeFileSet::replacementUnfinished(const std::string& keyPath, const MemberRule& members) noexcept
{
    try {
        const std::string keyName = nameOf(keyPath);
        DIR* dir = ::opendir(folderOf(keyPath).c_str());
        if (!dir)
            return false;
        bool unfinished = false;
        while (const dirent* entry = ::readdir(dir)) {
            if (!isTemporaryOf(entry->d_name, keyName))
                continue;
            // Only a regular file is opened (and asked again through its descriptor).
            struct stat named {};
            if (::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
                continue;
            const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            struct stat st {};
            unfinished = fd >= 0 && ::fstat(fd, &st) == 0 && wouldBeObeyed(::dirfd(dir), fd, st, keyName, members);
            if (fd >= 0)
                ::close(fd);
            if (unfinished)
                break;
        }
        ::closedir(dir);
        return unfinished;
    } catch (...) {
        return false;
    }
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
    if (!m_isMember(name))
        fail("\"" + name + "\" is no file of this set");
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

void SafeFileSet::checkAdoptable(const std::string& name) const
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
}

void SafeFileSet::adopt(const std::string& name)
{
    checkAdoptable(name);
    m_members.push_back({nullptr, name});
}

void SafeFileSet::adopt(const std::vector<std::string>& names)
{
    ParallelLoop::run(names.size(), ParallelLoop::threadsFor((names.size() + kLookedAtPerThread - 1) / kLookedAtPerThread,
                                                             int(kMaxSyncThreads)),
                      [&](std::size_t i, int) { checkAdoptable(names[i]); });
    for (const std::string& name : names)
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

void SafeFileSet::syncAdopted(const std::string& name, unsigned int newFileMode) const
{
    const std::string path = m_work->path() + "/" + name;
    const auto failed = [&](const char* what) {
        const int error = errno;
        throw SafeFileWriter::Error(memberPath(name), std::string(what) + " " + path + " (" + errnoText(error) + ")",
                                    error);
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
        const mode_t mode = mode_t(SafeFileWriter::newFileMode(memberPath(name), newFileMode));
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
    // only looked at, a few system calls each: several threads still pay for a cache of a
    // thousand cubes.
    const std::size_t filesPerThread = m_syncs == Members::Synced ? 16 : kLookedAtPerThread;
    const int threads = ParallelLoop::threadsFor((names.size() + filesPerThread - 1) / filesPerThread, int(kMaxSyncThreads));
    const unsigned int newFileMode = SafeFileWriter::modeOfNewFile();
    ParallelLoop::run(names.size(), threads, [&](std::size_t i, int) {
        syncAdopted(*names[i], newFileMode);
        reached(SafeFileWriter::Step::Synced);
    });
}

struct SafeFileSet::Plan {
    SetRecord record;
    std::string workName; // the work folder's name, "" without one
    std::string recordName; // the record's, "" without one
    std::vector<int> locks; // of the temporaries and the record, once handed over
    Plan() = default;
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    Plan(Plan&&) noexcept = default; // a vector moved from is empty: no lock is closed twice
    ~Plan()
    {
        for (const int fd : locks)
            ::close(fd);
    }
};

void SafeFileSet::writeAndSyncMembers() const
{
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
}

SafeFileSet::Plan SafeFileSet::planRenames() const
{
    Plan plan;
    plan.workName = m_work ? nameOf(m_work->path()) : std::string();
    const auto inodeOf = [this](const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            fail("cannot look at " + path + " (" + errnoText(errno) + ")");
        return std::uint64_t(st.st_ino);
    };
    for (const Member& member : m_members) {
        if (member.writer)
            plan.record.renames.push_back({nameOf(member.writer->temporaryPath()),
                                           nameOf(member.writer->destinationPath()), std::string(),
                                           inodeOf(member.writer->temporaryPath())});
        else
            plan.record.renames.push_back({plan.workName + "/" + member.adopted, member.adopted, plan.workName,
                                           inodeOf(m_work->path() + "/" + member.adopted)});
    }
    plan.record.removals = m_removals;
    return plan;
}

void SafeFileSet::settleEarlierRecords(const LockedFolder& folder) const
{
    // Finished (or dropped) before this set goes in: done later, it would put half of an older
    // set over this one.
    if (folder.held())
        cleanUpBeforeCommit(folder.dir(), folder.fd(), m_folder, nameOf(m_key), m_isMember);
}

void SafeFileSet::planEarlierRemovals(const LockedFolder& folder, Plan& plan) const
{
    // Looked for once the earlier records are settled: the members they put in place count.
    if (m_belongs)
        addEarlierMembers(folder.fd(), [this](const std::string& name) { return m_isMember(name) && m_belongs(name); },
                          plan.record);
}

void SafeFileSet::writeRecord(SafeFileWriter& record, const Plan& plan, bool recorded) const
{
    const std::string recordBytes = encodeRecord(plan.record);
    // A record the next save could not read back would leave a set it cannot finish.
    if (recordBytes.size() > kMaxRecordBytes)
        fail("too many files for one set (" + std::to_string(plan.record.renames.size()) + " new, "
             + std::to_string(plan.record.removals.size()) + " removed)");
    if (!recorded) {
        record.abort();
        return;
    }
    // Derived members are not synced, nor is their record: a sync of it would wait for the
    // journal to take every byte written meanwhile, and their reader finds what a power cut
    // left half done. A kill loses nothing the system was given either way.
    record.write(recordBytes);
    record.prepareRename(m_syncs == Members::Synced);
}

void SafeFileSet::handOver(SafeFileWriter& record, Plan& plan)
{
    // The members are let go first and the record last: an interrupt in between removes the
    // record, and the earlier set stands with mere leftovers beside it, never a record whose
    // members are gone.
    for (const Member& member : m_members)
        if (member.writer)
            if (const int fd = member.writer->handOver(); fd >= 0)
                plan.locks.push_back(fd);
    if (m_work)
        m_work->keep();
    if (!record.temporaryPath().empty())
        if (const int fd = record.handOver(); fd >= 0)
            plan.locks.push_back(fd);
    m_committed = true;
    reached(SafeFileWriter::Step::SetRecorded);
}

void SafeFileSet::applyPlan(const LockedFolder& folder, const Plan& plan) const
{
    const int dirFd = folder.fd();
    const std::string later = folder.held() ? "; the set is finished by its next save" : std::string();
    for (std::size_t i = 0; i < plan.record.renames.size(); ++i) {
        const SetRecord::Rename& r = plan.record.renames[i];
        if (::renameat(dirFd, r.temporary.c_str(), dirFd, r.member.c_str()) != 0)
            fail("cannot rename " + m_folder + "/" + r.temporary + " over " + memberPath(r.member) + " ("
                 + errnoText(errno) + ")" + later);
        reached(SafeFileWriter::Step::MemberRenamed, int(i));
    }
    for (const std::string& name : plan.record.removals) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && ::unlinkat(dirFd, name.c_str(), 0) != 0)
            fail("cannot remove " + memberPath(name) + " (" + errnoText(errno) + ")" + later);
    }
    if (const int error = m_syncs == Members::Synced ? syncFolder(dirFd) : 0)
        fail("the files are replaced, but their folder cannot be synced (" + errnoText(error) + ")");
}

void SafeFileSet::removeRecordAndWorkFolder(const LockedFolder& folder, const Plan& plan)
{
    if (!plan.recordName.empty())
        ::unlinkat(folder.fd(), plan.recordName.c_str(), 0);
    // The work folder is empty now; anything its writer left in it keeps it, unlocked, for
    // the next save to remove.
    if (m_work) {
        removeWorkFolderIfEmpty(folder.fd(), plan.workName);
        m_work.reset();
    }
    if (m_syncs == Members::Synced)
        syncFolder(folder.fd());
}

void SafeFileSet::commit()
{
    if (m_committed)
        fail("commit of a set already committed");
    writeAndSyncMembers();
    Plan plan = planRenames();
    // The record, written like any file of ours and kept locked until it is removed. Made
    // before the folder is held: making a temporary takes the folder's lock too.
    SafeFileWriter record(std::string(), m_key, SafeFileWriter::SetMember{});
    // The folder, held exclusively for the renames. Where it takes no lock, no record can be
    // told from a live writer's: the set is renamed into place without one (each file whole,
    // the set as a whole not recovered after a kill).
    const LockedFolder folder(m_folder);
    if (!folder.dir())
        fail("cannot open its folder (" + errnoText(errno) + ")");
    if (folder.state() == FolderLock::State::Busy)
        fail(lockedFolderReason(m_folder));
    settleEarlierRecords(folder);
    planEarlierRemovals(folder, plan);
    writeRecord(record, plan, folder.held());
    plan.recordName = folder.held() ? nameOf(record.temporaryPath()) : std::string();
    handOver(record, plan);
    // From here on a failure or an interrupt leaves the temporaries, the work folder and the
    // record; the next save of the set finishes what this commit could not.
    applyPlan(folder, plan);
    removeRecordAndWorkFolder(folder, plan);
}

void SafeFileSet::abort() noexcept
{
    for (const Member& member : m_members)
        if (member.writer)
            member.writer->abort();
    m_work.reset();
}
