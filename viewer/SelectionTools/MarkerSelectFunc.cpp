/*
 * Turns an existing marker into a selection polygon. Moving the pointer copies the picked marker's
 * vertices into pointsTmp, which serves the highlight alone; a click picks again from its own
 * parameters, so it doesn't depend on a preceding move. The tool stays active after a click, ready
 * for another marker.
 */
#include "SelectionTools/MarkerSelectFunc.h"

#include "Cameras/Camera.h"
#include "FunctionStack/IAreaEditor.h"
#include "Markers/Marker.h"
#include "Markers/MarkerPickingTools.h"
#include "PointsSelection/ShapeArea.h"

namespace {
QVector<CVector3d> verticesOf(const Marker& marker)
{
    QVector<CVector3d> vertices;
    for (const double3& v : marker.coords())
        vertices.append(CVector3d(v));
    return vertices;
}
} // namespace

MarkerSelectFunc::MarkerSelectFunc(FunctionContext& context, const MarkersList& markers)
    : SelectionFunction(context, classificationMarkerFunctionId), markers(markers)
{
    showFunctionName(tr("MarkerClassification"));
    statusMessage(tr("Select marker"));
}

bool MarkerSelectFunc::dataPointBegin(const FunctionParams& params)
{
    const Marker* marker = pickMarker(markers, params);
    if (!marker)
        return true;
    QVector<CVector3d> vertices = verticesOf(*marker);
    if (vertices.size() <= 2 || vertices.first() != vertices.last())
        return true; // an open outline selects nothing
    // The repeated closing vertex is dropped: A, B, C, A goes to the area as A, B, C.
    vertices.removeLast();
    // The profile view is allowed here: only a view without a screen plane is refused.
    if (params.view && params.view->getCamera().getProjection() != CAMERA_PROJECTION_ORTHO) {
        information(SelectionArea::notOrthographicMessage());
        return true;
    }
    execute(params, [&](int viewId) {
        const ShapeArea area(vertices, params.view->getCamera(), context.getGlobalOrigin());
        context.getAreaEditor().executeCurrentFunction(viewId, area);
    });
    return true;
}

bool MarkerSelectFunc::dynamicUpdate(const FunctionParams& params)
{
    // Cleared first, so the highlight disappears when no marker is picked any more.
    pointsTmp.clear();
    if (const Marker* marker = pickMarker(markers, params))
        pointsTmp = verticesOf(*marker);
    return true;
}

bool MarkerSelectFunc::breakPointEnd(const FunctionParams&)
{
    endTool();
    return true;
}

void MarkerSelectFunc::render(RenderingEngine& engine, const FunctionParams&)
{
    // Open outlines are highlighted too, although a click on one selects nothing.
    if (pointsTmp.size() >= 2)
        drawPolyline(engine, pointsTmp, QColor(Qt::green));
}
