#include "support/RecordingViewFeeds.h"

void RecordingViewFeeds::attachPointsProvider(int viewId, PointsProviderPtr provider)
{
    attached << viewId;
    providers[viewId] << provider;
}

void RecordingViewFeeds::detachPointsProvider(int viewId, const QString& sourceName)
{
    detached << QString::number(viewId) + ":" + sourceName;
    QList<PointsProviderPtr>& list = providers[viewId];
    list.removeIf([&](const PointsProviderPtr& p) { return p->getSourceName() == sourceName; });
}

std::vector<std::array<float, 3>> RecordingViewFeeds::readView(int viewId, const SVector3d& origin) const
{
    constexpr int kPortion = 1000; // small, so that a test cloud takes several portions
    std::vector<std::array<float, 3>> points;
    for (const PointsProviderPtr& provider : providers.value(viewId)) {
        provider->reset(DT_COORDS, Planes(), PointsReadContext{origin, {}});
        for (PointsBufferPtr buffer = provider->readPoints(kPortion); buffer->pointsCount > 0;
             buffer = provider->readPoints(kPortion)) {
            for (int i = 0; i < buffer->pointsCount; ++i)
                points.push_back({buffer->coords[3 * i], buffer->coords[3 * i + 1], buffer->coords[3 * i + 2]});
        }
        provider->finish();
    }
    return points;
}
