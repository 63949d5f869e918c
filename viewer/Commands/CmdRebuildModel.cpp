/*
 * Updates the models through the view manager first and then requests the full render, so that the
 * request follows the update.
 */
#include "Commands/CmdRebuildModel.h"

#include "Commands/CommandTargets.h"
#include "Common/IViewManager.h"

QString CmdRebuildModel::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "RebuildModel"));
}

CmdCategory CmdRebuildModel::getCategory() const
{
    return Cmd_Tools;
}

void CmdRebuildModel::executeImplementation()
{
    IViewManager* views = commandTargets().viewManager;
    views->updateModels();
    views->requestFullRenderAllViews(false);
}
