#include "PageTools/AngleTools.h"

#include "Documents/DocItems/Angle.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"

MeasureAngleFunction::MeasureAngleFunction(FunctionContext& context, FunctionId id, const QString& functionName,
                                           QString prompt)
    : PageFunction(context, id), firstPrompt(std::move(prompt))
{
    context.getShell().statusFuncName(functionName);
    statusMessage(firstPrompt);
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
    if (mode != DefineFirstPoint && angle && params.view)
        moveStep(params.stableGlobalCoords, docView(params));
    return true;
}

bool MeasureAngleFunction::snap(const FunctionParams& params) { return dynamicUpdate(params); }

bool MeasureAngleFunction::dataPointBegin(const FunctionParams& params)
{
    if (!requirePageOnView(params)) {
        // The item stays in the document as far as it was built; the next click starts anew.
        angle.reset();
        mode = DefineFirstPoint;
        statusMessage(firstPrompt);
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
    if (angle)
        sheet().removeItem(angle);
    angle.reset();
    forgetSnap();
    mode = DefineFirstPoint;
    statusMessage(firstPrompt);
}

void MeasureAngleFunction::startItem(int count, const CVector3d& p, const FunctionParams& params)
{
    linePoints.clear();
    for (int i = 0; i < count; ++i)
        linePoints << p;
    angle = QSharedPointer<Angle>::create(params.viewportId);
    sheet().addItem(angle);
}

void MeasureAngleFunction::advance(Mode next, const QString& prompt)
{
    mode = next;
    statusMessage(prompt);
}

void MeasureAngleFunction::finishItem()
{
    angle.reset();
    advance(DefineFirstPoint, firstPrompt);
}

// --- line against the horizontal ---

MeasureAngleBetweenLineAndHorizontal::MeasureAngleBetweenLineAndHorizontal(FunctionContext& context)
    : MeasureAngleFunction(context, MeasureAngleBetweenLineAndHorizontalId, tr("AngleToHzPlane"),
                           tr("Select start point"))
{
}

void MeasureAngleBetweenLineAndHorizontal::moveStep(const CVector3d& m, const DocView& view)
{
    switch (mode) {
    case DefineSecondPoint:
        linePoints[1] = m;
        angle->editHorizontalMeasure(linePoints, view);
        break;
    case DefineRadiusPoint:
        angle->editRadiusPoint(m, view);
        angle->editHorizontalRadius(m, view);
        break;
    case DefineTextPoint: angle->editTextPoint(m, view); break;
    default: break;
    }
}

void MeasureAngleBetweenLineAndHorizontal::clickStep(const CVector3d& p, const CVector3d&, const FunctionParams& params)
{
    const DocView view = docView(params);
    switch (mode) {
    case DefineFirstPoint:
        startItem(3, p, params);
        angle->editHorizontalMeasure(linePoints, view);
        advance(DefineSecondPoint, tr("Select end point"));
        break;
    case DefineSecondPoint:
        linePoints[1] = p;
        angle->editHorizontalMeasure(linePoints, view);
        advance(DefineRadiusPoint, tr("Define radius"));
        break;
    case DefineRadiusPoint:
        angle->editHorizontalRadius(p, view);
        advance(DefineTextPoint, tr("Add radius label"));
        break;
    case DefineTextPoint:
        angle->editTextPoint(p, view);
        finishItem();
        break;
    default: break;
    }
}

// --- line against the vertical ---

MeasureAngleBetweenLineAndVertical::MeasureAngleBetweenLineAndVertical(FunctionContext& context)
    : MeasureAngleFunction(context, MeasureAngleBetweenLineAndVerticalId, tr("AngleToVPlane"), tr("Select start point"))
{
}

void MeasureAngleBetweenLineAndVertical::moveStep(const CVector3d& m, const DocView& view)
{
    switch (mode) {
    case DefineSecondPoint:
        linePoints[1] = m;
        angle->editVerticalMeasure(linePoints, view);
        break;
    case DefineRadiusPoint: angle->editVerticalRadius(m, view); break;
    case DefineTextPoint: angle->editTextPoint(m, view); break;
    default: break;
    }
}

void MeasureAngleBetweenLineAndVertical::clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params)
{
    const DocView view = docView(params);
    switch (mode) {
    case DefineFirstPoint:
        startItem(3, p, params);
        angle->editVerticalMeasure(linePoints, view);
        advance(DefineSecondPoint, tr("Select end point"));
        break;
    case DefineSecondPoint:
        linePoints[1] = p;
        angle->editVerticalMeasure(linePoints, view);
        advance(DefineRadiusPoint, tr("Define radius"));
        break;
    case DefineRadiusPoint:
        angle->editVerticalRadius(c, view);
        advance(DefineTextPoint, tr("Add radius label"));
        break;
    case DefineTextPoint:
        angle->editTextPoint(c, view);
        finishItem();
        break;
    default: break;
    }
}

