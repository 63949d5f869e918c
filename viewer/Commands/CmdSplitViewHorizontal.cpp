/*
 * Passes the SplitViewHorizontal operation to the window target, and is listed as "SplitHz" in the
 * view category, without parameters.
 */
#include "Commands/CmdSplitViewHorizontal.h"

#include "Commands/CommandTargets.h"

QString CmdSplitViewHorizontal::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "SplitHz"));
}

CmdCategory CmdSplitViewHorizontal::getCategory() const
{
    return Cmd_View;
}

void CmdSplitViewHorizontal::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::SplitViewHorizontal);
}
