#include "Commands/CmdDocResetSheet.h"

#include "Commands/CommandTargets.h"

QString CmdDocResetSheet::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ResetPage"));
}

CmdCategory CmdDocResetSheet::getCategory() const
{
    return Cmd_Document;
}

void CmdDocResetSheet::executeImplementation()
{
    // Position 17 of the document tool bar: "Reset sheet" (11 is a separator).
    commandTargets().window->documentActionClick(17);
}
