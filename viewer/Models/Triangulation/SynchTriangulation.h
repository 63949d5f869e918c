#pragma once
// A triangulation engine used synchronously: the caller's event loop runs nested until the
// result arrives, so queued calls to the caller's thread are served during the wait. The
// caller must not stop the engine it waits on. Caller's thread only.
#include "Models/Triangulation/TriangulationEngine.h"

#include <QEventLoop>

#include <memory>

class SynchTriangulationWaiter : public QObject {
    Q_OBJECT
public:
    // Runs a nested event loop until the engine reports; throws std::bad_alloc when the run
    // ran out of memory.
    TriangleChunks waitForSignal();
    // Called before the engine starts, so that a result is awaited from then on.
    void beginWait();

public slots:
    void triangulationFinished(QList<QVector<TriangleData>> triangles);
    void triangulationFailed();

private:
    bool isWaiting = false;
    bool failed = false;
    TriangleChunks triangles;
    QEventLoop* loop = nullptr;
};

class SynchTriangulation {
public:
    // Takes the engine.
    explicit SynchTriangulation(TriangulationEngine* trEngine);
    ~SynchTriangulation();

    TriangleChunks triangulatePoints(const TriangulationPointsBuffer* pointsBuffer);

private:
    std::unique_ptr<TriangulationEngine> trEngine;
    SynchTriangulationWaiter signalReciever;
};
