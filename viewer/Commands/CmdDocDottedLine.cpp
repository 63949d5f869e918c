#include "Commands/CmdDocDottedLine.h"

#include "Commands/CommandTargets.h"

QString CmdDocDottedLine::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "LineDotted"));
}

CmdCategory CmdDocDottedLine::getCategory() const
{
    return Cmd_Document;
}

void CmdDocDottedLine::executeImplementation()
{
    // Position 5 of the document tool bar: "Dotted line" (11 is a separator).
    commandTargets().window->documentActionClick(5);
}
