/*
 * Places new markers by clicking: one click for each point marker, or a run of clicks closed by
 * the break button for a line or shape. Pointer moves and snaps store the current position, and a
 * click uses that stored position rather than its own event, so a move or snap has to come first.
 * A finished marker takes its name and group from a dialog and goes to the sink without a file
 * name, and the dialog steps on to the next name. render() previews what is pending.
 */
#include "Markers/MarkerPlacingTools.h"

#include "Cameras/Camera.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "Markers/IMarkerSink.h"
#include "Markers/Marker.h"
#include "Markers/MarkerToolDrawing.h"
#include "Markers/MarkerVectorProvider.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Views/ViewCursor.h"

// --- point markers ---

NewPointMarkerFunction::NewPointMarkerFunction(FunctionContext& context, const MarkerToolParts& parts)
    : BaseFunction(context, PointMarkerFunctionId), parts(parts)
{
    statusMessage(tr("Select insertion point"));
    context.getShell().statusFuncName(tr("Point"));
    context.getViewManager().setCursor(PointMarkerCursor);
}

bool NewPointMarkerFunction::activate()
{
    context.getViewManager().setCursor(PointMarkerCursor);
    return true;
}

bool NewPointMarkerFunction::follow(const FunctionParams& params)
{
    FunctionOutputValues values;
    setPoint(values, QStringLiteral("marker"), params.globalCoords);
    setOutput(values);
    // A null pointer means that no position is known yet; both the click and render() test for it.
    insertionPoint = QSharedPointer<CVector3d>::create(params.globalCoords);
    return true;
}

bool NewPointMarkerFunction::dynamicUpdate(const FunctionParams& params) { return follow(params); }

bool NewPointMarkerFunction::snap(const FunctionParams& params) { return follow(params); }

bool NewPointMarkerFunction::dataPointBegin(const FunctionParams&)
{
    statusMessage(tr("Select insertion point"));
    // The pointer has not been followed yet, so there is no position to place a marker at.
    if (!insertionPoint)
        return false;
    // The name has to be read before IncrementMarkerName() below, or the marker would carry the
    // name meant for the next one.
    Marker marker(parts.pointDialog.getMarkerName(), insertionPoint->m_X, insertionPoint->m_Y, insertionPoint->m_Z);
    marker.SetGroup(parts.pointDialog.getGroupName());
    // The type is derived from the coordinates, so this must come after they are set.
    marker.SetTypeFromCoords();
    parts.pointDialog.IncrementMarkerName();
    parts.sink.addMarker(marker, QString());
    // The coordinates shown are the placed marker's, and the dialog now proposes the next
    // name: they would stand beside a name the marker does not have. They are shown again
    // when the pointer moves.
    setOutput(FunctionOutputValues());
    return true;
}

bool NewPointMarkerFunction::breakPointBegin(const FunctionParams&)
{
    insertionPoint.reset();
    context.getFunctionStack().popFunction();
    return true;
}

void NewPointMarkerFunction::render(RenderingEngine& engine, const FunctionParams& params)
{
    const IProfilerManager& profile = context.getProfilerManager();
    // The pin is previewed in the profile view alone, where the global point must first be mapped
    // into the profile.
    if (!insertionPoint || !params.view || profile.getViewId() != params.viewportId)
        return;
    const CVector3d point = profile.getProfileFromGlobalCoords(*insertionPoint);
    drawPin(engine, parts.appearance.getDefaultMarkerAppearance(engine), point);
    printBeside(engine, *params.view, point + CVector3d(0, 0, 2), parts.pointDialog.getMarkerName(), QColor());
}

// --- line and shape markers ---

NewShapeMarkerFunction::NewShapeMarkerFunction(FunctionContext& context, const MarkerToolParts& parts, bool open)
    : BaseFunction(context, ShapeMarkerFunctionId),
      parts(parts),
      pointsShape(QSharedPointer<QList<CVector3d>>::create()),
      lineMarker(open)
{
    context.getShell().statusFuncName(open ? tr("Line") : tr("Shape"));
    statusMessage(tr("Select start point"));
    context.getViewManager().setCursor(PointMarkerCursor);
}

