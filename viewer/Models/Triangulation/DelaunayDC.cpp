/*
 * Runs one triangulation at a time from the owner's thread. The start hands the points to every
 * worker in the pool and launches one top worker; its queued finish signal brings control back
 * here, where the worker is released, the triangles are gathered from all workers and their memory
 * is cleared before the result is emitted. A non-null top worker marks a run in progress.
 */
#include "Models/Triangulation/DelaunayDC.h"

#include "Common/ScopedInfo.h"
#include "Common/ScopedTimer.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"
#include "Models/Triangulation/TriangulationWorker.h"

#include <QDebug>

DelaunayDC::DelaunayDC(int poolSize) : workersPool(poolSize) { qDebug() << "DelaunayDC constructor"; }

DelaunayDC::~DelaunayDC()
{
    // Stopping returns at once when nothing runs, so the memory is cleared separately below.
    stopTriangulation();
    clearTrianglesMemory();
}

void DelaunayDC::startTriangulation(const TriangulationPointsBuffer* pointsBuffer)
{
    ScopedInfo info(QStringLiteral("DelaunayDC::startTriangulation()"), 1);
    qDebug() << "triangulation of " << pointsBuffer->pointsCount() << " points started";
    pointBuffer = pointsBuffer;
    try {
        // Every worker gets the points, not just the top one, because the result is later gathered
        // from all of them.
        for (TriangulationWorker* w : workersPool.getAllWorkers())
            w->setPointsBuffer(pointsBuffer);
    } catch (const std::bad_alloc&) {
        qWarning() << "DelaunayDC::startTriangulation - out of memory reserving the records";
        clearTrianglesMemory();
        // Queued, so that the failure reaches listeners from the event loop after this call has
        // returned, as the result of a normal run does.
        QMetaObject::invokeMethod(this, &TriangulationEngine::triangulationFailed, Qt::QueuedConnection);
        return;
    }
    worker = workersPool.getNextFreeWorker();
    if (!worker) {
        qWarning() << "DelaunayDC::startTriangulation error - worker is null";
        QMetaObject::invokeMethod(this, &TriangulationEngine::triangulationFailed, Qt::QueuedConnection);
        return;
    }
    connect(worker, &TriangulationWorker::workerFinished, this, &DelaunayDC::workerFinished, Qt::QueuedConnection);
    triangulationTimer.restart();
    worker->prepareStart();
    worker->start();
}

void DelaunayDC::releaseTopWorker()
{
    // The thread must have ended before its worker goes back to the pool, where another run could
    // take it.
    worker->wait();
    disconnect(worker, &TriangulationWorker::workerFinished, this, &DelaunayDC::workerFinished);
    workersPool.releaseWorker(worker);
    worker = nullptr;
}

void DelaunayDC::stopTriangulation()
{
    if (!worker)
        return;
    ScopedInfo info(QStringLiteral("DelaunayDC::stopTriangulation()"), 1);
    worker->stopWorking();
    releaseTopWorker();
    clearTrianglesMemory();
}

void DelaunayDC::workerFinished()
{
    qDebug() << "triangulation time = " << triangulationTimer.elapsed();
    ScopedInfo info(QStringLiteral("DelaunayDC::workerFinished()"), 1);
    // A run stopped after its thread had signalled: nothing to report.
    if (!worker || sender() != worker)
        return;
    // Read first, since releasing the worker sets the pointer to null.
    const bool failed = worker->hasFailed();
    releaseTopWorker();
    if (failed) {
        clearTrianglesMemory();
        emit triangulationFailed();
        return;
    }
    // Gathered before the workers' memory is cleared, and cleared before the emit, so a listener
    // may start the next run from its slot.
    const TriangleChunks triangles = getTriangles();
    clearTrianglesMemory();
    emit triangulationFinished(triangles);
}

TriangleChunks DelaunayDC::getTriangles() const
{
    ScopedInfo info(QStringLiteral("DelaunayDC::getTriangleBuffers()"), 1);
    ScopedTimer timer(QStringLiteral("converting triangles"));
    TriangleChunks all;
    for (TriangulationWorker* w : workersPool.getAllWorkers())
        all.append(w->getTriangles());
    return all;
}

void DelaunayDC::clearTrianglesMemory()
{
    ScopedInfo info(QStringLiteral("DelaunayDC::clearTrianglesMemory()"), 1);
    for (TriangulationWorker* w : workersPool.getAllWorkers())
        w->clearMemory();
}
