/*
 * Passes the ShowDataOnTrajectoryPoint operation to the window target, which does all the work,
 * and is listed in the mission category.
 */
#include "Commands/CmdShowDataOnTrajectory.h"

#include "Commands/CommandTargets.h"

QString CmdShowDataOnTrajectory::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ShowDataOnTrajectoryPoint"));
}

CmdCategory CmdShowDataOnTrajectory::getCategory() const
{
    return Cmd_Mission;
}

void CmdShowDataOnTrajectory::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::ShowDataOnTrajectoryPoint);
}
