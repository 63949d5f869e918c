#pragma once
// One view's model as the model layer draws it: the view's model provider, the vertex
// buffers built from its triangle buffers (keyed by their ids), the ids of the model shown
// now, their order of last use for eviction, and a worker thread that fills the vertex data.
// GUI thread, except ModelDataWorker::fillModelBuffers, which runs on the fill thread and
// writes only into the vertex buffers it was handed.
#include "Models/BuffersQueue.h"
#include "Models/ModelProvider.h"
#include "RenderingEngine/VertexBuffer.h"
#include "RenderingEngine/VertexDataBuilder.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <functional>

class GPUMemoryManager;

struct ModelVertexBuffer {
    VertexDataBuilderPtr vdb; // the vertex data before upload
    VertexBufferPtr vbo;      // null until first drawn
    unsigned int count = 0;   // triangles

    // What the buffer counts against the graphics memory budget: 60 bytes a triangle.
    int memorySize() const { return int(count) * 3 * 20; }
};

using ModelVertexBufferPtr = QSharedPointer<ModelVertexBuffer>;
using ModelVertexBufferPtrHash = QHash<int, ModelVertexBufferPtr>;

Q_DECLARE_METATYPE(ModelVertexBufferPtrHash)
Q_DECLARE_METATYPE(QList<ModelVertexBufferPtr>)

class ModelDataWorker : public QObject {
    Q_OBJECT
public slots:
    void fillModelBuffers(ModelVertexBufferPtrHash modelBuffers, QList<TrianglesBuffer> trBuffers);

signals:
    void finished(ModelVertexBufferPtrHash modelBuffers, QSet<int> trBuffersIds);
};

class ModelData : public QObject {
    Q_OBJECT
public:
    using BuilderFactory = std::function<VertexDataBuilderPtr(int capacity)>;

    // builders: the renderer's vertex-data builders; repaint: asks the renderer for a frame
    // (also when a request of the provider ends without triangles).
    ModelData(QSharedPointer<ModelProvider> trProvider, GPUMemoryManager& memory, BuilderFactory builders,
              std::function<void()> repaint);
    ~ModelData() override;

    void block() { isBlocked = true; }
    void unblock();
    const QSharedPointer<ModelProvider>& getTrProvider() const { return trProvider; }
    float getOVFactor() const { return trProvider->getProgress(); }
    QList<ModelVertexBufferPtr> getVertexBuffers();
    QList<int> queuedIds() const { return buffersQueue.ids(); }
    // Every request of the provider has ended and its triangles are in the vertex buffers
    // drawn now.
    bool isSettled() const { return !trProvider->isRequestPending() && fillsInFlight == 0 && !isBlocked; }

public slots:
    void buffersReady(QList<TrianglesBuffer> trBuffers);
    void buffersCleared(QSet<int> ids);
    void workerFinished(ModelVertexBufferPtrHash newModelBuffers, QSet<int> buffersIds);

private:
    void clearBuffer(int id);
    // The buffers of a result become the ones drawn (kept for later while blocked).
    void showBuffers(const ModelVertexBufferPtrHash& newModelBuffers, const QSet<int>& buffersIds);

    QSharedPointer<ModelProvider> trProvider;
    ModelVertexBufferPtrHash modelBuffers;
    QSet<int> currentBuffersIds;
    BuffersQueue buffersQueue;
    QSet<int> buffersToClear;
    ModelDataWorker* worker;
    QThread* workerThread;
    QMutex mutex;
    bool isBlocked = false;
    int fillsInFlight = 0; // results handed to the fill thread and not back yet
    ModelVertexBufferPtrHash nextModelBuffers;
    QSet<int> nextBuffersIds;
    GPUMemoryManager& gpuMemory;
    BuilderFactory builders;
    std::function<void()> repaint;
};

using ModelDataPtr = QSharedPointer<ModelData>;
