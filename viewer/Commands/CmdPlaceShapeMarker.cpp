/*
 * Starts placing a shape marker, with the marker name and the group name joined in one mandatory
 * text parameter.
 */
#include "Commands/CmdPlaceShapeMarker.h"

#include "Commands/detail/CommandParts.h"

QString CmdPlaceShapeMarker::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Shape"));
}

QString CmdPlaceShapeMarker::getDescription() const
{
    return QStringLiteral("Markername;GroupName");
}

CmdCategory CmdPlaceShapeMarker::getCategory() const
{
    return Cmd_Markers;
}

QList<CommandParamInfo> CmdPlaceShapeMarker::getParamsInfos() const
{
    return {CommandParamInfo("markerName", CPT_STRING, true, getDescription())};
}

void CmdPlaceShapeMarker::executeImplementation()
{
    // The text is handed over as stored, semicolon included, so this command does not split it.
    CommandParts::placeMarker(getParamValue("markerName"), MarkerPlacement::Shape, false);
}
