#include "Models/Triangulation/LargePages.h"

#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace largepages {

void advise(const void* begin, std::size_t bytes)
{
#ifdef __linux__
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + kPageBytes - 1) & ~std::uintptr_t(kPageBytes - 1);
    const std::uintptr_t last = (start + bytes) & ~std::uintptr_t(kPageBytes - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void* allocate(std::size_t bytes)
{
    if (bytes < kPageBytes)
        return ::operator new(bytes);
    const std::size_t rounded = (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
    void* block = std::aligned_alloc(kPageBytes, rounded);
    if (!block)
        throw std::bad_alloc();
    advise(block, rounded);
    return block;
}

void deallocate(void* block, std::size_t bytes)
{
    if (bytes < kPageBytes)
        ::operator delete(block);
    else
        std::free(block);
}

} // namespace largepages
