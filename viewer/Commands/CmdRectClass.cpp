/*
 * Starts the Rectangle selection tool through the window target, and is listed as "Rectangle2P" in
 * the edit category.
 */
#include "Commands/CmdRectClass.h"

#include "Commands/CommandTargets.h"

QString CmdRectClass::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Rectangle2P"));
}

CmdCategory CmdRectClass::getCategory() const
{
    return Cmd_Edit;
}

void CmdRectClass::executeImplementation()
{
    commandTargets().window->startTool(SelectionTool::Rectangle);
}
