/*
 * Passes the ExportConfig operation to the main window; the project category separates it from the
 * document command named "Export".
 */
#include "Commands/CmdExportProject.h"

#include "Commands/CommandTargets.h"

QString CmdExportProject::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Export"));
}

CmdCategory CmdExportProject::getCategory() const
{
    return Cmd_Project;
}

void CmdExportProject::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::ExportConfig);
}
