/*
 * Turns the provider's triangles into vertex buffers and keeps them within the graphics memory
 * budget. A result enters at buffersReady(), which allocates buffers for ids not yet held, is
 * filled on the worker thread, and returns through workerFinished() to showBuffers(), which makes
 * it the model drawn. Ids the provider clears wait in `buffersToClear` until the next result is
 * shown, so the old model stays visible meanwhile. Memory acquired when a buffer enters
 * `modelBuffers` is released when it leaves.
 */
#include "Models/ModelData.h"

#include "Common/ScopedInfo.h"
#include "Common/ScopedTimer.h"
#include "RenderingEngine/GPUMemoryManager.h"

#include <algorithm>

void ModelDataWorker::fillModelBuffers(ModelVertexBufferPtrHash modelBuffers, QList<TrianglesBuffer> trBuffers)
{
    ScopedTimer timer(QStringLiteral("fillModelBuffers"));
    ScopedInfo info(QStringLiteral("ModelDataWorker::fillModelBuffers"), 2);
    QSet<int> ids;
    for (const TrianglesBuffer& tb : trBuffers) {
        // Ids without a fresh buffer are noted too: those already held need no filling but still
        // belong to the model shown.
        ids.insert(tb.getId());
        const ModelVertexBufferPtr vb = modelBuffers.value(tb.getId());
        if (!vb || !vb->vdb)
            continue;
        VertexDataBuilder& b = *vb->vdb;
        for (int i = 0; i < tb.getTrianglesCount(); ++i) {
            const SVector3f& n = tb.getNormal(i);
            auto corner = [&](const SVector3f& p, const SRGBA& c) {
                b.xyz(p.x, p.y, p.z).rgb255(c.r, c.g, c.b).normal(n.x, n.y, n.z);
            };
            corner(tb.getCoords1(i), tb.getColor1(i));
            corner(tb.getCoords2(i), tb.getColor2(i));
            corner(tb.getCoords3(i), tb.getColor3(i));
        }
        // Must be final before finished() goes out, since memorySize() is computed from it both
        // when memory is acquired and when it is released.
        vb->count = unsigned(b.getCount() / 3);
    }
    emit finished(modelBuffers, ids);
}

ModelData::ModelData(QSharedPointer<ModelProvider> provider, GPUMemoryManager& memory, BuilderFactory builderFactory,
                     std::function<void()> repaintRequest)
    : trProvider(std::move(provider)), worker(new ModelDataWorker), workerThread(new QThread), gpuMemory(memory),
      builders(std::move(builderFactory)), repaint(std::move(repaintRequest))
{
    connect(trProvider.data(), &ModelProvider::modelReady, this, &ModelData::buffersReady);
    connect(trProvider.data(), &ModelProvider::buffersCleared, this, &ModelData::buffersCleared);
    connect(trProvider.data(), &ModelProvider::requestsSettled, this, [this] {
        if (repaint)
            repaint();
    });
    connect(worker, &ModelDataWorker::finished, this, &ModelData::workerFinished);
    workerThread->setObjectName(QStringLiteral("ModelDataWorker"));
    // From here on, finished() is emitted on the fill thread and reaches this object as a queued
    // call on its own thread.
    worker->moveToThread(workerThread);
    workerThread->start(QThread::LowestPriority);
}

ModelData::~ModelData()
{
    // quit() lets a running fill end and wait() blocks until it has; only then can the worker be
    // deleted from this thread.
    workerThread->quit();
    workerThread->wait();
    delete worker;
    delete workerThread;
    for (const ModelVertexBufferPtr& vb : std::as_const(modelBuffers))
        gpuMemory.releaseMemory(vb->memorySize());
}

void ModelData::unblock()
{
    // Cleared first, or showBuffers() would put the result aside again.
    isBlocked = false;
    if (!nextModelBuffers.isEmpty())
        showBuffers(nextModelBuffers, nextBuffersIds);
    nextModelBuffers.clear();
    nextBuffersIds.clear();
}

QList<ModelVertexBufferPtr> ModelData::getVertexBuffers()
{
    QMutexLocker lock(&mutex);
    QList<ModelVertexBufferPtr> out;
    for (int id : std::as_const(currentBuffersIds))
        if (const ModelVertexBufferPtr vb = modelBuffers.value(id))
            out.append(vb);
    return out;
}

