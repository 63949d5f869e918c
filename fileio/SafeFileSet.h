#pragma once
#include "fileio/SafeFileWriter.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Replaces a set of files in one folder as a whole: after a failure or a kill at any point,
// readers find either every file of the earlier set or every file of the new one. Each new
// member is written as a temporary of the set's key (the name the user chose, never itself
// written), or by a writer of its own into the set's work folder and adopted; commit() then
// syncs every member, writes and syncs a record of the renames and removals to come, does
// them, and removes the record. A writer killed before its record is complete leaves mere
// temporaries (the earlier set stands); one killed after it leaves the record, and the next
// save of the set, or finishInterruptedSets() before a read, does what it lists. One commit
// of a set at a time per folder (a lock on the folder), so two programs saving the same set
// leave one of the two sets whole. One thread.
class SafeFileSet {
public:
    // `keyPath`: the name that stands for the set; the members lie in its folder.
    explicit SafeFileSet(std::string keyPath);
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

private:
    // A new member: written by the set (writer), or adopted from the work folder (name only).
    struct Member {
        std::unique_ptr<SafeFileWriter> writer;
        std::string adopted;
    };
    std::string memberPath(const std::string& name) const;
    void syncAdopted(const std::string& name) const;
    void syncAdoptedMembers() const;
    [[noreturn]] void fail(const std::string& reason) const;

    std::string m_key;
    std::string m_folder;
    std::vector<Member> m_members;
    std::vector<std::string> m_removals;
    std::function<bool(const std::string&)> m_belongs;
    std::unique_ptr<SafeFileWriter::ScratchFolder> m_work;
    bool m_committed = false;
};
