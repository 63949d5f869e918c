#include "Commands/CmdDocSolidLine.h"

#include "Commands/CommandTargets.h"

QString CmdDocSolidLine::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "LineSolid"));
}

CmdCategory CmdDocSolidLine::getCategory() const
{
    return Cmd_Document;
}

void CmdDocSolidLine::executeImplementation()
{
    // Position 4 of the document tool bar: "Solid line" (11 is a separator).
    commandTargets().window->documentActionClick(4);
}
