/*
 * Passes the SplitViewVertical operation to the window target, and is listed as "SplitV" in the
 * view category, without parameters.
 */
#include "Commands/CmdSplitViewVertical.h"

#include "Commands/CommandTargets.h"

QString CmdSplitViewVertical::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "SplitV"));
}

CmdCategory CmdSplitViewVertical::getCategory() const
{
    return Cmd_View;
}

void CmdSplitViewVertical::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::SplitViewVertical);
}
