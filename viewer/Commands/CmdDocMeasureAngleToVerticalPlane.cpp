#include "Commands/CmdDocMeasureAngleToVerticalPlane.h"

#include "Commands/CommandTargets.h"

QString CmdDocMeasureAngleToVerticalPlane::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "AngleToVPlane"));
}

CmdCategory CmdDocMeasureAngleToVerticalPlane::getCategory() const
{
    return Cmd_Document;
}

void CmdDocMeasureAngleToVerticalPlane::executeImplementation()
{
    // Position 7 of the document tool bar: "Measure angle to vertical plane" (11 is a separator).
    commandTargets().window->documentActionClick(7);
}
