/*
 * Passes the AddCloud operation to the window target, which does all the work, and is listed as
 * "OpenPointCloud" among the data commands.
 */
#include "Commands/CmdOpenPointCloud.h"

#include "Commands/CommandTargets.h"

QString CmdOpenPointCloud::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "OpenPointCloud"));
}

CmdCategory CmdOpenPointCloud::getCategory() const
{
    return Cmd_Data;
}

void CmdOpenPointCloud::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::AddCloud);
}
