#pragma once
// What killed writers of one file or one set left beside it: their temporaries, their work
// folders, the records of their sets, and the names earlier builds gave their temporaries.
// The caller holds the folder's lock exclusively. Used only inside fileio/.
#include <dirent.h>
#include <functional>
#include <string>

namespace fileio::detail {

// Which names of the folder are members of a set (SafeFileSet::MemberRule).
using MemberRule = std::function<bool(const std::string& name)>;

struct CleanUp {
    // With a rule (a writer or a reader of the set named by the key): each record a killed
    // writer of the key left is finished when every name in it is a member by the rule, and
    // reported and left as it is when not. Without one, records are left alone, with every
    // temporary and work folder they name.
    const MemberRule* rule = nullptr;
    // Also remove the key's own leftovers (unlocked temporaries, empty or marked work
    // folders) and the exact leftover names of earlier builds.
    bool leftovers = true;
    // A record that cannot be finished is removed, so that it is never done later over a
    // newer set (the commit of a set of the same key).
    bool discardUnfinished = false;
};

// `dir` and `dirFd`: the folder, held exclusively; `folder` its path for messages. Returns
// the entries removed or renamed into place. Never throws.
int cleanUpAfterKilledWriters(DIR* dir, int dirFd, const std::string& folder, const std::string& keyName,
                              const CleanUp& how) noexcept;

// The file a writer puts in its own work folders, so that a killed writer's is told from a
// user's folder of a look-alike name.
inline constexpr const char* kWorkFolderMark = ".vexal-work-folder";
// Removes the work folder `name` when nothing but the mark is left in it.
void removeWorkFolderIfEmpty(int dirFd, const std::string& name) noexcept;

} // namespace fileio::detail
