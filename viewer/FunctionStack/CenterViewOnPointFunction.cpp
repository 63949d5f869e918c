/*
 * Passes the point and viewport of every left press to the view manager and stays on the stack, so
 * one start serves several clicks; deactivation undoes the cursor set on activation.
 */
#include "FunctionStack/CenterViewOnPointFunction.h"

#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IToolViewManager.h"

CenterViewOnPointFunction::CenterViewOnPointFunction(FunctionContext& context)
    : BaseFunction(context, chooseViewportFunctionId)
{
    statusMessage(tr("Select point to center on using LBM"));
}

bool CenterViewOnPointFunction::activate()
{
    context.getViewManager().setCursor(GunpointCursorRed);
    return true;
}

bool CenterViewOnPointFunction::deactivate()
{
    context.getViewManager().setCursor(DefaultCursor);
    return true;
}

bool CenterViewOnPointFunction::dataPointBegin(const FunctionParams& params)
{
    context.getViewManager().centerOnPoint(params.globalCoords, params.viewportId);
    return true;
}

bool CenterViewOnPointFunction::breakPointEnd(const FunctionParams&)
{
    // Popping on the release leaves the press before it with this tool.
    context.getFunctionStack().popFunction(); // this tool is gone now
    return true;
}
