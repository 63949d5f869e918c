/*
 * Starts defining the download range by passing the matching operation to the main window; it
 * takes no parameters and belongs to the data category.
 */
#include "Commands/CmdDefineDownloadRange.h"

#include "Commands/CommandTargets.h"

QString CmdDefineDownloadRange::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "PointsFromServer"));
}

CmdCategory CmdDefineDownloadRange::getCategory() const
{
    return Cmd_Data;
}

void CmdDefineDownloadRange::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::DefineDownloadRange);
}
