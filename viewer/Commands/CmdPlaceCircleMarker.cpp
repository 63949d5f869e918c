/*
 * Starts placing a circle marker from one mandatory text parameter that carries both marker name
 * and group name.
 */
#include "Commands/CmdPlaceCircleMarker.h"

#include "Commands/detail/CommandParts.h"

QString CmdPlaceCircleMarker::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Circle"));
}

QString CmdPlaceCircleMarker::getDescription() const
{
    return QStringLiteral("Markername;GroupName");
}

CmdCategory CmdPlaceCircleMarker::getCategory() const
{
    return Cmd_Markers;
}

QList<CommandParamInfo> CmdPlaceCircleMarker::getParamsInfos() const
{
    return {CommandParamInfo("markerName", CPT_STRING, true, getDescription())};
}

void CmdPlaceCircleMarker::executeImplementation()
{
    // The "Name;Group" text is passed on unsplit; the key must match getParamsInfos(), or
    // getParamValue() throws.
    CommandParts::placeMarker(getParamValue("markerName"), MarkerPlacement::Circle, false);
}
