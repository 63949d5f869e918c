#include "support/RecordingViewManager.h"

bool RecordingViewManager::getViewDisplayModes(int viewportId, int& cloudMode, int& modelMode) const
{
    if (!views.contains(viewportId))
        return false;
    cloudMode = views[viewportId].first;
    modelMode = views[viewportId].second;
    return true;
}

void RecordingViewManager::requestFullRender(int viewportId, bool rebuildPreviews)
{
    calls << QStringLiteral("render %1 %2").arg(viewportId).arg(rebuildPreviews);
}

void RecordingViewManager::requestFullRenderAllViews(bool rebuildPreviews)
{
    calls << QStringLiteral("renderAll %1").arg(rebuildPreviews);
}

void RecordingViewManager::forceRenderingEngineRepaint()
{
    calls << "repaint";
}

void RecordingViewManager::updateModels()
{
    calls << "updateModels";
}

int RecordingViewManager::getPointsRenderLimit(int) const
{
    return renderLimit;
}
