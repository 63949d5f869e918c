/*
 * Passes the SendViewCoords operation to the window target, and is listed as "SendCoords" among
 * the mission commands.
 */
#include "Commands/CmdSendViewCoords.h"

#include "Commands/CommandTargets.h"

QString CmdSendViewCoords::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "SendCoords"));
}

CmdCategory CmdSendViewCoords::getCategory() const
{
    return Cmd_Mission;
}

void CmdSendViewCoords::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::SendViewCoords);
}
