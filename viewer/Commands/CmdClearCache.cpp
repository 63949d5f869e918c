/*
 * Passes the cache-clearing request to the main window as a window operation; no file is touched
 * here.
 */
#include "Commands/CmdClearCache.h"

#include "Commands/CommandTargets.h"

QString CmdClearCache::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ClearCache"));
}

CmdCategory CmdClearCache::getCategory() const
{
    return Cmd_Tools;
}

void CmdClearCache::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::ClearCache);
}
