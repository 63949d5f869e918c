/*
 * Flips the visibility of point classes in chosen views, using the same three-field text and the
 * same CommandParts helpers as ClassOn. Typed text goes through typedParameter,
 * additionalParamCheck warns about spaces, and executeImplementation hands the stored text on.
 */
#include "Commands/CmdClassToggle.h"

#include "Commands/detail/CommandParts.h"

#include <QCoreApplication>

QString CmdClassToggle::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ClassToggle"));
}

QString CmdClassToggle::getDescription() const
{
    return QStringLiteral("ViewIDs;DisplayModes;ClassIDs");
}

CmdCategory CmdClassToggle::getCategory() const
{
    return Cmd_View;
}

QList<CommandParamInfo> CmdClassToggle::getParamsInfos() const
{
    return {CommandParamInfo("classes", CPT_STRING, false, getDescription())};
}

void CmdClassToggle::executeImplementation()
{
    CommandParts::changeClassVisibility(getParamValue("classes"), CommandParts::ClassChange::Flip);
}

// A single space anywhere in the text is enough for the warning, so "1; C;2" triggers it while
// "1;C;2" does not.
void CmdClassToggle::additionalParamCheck(const QString& name, const QString& value)
{
    // A warning only: the value is stored all the same.
    if (name == QLatin1String("classes") && value.contains(QLatin1Char(' ')))
        CommandParts::warnWrongParameter(QCoreApplication::translate(
            "Command", "Parameter cannot contain white spaces. Proper format: Class1;Class2; etc."));
}

std::optional<QString> CmdClassToggle::typedParameter(const QString& typed, QString* why) const
{
    return CommandParts::typedClassVisibility(typed, why);
}
