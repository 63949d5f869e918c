#pragma once
#include "fileio/SafeFileWriter.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fileio::detail {
class LockedFolder;
}

// Replaces a set of files in one folder as a whole: after a failure or a kill at any point,
// readers find either every file of the earlier set or every file of the new one. Each new
// member is written as a temporary of the set's key (the name the user chose, never itself
// written), or by a writer of its own into the set's work folder and adopted; commit() then
// syncs every member, writes and syncs a record of the renames and removals to come, does
// them, and removes the record. A writer killed before its record is complete leaves mere
// temporaries (the earlier set stands); one killed after it leaves the record, and the next
// writer of the same set, under the folder's lock, does what it lists. A reader finishes
// nothing: until then a reader of the set finds it half old and half new, and judges it as
// it judges any damaged file. One commit of a set at a time per folder (a lock on the
// folder), so two programs saving the same set leave one of the two sets whole. One thread.
//
// A record found on disk is obeyed only when every rename in it still has its own regular
// temporary of ours (or the member it became, by its inode), and only as far as the set's
// own rule goes: every name in it must be a member by that rule, and every temporary one of
// the key's, in the key's folder. A record that names anything else (a forged one, unpacked
// from someone's archive) is ignored, said in the log, and left as it is; one whose files are
// not all there is dropped by the next commit of the set.
class SafeFileSet {
public:
    // Which file names of the key's folder are members of the set, derived from the key (a
    // Shapefile's own .shp/.shx/.dbf/.prj/.cpg, a cache's own cubes and companions).
    using MemberRule = std::function<bool(const std::string& name)>;
    // Whether the members are synced before the renames. The user's files are. Derived data,
    // which its reader checks and can build again from its source (a cube cache), is not: a
    // cache's syncs would take as long as the rest of its build; nor are the record of its
    // renames and its folder after them. A kill loses nothing the system was given, so either
    // way it leaves the earlier set or the new one whole.
    enum class Members { Synced, Derived };

    // `keyPath`: the name that stands for the set; the members lie in its folder and are the
    // names `members` takes. Finishes or removes what killed writers of the same key left.
    SafeFileSet(std::string keyPath, MemberRule members, Members syncs = Members::Synced);
    // Members: the names that begin with the key's name.
    explicit SafeFileSet(std::string keyPath, Members syncs = Members::Synced);
    ~SafeFileSet(); // removes the temporaries unless committed
    SafeFileSet(const SafeFileSet&) = delete;
    SafeFileSet& operator=(const SafeFileSet&) = delete;

    const std::string& keyPath() const { return m_key; }

    // A new member, a file name in the key's folder; its writer stays the set's. A link at
    // a member's name is refused as a pipe is: the files of a set are replaced only in
    // their own folder.
    SafeFileWriter& add(const std::string& name);
    void add(const std::string& name, const void* data, std::size_t size);
    // A private folder beside the key (made by the first call; named, locked and left over as
    // the set's temporaries are), for members made by a writer of their own that writes whole
    // files, such as the cube builder through its own pool of file handles: what it leaves
    // there under a member's name joins the set by adopt(). Removed with everything in it when
    // the set is aborted or committed; one a killed program left goes with the next save.
    const std::string& workFolder();
    // The file `name` of workFolder(), written and closed by its writer, as the new member
    // `name`. The commit syncs it and renames it into place in its turn: members are renamed
    // in the order they were added or adopted. What stands at the member's name is refused
    // as add() refuses it.
    void adopt(const std::string& name);
    // adopt() of every name in turn, the files looked at on several threads (a cache's
    // thousand cubes); nothing is adopted when one is refused.
    void adopt(const std::vector<std::string>& names);
    // A file of the earlier set that the new set does not have: removed as part of the commit
    // when it is there (a regular file; anything else there is refused).
    void removeWithCommit(const std::string& name);
    // The files of the earlier set by their names: every regular file of the folder that
    // `belongs` takes for one and that the new set does not have is removed as part of the
    // commit. Decided when the commit holds the folder, so that a set another program
    // committed meanwhile leaves none of its files beside this one (a cache's cubes).
    void removeOthersWithCommit(std::function<bool(const std::string& name)> belongs);

    void commit();
    void abort() noexcept;

    // Why a set would refuse `path` as one of its members (what stands there), in the writer's
    // words; empty when it would take it. For a caller that must know before it begins.
    static std::string memberRefusal(const std::string& path);

    // Whether a replacement of the set `keyPath`, whose members `members` takes, is unfinished:
    // the record of a writer killed between its renames (or of one committing now) lies beside
    // it, one the set's next writer would obey. A reader then takes the set for damaged, as it
    // may be half old and half new; only the set's next writer finishes or drops the record.
    // A record it would not obey (another user's, one naming other files, one whose files are
    // gone) changes nothing of the set and counts for nothing. Looks only: renames and removes
    // nothing. Never throws.
    static bool replacementUnfinished(const std::string& keyPath, const MemberRule& members) noexcept;

private:
    // A new member: written by the set (writer), or adopted from the work folder (name only).
    struct Member {
        std::unique_ptr<SafeFileWriter> writer;
        std::string adopted;
    };
    // The path of the member `name`; throws when the set's rule does not take it.
    std::string memberPath(const std::string& name) const;
    // What adopt() checks of a file before it joins the set; throws its refusal.
    void checkAdoptable(const std::string& name) const;
    // `newFileMode`: an ordinary new file's permissions (SafeFileWriter::modeOfNewFile).
    void syncAdopted(const std::string& name, unsigned int newFileMode) const;
    void syncAdoptedMembers() const;
    [[noreturn]] void fail(const std::string& reason) const;

    // The steps of commit(), in order.
    struct Plan;
    // Every byte of every member written, then every member synced and closed.
    void writeAndSyncMembers() const;
    // The renames to come, each with its file's inode, and the removals asked for.
    Plan planRenames() const;
    // A record a killed writer of this key left, finished or dropped under the held folder.
    void settleEarlierRecords(const fileio::detail::LockedFolder& folder) const;
    // The members of the earlier set that this one lacks, added to the plan's removals.
    void planEarlierRemovals(const fileio::detail::LockedFolder& folder, Plan& plan) const;
    // The record written and synced (none where the folder takes no lock).
    void writeRecord(SafeFileWriter& record, const Plan& plan, bool recorded) const;
    // From here on the set is committed: every temporary, the work folder and the record are
    // the commit's, whatever fails.
    void handOver(SafeFileWriter& record, Plan& plan);
    void applyPlan(const fileio::detail::LockedFolder& folder, const Plan& plan) const;
    void removeRecordAndWorkFolder(const fileio::detail::LockedFolder& folder, const Plan& plan);

    std::string m_key;
    std::string m_folder;
    MemberRule m_isMember;
    std::vector<Member> m_members;
    std::vector<std::string> m_removals;
    std::function<bool(const std::string&)> m_belongs;
    std::unique_ptr<SafeFileWriter::ScratchFolder> m_work;
    Members m_syncs;
    bool m_committed = false;
};