bool NewShapeMarkerFunction::activate()
{
    context.getViewManager().setCursor(PointMarkerCursor);
    return true;
}

bool NewShapeMarkerFunction::dynamicUpdate(const FunctionParams& params)
{
    insertionPoint = params.globalCoords;
    // The 45-degree alignment needs an earlier vertex to start from, so the first point follows
    // the pointer freely.
    if (mode == DefineNextPoint && !pointsShape->isEmpty())
        insertionPoint = snapSecPoint45DegToAxes(pointsShape->last(), insertionPoint, params);
    return true;
}

bool NewShapeMarkerFunction::snap(const FunctionParams& params)
{
    // A snapped point is taken exactly as given; aligning it to 45 degrees as dynamicUpdate does
    // could move it off the place snapped to.
    insertionPoint = params.globalCoords;
    return true;
}

bool NewShapeMarkerFunction::dataPointBegin(const FunctionParams&)
{
    statusMessage(tr("Select next point or end shape"));
    if (mode == DefineFirstPoint) {
        pointsShape->clear();
        pointsShape->append(insertionPoint);
        mode = DefineNextPoint;
    } else {
        pointsShape->append(insertionPoint);
    }
    return true;
}

bool NewShapeMarkerFunction::breakPointBegin(const FunctionParams&)
{
    // The break button works in two stages: with a shape under way it ends that shape and leaves
    // the tool ready for another, and with none begun it ends the tool.
    if (mode == DefineFirstPoint) {
        context.getFunctionStack().popFunction();
        return true;
    }
    finishShape();
    pointsShape->clear();
    statusMessage(tr("Select start point"));
    mode = DefineFirstPoint;
    return true;
}

void NewShapeMarkerFunction::finishShape()
{
    // With too few points nothing is added and no name is used up, yet breakPointBegin still
    // discards the clicks. Two clicks make a line but not a shape.
    const int needed = lineMarker ? 2 : 3;
    if (pointsShape->size() < needed)
        return;
    Marker marker;
    marker.SetName(parts.shapeDialog.getMarkerName());
    marker.SetGroup(parts.shapeDialog.getGroupName());
    for (const CVector3d& v : std::as_const(*pointsShape))
        marker.AddCoords(double3(v.m_X, v.m_Y, v.m_Z));
    if (!lineMarker) {
        // Repeating the first vertex closes the outline: 3 clicks give 4 coordinates.
        const CVector3d& first = pointsShape->first();
        marker.AddCoords(double3(first.m_X, first.m_Y, first.m_Z));
    }
    // This has to follow the closing vertex, so that the type is worked out from the complete
    // coordinates.
    marker.SetTypeFromCoords();
    parts.sink.addMarker(marker, QString());
    parts.shapeDialog.IncrementMarkerName();
}

void NewShapeMarkerFunction::render(RenderingEngine& engine, const FunctionParams& params)
{
    if (mode != DefineNextPoint || pointsShape->isEmpty() || !params.view)
        return;
    const bool profileView = context.getShell().isProfileView(params.viewportId);
    // Takes global points in either kind of view, since the profiler manager does the profile
    // drawing itself. Each call builds a buffer of two vertices for one segment.
    auto line = [&](const CVector3d& a, const CVector3d& b) {
        VertexDataBuilderPtr builder = engine.getVertexDataBuilder(2);
        builder->xyz(float(a.m_X), float(a.m_Y), float(a.m_Z)).rgb(QColor(Qt::red));
        builder->xyz(float(b.m_X), float(b.m_Y), float(b.m_Z)).rgb(QColor(Qt::red));
        VertexBufferPtr buffer = engine.createVertexBuffer(builder);
        if (profileView)
            context.getProfilerManager().drawLinesWithProfile(engine, buffer, 1);
        else
            engine.drawLines(buffer, 1);
    };
    for (int i = 1; i < pointsShape->size(); ++i)
        line(pointsShape->at(i - 1), pointsShape->at(i));
    // The last segment runs on to the pointer and shows where the next click would lead: after 3
    // clicks the loop draws 2 fixed segments and this adds the moving one.
    line(pointsShape->last(), insertionPoint);
    printBeside(engine, *params.view, pointsShape->first(), parts.shapeDialog.getMarkerName(), QColor());
}
