/*
 * Starts the 3D distance tool through the main window; the document command also named "Distance"
 * differs by its category.
 */
#include "Commands/CmdDistance.h"

#include "Commands/CommandTargets.h"

QString CmdDistance::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Distance"));
}

CmdCategory CmdDistance::getCategory() const
{
    return Cmd_Measure;
}

void CmdDistance::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::Distance3D);
}
