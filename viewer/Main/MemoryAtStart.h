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
// point is read. Mesa's software driver starts as many drawing threads for each view as the
// machine has cores, each with its stack (8 MB): under a limit they are bounded to one for
// each 256 MB allowed, unless the user chose their number (LP_NUM_THREADS), so that the
// driver has room left to compile what it draws. Call first in main(), before any thread
// starts.
void fitToLimit() noexcept;
// The drawing threads fitToLimit() lets the software driver start for a limit of `bytes`.
int softwareDrawingThreads(std::uint64_t bytes, int cores);
// Why the program cannot start in the memory this session allows; empty when it can.
QString shortage();
// What one view's back buffers may take under the limit (a 32nd of it: four views take an
// eighth); 0 when the memory is not limited. A software driver keeps them in the program's
// memory, where they would leave its compiler no room.
std::uint64_t viewBufferBytes();
// What a run says that ran out of memory.
QString outOfMemoryText();

} // namespace MemoryAtStart
