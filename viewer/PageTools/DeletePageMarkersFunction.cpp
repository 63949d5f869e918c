/*
 * Keeps only a two-state mode and leaves the chosen item to the sheet's own selection: a hit in
 * find arms the next click for deletion, so mode and selection must change together.
 */
#include "PageTools/DeletePageMarkersFunction.h"

#include "FunctionStack/IFunctionShell.h"

DeletePageMarkersFunction::DeletePageMarkersFunction(FunctionContext& context)
    : PageFunction(context, DeletePageMarkersFunctionId)
{
    context.getShell().statusFuncName(tr("DeleteItem"));
    statusMessage(tr("Select document element text to remove, ESC to cancel"));
}

bool DeletePageMarkersFunction::activate()
{
    if (!requireShownPage())
        return false;
    setCursor(GunpointCursor);
    return true;
}

bool DeletePageMarkersFunction::deactivate()
{
    // The mode goes back along with the selection; left at RemoveElement, the first click after a
    // return to the tool would delete instead of search.
    sheet().clearSelection();
    buttonMode = FindElement;
    setCursor(DefaultCursor);
    return true;
}

bool DeletePageMarkersFunction::dataPointBegin(const FunctionParams& params)
{
    if (buttonMode == RemoveElement) {
        sheet().deleteSelectedItem();
        buttonMode = FindElement;
    } else {
        find(params);
    }
    return true;
}

bool DeletePageMarkersFunction::breakPointEnd(const FunctionParams& params)
{
    if (buttonMode != RemoveElement)
        return false;
    sheet().clearSelection();
    buttonMode = FindElement;
    find(params);
    return true;
}

void DeletePageMarkersFunction::find(const FunctionParams& params)
{
    // On a miss the mode stays FindElement, so the next click searches again.
    if (params.view && sheet().selectItem(params.globalCoords, *params.view))
        buttonMode = RemoveElement;
}
