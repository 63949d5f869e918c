/*
 * Gets and frees the memory of large arrays. Blocks below one large page come from malloc, larger
 * ones are anonymous mappings rounded up to whole large pages. Nothing records which kind a block
 * is: the byte count passed in decides, so callers must hand back exactly the size they last asked
 * for.
 */
#include "Models/Triangulation/LargePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace largepages {

#ifdef __linux__
namespace {

// Gives the whole pages of pageBytes (a power of two) inside a block the advice.
void adviseWholePages(const void* begin, std::size_t bytes, std::uintptr_t pageBytes, int advice)
{
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    // The start is rounded up and the end down, so memory outside the block is never touched. With
    // 4096-byte pages, 10000 bytes at address 5000 give 8192 to 12288, a single page.
    const std::uintptr_t first = (start + pageBytes - 1) & ~(pageBytes - 1);
    const std::uintptr_t last = (start + bytes) & ~(pageBytes - 1);
    // A block that holds no whole page gets no advice.
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, advice);
}

} // namespace
#endif

void advise(const void* begin, std::size_t bytes)
{
#ifdef __linux__
    adviseWholePages(begin, bytes, kPageBytes, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void populate(const void* begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    adviseWholePages(begin, bytes, std::uintptr_t(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

#ifdef __linux__

namespace {

// Rounds up to whole large pages, 3 MiB to 4 MiB for instance. Mapping, moving and unmapping all
// use it, so their lengths agree.
std::size_t mappedBytes(std::size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

} // namespace

// A mapping is advised as a whole: advising only part of it would split it into regions
// that mremap cannot move together.
void* reallocate(void* block, std::size_t oldBytes, std::size_t newBytes)
{
    if (newBytes < kPageBytes) {
        void* grown = std::realloc(block, newBytes);
        if (!grown)
            throw std::bad_alloc();
        return grown;
    }
    const std::size_t newMapped = mappedBytes(newBytes);
    // The old size shows that the block is a mapping already, so its pages can be moved without a
    // copy. If this fails, the old mapping stays as it was.
    if (block && oldBytes >= kPageBytes) {
        void* moved = mremap(block, mappedBytes(oldBytes), newMapped, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw std::bad_alloc();
        madvise(moved, newMapped, MADV_HUGEPAGE);
        return moved;
    }
    void* mapped = mmap(nullptr, newMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    madvise(mapped, newMapped, MADV_HUGEPAGE);
    // The block came from malloc and has just outgrown it: its contents are copied once into the
    // new mapping.
    if (block) {
        std::memcpy(mapped, block, std::min(oldBytes, newBytes));
        std::free(block);
    }
    return mapped;
}

void release(void* block, std::size_t bytes)
{
    if (!block)
        return;
    // The same threshold as in reallocate, so each block returns to where it came from.
    if (bytes >= kPageBytes)
        munmap(block, mappedBytes(bytes));
    else
        std::free(block);
}

#else

void* reallocate(void* block, std::size_t, std::size_t newBytes)
{
    void* grown = std::realloc(block, newBytes);
    if (!grown)
        throw std::bad_alloc();
    return grown;
}

void release(void* block, std::size_t) { std::free(block); }

#endif

} // namespace largepages
