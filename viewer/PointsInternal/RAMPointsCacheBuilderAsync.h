#pragma once
// Builds in-memory caches on a worker thread of lowest priority and announces each with
// ramCacheReady (or ramCacheFailed), once per request and in request order. Made and used on
// the GUI thread; the provider handed to buildCacheFromProvider is used only by the worker
// from then on. The destructor cancels a build under way and waits for the thread.
#include "PointsInternal/PointsProvider.h"
#include "PointsInternal/RAMPointsCache.h"

#include <QObject>

class QThread;
class RAMPointsCacheWorker;

class RAMPointsCacheBuilderAsync : public QObject {
    Q_OBJECT
public:
    explicit RAMPointsCacheBuilderAsync(QObject* parent = nullptr);
    ~RAMPointsCacheBuilderAsync() override;

    // Returns at once; the worker reads the provider with `context`. GUI thread only.
    void buildCacheFromProvider(PointsProviderPtr pointsProvider, const PointsReadContext& context);

signals:
    void ramCacheReady(RAMPointsCachePtr ramCache);
    void ramCacheFailed(QString sourceName, QString error);
    void startPreparingRamCache(PointsProviderPtr pointsProvider, PointsReadContext context);

private:
    QThread* workerThread;
    RAMPointsCacheWorker* worker;
};
