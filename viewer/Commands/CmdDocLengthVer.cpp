#include "Commands/CmdDocLengthVer.h"

#include "Commands/CommandTargets.h"

QString CmdDocLengthVer::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "DistanceV"));
}

CmdCategory CmdDocLengthVer::getCategory() const
{
    return Cmd_Document;
}

void CmdDocLengthVer::executeImplementation()
{
    // Position 2 of the document tool bar: "Length vertical" (11 is a separator).
    commandTargets().window->documentActionClick(2);
}
