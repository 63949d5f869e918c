/*
 * Creates all workers up front and lends them from the end of a mutex-guarded list; an atomic flag
 * mirrors the empty list, so a busy run's request gets its null without taking the lock.
 */
#include "Models/Triangulation/TriangulationWorkersPool.h"

#include "Models/Triangulation/TriangulationWorker.h"

#include <QThread>

TriangulationWorkersPool::TriangulationWorkersPool(int size)
    : poolSize(size > 0 ? size : std::max(QThread::idealThreadCount(), 1))
{
    for (int i = 0; i < poolSize; ++i)
        freeWorkers.append(new TriangulationWorker(this));
}

TriangulationWorkersPool::~TriangulationWorkersPool()
{
    for (TriangulationWorker* worker : freeWorkers) {
        // Destroying a QThread that is still running aborts the program, so each worker's thread
        // is waited for first.
        worker->wait();
        delete worker;
    }
}

TriangulationWorker* TriangulationWorkersPool::getNextFreeWorker()
{
    if (hasNoFreeWorkers.load(std::memory_order_relaxed))
        return nullptr;
    QMutexLocker lock(&workersPoolMutex);
    // Checked again because another thread may have taken the last worker since the flag was read.
    if (freeWorkers.isEmpty())
        return nullptr;
    TriangulationWorker* worker = freeWorkers.takeLast();
    if (freeWorkers.isEmpty())
        hasNoFreeWorkers.store(true);
    return worker;
}

void TriangulationWorkersPool::releaseWorker(TriangulationWorker* worker)
{
    QMutexLocker lock(&workersPoolMutex);
    freeWorkers.append(worker);
    hasNoFreeWorkers.store(false);
}

int TriangulationWorkersPool::freeWorkersCount() const
{
    QMutexLocker lock(&workersPoolMutex);
    return int(freeWorkers.size());
}
