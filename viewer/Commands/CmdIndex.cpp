/*
 * Runs the main window's HelpIndex operation; the command is listed under the name "Help", not
 * "Index".
 */
#include "Commands/CmdIndex.h"

#include "Commands/CommandTargets.h"

QString CmdIndex::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Help"));
}

CmdCategory CmdIndex::getCategory() const
{
    return Cmd_Tools;
}

void CmdIndex::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::HelpIndex);
}
