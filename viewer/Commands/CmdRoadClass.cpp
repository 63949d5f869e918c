/*
 * Starts the Road selection tool through the window target, and is listed as "Corridor" among the
 * edit commands.
 */
#include "Commands/CmdRoadClass.h"

#include "Commands/CommandTargets.h"

QString CmdRoadClass::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Corridor"));
}

CmdCategory CmdRoadClass::getCategory() const
{
    return Cmd_Edit;
}

void CmdRoadClass::executeImplementation()
{
    commandTargets().window->startTool(SelectionTool::Road);
}
