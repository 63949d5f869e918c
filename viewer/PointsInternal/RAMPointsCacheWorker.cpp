#include "PointsInternal/RAMPointsCacheWorker.h"

#include <new>

void RAMPointsCacheWorker::startPreparingRamCache(PointsProviderPtr pointsProvider, PointsReadContext context)
{
    // No exception leaves the thread: a failed build is announced instead of a cache.
    const QString source = pointsProvider ? pointsProvider->getSourceName() : QString();
    try {
        if (!pointsProvider)
            throw std::runtime_error("RAMPointsCacheWorker::startPreparingRamCache - no provider");
        RAMPointsCachePtr cache = builder.buildCacheFromProvider(pointsProvider, context);
        pointsProvider.reset(); // its readers and buffers go back before the cache is announced
        emit ramCachePrepared(cache);
    } catch (const std::bad_alloc&) {
        emit ramCacheFailed(source, "RAMPointsCacheBuilder::buildCacheFromProvider - " + source
                                        + ": not enough memory");
    } catch (const std::exception& e) {
        emit ramCacheFailed(source, QString::fromStdString(e.what()));
    }
}
