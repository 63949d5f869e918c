/*
 * Starts the Shape selection tool through the window target; its category keeps "Edit.Shape" apart
 * from the marker command "Markers.Shape".
 */
#include "Commands/CmdShapeClass.h"

#include "Commands/CommandTargets.h"

QString CmdShapeClass::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Shape"));
}

CmdCategory CmdShapeClass::getCategory() const
{
    return Cmd_Edit;
}

void CmdShapeClass::executeImplementation()
{
    commandTargets().window->startTool(SelectionTool::Shape);
}
