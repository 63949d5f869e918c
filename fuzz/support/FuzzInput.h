#pragma once
// What every fuzz target needs around its input: readers of this tree open files by name, so
// the input bytes are written to a scratch file of this process first. Scratch files live in
// one folder per process (under /dev/shm when there is one: no disk traffic per input) and
// are removed when the process ends normally.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxfuzz {

// The scratch file `name` (e.g. "input.las") of this process, holding exactly `size` bytes.
const std::string& writeInput(const std::uint8_t* data, std::size_t size, const std::string& name);

// A path in this process's scratch folder, for files a target writes itself.
std::string scratchPath(const std::string& name);

// One input as the several files a reader needs: the bytes cut at the first `parts - 1`
// occurrences of `separator` (fewer pieces when the input holds fewer separators).
std::vector<std::string> splitInput(const std::uint8_t* data, std::size_t size, const std::string& separator,
                                    std::size_t parts);

} // namespace vxfuzz
