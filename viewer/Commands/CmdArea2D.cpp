/*
 * Does no measuring itself: executing it asks the window from the command targets to run its
 * Area2D operation.
 */
#include "Commands/CmdArea2D.h"

#include "Commands/CommandTargets.h"

QString CmdArea2D::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Area2D"));
}

CmdCategory CmdArea2D::getCategory() const
{
    return Cmd_Measure;
}

void CmdArea2D::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::Area2D);
}
