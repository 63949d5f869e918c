/*
 * Grows a Line whose last point is a moving end, kept in addition to the clicked vertices. Moves
 * rewrite that end, and a click freezes it by appending a copy that becomes the new moving end.
 * Finishing has to strip the surplus point again, and the mode tells whether a second click ever
 * came.
 */
#include "PageTools/NewLineFunction.h"

#include "Documents/DocItems/Line.h"
#include "FunctionStack/IFunctionShell.h"

NewLineFunction::NewLineFunction(FunctionContext& context, LineType lineType)
    : PageFunction(context, NewLineFunctionId), type(lineType)
{
    context.getShell().statusFuncName(type == DottedLineType ? QStringLiteral("LineDotted")
                                                             : QStringLiteral("LineSolid"));
    statusMessage(tr("Select start point, ESC to cancel"));
}

bool NewLineFunction::dynamicUpdate(const FunctionParams& params)
{
    if (mode == DefineFirstPoint || !line || !line->isVisibleForView(params.viewportId))
        return false;
    // Measured from lastPoint, the last fixed vertex, not from the moving end that is being
    // replaced.
    line->editLastPoint(snapSecPoint45DegToAxes(lastPoint, params.globalCoords, params));
    return true;
}

bool NewLineFunction::dataPointBegin(const FunctionParams& params)
{
    if (mode == DefineFirstPoint) {
        if (type == DottedLineType)
            line = QSharedPointer<DottedLine>::create(params.viewportId);
        else
            line = QSharedPointer<Line>::create(params.viewportId);
        sheet().addItem(line);
        line->addPoint(params.globalCoords);
        line->addPoint(params.globalCoords); // the moving end
        lastPoint = params.globalCoords;
    } else if (line && line->isVisibleForView(params.viewportId) && !line->points.isEmpty()) {
        // The moving end stays where the pointer (Shift, a snap answer) put it, and the next
        // segment's Shift snap starts from that vertex.
        lastPoint = line->points.last();
        // The copy keeps the vertex in place: the next move edits only the appended point.
        line->addPoint(lastPoint);
    } else {
        lastPoint = params.globalCoords;
    }
    mode = mode == DefineFirstPoint ? DefineSecondPoint : DefineNextPoint;
    statusMessage(tr("Select next point, RMB to stop, ESC to cancel"));
    return true;
}

bool NewLineFunction::breakPointBegin(const FunctionParams&) { return finishLine(); }

void NewLineFunction::end() { finishLine(); }

bool NewLineFunction::finishLine()
{
    // With no line begun there is nothing to finish, and false reports the right click as unused.
    if (mode == DefineFirstPoint)
        return false;
    if (line) {
        // Clicks at A and B leave the points A, B, B; dropping the last gives A, B. After a single
        // click the points are A, A and the whole item is removed instead.
        if (mode == DefineNextPoint)
            line->removeLastPoint();
        // Clicks in another view add no vertex: a line that is still a single point goes.
        if (mode == DefineSecondPoint || line->points.size() < 2)
            sheet().removeItem(line);
    }
    line.reset();
    mode = DefineFirstPoint;
    statusMessage(tr("Select start point, ESC to cancel"));
    return true;
}
