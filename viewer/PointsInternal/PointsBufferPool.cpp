#include "PointsInternal/PointsBufferPool.h"

#include "Common/ScopedInfo.h"
#include "PointsInternal/PointsBufferFactory.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <new>
#include <stdexcept>

PointsBuffer::~PointsBuffer()
{
    if (pool)
        pool->releaseBuffer(this);
}

PointsBufferPool* PointsBufferPool::getInstance()
{
    // Never destroyed: buffers may be released by threads that outlive main's objects.
    static PointsBufferPool* instance = new PointsBufferPool();
    return instance;
}

PointsBufferPool::PointsBufferPool()
{
    worker = new PointsBufferFactory();
    workerThread = new QThread();
    QObject::connect(workerThread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(workerThread);
    workerThread->start(QThread::InheritPriority);
}

PointsBufferPool::~PointsBufferPool()
{
    releaseMemory();
    delete workerThread;
}

PointsBufferPtr PointsBufferPool::getBuffer(const unsigned int& size)
{
    if (size == 0)
        throw std::runtime_error("CachePointsBufferPool::getBuffer exception - buffer size equals 0");
    ScopedInfo info("PointsBufferPool::getBuffer", 0);
    QMutexLocker lock(&mutex);
    if (memoryReleased)
        throw std::runtime_error(
            "PointsBufferPool::getBuffer error - get buffer request after releasing memory");
    QStack<PointsBuffer*>& stack = available[int(size)];
    if (stack.isEmpty())
        stack.push(newBuffer(int(size)));
    PointsBuffer* buffer = stack.pop();
    inUse[int(size)].insert(buffer);
    return PointsBufferPtr(buffer);
}

PointsBuffer* PointsBufferPool::newBuffer(const int& size)
{
    auto* buffer = new PointsBuffer(size, this);
    QMetaObject::invokeMethod(
        worker, [this, buffer] { worker->acquireBufferMemory(buffer); }, Qt::BlockingQueuedConnection);
    if (!buffer->coords) {
        qCDebug(lcCache) << "PointsBufferPool::newBuffer - not enough memory";
        buffer->pool = nullptr; // never handed out: its destructor must not come back here
        delete buffer;
        throw std::bad_alloc();
    }
    m_memoryUse += qint64(getPointSize()) * size;
    ++m_allocations;
    logMemoryUse();
    return buffer;
}

void PointsBufferPool::reelaseBufferMemory(PointsBuffer* buffer)
{
    if (!buffer->coords && !buffer->colors)
        return;
    if (workerThread->isRunning())
        QMetaObject::invokeMethod(
            worker, [this, buffer] { worker->reelaseBufferMemory(buffer); }, Qt::BlockingQueuedConnection);
    else
        PointsBufferFactory().reelaseBufferMemory(buffer); // the factory thread has ended
    m_memoryUse -= qint64(getPointSize()) * buffer->maxPointsCount;
    logMemoryUse();
}

void PointsBufferPool::releaseBuffer(PointsBuffer* buffer)
{
    ScopedInfo info("PointsBufferPool::releaseBuffer", 0);
    QMutexLocker lock(&mutex);
    const int size = buffer->maxPointsCount;
    auto used = inUse.find(size);
    if (used != inUse.end())
        used->remove(buffer);
    if (memoryReleased) {
        // The last holder is done with it: nobody can read these arrays any more.
        reelaseBufferMemory(buffer);
        return;
    }
    QStack<PointsBuffer*>& stack = available[size];
    const int a = int(stack.size());
    const int t = a + (used != inUse.end() ? int(used->size()) : 0);
    if (a > 0.1 * double(t) && a > 10) {
        reelaseBufferMemory(buffer);
        return;
    }
    // The released record is being deleted by its shared pointer; its arrays live on in a
    // new record, so a record is never both handed out and spare.
    stack.push(new PointsBuffer(*buffer));
}

void PointsBufferPool::releaseMemory()
{
    QList<PointsBuffer*> spares;
    {
        QMutexLocker lock(&mutex);
        if (memoryReleased)
            return;
        memoryReleased = true;
        qCDebug(lcCache) << "PointsBufferPool::releaseMemory() step 1";
        for (auto& stack : available)
            for (PointsBuffer* b : stack) {
                reelaseBufferMemory(b);
                spares.append(b);
            }
        available.clear();
        // Buffers in use keep their arrays until their holders release them.
        qCDebug(lcCache) << "PointsBufferPool::releaseMemory() step 2";
        workerThread->quit();
        workerThread->wait();
        qCDebug(lcCache) << "PointsBufferPool::releaseMemory() step 3";
    }
    qDeleteAll(spares);
    qCDebug(lcCache) << "PointsBufferPool::releaseMemory() step 4";
}

qint64 PointsBufferPool::memoryUse() const
{
    QMutexLocker lock(&mutex);
    return m_memoryUse;
}

int PointsBufferPool::availableCount(int size) const
{
    QMutexLocker lock(&mutex);
    return int(available.value(size).size());
}

int PointsBufferPool::inUseCount(int size) const
{
    QMutexLocker lock(&mutex);
    return int(inUse.value(size).size());
}

qint64 PointsBufferPool::allocationCount() const
{
    QMutexLocker lock(&mutex);
    return m_allocations;
}

void PointsBufferPool::logMemoryUse() const
{
    qCDebug(lcCache).noquote() << "memory use = " + QString::number(m_memoryUse / 1024 / 1024) + "mb";
}
