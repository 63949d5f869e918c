/*
 * The fixed text "Undo" sent to the tool bar stays untranslated, while the command's listed name
 * goes through translation.
 */
#include "Commands/CmdUndoOperation.h"

#include "Commands/CommandTargets.h"

QString CmdUndoOperation::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Undo"));
}

CmdCategory CmdUndoOperation::getCategory() const
{
    return Cmd_Edit;
}

void CmdUndoOperation::executeImplementation()
{
    commandTargets().window->operationToolBarClick(QStringLiteral("Undo"));
}
