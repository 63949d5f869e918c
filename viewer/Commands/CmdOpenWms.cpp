/*
 * Passes the AddWms operation to the window target, and is listed as "OpenWMS" in the data
 * category.
 */
#include "Commands/CmdOpenWms.h"

#include "Commands/CommandTargets.h"

QString CmdOpenWms::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "OpenWMS"));
}

CmdCategory CmdOpenWms::getCategory() const
{
    return Cmd_Data;
}

void CmdOpenWms::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::AddWms);
}
