/*
 * Turns two clicks into a camera zoom. Presses and pointer moves store corners in global and
 * camera space, and adjustRectangle() stretches the second one to the viewport's shape and
 * prepares the drawn band. The release of the first click only marks the corner as set; the
 * release of the second zooms and pops the tool. The zoom therefore relies on the press before it
 * having stored and adjusted the last corner.
 */
#include "FunctionStack/ZoomRectFunction.h"

#include "Cameras/Camera.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IToolViewManager.h"
#include "RenderingEngine/RenderingEngine.h"

#include <algorithm>
#include <cmath>

ZoomRectFunction::ZoomRectFunction(FunctionContext& context) : BaseViewFunction(context, ZoomRectFunctionId)
{
    statusMessage(tr("Zoom rectangle: Select first corner"));
}

bool ZoomRectFunction::activate()
{
    context.getViewManager().setCursor(ZoomCursor);
    return true;
}

void ZoomRectFunction::setLastPoint(const FunctionParams& params)
{
    m_lastPoint = params.globalCoords;
    m_lastPointInCameraSpace = params.view->getCamera().getGlobalToCamera() * m_lastPoint;
}

bool ZoomRectFunction::dataPointBegin(const FunctionParams& params)
{
    statusMessage(tr("Zoom rectangle: Select opposite corner / end zoom"));
    if (m_isFirstPointDefined) {
        setLastPoint(params);
        adjustRectangle(params);
    } else {
        m_firstPoint = params.globalCoords;
        // Converted once, at the press: the later corner is compared with it in camera space, so
        // the camera has to keep its pose between the two clicks.
        m_firstPointInCameraSpace = params.view->getCamera().getGlobalToCamera() * m_firstPoint;
    }
    m_doPaintRect = false; // no band after the second press
    return true;
}

bool ZoomRectFunction::dataPointEnd(const FunctionParams& params)
{
    // The corner counts as set only from the release on, so the first click's own release cannot
    // zoom, and moves with the button still down draw no band.
    if (!m_isFirstPointDefined) {
        m_isFirstPointDefined = true;
        return true;
    }
    SDoubleRect rect;
    rect.m_XMin = std::min(m_firstPointInCameraSpace.m_X, m_lastPointInCameraSpace.m_X);
    rect.m_XMax = std::max(m_firstPointInCameraSpace.m_X, m_lastPointInCameraSpace.m_X);
    rect.m_YMin = std::min(m_firstPointInCameraSpace.m_Y, m_lastPointInCameraSpace.m_Y);
    rect.m_YMax = std::max(m_firstPointInCameraSpace.m_Y, m_lastPointInCameraSpace.m_Y);
    // A second click on the first corner has no extent to zoom to: the rectangle is dropped.
    if (rect.m_XMax > rect.m_XMin || rect.m_YMax > rect.m_YMin) {
        params.view->getCamera().zoomRectInCameraSpace(rect, params.view->getViewportWidth(),
                                                       params.view->getViewportHeight());
    }
    context.getViewManager().requestFullRender(params.viewportId, false);
    context.getFunctionStack().popFunction(); // this tool is gone now
    return true;
}

bool ZoomRectFunction::dynamicUpdate(const FunctionParams& params)
{
    // Returning early keeps adjustRectangle() from measuring against a corner that was never set.
    if (!m_isFirstPointDefined)
        return false;
    setLastPoint(params);
    adjustRectangle(params);
    return true;
}

bool ZoomRectFunction::breakPointBegin(const FunctionParams&)
{
    // Clearing the flag is enough to start again, since the next press overwrites the first
    // corner.
    if (m_isFirstPointDefined) {
        statusMessage(tr("Zoom rectangle: Select first corner"));
        m_doPaintRect = false;
        m_isFirstPointDefined = false;
        return true;
    }
    context.getFunctionStack().startIdleFunction(); // this tool is gone now
    return false;
}

void ZoomRectFunction::adjustRectangle(const FunctionParams& params)
{
    const CVector3d& first = m_firstPointInCameraSpace;
    CVector3d& last = m_lastPointInCameraSpace;
    const double w = std::fabs(last.m_X - first.m_X);
    const double h = std::fabs(last.m_Y - first.m_Y);
    // Leaves before the division by h; the last corner stays as it was stored.
    if (h == 0.0) {
        m_doPaintRect = false;
        return;
    }
    const double r = double(params.view->getViewportWidth()) / params.view->getViewportHeight();
    // The side that is too short grows, away from the first corner. In an 800 by 400 viewport r is
    // 2: a 100 by 100 drag becomes 200 wide, and a 300 by 100 drag becomes 150 high.
    if (r > w / h)
        last.m_X = last.m_X < first.m_X ? first.m_X - h * r : first.m_X + h * r;
    else
        last.m_Y = last.m_Y < first.m_Y ? first.m_Y - w / r : first.m_Y + w / r;

    const Camera& camera = params.view->getCamera();
    // The camera looks along negative Z, hence the sign.
    const double zm = -camera.getMidDistance();
    double fx = first.m_X, fy = first.m_Y, lx = last.m_X, ly = last.m_Y;
    // Scaling keeps each point on its ray from the eye, so the band stays under the pointer. With
    // zm at -10, a point at x 2 and z -5 moves to x 4. An orthographic view needs no scaling, as
    // depth does not shift a point on screen.
    if (camera.getProjection() != CAMERA_PROJECTION_ORTHO) {
        // Each point scaled onto the middle depth by its own depth.
        fx *= zm / first.m_Z;
        fy *= zm / first.m_Z;
        lx *= zm / last.m_Z;
        ly *= zm / last.m_Z;
    }
    const CVector3d cameraCorners[4] = {{fx, fy, zm}, {lx, fy, zm}, {lx, ly, zm}, {fx, ly, zm}};
    for (int i = 0; i < 4; ++i)
        m_corners[size_t(i)] = camera.getCameraToGlobal() * cameraCorners[i];
    m_doPaintRect = true;
}

void ZoomRectFunction::render(RenderingEngine& engine, const FunctionParams&)
{
    if (!m_doPaintRect)
        return;
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(8);
    // Pairs of corner indices, one pair for each edge of the closed outline.
    const int order[8] = {3, 0, 0, 1, 1, 2, 2, 3};
    for (int i : order) {
        const CVector3d& c = m_corners[size_t(i)];
        builder->xyz(float(c.m_X), float(c.m_Y), float(c.m_Z)).rgb(QColor(Qt::yellow));
    }
    engine.drawLines(engine.createVertexBuffer(builder), 4);
}
