/*
 * Passes the AddImage operation to the window target, and is listed as "OpenRaster" in the data
 * category.
 */
#include "Commands/CmdOpenRaster.h"

#include "Commands/CommandTargets.h"

QString CmdOpenRaster::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "OpenRaster"));
}

CmdCategory CmdOpenRaster::getCategory() const
{
    return Cmd_Data;
}

void CmdOpenRaster::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::AddImage);
}
