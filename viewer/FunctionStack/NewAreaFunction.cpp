/*
 * Collects polygon vertices in global coordinates and publishes the area of their closed outline.
 * Moves and snap answers write to one shared insertion point, and a click appends whatever it
 * holds at that moment. The mode decides how clicks and right clicks act and whether render()
 * draws an open or a closed outline.
 */
#include "FunctionStack/NewAreaFunction.h"

#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "RenderingEngine/RenderingEngine.h"

#include <cmath>

NewAreaFunction::NewAreaFunction(FunctionContext& context)
    : BaseFunction(context, MeasureAreaFunctionId),
      insertionPoint(QSharedPointer<CVector3d>::create(0.0, 0.0, 0.0)),
      points(QSharedPointer<QList<CVector3d>>::create())
{
    statusMessage(tr("Select start point"));
    context.getShell().statusFuncName(tr("Area2D"));
}

QString NewAreaFunction::getName() const { return tr("Place area point"); }

QString NewAreaFunction::getStatus() const { return tr("Choose area points"); }

// Starting with the last vertex as the previous one brings the closing edge into the sum, so
// callers need not repeat the first vertex. For (0, 0), (4, 0), (4, 3), (0, 3) the terms are 0, 0,
// 12 and 12, and half their sum is 12. One or two vertices give zero.
double NewAreaFunction::planArea(const QList<CVector3d>& polygon)
{
    if (polygon.isEmpty())
        return 0.0;
    double sum = 0.0;
    const CVector3d* previous = &polygon.last();
    for (const CVector3d& q : polygon) {
        sum += previous->m_X * q.m_Y - q.m_X * previous->m_Y;
        previous = &q;
    }
    return std::abs(sum / 2.0);
}

void NewAreaFunction::publishArea(double value) { setOutput({{QStringLiteral("area"), value}}); }

// The answer holds until the next move or answer overwrites it, and it is taken as it is, without
// the snapping to directions that dynamicUpdate() applies.
bool NewAreaFunction::snap(const FunctionParams& params)
{
    *insertionPoint = params.globalCoords;
    return true;
}

bool NewAreaFunction::dynamicUpdate(const FunctionParams& params)
{
    *insertionPoint = points->isEmpty() ? params.globalCoords
                                        : snapSecPoint45DegToAxes(points->last(), params.globalCoords, params);
    return true;
}

bool NewAreaFunction::dataPointBegin(const FunctionParams& params)
{
    // Falls through to the next branch, so a click on a finished polygon drops it and places the
    // first vertex of a new one.
    if (mode == Display)
        mode = DefineFirstPoint;
    if (mode == DefineFirstPoint) {
        *points = {*insertionPoint};
        mode = DefineNextPoint;
        publishArea(0.0);
        statusMessage(tr("Select next point"));
        return true;
    }
    points->append(*insertionPoint);
    // Two vertices enclose nothing, so the zero published with the first one stands until the
    // third. The area is then recomputed from all vertices, converted for the view that was
    // clicked.
    if (points->size() > 2) {
        QList<CVector3d> polygon;
        polygon.reserve(points->size());
        for (const CVector3d& p : std::as_const(*points))
            polygon.append(renderFromGlobal(p, params.viewportId));
        area = planArea(polygon);
        publishArea(area);
        statusMessage(tr("Select next point or end area"));
    }
    return true;
}

bool NewAreaFunction::breakPointBegin(const FunctionParams&)
{
    switch (mode) {
    case DefineFirstPoint:
        context.getFunctionStack().popFunction();
        return true;
    case DefineNextPoint:
        // With fewer than three vertices the list is emptied, so render() finds nothing to draw in
        // Display.
        mode = Display;
        if (points->size() > 2)
            publishArea(area);
        else
            points->clear();
        statusMessage(tr("RMB to restart measure"));
        return true;
    case Display:
        // The old vertices stay in the list, hidden by the mode, until the next first click
        // replaces them.
        mode = DefineFirstPoint;
        publishArea(0.0);
        statusMessage(tr("Select start point"));
        return true;
    }
    return true;
}

void NewAreaFunction::render(RenderingEngine& engine, const FunctionParams& params)
{
    if (mode == DefineFirstPoint || points->isEmpty())
        return;
    const QColor red(Qt::red);
    auto line = [&](const CVector3d& a, const CVector3d& b) {
        const CVector3d p = renderFromGlobal(a, params.viewportId);
        const CVector3d q = renderFromGlobal(b, params.viewportId);
        VertexDataBuilderPtr builder = engine.getVertexDataBuilder(2);
        builder->xyz(float(p.m_X), float(p.m_Y), float(p.m_Z)).rgb(red);
        builder->xyz(float(q.m_X), float(q.m_Y), float(q.m_Z)).rgb(red);
        engine.drawLines(engine.createVertexBuffer(builder), 1);
    };
    for (qsizetype i = 1; i < points->size(); ++i)
        line(points->at(i - 1), points->at(i));
    // While picking, the last edge follows the insertion point. In Display it returns to the first
    // vertex, and at least three vertices are there because closing a shorter list empties it.
    if (mode == DefineNextPoint)
        line(points->last(), *insertionPoint);
    else
        line(points->last(), points->first());
}
