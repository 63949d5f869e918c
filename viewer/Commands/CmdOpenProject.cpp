/*
 * Passes the LoadConfig operation to the window target, and is listed as "Open" in the project
 * category.
 */
#include "Commands/CmdOpenProject.h"

#include "Commands/CommandTargets.h"

QString CmdOpenProject::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Open"));
}

CmdCategory CmdOpenProject::getCategory() const
{
    return Cmd_Project;
}

void CmdOpenProject::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::LoadConfig);
}
