#pragma once
// Stands in for the renderer in its role of view manager: views with their display modes,
// and the log of redraw requests ("render 2 1", "renderAll 1", "updateModels", "repaint").
// GUI thread only.
#include "Common/IViewManager.h"

#include <QMap>
#include <QPair>
#include <QStringList>

class RecordingViewManager : public IViewManager {
public:
    bool getViewDisplayModes(int viewportId, int& cloudMode, int& modelMode) const override;
    void requestFullRender(int viewportId, bool rebuildPreviews) override;
    void requestFullRenderAllViews(bool rebuildPreviews) override;
    void forceRenderingEngineRepaint() override;
    void updateModels() override;
    int getPointsRenderLimit(int viewportId) const override;

    QMap<int, QPair<int, int>> views; // viewport id -> (cloud mode, model mode)
    int renderLimit = 5000000;
    QStringList calls;
};
