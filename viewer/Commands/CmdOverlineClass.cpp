/*
 * Starts the OverLine selection tool through the window target, and is listed as "OverLine" in the
 * edit category.
 */
#include "Commands/CmdOverlineClass.h"

#include "Commands/CommandTargets.h"

QString CmdOverlineClass::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "OverLine"));
}

CmdCategory CmdOverlineClass::getCategory() const
{
    return Cmd_Edit;
}

void CmdOverlineClass::executeImplementation()
{
    commandTargets().window->startTool(SelectionTool::OverLine);
}
