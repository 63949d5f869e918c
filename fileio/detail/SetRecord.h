#pragma once
// What a writer of a set of files records before its first rename: the renames (temporary,
// member; or work folder, member for a member adopted from the set's work folder), each with
// the file's inode number, and the removals, in order. A writer killed between its renames
// leaves it, and the next writer of the same set does what it lists, but only when every
// rename still has its own file: the temporary of that inode, or the member it became. A
// record made by anyone else (the inodes of files made when a folder is unpacked are no one's
// to know) is never obeyed. Used only inside fileio/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace fileio::detail {

// Room for a cache of the most cubes a build holds (16384) replacing another such cache.
inline constexpr std::size_t kMaxRecordBytes = 8 << 20;

struct SetRecord {
    struct Rename {
        std::string temporary; // a temporary of the key; or for an adopted member its path
        std::string member;
        std::string folder; // the work folder of an adopted member ("" for a temporary)
        std::uint64_t inode = 0; // of the temporary, and of the member once it is renamed
    };
    std::vector<Rename> renames;
    std::vector<std::string> removals;
};

std::string encodeRecord(const SetRecord& record);
// False unless `bytes` is a whole record of a set whose key is named `keyName`: at least one
// rename, and every temporary it names one of that key's.
bool decodeRecord(std::string_view bytes, std::string_view keyName, SetRecord& record);

// The whole content of the open file `fd`, when it holds at most `maxBytes`.
bool readAllFrom(int fd, std::size_t maxBytes, std::string& bytes);

// Whether the record may be obeyed in the folder `dirFd`: every rename still has its own
// regular file of ours, either the temporary (in our own work folder, for an adopted member)
// or, renamed already, the member.
bool mayBeObeyed(int dirFd, const SetRecord& record);

// Does what the record of a killed set writer lists, when it may be obeyed: each temporary
// (or adopted file of the work folder) still there is renamed over its member (a member that
// is no regular file any more is never replaced: that temporary goes instead), each removal
// that stands as a regular file goes; then the record. The caller holds the folder's lock and
// the record's. Returns false when the record may not be obeyed or something could not be
// done: the record then stays.
bool finishSet(int dirFd, const std::string& recordName, const struct stat& recordSeen, const SetRecord& record);

} // namespace fileio::detail
