/*
 * Turns two picked points into an axis-aligned box and, meanwhile, a preview rectangle. The
 * release after the first press sets isFirstPointDefined; from then on each move runs setLastPoint
 * and then computeRectangle, which leaves the corners that render draws. The second press builds
 * the box from the global points, not from the rectangle. Each point is therefore kept twice, in
 * global space for the box and in camera space for the rectangle.
 */
#include "FunctionStack/CreateBoundBoxServerFunction.h"

#include "Cameras/Camera.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IToolViewManager.h"
#include "RenderingEngine/RenderingEngine.h"

#include <algorithm>
#include <cmath>

CreateBoundBoxServerFunction::CreateBoundBoxServerFunction(FunctionContext& context)
    : BaseViewFunction(context, CreateBoundBoxServerFunctionId)
{
    statusMessage(tr("Select range of data: Select first corner"));
    context.getShell().statusFuncName(tr("PointsFromServer"));
    context.getViewManager().setCursor(DefaultCursor);
}

bool CreateBoundBoxServerFunction::activate()
{
    context.getViewManager().setCursor(DefaultCursor);
    return true;
}

void CreateBoundBoxServerFunction::setLastPoint(const FunctionParams& params)
{
    lastPoint = params.globalCoords;
    lastPointInCameraSpace = params.view->getCamera().getGlobalToCamera() * lastPoint;
}

bool CreateBoundBoxServerFunction::dataPointBegin(const FunctionParams& params)
{
    // The flag is still false during the first press and changes only in dataPointEnd, so this
    // branch just records the corner.
    if (!isFirstPointDefined) {
        firstPoint = params.globalCoords;
        firstPointInCameraSpace = params.view->getCamera().getGlobalToCamera() * firstPoint;
        doPaintRect = false;
        return true;
    }
    setLastPoint(params);
    computeRectangle(params);
    doPaintRect = false;
    const CVector3d origin = context.getGlobalOrigin();
    SDoubleBBox box;
    // Min and max make the order of the picks irrelevant, and the origin turns local values into
    // absolute ones: x picks of 12 and 5 with an origin of 1000 give 1005 to 1012.
    box.m_XMin = std::min(firstPoint.m_X, lastPoint.m_X) + origin.m_X;
    box.m_XMax = std::max(firstPoint.m_X, lastPoint.m_X) + origin.m_X;
    box.m_YMin = std::min(firstPoint.m_Y, lastPoint.m_Y) + origin.m_Y;
    box.m_YMax = std::max(firstPoint.m_Y, lastPoint.m_Y) + origin.m_Y;
    box.m_ZMin = std::min(firstPoint.m_Z, lastPoint.m_Z) + origin.m_Z;
    box.m_ZMax = std::max(firstPoint.m_Z, lastPoint.m_Z) + origin.m_Z;
    // The signal goes out before the pop, because the object must not be used after it.
    emit emitServerBoundBox(box);
    context.getFunctionStack().popFunction();   // this tool is gone now
    return true;
}

bool CreateBoundBoxServerFunction::dataPointEnd(const FunctionParams&)
{
    if (!isFirstPointDefined) {
        isFirstPointDefined = true;
        statusMessage("Select range of data: Select opposite corner");
    }
    return true;
}

bool CreateBoundBoxServerFunction::dynamicUpdate(const FunctionParams& params)
{
    if (!isFirstPointDefined)
        return false;
    setLastPoint(params);
    computeRectangle(params);
    return true;
}

bool CreateBoundBoxServerFunction::breakPointBegin(const FunctionParams&)
{
    // With a corner set, a right press steps back and the tool stays active; the next left press
    // picks a new first corner.
    if (isFirstPointDefined) {
        statusMessage(tr("Select range of data: Select first corner"));
        doPaintRect = false;
        isFirstPointDefined = false;
        return true;
    }
    context.getFunctionStack().startIdleFunction();   // this tool is gone now
    return false;
}

void CreateBoundBoxServerFunction::computeRectangle(const FunctionParams& params)
{
    const CVector3d& f = firstPointInCameraSpace;
    const CVector3d& l = lastPointInCameraSpace;
    const double h = std::fabs(l.m_Y - f.m_Y);
    if (!(h > 0.0)) {   // zero height, or not a number
        doPaintRect = false;
        return;
    }
    const Camera& camera = params.view->getCamera();
    // The camera looks along negative z, so the middle plane has a negative depth.
    const double m = -camera.getMidDistance();
    double fx = f.m_X, fy = f.m_Y, lx = l.m_X, ly = l.m_Y;
    // Under perspective, x and y shrink with depth, so a point is scaled to keep its place on the
    // screen: x = 4 at depth -20 becomes 2 on the plane at -10. An orthographic view needs no
    // scaling, since depth does not shift a point on the screen.
    if (camera.getProjection() != CAMERA_PROJECTION_ORTHO) {
        // Each coordinate onto the plane at the middle depth, by the depth of its own point.
        fx *= m / f.m_Z;
        fy *= m / f.m_Z;
        lx *= m / l.m_Z;
        ly *= m / l.m_Z;
    }
    // The corners run round the rectangle, neighbours side by side; the index pairs in render rely
    // on this order.
    const CVector3d cameraCorners[4] = {{fx, fy, m}, {lx, fy, m}, {lx, ly, m}, {fx, ly, m}};
    for (int i = 0; i < 4; ++i)
        corners[size_t(i)] = camera.getCameraToGlobal() * cameraCorners[i];
    doPaintRect = true;
}

void CreateBoundBoxServerFunction::render(RenderingEngine& engine, const FunctionParams&)
{
    if (!doPaintRect)
        return;
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(8);
    // Lines take separate vertex pairs, so four edges need eight vertices: 3-0, 0-1, 1-2 and 2-3.
    const int order[8] = {3, 0, 0, 1, 1, 2, 2, 3};
    for (int i : order) {
        const CVector3d& c = corners[size_t(i)];
        builder->xyz(float(c.m_X), float(c.m_Y), float(c.m_Z)).rgb(QColor(Qt::yellow));
    }
    engine.drawLines(engine.createVertexBuffer(builder), 4);
}
