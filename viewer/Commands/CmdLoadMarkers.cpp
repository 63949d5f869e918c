/*
 * Sends the Load operation to the markers target; no file name is passed, since the command has no
 * parameter.
 */
#include "Commands/CmdLoadMarkers.h"

#include "Commands/CommandTargets.h"

QString CmdLoadMarkers::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Open"));
}

CmdCategory CmdLoadMarkers::getCategory() const
{
    return Cmd_Markers;
}

void CmdLoadMarkers::executeImplementation()
{
    commandTargets().markers->runOperation(MarkerOperation::Load);
}
