#pragma once
// Memory of the triangulation's large arrays (points, their order, records): asked of the
// system in large pages where it has them, so that filling a few hundred megabytes takes a
// page fault per 2 MiB instead of per 4 KiB and the merge's scattered reads miss the TLB
// less. Only a hint: without large pages the memory works the same.
#include <cstddef>
#include <new>
#include <utility>

namespace largepages {

constexpr std::size_t kPageBytes = std::size_t(2) << 20;

// Advises large pages over the whole large pages inside a block not touched yet.
void advise(const void* begin, std::size_t bytes);

// Blocks of at least a large page, aligned to one and advised; smaller ones from new.
void* allocate(std::size_t bytes);
void deallocate(void* block, std::size_t bytes);

// For std::vector: large blocks as above, and elements left uninitialised when the vector
// grows without a value (resize), as every slot is written before it is read.
template <class T>
struct Allocator {
    using value_type = T;

    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(largepages::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { largepages::deallocate(p, n * sizeof(T)); }

    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace largepages
