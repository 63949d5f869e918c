/*
 * Has the main window open the hot-keys dialog through a window operation, with no parameters and
 * no state of its own.
 */
#include "Commands/CmdHotKeysDialog.h"

#include "Commands/CommandTargets.h"

QString CmdHotKeysDialog::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "HotKeysDialog"));
}

CmdCategory CmdHotKeysDialog::getCategory() const
{
    return Cmd_Tools;
}

void CmdHotKeysDialog::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::HotKeysDialog);
}
