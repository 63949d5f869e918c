/*
 * Gives a fuzz target its input as named files or as pieces of text. writeInput and scratchPath
 * both reach the scratch folder through folder(), whose static object creates it on the first call
 * and deletes it when static destructors run. writeInput also keeps a static map of paths that no
 * lock guards, so its calls must not overlap between threads.
 */
#include "support/FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace vxfuzz {

namespace {

// Created on first use; removed at exit (libFuzzer exits normally at the end of a timed run).
class ScratchFolder {
public:
    ScratchFolder()
    {
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
        m_path = base / ("vx-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const ScratchFolder& folder()
{
    static const ScratchFolder f;
    return f;
}

} // namespace

std::string scratchPath(const std::string& name) { return (folder().path() / name).string(); }

const std::string& writeInput(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    static std::map<std::string, std::string> paths;
    auto [it, added] = paths.try_emplace(name);
    // Map nodes do not move, so the reference returned for one name stays valid when other names
    // are added.
    if (added)
        it->second = scratchPath(name);
    std::FILE* f = std::fopen(it->second.c_str(), "wb");
    // fclose is checked too, since buffered bytes may fail only when they are flushed.
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort(); // the scratch folder itself failed: no input can be tried
    return it->second;
}

std::vector<std::string> splitInput(const std::uint8_t* data, std::size_t size, const std::string& separator,
                                    std::size_t parts)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // With parts 3 and separator "|", "a|b|c|d" gives "a", "b" and "c|d"; parts 0 or 1 gives the
    // whole input as one piece.
    while (pieces.size() + 1 < parts) {
        const std::size_t at = input.find(separator, from);
        if (at == std::string::npos)
            break;
        pieces.push_back(input.substr(from, at - from));
        from = at + separator.size();
    }
    pieces.push_back(input.substr(from));
    return pieces;
}

} // namespace vxfuzz
