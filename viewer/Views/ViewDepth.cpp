// The view's depth map and rotation pivot, both from the scene's CPU previews (or from the
// models when the view shows only models), refreshed together at the first query after
// every invalidation.
#include "Views/View.h"

#include "RenderingEngine/ScanScene.h"

#include <algorithm>
#include <limits>

bool View::showsOnlyModel() const
{
    return options->getCloudDisplayMode() == EDM_NONE && options->getModelDisplayMode() != EDM_NONE;
}

void View::updatePivot()
{
    CVector3d centre;
    if (!(showsOnlyModel() && ctx.modelLayer
          && ctx.modelLayer->getCenterOfMassOfVisiblePoints(getViewId(), *camera, width(), height(), centre)))
        centre = ctx.scene.getCenterOfMassOfVisiblePoints(getViewId(), getSceneCamera(), aspect());
    pivotPoint = centre;
    ctx.scene.renderDepthMap(*this, aspect(), depthMap.data(), depthMapOverview);
}

CVector3d View::getPivot()
{
    ensurePivot();
    return *pivotPoint;
}

double View::depthAt(double dx, double dy)
{
    ensurePivot();
    // Truncation toward zero: a fraction just below 0 still reads the first column.
    const int x = int(dx * MAP_RES);
    const int y = int(dy * MAP_RES);
    if (x < 0 || x >= MAP_RES || y < 0 || y >= MAP_RES)
        return 0.0;
    return double(depthMap.data()[y * MAP_RES + x]);
}

SDoubleBBox View::getRangeOfVisiblePoints() const
{
    SDoubleBBox box;
    if (showsOnlyModel() && ctx.modelLayer
        && ctx.modelLayer->getRangeOfVisiblePoints(getViewId(), *camera, aspect(), box))
        return box;
    return ctx.scene.getRangeOfVisiblePoints(getViewId());
}

QImage View::depthMapImage()
{
    ensurePivot();
    const float* map = depthMap.data();
    float lo = std::numeric_limits<float>::max();
    float hi = 0.0f;
    for (int i = 0; i < MAP_RES * MAP_RES; ++i) {
        lo = std::min(lo, map[i]);
        hi = std::max(hi, map[i]);
    }
    // A map of one value has no range: it shows as the nearest grey.
    const float range = hi - lo;
    QImage image(MAP_RES, MAP_RES, QImage::Format_ARGB32);
    for (int y = 0; y < MAP_RES; ++y) {
        for (int x = 0; x < MAP_RES; ++x) {
            const float value = map[y * MAP_RES + x];
            const int v = range > 0.0f ? std::clamp(int((value - lo) / range * 255.0f), 0, 255) : 0;
            const int grey = 255 - v;
            image.setPixel(x, MAP_RES - 1 - y, qRgb(grey, grey, grey));
        }
    }
    return image;
}
