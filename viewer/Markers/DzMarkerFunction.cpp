/*
 * Runs a two-click measurement as a small state machine. Pointer moves store the current position
 * in insertionPoint, a click takes that stored position and not its own parameters, and `mode`
 * decides whether it becomes the start or completes a marker for the sink. Rendering reads the
 * same points and draws only while the end is being chosen. After a marker the tool is back in its
 * start state, so measurements can follow one another.
 */
#include "Markers/DzMarkerFunction.h"

#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "Markers/IMarkerSink.h"
#include "Markers/Marker.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkerToolDrawing.h"
#include "Markers/MarkerVectorProvider.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Views/ViewCursor.h"

DzMarkerFunction::DzMarkerFunction(FunctionContext& context, const MarkerToolParts& parts)
    : BaseFunction(context, DzMarkerFunctionId), parts(parts)
{
    statusMessage(tr("Select start point"));
    context.getShell().statusFuncName(tr("RelativeZ"));
    context.getViewManager().setCursor(PointMarkerCursor);
}

QString DzMarkerFunction::heightText(double dz, int precision)
{
    return QStringLiteral("%1").arg(dz, 0, 'f', precision);
}

bool DzMarkerFunction::activate()
{
    statusMessage(tr("Select start point"));
    context.getViewManager().setCursor(PointMarkerCursor);
    return true;
}

bool DzMarkerFunction::dynamicUpdate(const FunctionParams& params)
{
    // A new point is made rather than the old one changed, because after the first click
    // firstPoint shares the object insertionPoint points to; writing into it would move the start
    // along with the pointer.
    insertionPoint = QSharedPointer<CVector3d>::create(params.globalCoords);
    // Only an end point is snapped: a start point is where the user points, also after an
    // earlier marker.
    if (mode == DefineSecondPoint && firstPoint)
        insertionPoint = QSharedPointer<CVector3d>::create(snapSecPoint45DegToAxes(*firstPoint, *insertionPoint, params));
    return true;
}

bool DzMarkerFunction::snap(const FunctionParams& params)
{
    insertionPoint = QSharedPointer<CVector3d>::create(params.globalCoords);
    return true;
}

bool DzMarkerFunction::dataPointBegin(const FunctionParams&)
{
    // Without a stored position there is nothing to place, and the state stays as it is.
    if (!insertionPoint)
        return true;
    if (mode == DefineFirstPoint) {
        firstPoint = insertionPoint;
        mode = DefineSecondPoint;
        statusMessage(tr("Select end point"));
        return true;
    }
    DzMarker marker(*firstPoint, *insertionPoint);
    // End minus start, so a drop is negative: from 12.5 to 10.25 with 2 decimals gives -2.25.
    marker.SetName(heightText(insertionPoint->m_Z - firstPoint->m_Z, parts.dzPrecision));
    marker.SetGroup(parts.dzDialog.getGroupName());
    parts.sink.addMarker(marker, QString());
    // insertionPoint stays, so another click without a pointer move starts the next measurement at
    // this end point.
    firstPoint.reset();
    mode = DefineFirstPoint;
    statusMessage(tr("Select start point"));
    return true;
}

bool DzMarkerFunction::breakPointBegin(const FunctionParams&)
{
    context.getFunctionStack().popFunction();
    return true;
}

void DzMarkerFunction::render(RenderingEngine& engine, const FunctionParams& params)
{
    if (!insertionPoint || !firstPoint || mode != DefineSecondPoint || !params.view)
        return;
    engine.setLineWidth(1.5f);
    const MarkerGroup group = parts.groups.findMarkerGroup(parts.dzDialog.getGroupName());
    const QColor colour = group.lineColor.isValid() ? group.lineColor : QColor(Qt::red);
    const IProfilerManager& profile = context.getProfilerManager();
    // Points are converted only for the profile's own view; the height below is still taken from
    // the unconverted points.
    auto toRender = [&](const CVector3d& p) {
        return profile.getViewId() == params.viewportId ? profile.getProfileFromGlobalCoords(p) : p;
    };
    const CVector3d start = toRender(*firstPoint);
    const CVector3d end = toRender(*insertionPoint);
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(2);
    builder->xyz(float(start.m_X), float(start.m_Y), float(start.m_Z)).rgb(colour);
    builder->xyz(float(end.m_X), float(end.m_Y), float(end.m_Z)).rgb(colour);
    engine.drawLines(engine.createVertexBuffer(builder), 1);
    drawPin(engine, parts.appearance.getDefaultMarkerAppearance(engine), end);
    if (group.labelsOn) {
        const QString text = heightText(insertionPoint->m_Z - firstPoint->m_Z, parts.dzPrecision);
        // Published only inside this branch, so nothing goes out while the group's labels are off.
        setOutput({{QStringLiteral("Dz"), text}});
        printBeside(engine, *params.view, end + CVector3d(0, 0, 2), text, QColor(Qt::green));
    }
    // The width is kept by the engine and would otherwise carry over into later drawing.
    engine.setLineWidth(1.0f);
}
