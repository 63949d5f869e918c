/*
 * Passes the Sort operation to the markers target, and is listed as "Sort" in the markers
 * category.
 */
#include "Commands/CmdSortMarkers.h"

#include "Commands/CommandTargets.h"

QString CmdSortMarkers::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Sort"));
}

CmdCategory CmdSortMarkers::getCategory() const
{
    return Cmd_Markers;
}

void CmdSortMarkers::executeImplementation()
{
    commandTargets().markers->runOperation(MarkerOperation::Sort);
}
