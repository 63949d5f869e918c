#include "Commands/CmdDocEditText.h"

#include "Commands/CommandTargets.h"

QString CmdDocEditText::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "EditText"));
}

CmdCategory CmdDocEditText::getCategory() const
{
    return Cmd_Document;
}

void CmdDocEditText::executeImplementation()
{
    // Position 12 of the document tool bar: "Edit text" (11 is a separator).
    commandTargets().window->documentActionClick(12);
}
