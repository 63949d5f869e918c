#pragma once
// What killed writers of one file or one set left beside it: their temporaries, their work
// folders, the records of their sets, and the names earlier builds gave their temporaries.
// Only files and folders of the user who saves are ever removed or renamed. The caller holds
// the folder's lock exclusively. Used only inside fileio/.
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace fileio::detail {

// Which names of the folder are members of a set (SafeFileSet::MemberRule).
using MemberRule = std::function<bool(const std::string& name)>;

// Before a writer of `keyName` begins (a file, a scratch folder, a set): removes the key's own
// leftovers (temporaries no writer holds, empty or marked work folders, the exact leftover
// names of earlier builds). A set's writer passes its rule: each record a killed writer of
// the key left is then finished when it may be obeyed (SetRecord.h) and names only members
// by the rule, and reported in the log and left when it names anything else. Any other
// record stays as it is with what it names, for a writer of its set to judge. `dir` and
// `dirFd`: the folder, held exclusively; `folder` its path for messages. Never throws.
void cleanUpBeforeWrite(DIR* dir, int dirFd, const std::string& folder, const std::string& keyName,
                        const MemberRule* setRule) noexcept;

// Whether the next writer of the set `keyName`, whose members `rule` takes, would obey the
// record in its temporary `fd` (`seen` its status) of the folder `dirFd`: a whole record of
// the user who saves, every rename of which still has its own file (SetRecord.h), naming only
// members. The writer's test before it finishes a record, less the locks: a record of a
// writer that runs still counts. Looks only. Never throws.
bool wouldBeObeyed(int dirFd, int fd, const struct stat& seen, const std::string& keyName,
                   const MemberRule& rule) noexcept;

// Before the renames of a set's commit: the same, but a record that cannot be finished is
// removed with what it named (mere leftovers now), so that none is ever done later over the
// new set; one that names anything but members by `rule` is still reported and left.
void cleanUpBeforeCommit(DIR* dir, int dirFd, const std::string& folder, const std::string& keyName,
                         const MemberRule& rule) noexcept;

// The file a writer puts in its own work folders, so that a killed writer's is told from a
// user's folder of a look-alike name.
inline constexpr const char* kWorkFolderMark = ".vexal-work-folder";
// Removes the work folder `name` when nothing but the mark is left in it.
void removeWorkFolderIfEmpty(int dirFd, const std::string& name) noexcept;

} // namespace fileio::detail
