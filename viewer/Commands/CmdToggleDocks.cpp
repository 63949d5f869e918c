/*
 * Passes the ToggleDocks operation to the window target, keeping no dock state here, and is listed
 * in the tools category.
 */
#include "Commands/CmdToggleDocks.h"

#include "Commands/CommandTargets.h"

QString CmdToggleDocks::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ToggleDocks"));
}

CmdCategory CmdToggleDocks::getCategory() const
{
    return Cmd_Tools;
}

void CmdToggleDocks::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::ToggleDocks);
}
