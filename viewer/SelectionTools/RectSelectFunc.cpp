/*
 * Builds a rectangle from two clicks and passes its corners, in camera space, to the area editor
 * as a RectArea. firstPointDefined tells which click comes next, and doPaintRect whether `corners`
 * holds an outline to draw. Pointer moves recompute that outline, while the area itself is made
 * from the two camera-space points and not from the drawn corners.
 */
#include "SelectionTools/RectSelectFunc.h"

#include "Cameras/Camera.h"
#include "FunctionStack/IAreaEditor.h"
#include "PointsSelection/RectArea.h"

#include <cmath>

RectSelectFunc::RectSelectFunc(FunctionContext& context) : SelectionFunction(context, classificationRectFunctionId)
{
    showFunctionName(tr("Rectangle2P"));
    statusMessage(tr("Select start point"));
}

void RectSelectFunc::setLastPoint(const FunctionParams& params)
{
    lastPoint = params.globalCoords;
    lastPointInCameraSpace = params.view->getCamera().getGlobalToCamera() * lastPoint;
}

bool RectSelectFunc::dataPointBegin(const FunctionParams& params)
{
    if (refuseClick(params, !firstPointDefined))
        return false;
    if (!firstPointDefined) {
        firstPoint = params.stableGlobalCoords;
        firstPointInCameraSpace = params.view->getCamera().getGlobalToCamera() * firstPoint;
        firstPointDefined = true;
        statusMessage(tr("Select end point"));
    } else {
        setLastPoint(params);
        // Only the flags are reset; the camera-space corners stay, since the area below is built
        // from them.
        firstPointDefined = false;
        doPaintRect = false;
        // Said before the area is acted on: a question or a box of the edit waits for the user
        // with the tool already back at its first corner.
        statusMessage(tr("Select start point"));
        execute(params, [&](int viewId) {
            const RectArea area(firstPointInCameraSpace, lastPointInCameraSpace, params.view->getCamera(),
                                context.getGlobalOrigin());
            context.getAreaEditor().executeCurrentFunction(viewId, area);
        });
    }
    // After the first click nothing is drawn until a pointer move has computed new corners.
    doPaintRect = false;
    return true;
}

bool RectSelectFunc::dynamicUpdate(const FunctionParams& params)
{
    if (!firstPointDefined)
        return false;
    // adjustRect() reads the camera-space point that this call sets, so it has to come first.
    setLastPoint(params);
    adjustRect(params);
    return true;
}

void RectSelectFunc::adjustRect(const FunctionParams& params)
{
    const CVector3d& f = firstPointInCameraSpace;
    const CVector3d& l = lastPointInCameraSpace;
    const double h = std::fabs(l.m_Y - f.m_Y);
    // Only the height counts: a rectangle of no width is still drawn.
    if (h == 0.0 || std::isnan(h)) {
        doPaintRect = false;
        return;
    }
    const Camera& camera = params.view->getCamera();
    const double midZ = -camera.getMidDistance();
    double fx = f.m_X, fy = f.m_Y, lx = l.m_X, ly = l.m_Y;
    // Outside an orthographic view both corners slide along their lines of sight to the middle
    // depth, so the flat outline still appears at the picked positions. With midZ -5, a corner at
    // X 2 and Z -10 gets X 1.
    if (camera.getProjection() != CAMERA_PROJECTION_ORTHO) {
        fx *= midZ / f.m_Z;
        fy *= midZ / f.m_Z;
        lx *= midZ / l.m_Z;
        ly *= midZ / l.m_Z;
    }
    const CVector3d inCamera[4] = {{fx, fy, midZ}, {lx, fy, midZ}, {lx, ly, midZ}, {fx, ly, midZ}};
    for (int i = 0; i < 4; ++i)
        corners[size_t(i)] = camera.getCameraToGlobal() * inCamera[i];
    doPaintRect = true;
}

bool RectSelectFunc::breakPointBegin(const FunctionParams&)
{
    if (firstPointDefined) {
        firstPointDefined = false;
        doPaintRect = false;
        statusMessage(tr("Select start point"));
        return true;
    }
    endTool();
    return true;
}

void RectSelectFunc::render(RenderingEngine& engine, const FunctionParams&)
{
    if (!doPaintRect)
        return;
    // Starting and ending at corner 3 closes the outline.
    drawPolyline(engine, {corners[3], corners[0], corners[1], corners[2], corners[3]}, QColor(Qt::yellow));
}
