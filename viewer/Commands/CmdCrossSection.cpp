/*
 * Starts the cross-section tool by passing the CrossProfile operation to the main window; the
 * catalogue name is "Line".
 */
#include "Commands/CmdCrossSection.h"

#include "Commands/CommandTargets.h"

QString CmdCrossSection::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Line"));
}

CmdCategory CmdCrossSection::getCategory() const
{
    return Cmd_Section;
}

void CmdCrossSection::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::CrossProfile);
}
