#pragma once
// The process-wide pool of point buffers, keyed by capacity. Released buffers are kept for
// reuse (the last released first) up to a bound, the rest are freed. Array memory is
// allocated and freed only on the pool's factory thread (PointsBufferFactory), which the
// pool calls while holding its mutex.
//
// Thread-safe: every public method may be called from any thread. No code on the factory
// thread may call the pool.
//
// releaseMemory() at program end frees the spare buffers at once. Buffers still held then
// are never freed under their holders: their arrays are freed when their last pointer goes,
// so a feed thread that has not stopped yet still reads valid memory.
#include "PointsInternal/PointsBuffer.h"

#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStack>

class PointsBufferFactory;
class QThread;

class PointsBufferPool {
public:
    // The single pool of the program, made at the first call (safe from any thread).
    static PointsBufferPool* getInstance();

    // A pool of its own (tests); the program uses getInstance(). Never destroyed while it
    // has buffers out.
    PointsBufferPool();
    ~PointsBufferPool();
    PointsBufferPool(const PointsBufferPool&) = delete;
    PointsBufferPool& operator=(const PointsBufferPool&) = delete;

    // A buffer of capacity `size` with its arrays allocated. Throws std::runtime_error for
    // size 0 and after releaseMemory(), std::bad_alloc when memory runs out. Thread-safe.
    PointsBufferPtr getBuffer(const unsigned int& size);

    // Frees all spare array memory and stops the factory thread; later getBuffer calls throw
    // and buffers still held are freed when released. Called once after the event loop and
    // after the feeds are stopped. Thread-safe.
    void releaseMemory();

    // Bytes of array memory allocated through this pool, and the number of spare and handed
    // out buffers of one capacity. Thread-safe (diagnostics and tests).
    qint64 memoryUse() const;
    int availableCount(int size) const;
    int inUseCount(int size) const;
    // Number of allocations made so far (tests tell reuse from a new buffer by it).
    qint64 allocationCount() const;

    static constexpr int getPointSize() { return 27; } // bytes of array memory per point

private:
    friend struct PointsBuffer;
    void releaseBuffer(PointsBuffer* buffer); // from the buffer's destructor, any thread
    PointsBuffer* newBuffer(const int& size);  // mutex held
    void reelaseBufferMemory(PointsBuffer* buffer); // mutex held
    void logMemoryUse() const;

    QMap<int, QStack<PointsBuffer*>> available;
    QMap<int, QSet<PointsBuffer*>> inUse;
    mutable QMutex mutex;
    bool memoryReleased = false;
    qint64 m_memoryUse = 0;
    qint64 m_allocations = 0;
    PointsBufferFactory* worker = nullptr;
    QThread* workerThread = nullptr;
};
