#pragma once

// The host memory a process can still take: the available physical memory, bounded by its
// address-space and data-size limits (setrlimit) less what it already maps. The CPU back end
// reports it as its device's free memory; the context's default memory budget follows it.

#include "pipeline/detail/ProcText.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quillant::pipeline {

// What the kernel estimates a new allocation can take without swapping ("MemAvailable":
// the free memory and the page cache it can reclaim), or the free pages where it says nothing.
// The free pages alone leave out the cache, which on a machine that has read a few files holds
// most of its memory: runs of the same survey would get coarser grids, or none, as the cache
// grows.
inline std::uint64_t availablePhysicalMemory()
{
    std::uint64_t kb = 0;
    if (countAfterKey(procText("/proc/meminfo"), "MemAvailable:", kb))
        return kb * 1024u;
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

inline std::uint64_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

// Bytes the process maps now (its virtual size), 0 when unknown.
inline std::uint64_t mappedMemory()
{
    const std::string statm = procText("/proc/self/statm");
    std::string_view fields = statm;
    std::uint64_t pages = 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return takeCount(fields, pages) && pageSize > 0 ? pages * static_cast<std::uint64_t>(pageSize) : 0;
}

// What the address-space and data limits leave; UINT64_MAX without limits.
inline std::uint64_t limitHeadroom()
{
    std::uint64_t headroom = UINT64_MAX;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit l{};
        if (getrlimit(resource, &l) != 0 || l.rlim_cur == RLIM_INFINITY)
            continue;
        const std::uint64_t mapped = mappedMemory();
        const std::uint64_t left = l.rlim_cur > mapped ? l.rlim_cur - mapped : 0;
        headroom = left < headroom ? left : headroom;
    }
    return headroom;
}

inline std::uint64_t availableHostMemory()
{
    const std::uint64_t physical = availablePhysicalMemory();
    const std::uint64_t limit = limitHeadroom();
    return physical < limit ? physical : limit;
}

// Large arrays are held in huge pages where the system grants them on request: an array of
// the whole cloud is then faulted in by a few hundred page faults instead of tens of
// thousands (each of which costs dearly on a virtual machine). Advice only: without it the
// memory is the same, in small pages.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

inline void adviseHugePages(void* p, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Memory for an array (nullptr when there is none), released with std::free; arrays of a huge
// page or more start on a huge page and fill whole ones, with the advice (an array of 4-byte
// values per point of a million-point cloud is just under two).
inline void* allocateHostArray(std::size_t bytes)
{
    const bool large = bytes >= kHugePage;
    const std::size_t held = large ? (bytes + kHugePage - 1) & ~(kHugePage - 1) : bytes;
    void* p = nullptr;
    if (posix_memalign(&p, large ? kHugePage : 64, held ? held : 1) != 0)
        return nullptr;
    if (large)
        adviseHugePages(p, held);
    return p;
}

} // namespace quillant::pipeline
