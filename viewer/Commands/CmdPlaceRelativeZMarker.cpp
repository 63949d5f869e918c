/*
 * Starts placing a relative-Z marker from one mandatory text parameter that holds just a group
 * name.
 */
#include "Commands/CmdPlaceRelativeZMarker.h"

#include "Commands/detail/CommandParts.h"

QString CmdPlaceRelativeZMarker::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "RelativeZ"));
}

QString CmdPlaceRelativeZMarker::getDescription() const
{
    return QStringLiteral("GroupName");
}

CmdCategory CmdPlaceRelativeZMarker::getCategory() const
{
    return Cmd_Markers;
}

QList<CommandParamInfo> CmdPlaceRelativeZMarker::getParamsInfos() const
{
    return {CommandParamInfo("markerName", CPT_STRING, true, getDescription())};
}

void CmdPlaceRelativeZMarker::executeImplementation()
{
    // The parameter is keyed "markerName" although its text is a group; the other marker commands
    // pass false here.
    CommandParts::placeMarker(getParamValue("markerName"), MarkerPlacement::RelativeZ, true);
}
