/*
 * Hands the density-map request to the main window as a window operation, keeping no state or
 * parameters of its own.
 */
#include "Commands/CmdCreateDensityMap.h"

#include "Commands/CommandTargets.h"

QString CmdCreateDensityMap::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "CreateDensityMapDialog"));
}

CmdCategory CmdCreateDensityMap::getCategory() const
{
    return Cmd_Tools;
}

void CmdCreateDensityMap::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::CreateDensityMap);
}
