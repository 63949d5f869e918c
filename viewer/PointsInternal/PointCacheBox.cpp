#include "PointsInternal/PointCacheBox.h"

#include "PointsInternal/detail/CubeFileLayout.h"

#include <QDebug>

#include <algorithm>

using CubeFileLayout::kPortionPoints;

PointCacheBox::PointCacheBox(QString fileName, SVector3d origin, SDoubleBBox bbox)
    : cacheFileWriter(std::move(fileName), origin, bbox)
{
}

namespace {

constexpr int kFirstCapacity = 256;

template <typename T> void regrow(std::unique_ptr<T[]>& array, int count, int capacity, int width = 1)
{
    if (!array)
        return;
    // Not zeroed: the part past `count` is written before it is read.
    std::unique_ptr<T[]> larger(new T[size_t(capacity) * width]);
    std::copy(array.get(), array.get() + size_t(count) * width, larger.get());
    array = std::move(larger);
}

} // namespace

void PointCacheBox::grow()
{
    // 256 points, then 4096, then a whole portion: a cube's first portion is copied twice at
    // most, in few allocations, and the nearly empty cubes at a cloud's edges stay small.
    const int next = capacity == 0 ? kFirstCapacity : std::min(16 * capacity, kPortionPoints);
    if (!pointBuffer) {
        pointBuffer.reset(new float[3 * size_t(next)]);
        colorBuffer.reset(new SRGBA[next]);
        intenBuffer.reset(new float[next]);
        clasBuffer.reset(new short[next]);
    } else {
        regrow(pointBuffer, numberOfPointsInBuffers, next, 3);
        regrow(colorBuffer, numberOfPointsInBuffers, next);
        regrow(intenBuffer, numberOfPointsInBuffers, next);
        regrow(clasBuffer, numberOfPointsInBuffers, next);
        regrow(idBuffer, numberOfPointsInBuffers, next);
        regrow(isLastBuffer, numberOfPointsInBuffers, next);
    }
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
            idBuffer.reset(new int[capacity]);
            std::fill(idBuffer.get(), idBuffer.get() + i, 0);
        }
        idBuffer[i] = *id;
    }
    if (isLast) {
        if (!isLastBuffer) {
            isLastBuffer.reset(new bool[capacity]);
            std::fill(isLastBuffer.get(), isLastBuffer.get() + i, false);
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
        std::copy(points, points + 3 * size_t(take), pointBuffer.get() + 3 * size_t(i));
        std::copy(colors, colors + take, colorBuffer.get() + i);
        std::copy(intens, intens + take, intenBuffer.get() + i);
        std::copy(clas, clas + take, clasBuffer.get() + i);
        if (ids) {
            if (!idBuffer) {
                idBuffer.reset(new int[capacity]);
                std::fill(idBuffer.get(), idBuffer.get() + i, 0);
            }
            std::copy(ids, ids + take, idBuffer.get() + i);
            ids += take;
        }
        if (isLasts) {
            if (!isLastBuffer) {
                isLastBuffer.reset(new bool[capacity]);
                std::fill(isLastBuffer.get(), isLastBuffer.get() + i, false);
            }
            std::copy(isLasts, isLasts + take, isLastBuffer.get() + i);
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
    cacheFileWriter.writeBuffers(pointBuffer.get(), colorBuffer.get(), intenBuffer.get(),
                                 clasBuffer.get(), idBuffer.get(), isLastBuffer.get(),
                                 numberOfPointsInBuffers);
    numberOfPointsInBuffers = 0;
}
