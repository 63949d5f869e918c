#pragma once
// The memory this session allows the program (the address-space limit, `ulimit -v`), looked
// at before any window: a limit the window cannot start in is said as what it is, in words a
// user knows, never an abort or a crash inside a library. Main thread, at start-up.
#include <QString>

#include <cstdint>

namespace MemoryAtStart {

// Below this the window's views and threads cannot be set up.
inline constexpr std::uint64_t kLeastBytes = std::uint64_t(1) << 30;

// Under a limit, the C library keeps few memory pools: each thread's own pool would reserve
// 64 MB of the allowed address space, and the window's threads would take it all before a
// point is read. Call first in main(), before any thread starts.
void fitToLimit() noexcept;
// Why the program cannot start in the memory this session allows; empty when it can.
QString shortage();
// What a run says that ran out of memory.
QString outOfMemoryText();

} // namespace MemoryAtStart
