/*
 * Turns button gestures into camera edits: a press calls edit() and records where it happened,
 * each move calls reedit() and applies the displacement since that press, and the release does so
 * once more before commit(). Two flags tell which gesture is running and let a release without a
 * matching press pass without touching the camera. Once the camera has settled, the pivots of this
 * view and of those following it are invalidated.
 */
#include "FunctionStack/RotateCameraFunction.h"

#include "Cameras/Camera.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IToolViewManager.h"

RotateCameraFunction::RotateCameraFunction(FunctionContext& context)
    : BaseViewFunction(context, RotateCameraFunctionId)
{
}

bool RotateCameraFunction::activate()
{
    statusMessage(tr("LMB - rotate, RMB - pan, Mouse wheel - zoom in/out"));
    context.getViewManager().setCursor(RotateCursor);
    return true;
}

bool RotateCameraFunction::dataPointBegin(const FunctionParams& params)
{
    context.getViewManager().setCursor(RotateCursor);
    m_isRotating = true;
    m_startPoint = CVector3d(params.vx, params.vy, 0.0);
    // Taken once per press, so the whole drag turns about one fixed point.
    m_pivotPoint = params.view->getPivot();
    params.view->getCamera().edit();
    return false;
}

// The displacement runs from the press, not from the previous move, so reedit() must come first or
// the turns would add up. In a viewport 800 pixels high, a drag of 200 pixels gives 0.25, a
// quarter turn. Horizontal movement is divided by the height too, which keeps both directions
// equally fast.
void RotateCameraFunction::applyRotation(const FunctionParams& params)
{
    // A drag over the full viewport height is a full turn.
    const CVector3d delta =
        (CVector3d(params.vx, params.vy, 0.0) - m_startPoint) * (1.0 / params.view->getViewportHeight());
    params.view->getCamera().rotateByDelta(delta, m_pivotPoint);
}

bool RotateCameraFunction::dynamicUpdate(const FunctionParams& params)
{
    // Panning is tested first, so it wins while both buttons are held.
    if (m_isMoving) {
        params.view->getCamera().reedit();
        // The pivot is left alone during the drag; breakPointEnd() passes true to invalidate it
        // once.
        params.view->translateByVector(m_moveStartX, m_moveStartY, params.vx, params.vy, false);
        return true;
    }
    if (m_isRotating) {
        params.view->getCamera().reedit();
        applyRotation(params);
        return true;
    }
    return false;
}

bool RotateCameraFunction::dataPointEnd(const FunctionParams& params)
{
    // A release whose press went elsewhere (a title bar, another tool) has no gesture to
    // finish: turning by the distance from the viewport's corner would be a jump.
    const bool wasRotating = m_isRotating;
    m_isRotating = false;
    Camera& camera = params.view->getCamera();
    if (wasRotating) {
        camera.reedit();
        applyRotation(params);
        camera.commit();
    }
    // Also runs for a release without a gesture. Both invalidations must come before
    // startIdleFunction(), after which no member may be used.
    params.view->invalidatePivot();
    invalidateLinkedPivots(params);
    context.getFunctionStack().startIdleFunction(); // this tool is gone now
    return true;
}

bool RotateCameraFunction::breakPointBegin(const FunctionParams& params)
{
    context.getViewManager().setCursor(PanCursor);
    m_isMoving = true;
    m_moveStartX = params.vx;
    m_moveStartY = params.vy;
    params.view->getCamera().edit();
    return false;
}

bool RotateCameraFunction::breakPointEnd(const FunctionParams& params)
{
    if (!m_isMoving)
        return true; // the press went elsewhere: nothing to finish
    m_isMoving = false;
    Camera& camera = params.view->getCamera();
    camera.reedit();
    params.view->translateByVector(m_moveStartX, m_moveStartY, params.vx, params.vy, true);
    camera.commit();
    invalidateLinkedPivots(params);
    return true;
}

// Reaches only views linked directly to this one; a view that follows a follower keeps its pivot.
void RotateCameraFunction::invalidateLinkedPivots(const FunctionParams& params)
{
    IToolViewManager& views = context.getViewManager();
    for (int id = 1; id <= 4; ++id) {
        if (id == params.viewportId)
            continue;
        const IToolViewPtr view = views.getView(id);
        if (view && view->isLinked() && view->getLinkViewId() == params.viewportId)
            view->invalidatePivot();
    }
}
