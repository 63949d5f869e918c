/*
 * Two modes drive the tool: dynamicUpdate writes the centre in the first and the radius in the
 * second, and dataPointBegin moves between them. The preview in render and the finished marker
 * both take their outline from getPoints, so the same view, centre and radius give the same
 * circle. Mode, centre and radius stay in the object between events, and finishing or dropping a
 * circle leads back to the first mode.
 */
#include "Markers/NewCircleMarkerFunction.h"

#include "Cameras/Camera.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "Markers/IMarkerSink.h"
#include "Markers/Marker.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkerToolDrawing.h"
#include "RenderingEngine/RenderingEngine.h"

#include <cmath>

namespace {
constexpr int kOutlinePoints = 100;
// The outline's turn: 2 x 3.141, a little short of a full circle.
constexpr double kTurn = 6.282;
} // namespace

NewCircleMarkerFunction::NewCircleMarkerFunction(FunctionContext& context, const MarkerToolParts& parts)
    : BaseFunction(context, CircleMarkerFunctionId), parts(parts)
{
    context.getShell().statusFuncName(tr("Circle"));
    statusMessage(tr("Select start point"));
}

QList<CVector3d> NewCircleMarkerFunction::getPoints(const FunctionParams& params) const
{
    QList<CVector3d> points;
    if (!params.view)
        return points;
    const Camera& camera = params.view->getCamera();
    // The circle is laid out in camera axes, where one constant z keeps it parallel to the screen;
    // each point is then taken back to global coordinates.
    const CVector3d centre = camera.getGlobalToCamera() * centerPoint;
    points.reserve(kOutlinePoints);
    for (int i = 0; i < kOutlinePoints; ++i) {
        // Point 0 has angle 0 and lies along camera y; point 25 has 1.5705 and lies almost wholly
        // along x. The last, point 99, stops at about 6.219, so callers must close the ring
        // themselves.
        const double angle = double(i) / kOutlinePoints * kTurn;
        const CVector3d p(centre.m_X + ray * std::sin(angle), centre.m_Y + ray * std::cos(angle), centre.m_Z);
        points.append(camera.getCameraToGlobal() * p);
    }
    return points;
}

bool NewCircleMarkerFunction::dynamicUpdate(const FunctionParams& params)
{
    if (mode == DefineFirstPoint) {
        centerPoint = params.stableGlobalCoords;
        ray = 0.0;
    } else {
        // This is the distance in space, depth included: a pointer 3 across and 4 deeper than the
        // centre gives 5.
        ray = (params.stableGlobalCoords - centerPoint).GetLength();
    }
    return true;
}

bool NewCircleMarkerFunction::dataPointBegin(const FunctionParams& params)
{
    // The click's own position counts, even if no pointer move came before it.
    dynamicUpdate(params);
    if (mode == DefineFirstPoint) {
        mode = DefineRay;
        statusMessage(tr("Select ray"));
        return true;
    }
    Marker marker;
    marker.SetName(parts.circleDialog.getMarkerName());
    marker.SetGroup(parts.circleDialog.getGroupName());
    const QList<CVector3d> outline = getPoints(params);
    for (const CVector3d& p : outline)
        marker.AddCoords(double3(p.m_X, p.m_Y, p.m_Z));
    if (!outline.isEmpty())
        marker.AddCoords(double3(outline.first().m_X, outline.first().m_Y, outline.first().m_Z));
    marker.SetTypeFromCoords();
    parts.sink.addMarker(marker, QString());
    parts.circleDialog.IncrementMarkerName();
    mode = DefineFirstPoint;
    statusMessage(tr("Select start point"));
    return true;
}

bool NewCircleMarkerFunction::breakPointBegin(const FunctionParams&)
{
    if (mode == DefineRay) {
        mode = DefineFirstPoint;
        ray = 0.0;
        statusMessage(tr("Select start point"));
        return true;
    }
    context.getFunctionStack().popFunction();
    return true;
}

void NewCircleMarkerFunction::render(RenderingEngine& engine, const FunctionParams& params)
{
    if (mode != DefineRay || !params.view)
        return;
    engine.setLineWidth(1.5f);
    const QList<CVector3d> outline = getPoints(params);
    const MarkerGroup group = parts.groups.findMarkerGroup(parts.circleDialog.getGroupName());
    const QColor colour = group.lineColor.isValid() ? group.lineColor : QColor(Qt::red);
    // Each edge has its own two vertices, 200 for 100 points; the modulo below joins point 99 to
    // point 0.
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(2 * int(outline.size()));
    for (int i = 0; i < outline.size(); ++i) {
        const CVector3d& a = outline.at(i);
        const CVector3d& b = outline.at((i + 1) % outline.size());
        builder->xyz(float(a.m_X), float(a.m_Y), float(a.m_Z)).rgb(colour);
        builder->xyz(float(b.m_X), float(b.m_Y), float(b.m_Z)).rgb(colour);
    }
    engine.drawLines(engine.createVertexBuffer(builder), int(outline.size()));
    if (group.labelsOn && !outline.isEmpty())
        printBeside(engine, *params.view, outline.first(), parts.circleDialog.getMarkerName(), QColor());
    engine.setLineWidth(1.0f);
}
