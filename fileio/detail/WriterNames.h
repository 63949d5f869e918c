#pragma once
// The names the writer gives its temporaries, and the small file-system helpers its parts
// share. Used only inside fileio/.
#include "fileio/SafeFileWriter.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace fileio::detail {

// "." + the owner's name + ".tmp-" + six letters and digits (mkstemp's XXXXXX), at least one
// capital, one small letter and one digit among them: a writer makes names until it has one.
inline constexpr std::string_view kTemporaryInfix = ".tmp-";
inline constexpr std::size_t kRandomLength = 6;

bool isTemporaryOf(std::string_view name, std::string_view ownerName);
// The name a temporary of any owner belongs to ("" when `name` is no temporary's name).
std::string_view ownerOfTemporary(std::string_view name);
// The mkstemp pattern of a temporary (a file or a folder) of `owner`, in its folder.
std::string temporaryPattern(const std::string& owner);
// A random part for such a name that is one: it has a capital, a small letter and a digit.
// A file is made only under a name of the writer's exact pattern, so that a writer killed at
// any moment leaves nothing its next writer may not remove.
std::string randomPart();
// Makes a file or a folder of the writer under a name of its exact pattern: `pattern` ends in
// the six X's of temporaryPattern(); `make(name)` makes `name` exclusively (O_EXCL, mkdir)
// and says whether it did, errno set when not. A name taken meanwhile (EEXIST) is followed by
// another, a few dozen at most. True with the name made in `pattern`; false, errno set, when
// nothing was made.
template <typename Make> bool makeUnderTemporaryName(std::string& pattern, Make make)
{
    constexpr int kTries = 100;
    const std::string stem = pattern.substr(0, pattern.size() - kRandomLength);
    for (int i = 0; i < kTries; ++i) {
        pattern = stem + randomPart();
        if (make(pattern))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// A name a set may use for a member: a plain file name of the set's folder.
bool isPlainName(std::string_view name);
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

std::string errnoText(int error);
bool sameFile(const struct stat& a, const struct stat& b);
// fsync of a folder; 0 where the file system cannot sync a folder at all and says so.
int syncFolder(int dirFd);

// Tells the step observer (tests only) that a writer reached `step`.
void reached(SafeFileWriter::Step step, int index = 0);

} // namespace fileio::detail
