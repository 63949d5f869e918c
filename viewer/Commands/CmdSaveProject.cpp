/*
 * Passes the SaveConfig operation to the window target, and is listed as "Save" in the project
 * category.
 */
#include "Commands/CmdSaveProject.h"

#include "Commands/CommandTargets.h"

QString CmdSaveProject::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Save"));
}

CmdCategory CmdSaveProject::getCategory() const
{
    return Cmd_Project;
}

void CmdSaveProject::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::SaveConfig);
}
