/*
 * Listed among the section commands under the catalogue word "Poly"; executing it only passes the
 * BrokenCrossProfile operation to the window.
 */
#include "Commands/CmdBrokenCrossSection.h"

#include "Commands/CommandTargets.h"

QString CmdBrokenCrossSection::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Poly"));
}

CmdCategory CmdBrokenCrossSection::getCategory() const
{
    return Cmd_Section;
}

void CmdBrokenCrossSection::executeImplementation()
{
    commandTargets().window->runOperation(WindowOperation::BrokenCrossProfile);
}
