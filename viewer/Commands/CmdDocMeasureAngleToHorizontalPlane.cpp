#include "Commands/CmdDocMeasureAngleToHorizontalPlane.h"

#include "Commands/CommandTargets.h"

QString CmdDocMeasureAngleToHorizontalPlane::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "AngleToHzPlane"));
}

CmdCategory CmdDocMeasureAngleToHorizontalPlane::getCategory() const
{
    return Cmd_Document;
}

void CmdDocMeasureAngleToHorizontalPlane::executeImplementation()
{
    // Position 8 of the document tool bar: "Measure angle to horizontal plane" (11 is a separator).
    commandTargets().window->documentActionClick(8);
}
