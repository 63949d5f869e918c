/*
 * Starts the ShapeInfo selection tool through the window target, and is listed among the tools,
 * not the edits.
 */
#include "Commands/CmdShapeInfo.h"

#include "Commands/CommandTargets.h"

QString CmdShapeInfo::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ShapeInfo"));
}

CmdCategory CmdShapeInfo::getCategory() const
{
    return Cmd_Tools;
}

void CmdShapeInfo::executeImplementation()
{
    commandTargets().window->startTool(SelectionTool::ShapeInfo);
}
