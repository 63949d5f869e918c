/*
 * Starts the RectangleInfo selection tool through the window target, and is listed among the
 * tools, not the edits.
 */
#include "Commands/CmdRectInfo.h"

#include "Commands/CommandTargets.h"

QString CmdRectInfo::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "RectInfo"));
}

CmdCategory CmdRectInfo::getCategory() const
{
    return Cmd_Tools;
}

void CmdRectInfo::executeImplementation()
{
    commandTargets().window->startTool(SelectionTool::RectangleInfo);
}
