/*
 * A view command without parameters: executing it passes the CenterViewClick operation to the
 * window, which does the rest.
 */
#include "Commands/CmdCenterViewOnCoords.h"

#include "Commands/CommandTargets.h"

QString CmdCenterViewOnCoords::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "CenterActiveOnClick"));
}

CmdCategory CmdCenterViewOnCoords::getCategory() const
{
    return Cmd_View;
}

void CmdCenterViewOnCoords::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::CenterViewClick);
}