void ModelData::buffersReady(QList<TrianglesBuffer> trBuffers)
{
    ScopedInfo info(QStringLiteral("ModelData::buffersReady"), 1);
    if (!builders)
        return;
    ModelVertexBufferPtrHash fresh;
    {
        QMutexLocker lock(&mutex);
        for (const TrianglesBuffer& tb : trBuffers) {
            // Id -1 never counts as held: it is filled anew each time and replaces the buffer
            // under that key.
            if (tb.getId() != -1 && modelBuffers.contains(tb.getId()))
                continue;
            auto vb = ModelVertexBufferPtr::create();
            vb->vdb = builders(3 * tb.getTrianglesCount());
            fresh.insert(tb.getId(), vb);
        }
    }
    ++fillsInFlight;
    // The fresh buffers enter `modelBuffers` only after the worker hands them back, so the drawing
    // side does not see them half filled.
    QMetaObject::invokeMethod(worker, [w = worker, fresh, trBuffers] { w->fillModelBuffers(fresh, trBuffers); },
                              Qt::QueuedConnection);
}

void ModelData::buffersCleared(QSet<int> ids)
{
    ScopedInfo info(QStringLiteral("ModelData::buffersCleared"), 1);
    QMutexLocker lock(&mutex);
    buffersToClear.unite(ids);
    // An empty provider has no model to replace the old one, so the removal is not put off.
    if (trProvider->isEmpty()) {
        for (int id : std::as_const(buffersToClear))
            clearBuffer(id);
        buffersToClear.clear();
    }
}

// The caller holds `mutex`, which is not recursive, so it must not be locked here. The size is
// read before the entry is erased.
void ModelData::clearBuffer(int id)
{
    const auto it = modelBuffers.find(id);
    if (it == modelBuffers.end())
        return;
    gpuMemory.releaseMemory(it.value()->memorySize());
    modelBuffers.erase(it);
    buffersQueue.remove(id);
}

void ModelData::workerFinished(ModelVertexBufferPtrHash newModelBuffers, QSet<int> buffersIds)
{
    ScopedInfo info(QStringLiteral("ModelData::workerFinished"), 1);
    fillsInFlight = std::max(0, fillsInFlight - 1);
    showBuffers(newModelBuffers, buffersIds);
}

void ModelData::showBuffers(const ModelVertexBufferPtrHash& newModelBuffers, const QSet<int>& buffersIds)
{
    {
        QMutexLocker lock(&mutex);
        if (isBlocked) {
            nextModelBuffers = newModelBuffers;
            nextBuffersIds = buffersIds;
            return;
        }
        // Clearing comes before inserting, so an id that was cleared and built again keeps its new
        // buffer.
        for (int id : std::as_const(buffersToClear))
            clearBuffer(id);
        buffersToClear.clear();
        for (auto it = newModelBuffers.cbegin(); it != newModelBuffers.cend(); ++it) {
            if (const ModelVertexBufferPtr old = modelBuffers.value(it.key()))
                gpuMemory.releaseMemory(old->memorySize());
            modelBuffers.insert(it.key(), it.value());
            gpuMemory.acquireMemory(it.value()->memorySize());
        }
        currentBuffersIds = buffersIds;
        // Moving the shown ids to the back puts the others in front: with 3, 5, 7 queued and 5, 8
        // shown, 3 and 7 can be evicted. Once a shown id is in front, only shown ones are left, so
        // the loop below stops even if memory is still short.
        for (int id : std::as_const(buffersIds))
            if (id != -1)
                buffersQueue.setOnBack(id);
        // Least recently shown first; what is on screen now is never evicted.
        while (!gpuMemory.hasAvailableMemory() && !buffersQueue.isEmpty()) {
            if (currentBuffersIds.contains(buffersQueue.peekFromFront()))
                break;
            clearBuffer(buffersQueue.getFromFront());
        }
    }
    // Called after the lock is gone, so a repaint that calls getVertexBuffers() directly does not
    // deadlock.
    if (repaint)
        repaint();
}
