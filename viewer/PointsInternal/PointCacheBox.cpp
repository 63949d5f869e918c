#include "PointsInternal/PointCacheBox.h"

#include "PointsInternal/detail/CubeFileLayout.h"
#include "Common/LogCategories.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>


namespace {

constexpr int kFirstCapacity = 256;
// Bytes per point of the arrays: coordinates, colour, intensity, class; id, last-return flag.
constexpr std::size_t kBaseBytesPerPoint = 12 + 4 + 4 + 2;
constexpr std::size_t kExtraBytesPerPoint = 4 + 1;
constexpr std::size_t kBytesPerPoint = kBaseBytesPerPoint + kExtraBytesPerPoint;
constexpr std::size_t kLargePage = std::size_t(2) << 20;

} // namespace

std::size_t PortionSlabs::baseBytes(int portionPoints)
{
    return kBaseBytesPerPoint * size_t(portionPoints);
}

std::size_t PortionSlabs::extraBytes(int portionPoints)
{
    return kExtraBytesPerPoint * size_t(portionPoints);
}

char* PortionSlabs::take()
{
    if (m_usedInLast == kSlabsPerBlock) {
        // Not zeroed: every byte of a slab is written before it is read.
        const std::size_t bytes = (kSlabsPerBlock * m_slabBytes + kLargePage - 1) / kLargePage * kLargePage;
        m_blocks.reserve(m_blocks.size() + 1);
        void* block = std::aligned_alloc(kLargePage, bytes);
        if (!block)
            throw std::bad_alloc();
        // Only a hint: without large pages the block works the same.
        madvise(block, bytes, MADV_HUGEPAGE);
        m_blocks.push_back(static_cast<char*>(block));
        m_usedInLast = 0;
    }
    return m_blocks.back() + size_t(m_usedInLast++) * m_slabBytes;
}

void PortionSlabs::release()
{
    for (char* block : m_blocks)
        std::free(block);
    m_blocks.clear();
    m_usedInLast = kSlabsPerBlock;
}

void PortionSlabs::resize(std::size_t slabBytes)
{
    release();
    m_slabBytes = slabBytes;
}

PointCacheBox::PointCacheBox(QString fileName, SVector3d origin, SDoubleBBox bbox, PortionSlabs* portionSlabs,
                             PortionSlabs* extraPortionSlabs, int portionPoints)
    : cacheFileWriter(std::move(fileName), origin, bbox)
    , slabs(portionSlabs && extraPortionSlabs ? portionSlabs : nullptr)
    , extraSlabs(slabs ? extraPortionSlabs : nullptr)
    , portion(portionPoints)
{
    cacheFileWriter.setPortionSize(portion);
}

void PointCacheBox::placeArrays(char* block, char* extra, int points, bool withIds, bool withLasts)
{
    const size_t n = size_t(points);
    pointBuffer = reinterpret_cast<float*>(block);
    colorBuffer = reinterpret_cast<SRGBA*>(block + 12 * n);
    intenBuffer = reinterpret_cast<float*>(block + 16 * n);
    clasBuffer = reinterpret_cast<ClassCode*>(block + 20 * n);
    idRoom = extra ? reinterpret_cast<int*>(extra) : nullptr;
    isLastRoom = extra ? reinterpret_cast<bool*>(extra + 4 * n) : nullptr;
    idBuffer = withIds ? idRoom : nullptr;
    isLastBuffer = withLasts ? isLastRoom : nullptr;
}

void PointCacheBox::makeExtraRoom()
{
    if (idRoom)
        return;
    char* extra = extraSlabs->take();
    idRoom = reinterpret_cast<int*>(extra);
    isLastRoom = reinterpret_cast<bool*>(extra + 4 * size_t(capacity));
}

void PointCacheBox::grow()
{
    // 256 points, then 4096, then a whole portion: a cube's first portion is copied twice at
    // most, in few allocations, and the nearly empty cubes at a cloud's edges stay small.
    const int next = std::min(capacity == 0 ? kFirstCapacity : 16 * capacity, portion);
    const float* oldPoints = pointBuffer;
    const SRGBA* oldColors = colorBuffer;
    const float* oldIntens = intenBuffer;
    const ClassCode* oldClasses = clasBuffer;
    const int* oldIds = idBuffer;
    const bool* oldLasts = isLastBuffer;
    std::unique_ptr<char[]> own;
    char* block = nullptr;
    char* extra = nullptr;
    if (next == portion && slabs) {
        block = slabs->take();
        if (oldIds || oldLasts)
            extra = extraSlabs->take();
    } else {
        // Not zeroed: the part past the points held is written before it is read.
        own.reset(new char[kBytesPerPoint * size_t(next)]);
        block = own.get();
        extra = block + kBaseBytesPerPoint * size_t(next);
    }
    placeArrays(block, extra, next, oldIds != nullptr, oldLasts != nullptr);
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
                               const ClassCode* cla, const int* id, const bool* isLast)
{
    if (numberOfPointsInBuffers == portion)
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
            makeExtraRoom();
            idBuffer = idRoom;
            std::fill(idBuffer, idBuffer + i, 0);
        }
        idBuffer[i] = *id;
    }
    if (isLast) {
        if (!isLastBuffer) {
            makeExtraRoom();
            isLastBuffer = isLastRoom;
            std::fill(isLastBuffer, isLastBuffer + i, false);
        }
        isLastBuffer[i] = *isLast;
    }
    ++numberOfPointsInBuffers;
}

void PointCacheBox::writePoints(int n, const float* points, const SRGBA* colors, const float* intens,
                                const ClassCode* clas, const int* ids, const bool* isLasts)
{
    while (n > 0) {
        if (numberOfPointsInBuffers == portion)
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
                makeExtraRoom();
            idBuffer = idRoom;
                std::fill(idBuffer, idBuffer + i, 0);
            }
            std::copy(ids, ids + take, idBuffer + i);
            ids += take;
        }
        if (isLasts) {
            if (!isLastBuffer) {
                makeExtraRoom();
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
            qCDebug(lcCache) << "PointCacheRandomizer::randomize - fileContainsLasts = false";
        cacheFileWriter.begin(bool(idBuffer), true, bool(isLastBuffer));
    }
    cacheFileWriter.writeBuffers(pointBuffer, colorBuffer, intenBuffer, clasBuffer, idBuffer, isLastBuffer,
                                 numberOfPointsInBuffers);
    numberOfPointsInBuffers = 0;
}
