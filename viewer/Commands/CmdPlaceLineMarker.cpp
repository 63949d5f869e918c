/*
 * Starts placing a line marker, taking the marker name and the group name from one mandatory text
 * parameter.
 */
#include "Commands/CmdPlaceLineMarker.h"

#include "Commands/detail/CommandParts.h"

QString CmdPlaceLineMarker::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Line"));
}

QString CmdPlaceLineMarker::getDescription() const
{
    return QStringLiteral("Markername;GroupName");
}

CmdCategory CmdPlaceLineMarker::getCategory() const
{
    return Cmd_Markers;
}

QList<CommandParamInfo> CmdPlaceLineMarker::getParamsInfos() const
{
    return {CommandParamInfo("markerName", CPT_STRING, true, getDescription())};
}

void CmdPlaceLineMarker::executeImplementation()
{
    // The whole text goes on unsplit, and execute() has already thrown if the parameter was never
    // set.
    CommandParts::placeMarker(getParamValue("markerName"), MarkerPlacement::Line, false);
}
