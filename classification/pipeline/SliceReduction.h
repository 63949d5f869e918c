#pragma once

// The reduction of a loop of the host over the items 0 .. n-1 in contiguous slices: each slice
// reduced on its own (on the cores), the results merged in slice order on the calling thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillant::pipeline {

// The reduction of slice(begin, end) over `count` slices of 0 .. n-1, from `empty` in slice
// order; runSlices(count, part) calls part(slice, begin, end) for every slice.
template <class T, class Merge, class Slice, class RunSlices>
T reduceSlices(std::int64_t n, int count, T empty, const Merge& merge, const Slice& slice,
               const RunSlices& runSlices)
{
    if (count == 1)
        return merge(empty, slice(0, n));
    std::vector<T> partial(static_cast<std::size_t>(count), empty);
    runSlices(count, [&](int s, std::int64_t begin, std::int64_t end) {
        partial[static_cast<std::size_t>(s)] = slice(begin, end);
    });
    T result = empty;
    for (const T& p : partial)
        result = merge(result, p);
    return result;
}

} // namespace quillant::pipeline
