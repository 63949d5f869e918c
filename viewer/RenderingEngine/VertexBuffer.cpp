#include "RenderingEngine/VertexBuffer.h"

#include <algorithm>

RingWrite RingWrite::plan(int capacity, int pos, int written, int count, bool wrap)
{
    RingWrite w;
    w.newPos = pos;
    w.newWritten = written;
    if (capacity < 1 || count < 1)
        return w;
    if (wrap) {
        // Items that would be overwritten within this same write are skipped: only the
        // newest `capacity` of them land, exactly where a write item by item puts them.
        const int skip = count > capacity ? count - capacity : 0;
        const int start = int((qint64(pos) + skip) % capacity);
        const int n = count - skip;
        const int firstN = std::min(n, capacity - start);
        w.first = Run{start, skip, firstN};
        w.second = Run{0, skip + firstN, n - firstN};
        w.newPos = int((qint64(pos) + count) % capacity);
        w.newWritten = int(std::min<qint64>(capacity, qint64(written) + count));
    } else {
        const int n = std::max(0, std::min(count, capacity - pos));
        w.first = Run{pos, 0, n};
        w.newPos = pos + n;
        w.newWritten = int(std::min<qint64>(capacity, qint64(written) + n));
    }
    return w;
}
