/*
 * Allocates a portion's point buffers once at full capacity and lends them to the scene for
 * drawing without copying.
 */
#include "RenderingEngine/RenderingPortion.h"

#include "PointsInternal/PointsProvider.h"

// Both arrays start uninitialised, so only the first count points are meaningful; size_t keeps the
// size products from overflowing int.
RenderingPortion::RenderingPortion(const ISceneView* view, int renderRequestId, int capacity)
    : view(view),
      renderRequestId(renderRequestId),
      capacity(capacity),
      coords(new float[size_t(capacity) * 3]),
      colors(new unsigned char[size_t(capacity) * 4])
{
}

ScenePortion RenderingPortion::toScenePortion() const
{
    ScenePortion p;
    p.view = view;
    p.portionId = int(portionId);
    // Ownership stays here: the portion must outlive the result's use.
    p.coords = coords.get();
    p.colors = colors.get();
    p.count = count;
    p.progress = float(currentPortionState);
    return p;
}

void registerFeedMetaTypes()
{
    qRegisterMetaType<RenderingPortionPtr>("RenderingPortionPtr");
    qRegisterMetaType<FeedRequest>("FeedRequest");
    qRegisterMetaType<PointsProviderPtr>("PointsProviderPtr");
    qRegisterMetaType<QList<CPlane>>("QList<CPlane>");
}
