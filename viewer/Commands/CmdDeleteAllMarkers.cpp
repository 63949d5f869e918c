/*
 * Forwards the delete-all request to the markers target, not the main window, and keeps no marker
 * data itself.
 */
#include "Commands/CmdDeleteAllMarkers.h"

#include "Commands/CommandTargets.h"

QString CmdDeleteAllMarkers::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "DeleteAll"));
}

CmdCategory CmdDeleteAllMarkers::getCategory() const
{
    return Cmd_Markers;
}

void CmdDeleteAllMarkers::executeImplementation()
{
    commandTargets().markers->runOperation(MarkerOperation::DeleteAll);
}
