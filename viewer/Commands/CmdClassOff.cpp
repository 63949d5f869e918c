/*
 * Passes the "classes" text to the shared class visibility helper with the Hide change. Typed
 * input goes through a separate helper, which also receives the pointer for the reason.
 */
#include "Commands/CmdClassOff.h"

#include "Commands/detail/CommandParts.h"

QString CmdClassOff::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ClassOff"));
}

QString CmdClassOff::getDescription() const
{
    return QStringLiteral("ViewIDs;DisplayModes;ClassIDs");
}

CmdCategory CmdClassOff::getCategory() const
{
    return Cmd_View;
}

QList<CommandParamInfo> CmdClassOff::getParamsInfos() const
{
    return {CommandParamInfo("classes", CPT_STRING, false, getDescription())};
}

void CmdClassOff::executeImplementation()
{
    // The key must stay the same as the parameter name declared in getParamsInfos.
    CommandParts::changeClassVisibility(getParamValue("classes"), CommandParts::ClassChange::Hide);
}

std::optional<QString> CmdClassOff::typedParameter(const QString& typed, QString* why) const
{
    return CommandParts::typedClassVisibility(typed, why);
}
