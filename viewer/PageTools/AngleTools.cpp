/*
 * Measures angles through one click sequence shared by several tools: the defining points, then
 * the radius, then the label. Moves run from dynamicUpdate to moveStep and preview the current
 * step; clicks run from dataPointBegin to clickStep, which fixes the step and advances the mode.
 * Subclasses supply the prompts, the number of points and the way linePoints is filled and handed
 * to the Angle. The item joins the sheet at the first click, so cancelling halfway has to remove
 * it again.
 */
#include "PageTools/AngleTools.h"

#include "Documents/DocItems/Angle.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"

MeasureAngleFunction::MeasureAngleFunction(FunctionContext& context, FunctionId id, const QString& functionName,
                                           QStringList statePrompts, int points)
    : PageFunction(context, id), prompts(std::move(statePrompts)), pointCount(points)
{
    context.getShell().statusFuncName(functionName);
    statusMessage(prompts.first());
    setCursor(DefaultCursor);
}

bool MeasureAngleFunction::activate()
{
    if (!requireShownPage())
        return false;
    setCursor(DefaultCursor);
    return true;
}

bool MeasureAngleFunction::deactivate()
{
    setCursor(DefaultCursor);
    return true;
}

bool MeasureAngleFunction::dynamicUpdate(const FunctionParams& params)
{
    currentPoint = QSharedPointer<CVector3d>::create(params.stableGlobalCoords);
    // Before the first click there is no angle, and a move only records the point.
    if (angle && params.view)
        moveStep(params.stableGlobalCoords, docView(params));
    return true;
}

bool MeasureAngleFunction::snap(const FunctionParams& params) { return dynamicUpdate(params); }

bool MeasureAngleFunction::dataPointBegin(const FunctionParams& params)
{
    if (!requirePageOnView(params)) {
        // The item stays in the document as far as it was built; the next click starts anew.
        angle.reset();
        advance(DefineFirstPoint);
        return clickRefused();
    }
    if (!params.view)
        return false;
    const CVector3d c = params.stableGlobalCoords;
    // A click before any pointer move fixes the click's own point.
    const CVector3d p = currentPoint ? *currentPoint : c;
    clickStep(p, c, params);
    return true;
}

bool MeasureAngleFunction::breakPointBegin(const FunctionParams&)
{
    // With an angle in progress a right click discards it and keeps the tool; the next right click
    // ends the tool.
    if (mode == DefineFirstPoint) {
        context.getFunctionStack().popFunction(); // this tool is gone now
        return true;
    }
    cancelItem();
    return true;
}

void MeasureAngleFunction::end()
{
    // A half-built angle would be drawn degenerate and saved with the project.
    if (mode != DefineFirstPoint)
        cancelItem();
}

void MeasureAngleFunction::cancelItem()
{
    // A completed angle was already let go of in clickStep, so only an unfinished one is removed
    // here.
    if (angle)
        sheet().removeItem(angle);
    angle.reset();
    forgetSnap();
    advance(DefineFirstPoint);
}

void MeasureAngleFunction::advance(Mode next)
{
    mode = next;
    if (next == DefineRadiusPoint)
        statusMessage(tr("Define radius"));
    else if (next == DefineTextPoint)
        statusMessage(tr("Add radius label"));
    else
        statusMessage(prompts.at(int(next)));
}

void MeasureAngleFunction::moveStep(const CVector3d& m, const DocView& view)
{
    switch (mode) {
    case DefineFirstPoint: break;
    case DefineRadiusPoint: editRadius(m, view, true); break;
    case DefineTextPoint: angle->editTextPoint(m, view); break;
    default:
        // The moving point goes into linePoints first, because editSegments hands the whole list
        // to the angle.
        placeMoving(m);
        editSegments(view);
        break;
    }
}

void MeasureAngleFunction::clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params)
{
    const DocView view = docView(params);
    switch (mode) {
    case DefineRadiusPoint:
        editRadius(laterClickPoint(p, c), view, false);
        advance(DefineTextPoint);
        return;
    case DefineTextPoint:
        // Complete: the item stays in the document, the tool lets go of it.
        angle->editTextPoint(laterClickPoint(p, c), view);
        angle.reset();
        forgetSnap();
        advance(DefineFirstPoint);
        return;
    case DefineFirstPoint:
        linePoints.clear();
        // Filling the list with the first click gives it its full length, so later steps can
        // assign by index and the preview can be drawn before the other points are chosen.
        for (int i = 0; i < pointCount; ++i)
            linePoints << p;
        angle = QSharedPointer<Angle>::create(params.viewportId);
        sheet().addItem(angle);
        break;
    default: placeClicked(p); break;
    }
    editSegments(view);
    // The last prompt marks the last point step. With two prompts, mode value 0 leads to 1, and
    // there 1 + 1 equals 2 and the radius follows; with four prompts this happens at mode value 3.
    advance(int(mode) + 1 == prompts.size() ? DefineRadiusPoint : Mode(int(mode) + 1));
}

void MeasureAngleFunction::editRadius(const CVector3d& point, const DocView& view, bool)
{
    angle->editRadiusPoint(point, view);
}

// --- one line against an axis ---

MeasureAngleOfLineFunction::MeasureAngleOfLineFunction(FunctionContext& context, FunctionId id,
                                                       const QString& functionName)
    : MeasureAngleFunction(context, id, functionName, {tr("Select start point"), tr("Select end point")}, 3)
{
}

