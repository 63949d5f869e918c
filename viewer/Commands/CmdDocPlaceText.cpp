#include "Commands/CmdDocPlaceText.h"

#include "Commands/CommandTargets.h"

QString CmdDocPlaceText::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Text"));
}

CmdCategory CmdDocPlaceText::getCategory() const
{
    return Cmd_Document;
}

void CmdDocPlaceText::executeImplementation()
{
    // Position 10 of the document tool bar: "Place text" (11 is a separator).
    commandTargets().window->documentActionClick(10);
}
