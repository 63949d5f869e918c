/*
 * Toggles the property inspector dock: the window is asked for the current visibility each time,
 * so the command holds no flag of its own.
 */
#include "Commands/CmdPropertyInspector.h"

#include "Commands/CommandTargets.h"

QString CmdPropertyInspector::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "PropertyInspector"));
}

CmdCategory CmdPropertyInspector::getCategory() const
{
    return Cmd_Tools;
}

void CmdPropertyInspector::executeImplementation()
{
    ICommandWindow* window = commandTargets().window;
    window->setDockVisible(CommandDock::PropertyInspector, !window->isDockVisible(CommandDock::PropertyInspector));
}
