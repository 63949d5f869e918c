/*
 * Toggles the display-mode dock from the visibility the window reports at that moment, so closing
 * the dock by other means cannot upset it.
 */
#include "Commands/CmdDisplayModeDock.h"

#include "Commands/CommandTargets.h"

QString CmdDisplayModeDock::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "DisplayModeDialog"));
}

CmdCategory CmdDisplayModeDock::getCategory() const
{
    return Cmd_Tools;
}

void CmdDisplayModeDock::executeImplementation()
{
    ICommandWindow* window = commandTargets().window;
    window->setDockVisible(CommandDock::DisplayMode, !window->isDockVisible(CommandDock::DisplayMode));
}
