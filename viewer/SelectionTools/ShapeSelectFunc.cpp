/*
 * Keeps the whole state of the polygon in one point list whose last entry is the moving point, so
 * three clicked vertices make four entries and the list's size alone tells the step. Presses
 * append, pointer moves overwrite the last entry, and the right button first closes the outline
 * for display, then on release strips the extra entry and passes the rest to execute.
 */
#include "SelectionTools/ShapeSelectFunc.h"

#include "FunctionStack/IAreaEditor.h"
#include "PointsSelection/ShapeArea.h"

ShapeSelectFunc::ShapeSelectFunc(FunctionContext& context) : SelectionFunction(context, classificationShapeFunctionId)
{
    showFunctionName(tr("Shape"));
    statusMessage(tr("Select start point"));
}

bool ShapeSelectFunc::dataPointBegin(const FunctionParams& params)
{
    if (refuseClick(params, points.isEmpty()))
        return false;
    // The first press stores its point twice, as fixed vertex and as moving point. Later presses
    // append once: the old moving point stays where it stands as a vertex.
    if (points.isEmpty())
        points.append(params.stableGlobalCoords);
    points.append(params.stableGlobalCoords);
    statusMessage(tr("Select next point, Backspace to undo selection, RMB to close shape"));
    return true;
}

bool ShapeSelectFunc::dynamicUpdate(const FunctionParams& params)
{
    if (points.isEmpty())
        return false;
    points.last() = params.stableGlobalCoords;
    return true;
}

bool ShapeSelectFunc::breakPointBegin(const FunctionParams&)
{
    // Closed while the button is held.
    if (points.size() >= 4) {
        // The moving point gives way to a copy of the first vertex: A, B, C, moving becomes A, B,
        // C, A. The size stays the same, so breakPointEnd's test for four entries still holds.
        points.removeLast();
        points.append(points.first());
    }
    statusMessage(tr("Select start point"));
    return true;
}

bool ShapeSelectFunc::breakPointEnd(const FunctionParams& params)
{
    if (points.size() >= 4) {
        // Drops the closing copy, or the moving point if the pointer has moved since, leaving the
        // clicked vertices.
        points.removeLast();
        // Copied out and cleared before execute, so the tool is already empty while the editor
        // runs and stays so if an error is shown.
        const QVector<CVector3d> vertices = points;
        points.clear();
        statusMessage(tr("Select start point")); // before the edit's questions, as the Rect tool
        execute(params, [&](int viewId) {
            const ShapeArea area(vertices, params.view->getCamera(), context.getGlobalOrigin());
            context.getAreaEditor().executeCurrentFunction(viewId, area);
        });
    } else if (points.isEmpty()) {
        endTool();
    } else {
        points.clear();
        statusMessage(tr("Select start point"));
    }
    return true;
}

bool ShapeSelectFunc::backspace()
{
    if (points.isEmpty())
        return true;
    // The moving point takes the place of the last vertex: A, B, moving becomes A, moving. From A,
    // moving a single entry is left, which is no outline, so the list is emptied.
    const CVector3d moving = points.takeLast();
    points.last() = moving;
    if (points.size() == 1) {
        points.clear();
        statusMessage(tr("Select start point"));
    }
    return true;
}

void ShapeSelectFunc::render(RenderingEngine& engine, const FunctionParams&)
{
    if (points.size() < 2)
        return;
    const QColor yellow(Qt::yellow);
    QVector<Segment> segments;
    // The dashes preview the closing edge. Once breakPointBegin has closed the outline both ends
    // coincide and appendDashes adds nothing.
    appendDashes(segments, points.first(), points.last(), 1.0, yellow);
    for (int i = 1; i < points.size(); ++i)
        segments.append({points[i - 1], points[i], yellow});
    drawSegments(engine, segments);
}
