/*
 * Encodes, decodes and carries out the list of renames and removals that lets an interrupted set
 * of files be completed. encodeRecord writes NUL-ended fields, which decodeRecord turns back into
 * entries. finishSet asks mayBeObeyed before it changes anything, then renames, removes, syncs the
 * folder and drops the record, in that order.
 */
#include "fileio/detail/SetRecord.h"

#include "fileio/detail/Leftovers.h"
#include "fileio/detail/WriterNames.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fileio::detail {

namespace {

// Names hold neither NUL nor "/", so NUL ends each field; the record counts only with its
// closing field, which is written last and synced with the rest.
constexpr std::string_view kRecordMagic = "VXFILESET2\n";

} // namespace

std::string encodeRecord(const SetRecord& record)
{
    std::string bytes(kRecordMagic);
    auto field = [&](std::string_view text) {
        bytes.append(text);
        bytes.push_back('\0');
    };
    // An adopted member is stored without its path, which decodeRecord joins again: folder
    // ".k.tmp-aB3dE9" and member "m" give the temporary ".k.tmp-aB3dE9/m".
    for (const SetRecord::Rename& r : record.renames) {
        field(r.folder.empty() ? "R" : "A");
        field(r.folder.empty() ? r.temporary : r.folder);
        field(r.member);
        field(std::to_string(r.inode));
    }
    for (const std::string& name : record.removals) {
        field("D");
        field(name);
    }
    field("E");
    return bytes;
}

// Entries are appended as they are read, so `record` must come in empty and may hold part of a
// list after false.
bool decodeRecord(std::string_view bytes, std::string_view keyName, SetRecord& record)
{
    if (bytes.substr(0, kRecordMagic.size()) != kRecordMagic)
        return false;
    std::size_t at = kRecordMagic.size();
    auto next = [&](std::string_view& out) {
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos)
            return false;
        out = bytes.substr(at, end - at);
        at = end + 1;
        return true;
    };
    const auto inode = [&](std::uint64_t& out) {
        std::string_view digits;
        if (!next(digits) || digits.empty() || digits.size() > 20)
            return false;
        out = 0;
        for (const char c : digits) {
            // Tests for overflow before multiplying: after 1844674407370955161 a digit 5 passes
            // and gives UINT64_MAX, while a 6 lowers the limit to 1844674407370955160 and is
            // refused.
            if (c < '0' || c > '9' || out > (UINT64_MAX - std::uint64_t(c - '0')) / 10)
                return false;
            out = out * 10 + std::uint64_t(c - '0');
        }
        return out != 0;
    };
    std::string_view kind;
    while (next(kind)) {
        std::string_view a, b;
        std::uint64_t number = 0;
        // `at` is just past the closing NUL here, so a single byte more refuses the record. One
        // cut short never gets here: next() fails and the loop ends in false.
        if (kind == "E")
            return at == bytes.size() && !record.renames.empty();
        if (kind == "R") {
            if (!next(a) || !next(b) || !inode(number) || !isTemporaryOf(a, keyName) || !isPlainName(b))
                return false;
            record.renames.push_back({std::string(a), std::string(b), std::string(), number});
        } else if (kind == "A") {
            if (!next(a) || !next(b) || !inode(number) || !isTemporaryOf(a, keyName) || !isPlainName(b))
                return false;
            record.renames.push_back({std::string(a) + "/" + std::string(b), std::string(b), std::string(a), number});
        } else if (kind == "D") {
            if (!next(a) || !isPlainName(a))
                return false;
            record.removals.emplace_back(a);
        } else {
            return false;
        }
    }
    return false;
}

bool readAllFrom(int fd, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    char chunk[4096];
    for (;;) {
        // The offset is the count of bytes already held, so a retry after EINTR reads the same
        // place, and the descriptor's own position is neither used nor moved.
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, off_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk, std::size_t(n));
        if (bytes.size() > maxBytes)
            return false;
    }
}

bool mayBeObeyed(int dirFd, const SetRecord& record)
{
    if (record.renames.empty())
        return false;
    const auto ours = [](const struct stat& st, std::uint64_t inode) {
        return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && std::uint64_t(st.st_ino) == inode;
    };
    // One bad rename refuses the whole record. Only ENOENT can mean "renamed already"; another
    // error, such as EACCES, refuses too. Links are not followed, so a symbolic link does not pass
    // as a regular file.
    for (const SetRecord::Rename& r : record.renames) {
        struct stat st {};
        if (::fstatat(dirFd, r.temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            struct stat folder {};
            if (!ours(st, r.inode)
                || (!r.folder.empty()
                    && (::fstatat(dirFd, r.folder.c_str(), &folder, AT_SYMLINK_NOFOLLOW) != 0
                        || !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid())))
                return false;
        } else if (errno != ENOENT || ::fstatat(dirFd, r.member.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
                   || !ours(st, r.inode)) {
            return false; // neither its temporary nor the member it became
        }
    }
    return true;
}

bool finishSet(int dirFd, const std::string& recordName, const struct stat& recordSeen, const SetRecord& record)
{
    if (!mayBeObeyed(dirFd, record))
        return false;
    bool complete = true;
    for (const SetRecord::Rename& r : record.renames) {
        struct stat temp {};
        if (::fstatat(dirFd, r.temporary.c_str(), &temp, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // renamed before the writer was killed
        struct stat member {};
        // Giving up this temporary does not clear `complete`, so the record can still go.
        if (::fstatat(dirFd, r.member.c_str(), &member, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(member.st_mode)) {
            ::unlinkat(dirFd, r.temporary.c_str(), 0);
            continue;
        }
        if (::renameat(dirFd, r.temporary.c_str(), dirFd, r.member.c_str()) != 0)
            complete = false;
    }
    for (const std::string& name : record.removals) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && ::unlinkat(dirFd, name.c_str(), 0) != 0)
            complete = false;
    }
    // The record may go only after the renames and removals are synced; dropped sooner, a power
    // loss could undo some of them with no list left to finish from.
    if (!complete || syncFolder(dirFd) != 0)
        return false;
    struct stat now {};
    // Another file put under the record's name since the caller looked has a different inode and
    // stays.
    if (::fstatat(dirFd, recordName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, recordSeen))
        ::unlinkat(dirFd, recordName.c_str(), 0);
    // A work folder emptied by the renames goes too; one that still holds anything is a
    // leftover of its own, for the next look.
    for (const SetRecord::Rename& r : record.renames)
        if (!r.folder.empty())
            removeWorkFolderIfEmpty(dirFd, r.folder);
    // Makes the removal of the record and work folders durable; its result is not needed, as the
    // set itself was synced above.
    syncFolder(dirFd);
    return true;
}

} // namespace fileio::detail
