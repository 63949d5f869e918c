/*
 * Stores selected points in blocks of 65536 places, where place k lies in block k >> 16 at slot k
 * & 65535. Points enter with their values through addPoint and addPoints, or through a pass
 * (beginPass, addPassPoints for each buffer, endPass) that keeps ids, classes and one bit for each
 * point taken. Closed passes wait in pending until a value is asked for or points are added with
 * values; readPendingValues then replays them in order. The bit set selected turns away duplicate
 * ids on both paths, and count is the place the next new point gets.
 */
#include "PointsSelection/FileSelection.h"

#include "PointsInternal/PointsBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <sys/mman.h>

namespace {
constexpr size_t kKeyBytes = sizeof(unsigned int) + sizeof(ClassCode);
// 12 + 4 + 4 + 1 = 21 bytes a point. The constructor of Values relies on the same sizes for its
// offsets 12, 16 and 20, so a changed type has to be changed in both.
constexpr size_t kValueBytes = 3 * sizeof(float) + sizeof(SRGBA) + sizeof(float) + sizeof(bool);

char* allocate(size_t bytes)
{
    char* p = static_cast<char*>(std::malloc(bytes));
    if (!p)
        throw std::bad_alloc();
    return p;
}

// As allocate; the whole large pages inside are asked for as such.
char* allocateLarge(size_t bytes)
{
    char* p = allocate(bytes);
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    // The start is rounded up and the end down to 2 MiB, so that the request never touches memory
    // outside this allocation. A piece that holds no whole large page gives end <= begin and is
    // left as it is.
    const uintptr_t begin = (uintptr_t(p) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (uintptr_t(p) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // a wish: failure is no fault
#endif
    return p;
}
} // namespace

void FileSelection::Free::operator()(char* p) const
{
    std::free(p);
}

FileSelection::Values::Values(int points)
{
    const size_t n = size_t(points);
    char* p = allocate(n * kValueBytes);
    memory.reset(p);
    // The four-byte values first, then the flags: each array is aligned for its type.
    coords = reinterpret_cast<float*>(p);
    colors = reinterpret_cast<SRGBA*>(p + n * 12);
    intensities = reinterpret_cast<float*>(p + n * 16);
    isLasts = reinterpret_cast<bool*>(p + n * 20);
}

void FileSelection::Values::store(size_t s, const PointsBuffer& buffer, int i)
{
    const float* xyz = buffer.coords + 3 * i;
    coords[3 * s] = xyz[0];
    coords[3 * s + 1] = xyz[1];
    coords[3 * s + 2] = xyz[2];
    if (buffer.colors) {
        const unsigned char* c = buffer.colors + 4 * i;
        colors[s] = SRGBA(c[0], c[1], c[2], c[3]);
    } else {
        colors[s] = SRGBA(0, 0, 0, 0);
    }
    intensities[s] = buffer.intensities ? buffer.intensities[i] : 0.0f;
    isLasts[s] = buffer.isLasts[i];
}

// With keys given, memory stays empty: the bytes belong to a slab in keySlabs, and freeing them
// here would free those of the neighbouring blocks too.
FileSelection::Block::Block(int points, char* keys) : capacity(points)
{
    const size_t n = size_t(points);
    char* p = keys;
    if (!p) {
        p = allocate(n * kKeyBytes);
        memory.reset(p);
    }
    ids = reinterpret_cast<unsigned int*>(p);
    classes = reinterpret_cast<ClassCode*>(p + n * 4);
}

QList<unsigned int> FileSelection::getIds() const
{
    QList<unsigned int> ids;
    ids.reserve(qsizetype(count));
    for (int k = 0; k < int(count); ++k)
        ids.append(idAt(k));
    return ids;
}

// The caller writes at slot(count) of the returned block and then raises count itself; calling
// again without doing so yields the same slot.
FileSelection::Block& FileSelection::roomForOne(bool withValues)
{
    const size_t k = size_t(count);
    // At count 256 a first block of capacity 256 fails the second test and has to grow; at 65536
    // the first test fails, as 65536 >> 16 is 1 and there is one block.
    if (k >> kBlockBits < blocks.size() && int(slot(int(k))) < blocks.back().capacity)
        return blocks.back();
    if (blocks.empty() || blocks.size() > 1 || blocks.front().capacity == kBlockPoints) {
        Block& b = blocks.empty() ? blocks.emplace_back(256) : blocks.emplace_back(kBlockPoints, keysFromSlab());
        if (withValues)
            b.values.emplace(b.capacity);
        return b;
    }
    // The first block grows, a small selection takes little room.
    Block& first = blocks.front();
    // Capacities run 256, 1024, 4096, 16384, 65536. The last equals kBlockPoints, after which this
    // block stays put and further ones are added behind it.
    Block grown(std::min(first.capacity * 4, kBlockPoints));
    const size_t n = size_t(count);
    std::memcpy(grown.ids, first.ids, n * sizeof(unsigned int));
    std::memcpy(grown.classes, first.classes, n * sizeof(ClassCode));
    // Values already read must survive the growth even when the new point comes without any, as in
    // a pass that follows addPoint.
    if (first.values || withValues) {
        Values& v = grown.values.emplace(grown.capacity);
        if (first.values) {
            const Values& old = *first.values;
            std::memcpy(v.coords, old.coords, 3 * n * sizeof(float));
            std::memcpy(v.colors, old.colors, n * sizeof(SRGBA));
            std::memcpy(v.intensities, old.intensities, n * sizeof(float));
            std::memcpy(v.isLasts, old.isLasts, n * sizeof(bool));
        }
    }
    // The old memory is freed here, so pointers into the first block obtained earlier from
    // coordsAt, classAt and the like end with it. Pending passes are unaffected, since they
    // remember places and not addresses.
    first = std::move(grown);
    return first;
}

char* FileSelection::keysFromSlab()
{
    constexpr size_t kBlockKeyBytes = size_t(kBlockPoints) * kKeyBytes;
    if (slabBlocksLeft == 0) {
        // The block being added is not yet counted: with one block present the slab holds 2, with
        // 6 present 6, and from 16 on 16.
        const int blocksInSlab = std::clamp(int(blocks.size()), 2, 16);
        slabNext = keySlabs.emplace_back(allocateLarge(size_t(blocksInSlab) * kBlockKeyBytes)).get();
        slabBlocksLeft = blocksInSlab;
    }
    char* keys = slabNext;
    // A full block takes 65536 * 6 = 393216 bytes, a multiple of four, so the ids of the next
    // block cut from the slab are aligned as well.
    slabNext += kBlockKeyBytes;
    --slabBlocksLeft;
    return keys;
}

// Id 130 is bit 2 of word 2. The caller must store a newly marked point at place count before
// marking another, because that is the place entered here.
bool FileSelection::markNew(unsigned int id)
{
    const size_t word = id / 64;
    const quint64 bit = quint64(1) << (id % 64);
    if (word >= selected.size())
        selected.resize(std::max(word + 1, selected.size() * 2), 0);
    if (selected[word] & bit)
        return false;
    selected[word] |= bit;
    // An empty table has not been asked for yet, and placeOf will fill it from the blocks. Once
    // made it must follow every addition, or later ids would not be found.
    if (!places.isEmpty())
        places.insert(id, int(count));
    return true;
}

void FileSelection::coverPoint(const float* xyz)
{
    // The margin is computed in single precision, as the points are.
    const double xMin = float(xyz[0] - 1.0f), xMax = float(xyz[0] + 1.0f);
    const double yMin = float(xyz[1] - 1.0f), yMax = float(xyz[1] + 1.0f);
    if (!rect) {
        rect = SDoubleRect{xMin, yMin, xMax, yMax};
        return;
    }
    rect->m_XMin = std::min(rect->m_XMin, xMin);
    rect->m_YMin = std::min(rect->m_YMin, yMin);
    rect->m_XMax = std::max(rect->m_XMax, xMax);
    rect->m_YMax = std::max(rect->m_YMax, yMax);
}

void FileSelection::addPoint(const float* xyz, const SRGBA* color, const float* intens, const ClassCode* clas,
                             const unsigned int* id, const bool* isLast)
{
    if (passOpen)
        throw std::logic_error("FileSelection::addPoint - a read pass is open");
    // A pass leaves its blocks without values, and the new point may land in the last of them, so
    // those values are read first.
    if (!pending.empty())
        readPendingValues();
    if (!markNew(*id))
        return;
    Block& b = roomForOne(true);
    const size_t s = slot(int(count));
    Values& v = *b.values;
    v.coords[3 * s] = xyz[0];
    v.coords[3 * s + 1] = xyz[1];
    v.coords[3 * s + 2] = xyz[2];
    v.colors[s] = *color;
    v.intensities[s] = *intens;
    b.classes[s] = *clas;
    b.ids[s] = *id;
    v.isLasts[s] = *isLast;
    ++count;
    coverPoint(xyz);
}

void FileSelection::makeRoomForIds(const PointsBuffer& buffer, const int* placesInBuffer, int n)
{
    // Growing once for the largest id lets the loops that follow address the bits of every id in
    // the buffer, for prefetching and through a raw pointer, without a check.
    unsigned int largest = 0;
    for (int j = 0; j < n; ++j)
        largest = std::max(largest, buffer.ids[placesInBuffer[j]]);
    if (n > 0 && largest / 64 >= selected.size())
        selected.resize(std::max(size_t(largest / 64) + 1, selected.size() * 2), 0);
}

// The bits of the buffer's ids are made room for at once, and fetched a few points ahead:
// the ids of a cube come in no order.
void FileSelection::addPoints(const PointsBuffer& buffer, const int* placesInBuffer, int n)
{
    if (passOpen)
        throw std::logic_error("FileSelection::addPoints - a read pass is open");
    if (!pending.empty())
        readPendingValues();
    makeRoomForIds(buffer, placesInBuffer, n);
    constexpr int kAhead = 16;
    for (int j = 0; j < n; ++j) {
        if (j + kAhead < n)
            __builtin_prefetch(&selected[buffer.ids[placesInBuffer[j + kAhead]] / 64], 1);
        const int i = placesInBuffer[j];
        const unsigned int id = buffer.ids[i];
        if (!markNew(id))
            continue;
        Block& b = roomForOne(true);
        const size_t s = slot(int(count));
        b.values->store(s, buffer, i);
        b.classes[s] = buffer.classes[i];
        b.ids[s] = id;
        ++count;
        coverPoint(buffer.coords + 3 * i);
    }
}

void FileSelection::beginPass(PointsProviderPtr replay, Planes planes, const PointsReadContext& context, int portion)
{
    if (passOpen)
        throw std::logic_error("FileSelection::beginPass - a read pass is open");
    Pass& pass = pending.emplace_back();
    pass.replay = std::move(replay);
    pass.planes = std::move(planes);
    pass.context = context;
    pass.portion = portion;
    pass.firstPlace = pass.endPlace = count;
    passOpen = true;
}

// The places must ascend within the buffer: readPass walks the taken bits in ascending order and
// expects the ids in the blocks to follow the same order.
void FileSelection::addPassPoints(const PointsBuffer& buffer, const int* placesInBuffer, int n)
{
    if (!passOpen)
        throw std::logic_error("FileSelection::addPassPoints - no read pass is open");
    Pass& pass = pending.back();
    const qint64 start = pass.examined;
    pass.examined += buffer.pointsCount;
    // Buffers with no point taken are recorded too, since the replay is compared buffer by buffer
    // and their points count in the bit positions.
    pass.bufferSizes.push_back(buffer.pointsCount);
    pass.taken.resize(size_t((pass.examined + 63) / 64), 0);
    makeRoomForIds(buffer, placesInBuffer, n);
    // The rectangle grows by the smallest and largest x and y taken: the margin, rounded to
    // float, keeps their order.
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    // Fetched only after both vectors have been resized, which may move them; nothing in the loop
    // below resizes either.
    quint64* const idBits = selected.data();
    quint64* const takenBits = pass.taken.data();
    const bool byId = !places.isEmpty();
    constexpr int kAhead = 16;
    int j = 0;
    while (j < n) {
        Block& b = roomForOne(false);
        size_t s = slot(int(count));
        // The place of slot 0 in this block. Inside the inner loop only s advances, and count is
        // brought up to date before roomForOne looks at it again.
        const qint64 base = count - qint64(s);
        const size_t capacity = size_t(b.capacity);
        for (; j < n && s < capacity; ++j) {
            if (j + kAhead < n)
                __builtin_prefetch(&idBits[buffer.ids[placesInBuffer[j + kAhead]] / 64], 1);
            const int i = placesInBuffer[j];
            const unsigned int id = buffer.ids[i];
            const quint64 bit = quint64(1) << (id % 64);
            quint64& word = idBits[id / 64];
            if (word & bit)
                continue;
            word |= bit;
            if (byId)
                places.insert(id, int(base + qint64(s)));
            b.ids[s] = id;
            b.classes[s] = buffer.classes[i];
            // Numbered over the whole pass: after a first buffer of 100 points, point 5 of the
            // second is bit 105, that is bit 41 of word 1. Duplicates were skipped above and leave
            // their bit clear.
            const quint64 at = quint64(start + i);
            takenBits[at / 64] |= quint64(1) << (at % 64);
            const float x = buffer.coords[3 * i], y = buffer.coords[3 * i + 1];
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            ++s;
        }
        count = base + qint64(s);
    }
    // When no point was new, the minimum is still infinity and the maximum minus infinity, and the
    // rectangle stays as it was.
    if (minX <= maxX) {
        const float low[3] = {minX, minY, 0.0f}, high[3] = {maxX, maxY, 0.0f};
        coverPoint(low);
        coverPoint(high);
    }
    pass.endPlace = count;
}

void FileSelection::endPass()
{
    if (!passOpen)
        throw std::logic_error("FileSelection::endPass - no read pass is open");
    passOpen = false;
    if (pending.back().endPlace == pending.back().firstPlace)
        pending.pop_back(); // nothing to read again
}

void FileSelection::readPendingValues() const
{
    if (passOpen)
        throw std::logic_error("FileSelection - the values of an open read pass are asked for");
    // The values belong to the selection since it was made: reading them now changes
    // nothing a caller can see but the time it takes.
    while (!pending.empty()) {
        // A pass is dropped only after it was read in full. If readPass throws, it stays at the
        // front and the next access to a value tries it again.
        readPass(pending.front());
        pending.erase(pending.begin());
    }
}

void FileSelection::readPass(Pass& pass) const
{
    // Blocks are made ready from the one holding firstPlace, which may already have values from
    // points added before the pass; those are kept.
    for (size_t b = size_t(pass.firstPlace) >> kBlockBits; b < blocks.size(); ++b)
        if (!blocks[b].values)
            blocks[b].values.emplace(blocks[b].capacity);
    const auto changed = [this]() {
        return std::runtime_error(fileName.toStdString()
                                  + ": the cloud changed after its points were selected; select them again");
    };
    PointsProvider& provider = *pass.replay;
    provider.reset(DT_ALL, pass.planes, pass.context);
    qint64 place = pass.firstPlace;
    qint64 first = 0; // of the buffer in the pass
    for (const int expected : pass.bufferSizes) {
        PointsBufferPtr buffer = provider.readPoints(pass.portion);
        const PointsBuffer& b = *buffer;
        if (b.pointsCount != expected || !b.containsIds || !b.containsLasts || !b.coords)
            throw changed();
        const qint64 end = first + b.pointsCount;
        // The guard on expected is needed for an empty buffer at the start: (0 - 1) / 64 is 0, so
        // the range alone would still visit word 0.
        for (qint64 w = first / 64; w <= (end - 1) / 64 && expected > 0; ++w) {
            quint64 bits = pass.taken[size_t(w)];
            while (bits) {
                const qint64 at = w * 64 + __builtin_ctzll(bits);
                bits &= bits - 1;
                // Buffers need not end at a multiple of 64, so a word can hold bits of its
                // neighbours. With buffers of 100 points, word 1 covers points 64 to 127 and is
                // visited for both.
                if (at < first || at >= end)
                    continue;
                const int i = int(at - first);
                const int k = int(place++);
                Block& blk = blocks[size_t(k) >> kBlockBits];
                const size_t s = slot(k);
                // Comparing each id catches a cloud that has the same buffer sizes but other
                // points or another order.
                if (place > pass.endPlace || blk.ids[s] != b.ids[i])
                    throw changed();
                blk.values->store(s, b, i);
            }
        }
        first = end;
    }
    provider.finish();
    if (place != pass.endPlace)
        throw changed();
}

// An id that was never selected gives 0, which is also the place of the first point, so the result
// cannot show that it is missing.
int FileSelection::placeOf(unsigned int id) const
{
    if (places.isEmpty() && count > 0) {
        places.reserve(qsizetype(count));
        for (int k = 0; k < int(count); ++k)
            places.insert(idAt(k), k);
    }
    return places.value(id);
}
