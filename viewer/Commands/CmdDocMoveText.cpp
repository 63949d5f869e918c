#include "Commands/CmdDocMoveText.h"

#include "Commands/CommandTargets.h"

QString CmdDocMoveText::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "MoveText"));
}

CmdCategory CmdDocMoveText::getCategory() const
{
    return Cmd_Document;
}

void CmdDocMoveText::executeImplementation()
{
    // Position 13 of the document tool bar: "Move text" (11 is a separator).
    commandTargets().window->documentActionClick(13);
}
