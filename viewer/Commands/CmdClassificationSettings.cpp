/*
 * Toggles the classification settings through the editor target rather than the window, so the
 * editor decides whether to show or hide them.
 */
#include "Commands/CmdClassificationSettings.h"

#include "Commands/CommandTargets.h"

QString CmdClassificationSettings::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "SettingsDialog"));
}

CmdCategory CmdClassificationSettings::getCategory() const
{
    return Cmd_Edit;
}

void CmdClassificationSettings::executeImplementation()
{
    commandTargets().editor->toggleClassificationSettings();
}
