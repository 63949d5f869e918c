/*
 * Toggles the cross-section dock by asking the window for its current visibility and setting the
 * opposite, so no state is kept here.
 */
#include "Commands/CmdCrossSectionManager.h"

#include "Commands/CommandTargets.h"

QString CmdCrossSectionManager::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Manager"));
}

CmdCategory CmdCrossSectionManager::getCategory() const
{
    return Cmd_Section;
}

void CmdCrossSectionManager::executeImplementation()
{
    ICommandWindow* window = commandTargets().window;
    window->setDockVisible(CommandDock::CrossSection, !window->isDockVisible(CommandDock::CrossSection));
}
