#include "Commands/CmdDocMoveSheet.h"

#include "Commands/CommandTargets.h"

QString CmdDocMoveSheet::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "MovePage"));
}

CmdCategory CmdDocMoveSheet::getCategory() const
{
    return Cmd_Document;
}

void CmdDocMoveSheet::executeImplementation()
{
    // Position 16 of the document tool bar: "Move sheet" (11 is a separator).
    commandTargets().window->documentActionClick(16);
}
