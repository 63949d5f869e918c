#pragma once
// The threads of one triangulation engine: as many workers as the processor offers (at
// least one), lent out for a run and given back. Thread-safe, except getAllWorkers, which
// the engine calls only while no run is in progress.
#include <QList>
#include <QMutex>

#include <atomic>

class TriangulationWorker;

class TriangulationWorkersPool {
public:
    // poolSize 0 or less: QThread::idealThreadCount() (at least one).
    explicit TriangulationWorkersPool(int poolSize = 0);
    ~TriangulationWorkersPool();

    TriangulationWorkersPool(const TriangulationWorkersPool&) = delete;
    TriangulationWorkersPool& operator=(const TriangulationWorkersPool&) = delete;

    // A free worker, or null when none is free.
    TriangulationWorker* getNextFreeWorker();
    void releaseWorker(TriangulationWorker* worker);
    QList<TriangulationWorker*> getAllWorkers() const { return freeWorkers; }
    int getPoolSize() const { return poolSize; }
    int freeWorkersCount() const;

private:
    QList<TriangulationWorker*> freeWorkers;
    std::atomic<bool> hasNoFreeWorkers{false};
    int poolSize;
    mutable QMutex workersPoolMutex;
};
