#include "Commands/CmdDocPlaceAltitudePoint.h"

#include "Commands/CommandTargets.h"

QString CmdDocPlaceAltitudePoint::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "AltitudePoint"));
}

CmdCategory CmdDocPlaceAltitudePoint::getCategory() const
{
    return Cmd_Document;
}

void CmdDocPlaceAltitudePoint::executeImplementation()
{
    // Position 0 of the document tool bar: "Place altitude point" (11 is a separator).
    commandTargets().window->documentActionClick(0);
}
