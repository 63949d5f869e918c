#include "PointsInternal/RAMPointsCacheWorker.h"

#include "Common/ErrorText.h"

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
    } catch (const std::exception& e) {
        // Memory short is said as memory, with the cloud it was short for.
        emit ramCacheFailed(source, isMemoryShortage(e) ? source + ": " + userErrorText(e) : userErrorText(e));
    }
}
