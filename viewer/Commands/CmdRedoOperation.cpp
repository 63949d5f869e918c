/*
 * Redoes through the window's operation tool bar, which is given the fixed text "Redo" and not the
 * translated command name.
 */
#include "Commands/CmdRedoOperation.h"

#include "Commands/CommandTargets.h"

QString CmdRedoOperation::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Redo"));
}

CmdCategory CmdRedoOperation::getCategory() const
{
    return Cmd_Edit;
}

void CmdRedoOperation::executeImplementation()
{
    commandTargets().window->operationToolBarClick(QStringLiteral("Redo"));
}
