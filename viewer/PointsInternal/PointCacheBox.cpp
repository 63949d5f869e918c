#include "PointsInternal/PointCacheBox.h"

#include "PointsInternal/detail/CubeFileLayout.h"

#include <QDebug>

#include <algorithm>

using CubeFileLayout::kPortionPoints;

namespace {

constexpr int kFirstCapacity = 256;
// Bytes per point of the arrays: coordinates, colour, intensity, class, id, last-return flag.
constexpr std::size_t kBytesPerPoint = 12 + 4 + 4 + 2 + 4 + 1;

} // namespace

std::size_t PortionSlabs::slabBytes()
{
    return kBytesPerPoint * size_t(kPortionPoints);
}

char* PortionSlabs::take()
{
    if (m_usedInLast == kSlabsPerBlock) {
        // Not zeroed: every byte of a slab is written before it is read.
        m_blocks.push_back(std::unique_ptr<char[]>(new char[kSlabsPerBlock * slabBytes()]));
        m_usedInLast = 0;
    }
    return m_blocks.back().get() + size_t(m_usedInLast++) * slabBytes();
}

void PortionSlabs::release()
{
    m_blocks.clear();
    m_usedInLast = kSlabsPerBlock;
}

PointCacheBox::PointCacheBox(QString fileName, SVector3d origin, SDoubleBBox bbox, PortionSlabs* portionSlabs)
    : cacheFileWriter(std::move(fileName), origin, bbox)
    , slabs(portionSlabs)
{
}

void PointCacheBox::placeArrays(char* block, int points, bool withIds, bool withLasts)
{
    const size_t n = size_t(points);
    pointBuffer = reinterpret_cast<float*>(block);
    colorBuffer = reinterpret_cast<SRGBA*>(block + 12 * n);
    intenBuffer = reinterpret_cast<float*>(block + 16 * n);
    clasBuffer = reinterpret_cast<short*>(block + 20 * n);
    idRoom = reinterpret_cast<int*>(block + 22 * n);
    isLastRoom = reinterpret_cast<bool*>(block + 26 * n);
    idBuffer = withIds ? idRoom : nullptr;
    isLastBuffer = withLasts ? isLastRoom : nullptr;
}

void PointCacheBox::grow()
{
    // 256 points, then 4096, then a whole portion: a cube's first portion is copied twice at
    // most, in few allocations, and the nearly empty cubes at a cloud's edges stay small.
    const int next = capacity == 0 ? kFirstCapacity : std::min(16 * capacity, kPortionPoints);
    std::unique_ptr<char[]> own;
    char* block = nullptr;
    if (next == kPortionPoints && slabs) {
        block = slabs->take();
    } else {
        // Not zeroed: the part past the points held is written before it is read.
        own.reset(new char[kBytesPerPoint * size_t(next)]);
        block = own.get();
    }
    const float* oldPoints = pointBuffer;
    const SRGBA* oldColors = colorBuffer;
    const float* oldIntens = intenBuffer;
    const short* oldClasses = clasBuffer;
    const int* oldIds = idBuffer;
    const bool* oldLasts = isLastBuffer;
    placeArrays(block, next, oldIds != nullptr, oldLasts != nullptr);
    const size_t n = size_t(numberOfPointsInBuffers);
    if (n > 0) {
        std::copy(oldPoints, oldPoints + 3 * n, pointBuffer);
        std::copy(oldColors, oldColors + n, colorBuffer);
        std::copy(oldIntens, oldIntens + n, intenBuffer);
        std::copy(oldClasses, oldClasses + n, clasBuffer);
        if (oldIds)
            std::copy(oldIds, oldIds + n, idBuffer);
        if (oldLasts)
            std::copy(oldLasts, oldLasts + n, isLastBuffer);
    }
    ownBlock = std::move(own); // the earlier arrays go once copied
    capacity = next;
}

void PointCacheBox::writePoint(const float* point, const SRGBA* color, const float* inten,
                               const short* cla, const int* id, const bool* isLast)
{
    if (numberOfPointsInBuffers == kPortionPoints)
        writeBuffersToFile();
    if (numberOfPointsInBuffers == capacity)
        grow();
    const int i = numberOfPointsInBuffers;
    pointBuffer[3 * i] = point[0];
    pointBuffer[3 * i + 1] = point[1];
    pointBuffer[3 * i + 2] = point[2];
    colorBuffer[i] = *color;
    intenBuffer[i] = *inten;
    clasBuffer[i] = *cla;
    if (id) {
        if (!idBuffer) {
            // Points buffered before without an id have 0.
            idBuffer = idRoom;
            std::fill(idBuffer, idBuffer + i, 0);
        }
        idBuffer[i] = *id;
    }
    if (isLast) {
        if (!isLastBuffer) {
            isLastBuffer = isLastRoom;
            std::fill(isLastBuffer, isLastBuffer + i, false);
        }
        isLastBuffer[i] = *isLast;
    }
    ++numberOfPointsInBuffers;
}

void PointCacheBox::writePoints(int n, const float* points, const SRGBA* colors, const float* intens,
                                const short* clas, const int* ids, const bool* isLasts)
{
    while (n > 0) {
        if (numberOfPointsInBuffers == kPortionPoints)
            writeBuffersToFile();
        if (numberOfPointsInBuffers == capacity)
            grow();
        const int i = numberOfPointsInBuffers;
        const int take = std::min(n, capacity - i);
        std::copy(points, points + 3 * size_t(take), pointBuffer + 3 * size_t(i));
        std::copy(colors, colors + take, colorBuffer + i);
        std::copy(intens, intens + take, intenBuffer + i);
        std::copy(clas, clas + take, clasBuffer + i);
        if (ids) {
            if (!idBuffer) {
                idBuffer = idRoom;
                std::fill(idBuffer, idBuffer + i, 0);
            }
            std::copy(ids, ids + take, idBuffer + i);
            ids += take;
        }
        if (isLasts) {
            if (!isLastBuffer) {
                isLastBuffer = isLastRoom;
                std::fill(isLastBuffer, isLastBuffer + i, false);
            }
            std::copy(isLasts, isLasts + take, isLastBuffer + i);
            isLasts += take;
        }
        numberOfPointsInBuffers += take;
        points += 3 * size_t(take);
        colors += take;
        intens += take;
        clas += take;
        n -= take;
    }
}

void PointCacheBox::flush()
{
    if (numberOfPointsInBuffers > 0)
        writeBuffersToFile();
    if (cacheFileWriter.hasBegin())
        cacheFileWriter.finish();
}

void PointCacheBox::writeBuffersToFile()
{
    if (!cacheFileWriter.hasBegin()) {
        if (!isLastBuffer)
            qDebug() << "PointCacheRandomizer::randomize - fileContainsLasts = false";
        cacheFileWriter.begin(bool(idBuffer), true, bool(isLastBuffer));
    }
    cacheFileWriter.writeBuffers(pointBuffer, colorBuffer, intenBuffer, clasBuffer, idBuffer, isLastBuffer,
                                 numberOfPointsInBuffers);
    numberOfPointsInBuffers = 0;
}
