/*
 * Passes the ChooseCoordinateSystem operation to the window target, and is listed as
 * "CoordinateSystemDialog" in the tools category; it takes no parameters.
 */
#include "Commands/CmdSelectCoordinateSystem.h"

#include "Commands/CommandTargets.h"

QString CmdSelectCoordinateSystem::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "CoordinateSystemDialog"));
}

CmdCategory CmdSelectCoordinateSystem::getCategory() const
{
    return Cmd_Tools;
}

void CmdSelectCoordinateSystem::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::ChooseCoordinateSystem);
}
