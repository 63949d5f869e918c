/*
 * Passes SaveConfigAs to the window target, an operation separate from SaveConfig, and is listed
 * as "SaveAs" in the project category.
 */
#include "Commands/CmdSaveProjectAs.h"

#include "Commands/CommandTargets.h"

QString CmdSaveProjectAs::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "SaveAs"));
}

CmdCategory CmdSaveProjectAs::getCategory() const
{
    return Cmd_Project;
}

void CmdSaveProjectAs::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::SaveConfigAs);
}
