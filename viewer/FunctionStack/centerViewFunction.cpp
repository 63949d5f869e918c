/*
 * Centres the clicked view on the selection at the press and pops the tool at the release.
 */
#include "FunctionStack/centerViewFunction.h"

#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IToolViewManager.h"

bool centerViewFunction::dataPointBegin(const FunctionParams& params)
{
    const SDoubleBBox box = context.getShell().getSelectedBBox();
    // Each coordinate is the mean of its two bounds: X from 10 to 30 gives 20.
    const CVector3d centre((box.m_XMin + box.m_XMax) / 2.0, (box.m_YMin + box.m_YMax) / 2.0,
                           (box.m_ZMin + box.m_ZMax) / 2.0);
    context.getViewManager().centerOnPoint(centre, params.viewportId);
    return true;
}

bool centerViewFunction::dataPointEnd(const FunctionParams&)
{
    context.getFunctionStack().popFunction(); // this tool is gone now
    return true;
}