MeasureAngleBetweenLineAndHorizontal::MeasureAngleBetweenLineAndHorizontal(FunctionContext& context)
    : MeasureAngleOfLineFunction(context, MeasureAngleBetweenLineAndHorizontalId, tr("AngleToHzPlane"))
{
}

void MeasureAngleBetweenLineAndHorizontal::editSegments(const DocView& view)
{
    angleItem().editHorizontalMeasure(linePoints, view);
}

void MeasureAngleBetweenLineAndHorizontal::editRadius(const CVector3d& point, const DocView& view, bool moving)
{
    // A move sets the general radius point before the horizontal radius; the fixing click sets
    // only the latter.
    if (moving)
        angleItem().editRadiusPoint(point, view);
    angleItem().editHorizontalRadius(point, view);
}

MeasureAngleBetweenLineAndVertical::MeasureAngleBetweenLineAndVertical(FunctionContext& context)
    : MeasureAngleOfLineFunction(context, MeasureAngleBetweenLineAndVerticalId, tr("AngleToVPlane"))
{
}

void MeasureAngleBetweenLineAndVertical::editSegments(const DocView& view)
{
    angleItem().editVerticalMeasure(linePoints, view);
}

void MeasureAngleBetweenLineAndVertical::editRadius(const CVector3d& point, const DocView& view, bool)
{
    angleItem().editVerticalRadius(point, view);
}

// --- two vectors ---

MeasureAngleBetweentTwoVectors::MeasureAngleBetweentTwoVectors(FunctionContext& context)
    : MeasureAngleFunction(context, MeasureAngleBetweenTwoVectorsId, tr("Angle2Vectors"),
                           {tr("Select start point of the first vector"), tr("Select end point of the first vector"),
                            tr("Select start point of the second vector"), tr("Select end point of the second vector")},
                           4)
{
}

bool MeasureAngleBetweentTwoVectors::snap(const FunctionParams& params)
{
    // The snapped position is previewed, but the recorded point stays that of the last ordinary
    // move. Keeping the pointer is enough, as dynamicUpdate replaces the object instead of writing
    // into it.
    const QSharedPointer<CVector3d> kept = currentPoint;
    MeasureAngleFunction::dynamicUpdate(params);
    currentPoint = kept;
    return true;
}

// Points 0 and 1 are the first vector, 2 and 3 the second. After clicks A and B the list is A, B,
// B, B; a move to M gives A, B, M, M, a click at C gives A, B, C, M, and from then on moves change
// only the last point.
void MeasureAngleBetweentTwoVectors::placeMoving(const CVector3d& m)
{
    if (mode == DefineSecondPoint)
        linePoints[1] = m;
    else if (mode == DefineThirdPoint)
        linePoints[2] = linePoints[3] = m;
    else
        linePoints[3] = m;
}

void MeasureAngleBetweentTwoVectors::placeClicked(const CVector3d& p)
{
    if (mode == DefineSecondPoint)
        linePoints[1] = linePoints[2] = linePoints[3] = p; // the second vector's preview starts here
    else if (mode == DefineThirdPoint)
        linePoints[2] = p;
    else
        linePoints[3] = p;
}

void MeasureAngleBetweentTwoVectors::editSegments(const DocView& view) { angleItem().editTwoVectors(linePoints, view); }

// --- three points ---

MeasureAngleBetweenVectorsWithCenter::MeasureAngleBetweenVectorsWithCenter(FunctionContext& context)
    : MeasureAngleFunction(context, MeasureAngleBetweenVectorsWithCenterId, tr("Angle3Points"),
                           {tr("Select first point"), tr("Select second point"), tr("Select third point")}, 3)
{
}

bool MeasureAngleBetweenVectorsWithCenter::snap(const FunctionParams& params)
{
    snapPoint = QSharedPointer<CVector3d>::create(params.stableGlobalCoords);
    return dynamicUpdate(params);
}

bool MeasureAngleBetweenVectorsWithCenter::dynamicUpdate(const FunctionParams& params)
{
    MeasureAngleFunction::dynamicUpdate(params);
    // Once a snap is stored, later moves still update the preview, but the recorded point remains
    // the snapped one until snapPoint is cleared.
    if (snapPoint)
        currentPoint = snapPoint;
    return true;
}

void MeasureAngleBetweenVectorsWithCenter::placeMoving(const CVector3d& m)
{
    if (mode == DefineSecondPoint)
        linePoints[1] = m;
    // Runs in every point step, so the third point follows the pointer even while the vertex is
    // being placed. After a click at A, a move to M gives A, M, M; after the second click only the
    // last entry moves.
    linePoints[2] = m;
}

void MeasureAngleBetweenVectorsWithCenter::placeClicked(const CVector3d& p)
{
    // The vertex stays where the latest move put it; the third point waits for the moves.
    if (mode == DefineSecondPoint)
        linePoints[2] = p;
}

void MeasureAngleBetweenVectorsWithCenter::editSegments(const DocView& view) { angleItem().edit(linePoints, view); }

bool MeasureAngleBetweenVectorsWithCenter::clickRefused()
{
    // With both points forgotten, a click that follows without a pointer move uses its own
    // coordinates, not a position from before the refusal.
    currentPoint.reset();
    snapPoint.reset();
    return true;
}
