#include "fileio/detail/WriterNames.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace fileio::detail {

namespace {

// mkstemp's six letters and digits, of which the writer keeps only those with a capital, a
// small letter and a digit: a word a user gives a file ("backup", "DIR123") has not all three.
bool isRandomPart(std::string_view part)
{
    if (part.size() != kRandomLength)
        return false;
    bool upper = false, lower = false, digit = false;
    for (const char c : part) {
        upper = upper || (c >= 'A' && c <= 'Z');
        lower = lower || (c >= 'a' && c <= 'z');
        digit = digit || (c >= '0' && c <= '9');
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9'))
            return false;
    }
    return upper && lower && digit;
}

} // namespace

std::string randomPart()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Drawn from the system each time: a generator's state would be copied into a forked
    // process, which would then make the names its parent makes next.
    std::random_device generator;
    std::uniform_int_distribution<int> pick(0, int(sizeof kLetters) - 2);
    for (;;) {
        std::string part(kRandomLength, ' ');
        for (char& c : part)
            c = kLetters[pick(generator)];
        if (isRandomPart(part))
            return part;
    }
}

bool isTemporaryOf(std::string_view name, std::string_view ownerName)
{
    const std::size_t prefix = 1 + ownerName.size() + kTemporaryInfix.size();
    return name.size() == prefix + kRandomLength && name[0] == '.' && name.substr(1, ownerName.size()) == ownerName
        && name.substr(1 + ownerName.size(), kTemporaryInfix.size()) == kTemporaryInfix
        && isRandomPart(name.substr(prefix));
}

std::string_view ownerOfTemporary(std::string_view name)
{
    const std::size_t suffix = kTemporaryInfix.size() + kRandomLength;
    if (name.size() < 2 + suffix || name[0] != '.')
        return {};
    const std::string_view owner = name.substr(1, name.size() - 1 - suffix);
    return isTemporaryOf(name, owner) ? owner : std::string_view();
}

std::string temporaryPattern(const std::string& owner)
{
    return folderOf(owner) + "/." + nameOf(owner) + std::string(kTemporaryInfix) + "XXXXXX";
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

std::string folderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string nameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int syncFolder(int dirFd)
{
    if (::fsync(dirFd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP)
        return 0;
    return errno;
}

} // namespace fileio::detail
