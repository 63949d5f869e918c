#include "Commands/CmdDocMeasureAngle3Pts.h"

#include "Commands/CommandTargets.h"

QString CmdDocMeasureAngle3Pts::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Angle3Points"));
}

CmdCategory CmdDocMeasureAngle3Pts::getCategory() const
{
    return Cmd_Document;
}

void CmdDocMeasureAngle3Pts::executeImplementation()
{
    // Position 6 of the document tool bar: "Measure angle (three points)" (11 is a separator).
    commandTargets().window->documentActionClick(6);
}
