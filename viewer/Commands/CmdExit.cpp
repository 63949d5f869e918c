/*
 * Asks the main window to run its Exit operation instead of ending the application directly from
 * here.
 */
#include "Commands/CmdExit.h"

#include "Commands/CommandTargets.h"

QString CmdExit::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Exit"));
}

CmdCategory CmdExit::getCategory() const
{
    return Cmd_Tools;
}

void CmdExit::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::Exit);
}
