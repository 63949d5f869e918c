/*
 * Places a point in two clicks, switching between two modes. The first click creates the item and
 * adds it to the sheet at once, pointer moves then edit its label, and the second click only drops
 * the tool's reference, which leaves the item in the sheet.
 */
#include "PageTools/AltitudePointFunction.h"

#include "Documents/DocItems/AltitudePoint.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"

AltitudePointFunction::AltitudePointFunction(FunctionContext& context)
    : PageFunction(context, AltitudePointFunctionId)
{
    context.getShell().statusFuncName(tr("AltitudePoint"));
    statusMessage(tr("Select insertion point, RMB/ESC to cancel"));
}

bool AltitudePointFunction::dynamicUpdate(const FunctionParams& params)
{
    // Moves count only between the two clicks, and only in a view where the item is visible.
    if (mode != TextPointMode || !altitudePoint || !params.view || !altitudePoint->isVisibleForView(params.viewportId))
        return false;
    altitudePoint->editText(params.globalCoords, docView(params));
    return true;
}

bool AltitudePointFunction::dataPointBegin(const FunctionParams& params)
{
    if (!requirePageOnView(params)) {
        // A point whose label was being placed stays as it was.
        altitudePoint.reset();
        mode = AltitudePointMode;
        return false;
    }
    if (mode == AltitudePointMode) {
        altitudePoint = QSharedPointer<AltitudePoint>::create(params.viewportId);
        sheet().addItem(altitudePoint);
        altitudePoint->edit(params.globalCoords);
        mode = TextPointMode;
        statusMessage(tr("Add measurement, RMB/ESC to cancel"));
        return true;
    }
    altitudePoint.reset();
    mode = AltitudePointMode;
    statusMessage(tr("Select insertion point, RMB/ESC to cancel"));
    return true;
}

bool AltitudePointFunction::breakPointBegin(const FunctionParams&)
{
    // Has to precede the pop, since no member may be touched after it.
    removeUnfinished();
    context.getFunctionStack().popFunction(); // this tool is gone now
    return true;
}

void AltitudePointFunction::end() { removeUnfinished(); }

void AltitudePointFunction::removeUnfinished()
{
    // The item is already in the sheet, so dropping the reference alone would leave it there.
    // After the second click the mode is back to the first, so finished points are kept.
    if (mode == TextPointMode && altitudePoint)
        sheet().removeItem(altitudePoint);
    altitudePoint.reset();
    mode = AltitudePointMode;
}
