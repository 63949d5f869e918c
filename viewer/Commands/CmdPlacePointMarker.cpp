/*
 * Starts placing a point marker, with marker name and group name given together in one mandatory
 * text parameter.
 */
#include "Commands/CmdPlacePointMarker.h"

#include "Commands/detail/CommandParts.h"

QString CmdPlacePointMarker::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Point"));
}

QString CmdPlacePointMarker::getDescription() const
{
    return QStringLiteral("Markername;GroupName");
}

CmdCategory CmdPlacePointMarker::getCategory() const
{
    return Cmd_Markers;
}

QList<CommandParamInfo> CmdPlacePointMarker::getParamsInfos() const
{
    // The same key is read in executeImplementation(); a different spelling there would make
    // getParamValue() throw.
    return {CommandParamInfo("markerName", CPT_STRING, true, getDescription())};
}

void CmdPlacePointMarker::executeImplementation()
{
    CommandParts::placeMarker(getParamValue("markerName"), MarkerPlacement::Point, false);
}
