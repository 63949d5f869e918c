#pragma once
// A triangulation of the X and Y of a points buffer, made asynchronously. The result, the
// raw chunks of records with the ghosts included, arrives by triangulationFinished in the
// thread that owns the engine; a run that runs out of memory reports triangulationFailed
// instead, and a stopped run reports nothing. Start and stop from the owner's thread.
#include "Models/Triangulation/TriangleData.h"

#include <QObject>

class TriangulationPointsBuffer;

class TriangulationEngine : public QObject {
    Q_OBJECT
public:
    ~TriangulationEngine() override = default;

    // Returns at once. The buffer must not change until the run has ended or been stopped;
    // no other run of this engine may be in progress.
    virtual void startTriangulation(const TriangulationPointsBuffer* pointsBuffer) = 0;
    // Ends the run in progress and waits for its threads; nothing is reported for it.
    virtual void stopTriangulation() = 0;

signals:
    void triangulationFinished(QList<QVector<TriangleData>> triangles);
    void triangulationFailed();
};