// --- two vectors ---

MeasureAngleBetweentTwoVectors::MeasureAngleBetweentTwoVectors(FunctionContext& context)
    : MeasureAngleFunction(context, MeasureAngleBetweenTwoVectorsId, tr("Angle2Vectors"),
                           tr("Select start point of the first vector"))
{
}

bool MeasureAngleBetweentTwoVectors::snap(const FunctionParams& params)
{
    if (mode != DefineFirstPoint && angle && params.view)
        moveStep(params.stableGlobalCoords, docView(params));
    return true;
}

void MeasureAngleBetweentTwoVectors::moveStep(const CVector3d& m, const DocView& view)
{
    switch (mode) {
    case DefineSecondPoint:
        linePoints[1] = m;
        angle->editTwoVectors(linePoints, view);
        break;
    case DefineThirdPoint:
        linePoints[2] = linePoints[3] = m;
        angle->editTwoVectors(linePoints, view);
        break;
    case DefineFourthPoint:
        linePoints[3] = m;
        angle->editTwoVectors(linePoints, view);
        break;
    case DefineRadiusPoint: angle->editRadiusPoint(m, view); break;
    case DefineTextPoint: angle->editTextPoint(m, view); break;
    default: break;
    }
}

void MeasureAngleBetweentTwoVectors::clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params)
{
    const DocView view = docView(params);
    switch (mode) {
    case DefineFirstPoint:
        startItem(4, p, params);
        angle->editTwoVectors(linePoints, view);
        advance(DefineSecondPoint, tr("Select end point of the first vector"));
        break;
    case DefineSecondPoint:
        // The second vector's preview starts at the first one's end.
        linePoints[1] = linePoints[2] = linePoints[3] = p;
        angle->editTwoVectors(linePoints, view);
        advance(DefineThirdPoint, tr("Select start point of the second vector"));
        break;
    case DefineThirdPoint:
        linePoints[2] = p;
        angle->editTwoVectors(linePoints, view);
        advance(DefineFourthPoint, tr("Select end point of the second vector"));
        break;
    case DefineFourthPoint:
        linePoints[3] = p;
        angle->editTwoVectors(linePoints, view);
        advance(DefineRadiusPoint, tr("Define radius"));
        break;
    case DefineRadiusPoint:
        angle->editRadiusPoint(c, view);
        advance(DefineTextPoint, tr("Add radius label"));
        break;
    case DefineTextPoint:
        angle->editTextPoint(c, view);
        finishItem();
        break;
    }
}

// --- three points ---

MeasureAngleBetweenVectorsWithCenter::MeasureAngleBetweenVectorsWithCenter(FunctionContext& context)
    : MeasureAngleFunction(context, MeasureAngleBetweenVectorsWithCenterId, tr("Angle3Points"), tr("Select first point"))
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
    if (snapPoint)
        currentPoint = snapPoint;
    return true;
}

void MeasureAngleBetweenVectorsWithCenter::moveStep(const CVector3d& m, const DocView& view)
{
    switch (mode) {
    case DefineSecondPoint:
        linePoints[1] = linePoints[2] = m;
        angle->edit(linePoints, view);
        break;
    case DefineThirdPoint:
        linePoints[2] = m;
        angle->edit(linePoints, view);
        break;
    case DefineRadiusPoint: angle->editRadiusPoint(m, view); break;
    case DefineTextPoint: angle->editTextPoint(m, view); break;
    default: break;
    }
}

void MeasureAngleBetweenVectorsWithCenter::clickStep(const CVector3d& p, const CVector3d& c, const FunctionParams& params)
{
    const DocView view = docView(params);
    switch (mode) {
    case DefineFirstPoint:
        startItem(3, p, params);
        angle->edit(linePoints, view);
        advance(DefineSecondPoint, tr("Select second point"));
        break;
    case DefineSecondPoint:
        // The vertex stays where the latest move put it.
        linePoints[2] = p;
        angle->edit(linePoints, view);
        advance(DefineThirdPoint, tr("Select third point"));
        break;
    case DefineThirdPoint:
        angle->edit(linePoints, view);
        advance(DefineRadiusPoint, tr("Define radius"));
        break;
    case DefineRadiusPoint:
        angle->editRadiusPoint(c, view);
        advance(DefineTextPoint, tr("Add radius label"));
        break;
    case DefineTextPoint:
        angle->editTextPoint(c, view);
        snapPoint.reset();
        finishItem();
        break;
    default: break;
    }
}

bool MeasureAngleBetweenVectorsWithCenter::clickRefused()
{
    currentPoint.reset();
    snapPoint.reset();
    return true;
}
