/*
 * Forwards a delete request to the markers target without naming a marker, so the choice is left
 * to that target.
 */
#include "Commands/CmdDeleteMarker.h"

#include "Commands/CommandTargets.h"

QString CmdDeleteMarker::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "DeleteMarker"));
}

CmdCategory CmdDeleteMarker::getCategory() const
{
    return Cmd_Markers;
}

void CmdDeleteMarker::executeImplementation()
{
    commandTargets().markers->runOperation(MarkerOperation::Delete);
}
