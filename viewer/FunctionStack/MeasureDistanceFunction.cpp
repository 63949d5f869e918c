/*
 * Runs a three-step measurement in which moves, snap answers and clicks all end in updatePoints(),
 * and the current mode decides what a point does there. A click first stores its point under the
 * old mode and then advances the mode, while a right click clears the points and goes back to the
 * first step. Both points are kept in global coordinates and pass through renderFromGlobal() for
 * the distances and the drawing, so the same pair can be shown in views with different mappings.
 */
#include "FunctionStack/MeasureDistanceFunction.h"

#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Views/ViewCursor.h"

#include <cmath>

MeasureDistanceFunction::MeasureDistanceFunction(FunctionContext& context)
    : BaseFunction(context, MeasureDistanceFunctionId)
{
    statusMessage(tr("Select start point"));
    context.getShell().statusFuncName(tr("Distance"));
}

bool MeasureDistanceFunction::activate()
{
    context.getViewManager().setCursor(MeasureDistanceCursor);
    return true;
}

QString MeasureDistanceFunction::getName() const { return tr("Measure distance"); }

QString MeasureDistanceFunction::getStatus() const { return tr("Select start point"); }

// A snap answer is kept until the next one replaces it or a right click clears it, so moves
// between two answers keep returning the older one instead of jumping back to the pointer.
CVector3d MeasureDistanceFunction::pickPoint(const FunctionParams& params) const
{
    if (currentSnapPoint && !context.getShell().isProfileView(params.viewportId))
        return *currentSnapPoint;
    return params.stableGlobalCoords;
}

// The answer arrives in globalCoords and is stored before the early return, because pickPoint()
// may need it for a later move or click outside the profile view.
bool MeasureDistanceFunction::snap(const FunctionParams& params)
{
    currentSnapPoint = QSharedPointer<CVector3d>::create(params.globalCoords);
    // On the unrolled profile a snapped cloud point is not where the pointer is: while the
    // broken section is on, answers are only remembered for the other views' clicks.
    if (context.getProfilerManager().isEnabled())
        return false;
    return updatePoints(*currentSnapPoint, params);
}

bool MeasureDistanceFunction::dynamicUpdate(const FunctionParams& params)
{
    return updatePoints(pickPoint(params), params);
}

bool MeasureDistanceFunction::dataPointBegin(const FunctionParams& params)
{
    // A click measures the point under it: the snap answer for its own pixel (the stack has
    // searched there before the click arrives). Where no point lies within reach it takes
    // what the moves show: the last snapped point, else the pointer.
    const bool snapped = params.snapped && !context.getShell().isProfileView(params.viewportId);
    // Runs before the mode changes, so the point lands in the step being finished. It also sets
    // secondPoint when no move came between the two clicks.
    const bool result = updatePoints(snapped ? params.globalSnapCoords : pickPoint(params), params);
    if (mode == DefineFirstPoint) {
        mode = DefineSecondPoint;
        statusMessage(tr("Select end point"));
    } else if (mode == DefineSecondPoint) {
        mode = Display;
        statusMessage(tr("RMB to restart measure"));
    }
    return result;
}

bool MeasureDistanceFunction::breakPointBegin(const FunctionParams&)
{
    if (mode == DefineFirstPoint) {
        context.getFunctionStack().popFunction();
        return true;
    }
    // Reached from the second step as well as from Display, so leaving the tool after a start was
    // picked takes two right clicks: one to restart, one to pop it.
    firstPoint.reset();
    secondPoint.reset();
    mode = DefineFirstPoint;
    statusMessage(tr("Select start point"));
    // Publishing an empty set of values replaces the last measurement.
    setOutput(FunctionOutputValues());
    currentSnapPoint.reset();
    return true;
}

bool MeasureDistanceFunction::updatePoints(const CVector3d& point, const FunctionParams& params)
{
    FunctionOutputValues values;
    switch (mode) {
    case DefineFirstPoint:
        firstPoint = QSharedPointer<CVector3d>::create(point);
        setPoint(values, QStringLiteral("startPoint"), *firstPoint);
        setOutput(values);
        return true;
    case DefineSecondPoint:
        // firstPoint is set here, since this mode is entered only by a click that has just stored
        // it. The snapping works from that start, so the end can differ from the point passed in.
        secondPoint = QSharedPointer<CVector3d>::create(snapSecPoint45DegToAxes(*firstPoint, point, params));
        computeDistances(params);
        setPoint(values, QStringLiteral("startPoint"), *firstPoint);
        setPoint(values, QStringLiteral("endPoint"), *secondPoint);
        setVector(values, QStringLiteral("delta"), delta);
        values.insert(QStringLiteral("slopeDistance"), slopeDistance);
        values.insert(QStringLiteral("verticalDistance"), verticalDistance);
        values.insert(QStringLiteral("horizontalDistance"), horizontalDistance);
        setOutput(values);
        return true;
    case Display:
        // The finished points are left untouched; later moves, snap answers and clicks only ask
        // for a repaint.
        context.getViewManager().forceRenderingEngineRepaint();
        return false;
    }
    return false;
}

void MeasureDistanceFunction::computeDistances(const FunctionParams& params)
{
    // Both ends are converted before subtracting, so the lengths belong to the view that sent the
    // event. From (0, 0, 0) to (3, 4, 12) the slope distance is 13, the horizontal 5 and the
    // vertical 12. The delta keeps its signs, whereas the vertical distance drops them.
    delta = renderFromGlobal(*secondPoint, params.viewportId) - renderFromGlobal(*firstPoint, params.viewportId);
    slopeDistance = std::sqrt(delta.m_X * delta.m_X + delta.m_Y * delta.m_Y + delta.m_Z * delta.m_Z);
    horizontalDistance = std::sqrt(delta.m_X * delta.m_X + delta.m_Y * delta.m_Y);
    verticalDistance = std::abs(delta.m_Z);
}

void MeasureDistanceFunction::render(RenderingEngine& engine, const FunctionParams& params)
{
    // secondPoint is still null between the first click and the next update, so there is no
    // segment to draw yet.
    if (mode == DefineFirstPoint || !firstPoint || !secondPoint)
        return;
    const CVector3d start = renderFromGlobal(*firstPoint, params.viewportId);
    const CVector3d end = renderFromGlobal(*secondPoint, params.viewportId);
    // The corner has the end's plan position at the start's height, which splits the segment into
    // a horizontal and a vertical leg. For (0, 0, 0) and (3, 4, 12) it is (3, 4, 0), giving legs
    // of 5 and 12.
    const CVector3d corner(end.m_X, end.m_Y, start.m_Z);
    auto vertex = [](VertexDataBuilder& b, const CVector3d& p, const QColor& c) {
        b.xyz(float(p.m_X), float(p.m_Y), float(p.m_Z)).rgb(c);
    };

    const QColor red(Qt::red);
    VertexDataBuilderPtr segment = engine.getVertexDataBuilder(3);
    vertex(*segment, start, red);
    vertex(*segment, end, red);
    engine.drawLines(engine.createVertexBuffer(segment), 1);

    const QColor legs(255, 100, 100);
    VertexDataBuilderPtr triangle = engine.getVertexDataBuilder(4);
    vertex(*triangle, start, legs);
    vertex(*triangle, corner, legs);
    // The corner is written twice because the legs are two separate lines, each with its own pair
    // of ends.
    vertex(*triangle, corner, legs);
    vertex(*triangle, end, legs);
    engine.drawLines(engine.createVertexBuffer(triangle), 2);
}
