/*
 * Collects clicked vertices into a polyline and hands it to the area editor as a LineArea for one
 * side of the line. While a line is being drawn, `points` holds the clicked vertices plus one
 * moving vertex, and camMaxX holds one camera X per click, so it is one entry shorter. Clicks and
 * backspace have to keep that relation, since dynamicUpdate() overwrites the last point on each
 * move. The two subclasses set the side flag and the name, and add the guide lines.
 */
#include "SelectionTools/LineSelectFunc.h"

#include "Cameras/Camera.h"
#include "FunctionStack/IAreaEditor.h"
#include "PointsSelection/LineArea.h"
#include "RenderingEngine/RenderingEngine.h"

namespace {
constexpr double kDirectionMargin = 0.01; // camera-space units past the last click
}

LineSelectFunc::LineSelectFunc(FunctionContext& context, FunctionId functionId) : SelectionFunction(context, functionId)
{
    statusMessage(tr("Select start point"));
}

bool LineSelectFunc::activate()
{
    // Set here: the subclass names the tool after this base is built.
    showFunctionName(funcName);
    return false;
}

void LineSelectFunc::reset()
{
    points.clear();
    camMaxX.clear();
    mode = DefineDirection;
    statusMessage(tr("Select start point"));
}

bool LineSelectFunc::dataPointBegin(const FunctionParams& params)
{
    if (refuseClick(params, points.isEmpty()))
        return false;
    // Puts the moving vertex at the click before it becomes fixed; a press without a preceding
    // move would otherwise fix an older position.
    dynamicUpdate(params);
    if (points.isEmpty())
        points.append(params.stableGlobalCoords);
    // This copy becomes the new moving vertex. The first click therefore leaves two points and one
    // camera X, the second three points and two.
    points.append(params.stableGlobalCoords);
    camMaxX.append(params.cameraCoords.m_X);
    if (points.size() > 2 && mode == DefineDirection) {
        const CMatrix3d& toCamera = params.view->getCamera().getGlobalToCamera();
        const double x0 = (toCamera * points[0]).m_X;
        const double x1 = (toCamera * points[1]).m_X;
        mode = x0 > x1 ? DirectionLeft : DirectionRight; // equal X goes right
    }
    statusMessage(tr("Select next point, Backspace to undo selection, RMB to execute"));
    return true;
}

bool LineSelectFunc::dynamicUpdate(const FunctionParams& params)
{
    if (points.isEmpty())
        return false;
    points.last() = params.stableGlobalCoords;
    if (mode == DefineDirection || camMaxX.isEmpty())
        return true;
    // Going right from a last camera X of 5, the limit is 5.01: a pointer at 3 is moved to 5.01,
    // one at 8 stays. Only camera X is replaced, so the vertex keeps its height and depth in the
    // view.
    const double limit = mode == DirectionLeft ? camMaxX.last() - kDirectionMargin : camMaxX.last() + kDirectionMargin;
    const bool beyond = mode == DirectionLeft ? params.cameraCoords.m_X > limit : params.cameraCoords.m_X < limit;
    if (beyond) {
        const Camera& camera = params.view->getCamera();
        CVector3d inCamera = camera.getGlobalToCamera() * points.last();
        inCamera.m_X = limit;
        points.last() = camera.getCameraToGlobal() * inCamera;
    }
    return true;
}

bool LineSelectFunc::breakPointBegin(const FunctionParams& params)
{
    if (points.size() >= 3) {
        // The moving vertex was never clicked, so it is dropped. The copy is needed because
        // reset() empties `points` before the area is built.
        points.removeLast();
        const QList<CVector3d> vertices = points;
        reset();
        execute(params, [&](int viewId) {
            const LineArea area(vertices, params.view->getCamera(), context.getGlobalOrigin(), underLine);
            context.getAreaEditor().executeCurrentFunction(viewId, area);
        });
    } else if (points.isEmpty()) {
        endTool();
    } else {
        reset();
    }
    return true;
}

bool LineSelectFunc::backspace()
{
    if (points.isEmpty())
        return true;
    const CVector3d moving = points.takeLast();
    if (!camMaxX.isEmpty())
        camMaxX.removeLast();
    // The last clicked vertex gives way to the moving one. If three points become two, one click
    // remains and the direction is open again; if two become one, no click is left and the tool
    // starts over.
    points.last() = moving;
    if (points.size() == 1)
        reset();
    else if (points.size() == 2)
        mode = DefineDirection;
    return true;
}

void LineSelectFunc::render(RenderingEngine& engine, const FunctionParams&)
{
    if (points.size() < 2)
        return;
    drawPolyline(engine, QVector<CVector3d>(points.begin(), points.end()), QColor(Qt::yellow));
}

void LineSelectFunc::drawDottedLine(CVector3d p1, CVector3d p2, RenderingEngine& renderingEngine)
{
    QVector<Segment> dashes;
    appendDashes(dashes, p1, p2, 5.0, QColor(Qt::yellow));
    if (dashes.isEmpty())
        return;
    renderingEngine.setLineWidth(1.0f);
    drawSegments(renderingEngine, dashes);
}

void LineSelectFunc::renderGuides(RenderingEngine& engine, const FunctionParams& params)
{
    if (points.size() < 2 || !params.view)
        return;
    const Camera& camera = params.view->getCamera();
    const int width = params.view->getViewportWidth();
    const int height = params.view->getViewportHeight();
    // Row 0 is the bottom edge. Only the projected x is used, so each guide runs straight up or
    // down the screen from its end.
    const int row = underLine ? 0 : height;
    for (const CVector3d& end : {points.first(), points.last()}) {
        int x = 0, y = 0;
        camera.project(end, width, height, x, y);
        CVector3d inCamera, edge;
        camera.unproject(x, row, width, height, 0.0, inCamera, edge);
        drawDottedLine(end, edge, engine);
    }
}

OverLineSelectFunc::OverLineSelectFunc(FunctionContext& context)
    : LineSelectFunc(context, classificationOverLineFunctionId)
{
    underLine = false;
    funcName = tr("OverLine");
}

void OverLineSelectFunc::render(RenderingEngine& engine, const FunctionParams& params)
{
    LineSelectFunc::render(engine, params);
    renderGuides(engine, params);
}

UnderLineSelectFunc::UnderLineSelectFunc(FunctionContext& context)
    : LineSelectFunc(context, classificationUnderLineFunctionId)
{
    underLine = true;
    funcName = tr("UnderLine");
}

void UnderLineSelectFunc::render(RenderingEngine& engine, const FunctionParams& params)
{
    LineSelectFunc::render(engine, params);
    renderGuides(engine, params);
}
