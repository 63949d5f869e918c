#pragma once
// What killed writers left beside a file: their temporaries, scratch folders and the records
// of sets. Used only inside fileio/.
#include "fileio/detail/SetRecord.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace fileio::detail {

// A temporary left by a writer that no longer runs, open and locked by us.
struct Leftover {
    std::string name;
    struct stat seen {};
    int fd = -1;
};

// Opens and locks the temporary `name` when it is a regular file whose writer is gone: the
// writer holds the lock from the temporary's making (under the folder's lock, which the
// caller holds now) until its rename, and a killed writer's lock went with its process.
bool takeLeftover(int dirFd, const char* name, Leftover& out);
// Removes the scratch folder `name` of a writer that no longer runs: a folder (not a link),
// locked by none, holding only regular files. Anything else is left as it is.
bool removeLeftoverFolder(int dirFd, const char* name);
// The record a leftover holds, when it is one of ours for the key `keyName`.
bool leftoverRecord(const Leftover& leftover, std::string_view keyName, SetRecord& record);

} // namespace fileio::detail
