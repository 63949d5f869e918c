/*
 * Toggles the display-options dock by reading its visibility from the window and setting the
 * opposite, the same way as the display-mode dock command.
 */
#include "Commands/CmdDisplayOptions.h"

#include "Commands/CommandTargets.h"

QString CmdDisplayOptions::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "DisplayOptionsDialog"));
}

CmdCategory CmdDisplayOptions::getCategory() const
{
    return Cmd_Tools;
}

void CmdDisplayOptions::executeImplementation()
{
    ICommandWindow* window = commandTargets().window;
    window->setDockVisible(CommandDock::DisplayOptions, !window->isDockVisible(CommandDock::DisplayOptions));
}
