#include "PointsSelection/FileSelection.h"

#include "PointsInternal/PointsBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr size_t kPointBytes = 3 * sizeof(float) + sizeof(SRGBA) + sizeof(float) + sizeof(short)
                               + sizeof(unsigned int) + sizeof(bool);
} // namespace

void FileSelection::Block::Free::operator()(char* p) const
{
    std::free(p);
}

FileSelection::Block::Block(int points) : capacity(points)
{
    const size_t n = size_t(points);
    char* p = static_cast<char*>(std::malloc(n * kPointBytes));
    if (!p)
        throw std::bad_alloc();
    memory.reset(p);
    // The four-byte values first, then the two-byte classes, then the flags: each array is
    // aligned for its type.
    coords = reinterpret_cast<float*>(p);
    colors = reinterpret_cast<SRGBA*>(p + n * 12);
    intensities = reinterpret_cast<float*>(p + n * 16);
    ids = reinterpret_cast<unsigned int*>(p + n * 20);
    classes = reinterpret_cast<short*>(p + n * 24);
    isLasts = reinterpret_cast<bool*>(p + n * 26);
}

QList<unsigned int> FileSelection::getIds() const
{
    QList<unsigned int> ids;
    ids.reserve(qsizetype(count));
    for (int k = 0; k < int(count); ++k)
        ids.append(idAt(k));
    return ids;
}

FileSelection::Block& FileSelection::roomForOne()
{
    const size_t k = size_t(count);
    if (k >> kBlockBits < blocks.size() && int(slot(int(k))) < blocks.back().capacity)
        return blocks.back();
    if (blocks.empty() || blocks.size() > 1 || blocks.front().capacity == kBlockPoints) {
        blocks.emplace_back(blocks.empty() ? 256 : kBlockPoints);
        return blocks.back();
    }
    // The first block grows, a small selection takes little room.
    Block& first = blocks.front();
    Block grown(std::min(first.capacity * 4, kBlockPoints));
    const size_t n = size_t(count);
    std::memcpy(grown.coords, first.coords, 3 * n * sizeof(float));
    std::memcpy(grown.colors, first.colors, n * sizeof(SRGBA));
    std::memcpy(grown.intensities, first.intensities, n * sizeof(float));
    std::memcpy(grown.classes, first.classes, n * sizeof(short));
    std::memcpy(grown.ids, first.ids, n * sizeof(unsigned int));
    std::memcpy(grown.isLasts, first.isLasts, n * sizeof(bool));
    first = std::move(grown);
    return first;
}

bool FileSelection::markNew(unsigned int id)
{
    const size_t word = id / 64;
    const quint64 bit = quint64(1) << (id % 64);
    if (word >= selected.size())
        selected.resize(std::max(word + 1, selected.size() * 2), 0);
    if (selected[word] & bit)
        return false;
    selected[word] |= bit;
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

void FileSelection::addPoint(const float* xyz, const SRGBA* color, const float* intens, const short* clas,
                             const unsigned int* id, const bool* isLast)
{
    if (!markNew(*id))
        return;
    Block& b = roomForOne();
    const size_t s = slot(int(count));
    b.coords[3 * s] = xyz[0];
    b.coords[3 * s + 1] = xyz[1];
    b.coords[3 * s + 2] = xyz[2];
    b.colors[s] = *color;
    b.intensities[s] = *intens;
    b.classes[s] = *clas;
    b.ids[s] = *id;
    b.isLasts[s] = *isLast;
    ++count;
    coverPoint(xyz);
}

void FileSelection::addPoints(const PointsBuffer& buffer, const int* placesInBuffer, int n)
{
    // The bits of the buffer's ids made room for at once, and fetched a few points ahead:
    // the ids of a cube come in no order.
    unsigned int largest = 0;
    for (int j = 0; j < n; ++j)
        largest = std::max(largest, buffer.ids[placesInBuffer[j]]);
    if (n > 0 && largest / 64 >= selected.size())
        selected.resize(std::max(size_t(largest / 64) + 1, selected.size() * 2), 0);
    constexpr int kAhead = 16;
    for (int j = 0; j < n; ++j) {
        if (j + kAhead < n)
            __builtin_prefetch(&selected[buffer.ids[placesInBuffer[j + kAhead]] / 64], 1);
        const int i = placesInBuffer[j];
        const unsigned int id = buffer.ids[i];
        if (!markNew(id))
            continue;
        Block& b = roomForOne();
        const size_t s = slot(int(count));
        const float* xyz = buffer.coords + 3 * i;
        b.coords[3 * s] = xyz[0];
        b.coords[3 * s + 1] = xyz[1];
        b.coords[3 * s + 2] = xyz[2];
        if (buffer.colors) {
            const unsigned char* c = buffer.colors + 4 * i;
            b.colors[s] = SRGBA(c[0], c[1], c[2], c[3]);
        } else {
            b.colors[s] = SRGBA(0, 0, 0, 0);
        }
        b.intensities[s] = buffer.intensities ? buffer.intensities[i] : 0.0f;
        b.classes[s] = buffer.classes[i];
        b.ids[s] = id;
        b.isLasts[s] = buffer.isLasts[i];
        ++count;
        coverPoint(xyz);
    }
}

int FileSelection::placeOf(unsigned int id) const
{
    if (places.isEmpty() && count > 0) {
        places.reserve(qsizetype(count));
        for (int k = 0; k < int(count); ++k)
            places.insert(idAt(k), k);
    }
    return places.value(id);
}
