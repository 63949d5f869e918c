#pragma once
// What the points of a cloud ask of the renderer: a copy of the cloud's provider fed to one
// view, and its removal by source name. Declared here, below the renderer, so that the
// renderer implements it and the import layer calls it without either including the other.
// The services object hands the renderer's implementation to the cloud points factory.
// GUI thread only.
#include "PointsInternal/PointsProvider.h"

#include <QString>

class IViewFeeds {
public:
    virtual ~IViewFeeds() = default;
    virtual void attachPointsProvider(int viewId, PointsProviderPtr provider) = 0;
    virtual void detachPointsProvider(int viewId, const QString& sourceName) = 0;
};
