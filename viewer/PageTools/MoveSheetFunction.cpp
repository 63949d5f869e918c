/*
 * Drags the page origin of one view: the first click records the view, the origin and the
 * pointer's camera position, and every later position is computed from that record. Cancelling
 * therefore only has to write the stored origin back.
 */
#include "PageTools/MoveSheetFunction.h"

#include "Cameras/Camera.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"

MoveSheetFunction::MoveSheetFunction(FunctionContext& context) : PageFunction(context, MoveSheetFunctionId)
{
    context.getShell().statusFuncName(tr("MovePage"));
    statusMessage(tr("Select start point and move sheet"));
}

bool MoveSheetFunction::dynamicUpdate(const FunctionParams& params)
{
    if (mode != DefineMoveToPoint)
        return false;
    moveTo(params);
    return true;
}

bool MoveSheetFunction::dataPointBegin(const FunctionParams& params)
{
    if (mode == DefineStartPoint) {
        viewId = params.viewportId;
        storedOrigin = sheet().getPageOrigin(viewId);
        startCoords = params.cameraCoords;
        mode = DefineMoveToPoint;
    } else {
        moveTo(params);
        mode = DefineStartPoint;
    }
    return true;
}

void MoveSheetFunction::moveTo(const FunctionParams& params)
{
    // Camera coordinates of another view mean nothing for the sheet held in this one.
    if (params.viewportId != viewId || !params.view)
        return;
    // The offset is the total since the first click, not a step, so moves add up no error. From
    // (1, 1) to (4, 3) the origin shifts by 3 along the camera's X axis and 2 along its Y axis;
    // depth is ignored.
    const CVector3d d = params.cameraCoords - startCoords;
    const Camera& camera = params.view->getCamera();
    sheet().setPageOrigin(viewId, storedOrigin + camera.getXAxis() * d.m_X + camera.getYAxis() * d.m_Y);
}

bool MoveSheetFunction::breakPointBegin(const FunctionParams&)
{
    if (mode == DefineMoveToPoint) {
        sheet().setPageOrigin(viewId, storedOrigin);
        mode = DefineStartPoint;
        return true;
    }
    context.getFunctionStack().startIdleFunction(); // this tool is gone now
    return true;
}
