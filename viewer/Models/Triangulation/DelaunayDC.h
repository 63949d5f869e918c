#pragma once
// The divide-and-conquer Delaunay engine on a pool of worker threads: the x-ordered points
// are split in halves down to edges and triangles, halves above 10000 points go to free
// threads, and the halves are merged upwards. Owner's thread only.
#include "Models/Triangulation/TriangulationEngine.h"
#include "Models/Triangulation/TriangulationWorkersPool.h"

#include <QElapsedTimer>

class TriangulationWorker;

class DelaunayDC : public TriangulationEngine {
    Q_OBJECT
public:
    // poolSize 0 or less: one thread per processor.
    explicit DelaunayDC(int poolSize = 0);
    ~DelaunayDC() override;

    void startTriangulation(const TriangulationPointsBuffer* pointsBuffer) override;
    void stopTriangulation() override;
    bool isRunning() const { return worker != nullptr; }
    int getPoolSize() const { return workersPool.getPoolSize(); }

private slots:
    void workerFinished();

private:
    void releaseTopWorker();
    TriangleChunks getTriangles() const;
    void clearTrianglesMemory();

    TriangulationWorkersPool workersPool;
    TriangulationWorker* worker = nullptr;
    const TriangulationPointsBuffer* pointBuffer = nullptr;
    QElapsedTimer triangulationTimer;
};
