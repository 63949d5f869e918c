#include "PointsInternal/PointsBufferFactory.h"

#include "Common/ScopedInfo.h"
#include "PointsInternal/PointsBuffer.h"

#include <new>

namespace {
template <typename T>
void freeArray(T*& a)
{
    delete[] a;
    a = nullptr;
}
} // namespace

void PointsBufferFactory::acquireBufferMemory(PointsBuffer* buffer)
{
    ScopedInfo info("PointsBufferFactory::acquireBufferMemory", 0);
    const size_t n = size_t(buffer->maxPointsCount);
    buffer->coords = new (std::nothrow) float[3 * n];
    buffer->colors = new (std::nothrow) unsigned char[4 * n];
    buffer->intensities = new (std::nothrow) float[n];
    buffer->classes = new (std::nothrow) ClassCode[n];
    buffer->ids = new (std::nothrow) unsigned int[n];
    buffer->isLasts = new (std::nothrow) bool[n];
    if (!buffer->coords || !buffer->colors || !buffer->intensities || !buffer->classes || !buffer->ids
        || !buffer->isLasts)
        reelaseBufferMemory(buffer); // all or nothing: the caller sees null arrays
}

void PointsBufferFactory::reelaseBufferMemory(PointsBuffer* buffer)
{
    ScopedInfo info("PointsBufferFactory::reelaseBufferMemory", 0);
    freeArray(buffer->coords);
    freeArray(buffer->colors);
    freeArray(buffer->intensities);
    freeArray(buffer->classes);
    freeArray(buffer->ids);
    freeArray(buffer->isLasts);
}
