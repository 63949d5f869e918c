/*
 * Starts the UnderLine selection tool through the window target, and is listed as "UnderLine" in
 * the edit category.
 */
#include "Commands/CmdUnderlineClass.h"

#include "Commands/CommandTargets.h"

QString CmdUnderlineClass::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "UnderLine"));
}

CmdCategory CmdUnderlineClass::getCategory() const
{
    return Cmd_Edit;
}

void CmdUnderlineClass::executeImplementation()
{
    commandTargets().window->startTool(SelectionTool::UnderLine);
}
