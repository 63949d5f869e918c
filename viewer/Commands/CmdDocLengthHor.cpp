#include "Commands/CmdDocLengthHor.h"

#include "Commands/CommandTargets.h"

QString CmdDocLengthHor::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "DistanceHz"));
}

CmdCategory CmdDocLengthHor::getCategory() const
{
    return Cmd_Document;
}

void CmdDocLengthHor::executeImplementation()
{
    // Position 1 of the document tool bar: "Length horizontal" (11 is a separator).
    commandTargets().window->documentActionClick(1);
}
