/*
 * Passes the Settings operation to the window target, and is listed as "SettingsDialog" in the
 * tools category.
 */
#include "Commands/CmdSettings.h"

#include "Commands/CommandTargets.h"

QString CmdSettings::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "SettingsDialog"));
}

CmdCategory CmdSettings::getCategory() const
{
    return Cmd_Tools;
}

void CmdSettings::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::Settings);
}
