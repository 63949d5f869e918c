/*
 * Builds one Length through three modes, with each click moving to the next. Pointer moves, snap
 * answers and the second and third clicks all go through update, so what was previewed and what is
 * fixed are computed the same way. The item belongs to the sheet from the first click on; the
 * tool's pointer serves to keep editing it or to remove it. Both points are stored in global
 * coordinates and visit camera space only to be constrained.
 */
#include "PageTools/MeasureDistanceOnPageFunction.h"

#include "Documents/DocItems/Length.h"
#include "FunctionStack/IFunctionShell.h"

namespace {

QString functionName(MeasureDistanceOnPageFunction::MeasureType type)
{
    switch (type) {
    case MeasureDistanceOnPageFunction::VerticalMeasure: return MeasureDistanceOnPageFunction::tr("DistanceV");
    case MeasureDistanceOnPageFunction::HorizontalMeasure: return MeasureDistanceOnPageFunction::tr("DistanceHz");
    case MeasureDistanceOnPageFunction::DirectMeasure: break;
    }
    return MeasureDistanceOnPageFunction::tr("Distance");
}

} // namespace

MeasureDistanceOnPageFunction::MeasureDistanceOnPageFunction(FunctionContext& context, MeasureType measureType)
    : PageFunction(context, MeasureDistanceOnPageFunctionId), type(measureType)
{
    context.getShell().statusFuncName(functionName(type));
    statusMessage(tr("Select start point, RMB to stop, ESC to cancel"));
}

bool MeasureDistanceOnPageFunction::activate()
{
    if (!requireShownPage())
        return false;
    setCursor(MeasureDistanceCursor);
    return true;
}

bool MeasureDistanceOnPageFunction::deactivate()
{
    setCursor(DefaultCursor);
    return true;
}

bool MeasureDistanceOnPageFunction::dynamicUpdate(const FunctionParams& params) { return update(params); }

bool MeasureDistanceOnPageFunction::snap(const FunctionParams& params)
{
    currentSnapPoint = QSharedPointer<CVector3d>::create(params.stableGlobalCoords);
    return update(params);
}

bool MeasureDistanceOnPageFunction::update(const FunctionParams& params)
{
    const CVector3d pointer = params.stableGlobalCoords;
    switch (mode) {
    // No item exists yet: the point merely follows the pointer, and the first click overwrites it.
    case DefineFirstPoint:
        firstPoint = QSharedPointer<CVector3d>::create(pointer);
        return true;
    case DefineSecondPoint:
        // Moves over a view that does not show the length are ignored, since its points would be
        // taken from a different camera. The view itself is needed too, for the camera conversion
        // and for docView.
        if (!length || !params.view || !length->isVisibleForView(params.viewportId))
            return false;
        secondPoint = QSharedPointer<CVector3d>::create(endPointFor(pointer, params));
        length->edit(*firstPoint, *secondPoint);
        return true;
    case MoveMeasure:
        if (!length || !params.view || !length->isVisibleForView(params.viewportId))
            return false;
        length->moveLenght(pointer, docView(params));
        return true;
    }
    return false;
}

CVector3d MeasureDistanceOnPageFunction::endPointFor(const CVector3d& pointer, const FunctionParams& params) const
{
    if (type == DirectMeasure)
        return pointer;
    // The constraint is applied in camera axes, so vertical and horizontal are those of the view
    // however it is turned. With a start at camera (2, 3, 5) and the pointer at (7, 9, 5), the
    // vertical kind ends at (2, 9, 5) and the horizontal kind at (7, 3, 5).
    CVector3d end = cameraFromGlobal(pointer, params);
    const CVector3d start = cameraFromGlobal(*firstPoint, params);
    if (type == VerticalMeasure)
        end.m_X = start.m_X;
    else
        end.m_Y = start.m_Y;
    return globalFromCamera(end, params);
}

bool MeasureDistanceOnPageFunction::dataPointBegin(const FunctionParams& params)
{
    if (!requirePageOnView(params)) {
        // The length stays in the document as far as it was defined.
        length.reset();
        firstPoint.reset();
        secondPoint.reset();
        mode = DefineFirstPoint;
        return false;
    }
    switch (mode) {
    case DefineFirstPoint:
        firstPoint = QSharedPointer<CVector3d>::create(params.stableGlobalCoords);
        length = QSharedPointer<Length>::create(params.viewportId);
        sheet().addItem(length);
        // Both ends start on the clicked point, so the item has defined ends before the first
        // pointer move.
        length->edit(*firstPoint, *firstPoint);
        mode = DefineSecondPoint;
        statusMessage(tr("Select end point, RMB to stop, ESC to cancel"));
        return true;
    case DefineSecondPoint:
        update(params); // the end where the click is
        mode = MoveMeasure;
        statusMessage(tr("Add measurement, RMB to stop, ESC to cancel"));
        return true;
    case MoveMeasure:
        update(params);
        // Gives up only the tool's hold; the finished length stays on the sheet, and a later right
        // click can no longer remove it.
        length.reset();
        firstPoint.reset();
        secondPoint.reset();
        mode = DefineFirstPoint;
        statusMessage(tr("Select start point, RMB to stop, ESC to cancel"));
        return true;
    }
    return false;
}

bool MeasureDistanceOnPageFunction::breakPointBegin(const FunctionParams&)
{
    if (mode != DefineFirstPoint)
        restart();
    currentSnapPoint.reset();
    return true;
}

void MeasureDistanceOnPageFunction::end()
{
    // A length whose ends coincide or that was never placed would be saved with the project.
    if (mode != DefineFirstPoint)
        restart();
}

void MeasureDistanceOnPageFunction::restart()
{
    // Removal needs the pointer, so it comes before the resets. Finished lengths are not reached
    // here, as the third click has already let go of them.
    if (length)
        sheet().removeItem(length);
    length.reset();
    firstPoint.reset();
    secondPoint.reset();
    mode = DefineFirstPoint;
    statusMessage(tr("Select start point, RMB to stop, ESC to cancel"));
}
