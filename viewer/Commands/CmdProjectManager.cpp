/*
 * Toggles the project manager dock by reading its visibility from the window and setting the
 * opposite, so no state is kept here.
 */
#include "Commands/CmdProjectManager.h"

#include "Commands/CommandTargets.h"

QString CmdProjectManager::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ManagerDialog"));
}

CmdCategory CmdProjectManager::getCategory() const
{
    return Cmd_Project;
}

void CmdProjectManager::executeImplementation()
{
    ICommandWindow* window = commandTargets().window;
    window->setDockVisible(CommandDock::ProjectManager, !window->isDockVisible(CommandDock::ProjectManager));
}
