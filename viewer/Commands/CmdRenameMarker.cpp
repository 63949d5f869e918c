/*
 * Passes the Rename operation to the markers target, not the window, and is listed in the markers
 * category.
 */
#include "Commands/CmdRenameMarker.h"

#include "Commands/CommandTargets.h"

QString CmdRenameMarker::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Rename"));
}

CmdCategory CmdRenameMarker::getCategory() const
{
    return Cmd_Markers;
}

void CmdRenameMarker::executeImplementation()
{
    commandTargets().markers->runOperation(MarkerOperation::Rename);
}
