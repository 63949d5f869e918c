#pragma once
// Stands in for the renderer's view feeds: keeps the providers attached to each view and
// records attachments and removals; readView() reads what a view's feed would, every
// portion of every attached provider. GUI thread only.
#include "PointsInternal/IViewFeeds.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <array>
#include <vector>

class RecordingViewFeeds : public IViewFeeds {
public:
    void attachPointsProvider(int viewId, PointsProviderPtr provider) override;
    void detachPointsProvider(int viewId, const QString& sourceName) override;

    // The coordinates (relative to `origin`) of every point the providers of the view deliver
    // in one read pass, in their order.
    std::vector<std::array<float, 3>> readView(int viewId, const SVector3d& origin) const;

    QMap<int, QList<PointsProviderPtr>> providers;
    QList<int> attached;
    QStringList detached; // "<view>:<source name>"
};
