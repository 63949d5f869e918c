#pragma once
// One thread of a triangulation run: triangulates a range of identifiers by divide and
// conquer, handing the right half of a range above 10000 points to a free thread of its
// pool and merging the two halves once that thread has ended. Its records stay in its own
// factory until the run's result has been collected. Started and stopped by the engine
// (top worker) or by the parent worker (sub-workers); a stop is polled at every step.
#include "Models/Triangulation/TriangleData.h"

#include <QThread>

#include <atomic>
#include <memory>

class TrianglesFactory;
class TriangulationPointsBuffer;
class TriangulationWorkersPool;

class TriangulationWorker : public QThread {
    Q_OBJECT
public:
    // Ranges larger than this are split between two threads when the pool has one free.
    static constexpr int kParallelThreshold = 10000;

    explicit TriangulationWorker(TriangulationWorkersPool* workersPool);
    ~TriangulationWorker() override;

    // The whole buffer as the next range, and a fresh factory reserving two records a
    // point, shared among the pool's idle workers.
    void setPointsBuffer(const TriangulationPointsBuffer* pointsBuffer);
    void setPoints(int firstPointId, int pointsCount);
    TriangleChunks getTriangles() const;
    TriangleData* getBaseTriangle() const { return baseTriangle; }
    // True when the last run ran out of memory (it then has no result).
    bool hasFailed() const { return failed.load(); }
    // Thread-safe.
    void stopWorking() { stop.store(true); }
    // Clears a stop before a start; the starter calls it, so that a stop arriving while the
    // thread is starting is not lost.
    void prepareStart() { stop.store(false); failed.store(false); }
    void clearMemory();

    // The merge of two triangulations of neighbouring strips; stepLimit bounds the search
    // of their lower common tangent (the hulls' sizes together).
    TriangleData* mergeTriangles(TriangleData* leftBase, TriangleData* rightBase, long stepLimit);

signals:
    void workerFinished();

protected:
    void run() override;

private:
    enum EndPoint { EP_NONE = 0, EP_LEFT = 1, EP_RIGHT = 2 };

    TriangleData* triangulatePoints(int firstPointId, int pointsCount);
    TriangleData* createInitialBaseLR(TriangleData* leftRoot, TriangleData* rightRoot, long stepLimit);
    EndPoint deleteBadTrianglesAndPickEndpoint(TriangleData* baseLR);
    const double* xy(int p) const { return pointsXY + 2 * ptrdiff_t(p); }

    TriangleData* baseTriangle = nullptr;
    std::unique_ptr<TrianglesFactory> trFactory;
    int m_firstPointId = 0;
    int m_pointsCount = 0;
    const TriangulationPointsBuffer* pb = nullptr;
    const double* pointsXY = nullptr; // X and Y of identifier 0, the others following
    TriangulationWorkersPool* workersPool;
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
};
