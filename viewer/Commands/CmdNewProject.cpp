/*
 * Passes the ClearProject operation to the main window target, and is listed as "New" in the
 * project category.
 */
#include "Commands/CmdNewProject.h"

#include "Commands/CommandTargets.h"

QString CmdNewProject::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "New"));
}

CmdCategory CmdNewProject::getCategory() const
{
    return Cmd_Project;
}

void CmdNewProject::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::ClearProject);
}
