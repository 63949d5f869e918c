/*
 * Shows point classes in chosen views by handing the stored "classes" text to the class-visibility
 * helper in CommandParts, which also vets typed text through typedParameter.
 */
#include "Commands/CmdClassOn.h"

#include "Commands/detail/CommandParts.h"

QString CmdClassOn::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ClassOn"));
}

QString CmdClassOn::getDescription() const
{
    return QStringLiteral("ViewIDs;DisplayModes;ClassIDs");
}

CmdCategory CmdClassOn::getCategory() const
{
    return Cmd_View;
}

QList<CommandParamInfo> CmdClassOn::getParamsInfos() const
{
    return {CommandParamInfo("classes", CPT_STRING, false, getDescription())};
}

// The Show mode is what sets this command apart from ClassToggle, which passes Flip through the
// same helper.
void CmdClassOn::executeImplementation()
{
    CommandParts::changeClassVisibility(getParamValue("classes"), CommandParts::ClassChange::Show);
}

std::optional<QString> CmdClassOn::typedParameter(const QString& typed, QString* why) const
{
    return CommandParts::typedClassVisibility(typed, why);
}
