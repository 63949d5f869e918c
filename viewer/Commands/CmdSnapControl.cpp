/*
 * Passes the SnapControlClick operation to the window target without reading or keeping the snap
 * state, and is listed as "Toggle".
 */
#include "Commands/CmdSnapControl.h"

#include "Commands/CommandTargets.h"

QString CmdSnapControl::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Toggle"));
}

CmdCategory CmdSnapControl::getCategory() const
{
    return Cmd_Snap;
}

void CmdSnapControl::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::SnapControlClick);
}
