#include "Commands/CmdDocLengthDir.h"

#include "Commands/CommandTargets.h"

QString CmdDocLengthDir::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Distance"));
}

CmdCategory CmdDocLengthDir::getCategory() const
{
    return Cmd_Document;
}

void CmdDocLengthDir::executeImplementation()
{
    // Position 3 of the document tool bar: "Length direct" (11 is a separator).
    commandTargets().window->documentActionClick(3);
}
