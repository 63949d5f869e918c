#pragma once
// Memory of the triangulation's large arrays (points, their order, records): asked of the
// system in large pages where it has them, so that filling a few hundred megabytes takes a
// page fault per 2 MiB instead of per 4 KiB and the merge's scattered reads miss the TLB
// less. Only a hint: without large pages the memory works the same.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace largepages {

constexpr std::size_t kPageBytes = std::size_t(2) << 20;

// Advises large pages over the whole large pages inside a block.
void advise(const void* begin, std::size_t bytes);

// Maps the whole pages inside a block now, in one call, instead of a fault at a time as they
// are first written. On a virtual machine that hands freed memory back to its host, memory
// taken at once is mostly memory freed a moment ago and still backed, where memory taken a
// fault at a time over a run of seconds is more and more memory the host must back afresh.
// Only a hint (Linux 5.14 and later): without it the memory works the same.
void populate(const void* begin, std::size_t bytes);

// Blocks for Array: below a large page from malloc; from a large page on, a mapping of its
// own in large pages that grows by moving its pages (mremap) instead of copying them. A
// block grown from oldBytes keeps their contents; bytes beyond are unset. Throws
// std::bad_alloc when the memory cannot be had (the old block is then still valid).
void* reallocate(void* block, std::size_t oldBytes, std::size_t newBytes);
void release(void* block, std::size_t bytes);

// A growable array of plain values whose new slots are left unset (every slot is written
// before it is read). Large blocks grow by moving their pages (reallocate), so that growing
// a step at a time neither copies the points nor maps fresh memory for them again; the
// capacity at least doubles, so that small blocks, which are copied, are copied only a few
// times.
template <class T>
class Array {
    static_assert(std::is_trivially_copyable_v<T>, "the slots are moved as bytes");

public:
    Array() = default;
    Array(const Array& other) { *this = other; }
    Array(Array&& other) noexcept : items(other.items), count(other.count), room(other.room)
    {
        other.items = nullptr;
        other.count = other.room = 0;
    }
    Array& operator=(const Array& other)
    {
        if (this != &other) {
            count = 0;
            resize(other.count);
            if (other.count > 0)
                std::memcpy(static_cast<void*>(items), other.items, other.count * sizeof(T));
        }
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(room, other.room);
        return *this;
    }
    ~Array() { release(items, room * sizeof(T)); }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* data() { return items; }
    const T* data() const { return items; }
    T& operator[](std::size_t i) { return items[i]; }
    const T& operator[](std::size_t i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + count; }

    // Slots beyond the former size are unset; the capacity is kept when shrinking.
    void resize(std::size_t n)
    {
        if (n > room)
            grow(std::max(n, 2 * room));
        count = n;
    }
    void clear() { count = 0; }

private:
    void grow(std::size_t n)
    {
        items = static_cast<T*>(reallocate(items, room * sizeof(T), n * sizeof(T)));
        room = n;
    }

    T* items = nullptr;
    std::size_t count = 0;
    std::size_t room = 0;
};

} // namespace largepages
