/*
 * Turns the engine's signals into a plain return value or exception. A call first resets the
 * waiter, then starts the engine, then runs a nested event loop that either outcome ends by
 * quitting it.
 */
#include "Models/Triangulation/SynchTriangulation.h"

#include <QDebug>

#include <new>

TriangleChunks SynchTriangulationWaiter::waitForSignal()
{
    qDebug() << "Wait for signal";
    // If the engine has already reported by now, the loop is skipped, as nothing would be left to
    // quit it.
    if (isWaiting) {
        QEventLoop nested;
        loop = &nested;
        nested.exec();
        loop = nullptr;
    }
    TriangleChunks result;
    // The swap leaves the member empty, so the waiter does not hold on to the result.
    result.swap(triangles);
    if (failed) {
        failed = false;
        throw std::bad_alloc();
    }
    return result;
}

void SynchTriangulationWaiter::beginWait()
{
    isWaiting = true;
    failed = false;
    triangles.clear();
}

void SynchTriangulationWaiter::triangulationFinished(QList<QVector<TriangleData>> result)
{
    qDebug() << "Tr finished";
    triangles = result;
    isWaiting = false;
    if (loop)
        loop->quit();
}

void SynchTriangulationWaiter::triangulationFailed()
{
    failed = true;
    isWaiting = false;
    if (loop)
        loop->quit();
}

SynchTriangulation::SynchTriangulation(TriangulationEngine* engine) : trEngine(engine)
{
    QObject::connect(trEngine.get(), &TriangulationEngine::triangulationFinished, &signalReciever,
                     &SynchTriangulationWaiter::triangulationFinished);
    QObject::connect(trEngine.get(), &TriangulationEngine::triangulationFailed, &signalReciever,
                     &SynchTriangulationWaiter::triangulationFailed);
}

SynchTriangulation::~SynchTriangulation() = default;

TriangleChunks SynchTriangulation::triangulatePoints(const TriangulationPointsBuffer* pointsBuffer)
{
    // Must come before the start: a report made during the start would otherwise be wiped out, and
    // the wait would never end.
    signalReciever.beginWait();
    trEngine->startTriangulation(pointsBuffer);
    return signalReciever.waitForSignal();
}
