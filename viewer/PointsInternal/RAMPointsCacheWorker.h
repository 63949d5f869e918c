#pragma once
// Builds in-memory caches on the async builder's worker thread, one request after another.
// Lives on that thread; cancel() is thread-safe.
#include "PointsInternal/RAMPointsCacheBuilder.h"

#include <QObject>

class RAMPointsCacheWorker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel() { builder.cancel(); }

public slots:
    void startPreparingRamCache(PointsProviderPtr pointsProvider, PointsReadContext context);

signals:
    void ramCachePrepared(RAMPointsCachePtr ramCache);
    void ramCacheFailed(QString sourceName, QString error);

private:
    RAMPointsCacheBuilder builder;
};
