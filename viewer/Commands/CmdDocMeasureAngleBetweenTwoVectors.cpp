#include "Commands/CmdDocMeasureAngleBetweenTwoVectors.h"

#include "Commands/CommandTargets.h"

QString CmdDocMeasureAngleBetweenTwoVectors::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Angle2Vectors"));
}

CmdCategory CmdDocMeasureAngleBetweenTwoVectors::getCategory() const
{
    return Cmd_Document;
}

void CmdDocMeasureAngleBetweenTwoVectors::executeImplementation()
{
    // Position 9 of the document tool bar: "Measure angle between two vectors" (11 is a separator).
    commandTargets().window->documentActionClick(9);
}
