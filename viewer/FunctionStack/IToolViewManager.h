#pragma once
// The renderer as the tools see it: views by id, the view of the last data point, the cursor
// over the views, filling an event record for a viewport, and the camera operations that the
// navigation tools ask of the renderer (centring, box fitting, the top preset). The view
// window implements it by forwarding to the renderer. GUI thread only.
#include "Common/GeometryStructs.h"
#include "Common/IViewManager.h"
#include "FunctionStack/IToolView.h"
#include "Views/ViewCursor.h"

class Viewport;
struct FunctionParams;

class IToolViewManager : public IViewManager {
public:
    // Null when there is no view with that id.
    virtual IToolViewPtr getView(int viewId) = 0;
    // The view of the last data point; null before the first one.
    virtual IToolViewPtr getLastDataPointView() = 0;
    // Ignored while the hair cross is shown.
    virtual void setCursor(ViewCursor cursor) = 0;

    // From params.x and params.y: vx, vy, viewportId, view, globalCoords,
    // stableGlobalCoords, cameraCoords and pixelSize (mapped through the profile in the
    // profile view); publishes the absolute cursor coordinates to the status bar.
    virtual void updateCoords(FunctionParams& params, const Viewport& viewport) = 0;

    // Each moves that view's camera, invalidates its pivot and requests its full render.
    virtual void centerOnPoint(const CVector3d& point, int viewId) = 0;
    virtual void zoomBoundingBox(const SDoubleBBox& box, int viewId) = 0;
    // Removes a rotate tool on level 1 of the stack first, then looks straight down.
    virtual void setCameraTop(int viewId) = 0;
};
