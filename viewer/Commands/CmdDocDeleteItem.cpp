#include "Commands/CmdDocDeleteItem.h"

#include "Commands/CommandTargets.h"

QString CmdDocDeleteItem::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "DeleteItem"));
}

CmdCategory CmdDocDeleteItem::getCategory() const
{
    return Cmd_Document;
}

void CmdDocDeleteItem::executeImplementation()
{
    // Position 14 of the document tool bar: "Delete item" (11 is a separator).
    commandTargets().window->documentActionClick(14);
}
