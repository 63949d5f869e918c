#include "Commands/CmdDocClearItems.h"

#include "Commands/CommandTargets.h"

QString CmdDocClearItems::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Clear"));
}

CmdCategory CmdDocClearItems::getCategory() const
{
    return Cmd_Document;
}

void CmdDocClearItems::executeImplementation()
{
    // Position 15 of the document tool bar: "Clear items" (11 is a separator).
    commandTargets().window->documentActionClick(15);
}
