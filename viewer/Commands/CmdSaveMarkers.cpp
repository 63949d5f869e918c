/*
 * Passes the Save operation to the markers target, and is listed as "SaveAll" in the markers
 * category.
 */
#include "Commands/CmdSaveMarkers.h"

#include "Commands/CommandTargets.h"

QString CmdSaveMarkers::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "SaveAll"));
}

CmdCategory CmdSaveMarkers::getCategory() const
{
    return Cmd_Markers;
}

void CmdSaveMarkers::executeImplementation()
{
    commandTargets().markers->runOperation(MarkerOperation::Save);
}
