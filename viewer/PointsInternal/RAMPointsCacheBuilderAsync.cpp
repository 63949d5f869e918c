#include "PointsInternal/RAMPointsCacheBuilderAsync.h"

#include "PointsInternal/RAMPointsCacheWorker.h"

#include <QThread>

RAMPointsCacheBuilderAsync::RAMPointsCacheBuilderAsync(QObject* parent)
    : QObject(parent), workerThread(new QThread(this)), worker(new RAMPointsCacheWorker())
{
    qRegisterMetaType<PointsProviderPtr>("PointsProviderPtr");
    qRegisterMetaType<RAMPointsCachePtr>("RAMPointsCachePtr");
    qRegisterMetaType<PointsReadContext>("PointsReadContext");
    worker->moveToThread(workerThread);
    connect(workerThread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &RAMPointsCacheBuilderAsync::startPreparingRamCache, worker,
            &RAMPointsCacheWorker::startPreparingRamCache, Qt::QueuedConnection);
    connect(worker, &RAMPointsCacheWorker::ramCachePrepared, this, &RAMPointsCacheBuilderAsync::ramCacheReady);
    connect(worker, &RAMPointsCacheWorker::ramCacheFailed, this, &RAMPointsCacheBuilderAsync::ramCacheFailed);
    workerThread->start(QThread::LowestPriority);
}

RAMPointsCacheBuilderAsync::~RAMPointsCacheBuilderAsync()
{
    // Requests still queued run against a cancelled builder and end at once.
    worker->cancel();
    workerThread->quit();
    workerThread->wait();
}

void RAMPointsCacheBuilderAsync::buildCacheFromProvider(PointsProviderPtr pointsProvider,
                                                        const PointsReadContext& context)
{
    emit startPreparingRamCache(pointsProvider, context);
}
